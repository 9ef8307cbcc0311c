// Editing grpprls as bytes in caller buffers: one sprm replaced, appended or removed, two grpprls
// merged. Every routine takes the buffer's capacity and refuses with 0x07370004, the buffer
// unchanged, a result that would not fit.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

// Replaces the first occurrence's operand, or appends opcode and operand when absent.
BrmResult ReplaceSprm(unsigned sprm, const uint8_t* operand, unsigned operandLength, uint8_t* grpprl,
                      unsigned* length, unsigned capacity, bool fSkipIstd);

// Removes the first occurrence, or every occurrence with fAll; an absent sprm changes nothing.
BrmResult RemoveSprm(unsigned sprm, uint8_t* grpprl, unsigned* length, bool fSkipIstd, bool fAll);

// out = base without the opcodes of removeList and of add, followed by add whole. A base sprm that
// runs past the end of base is cut off with what follows it. A kept sprmPHugePapx fails with
// 0x0737031E, out holding base's kept sprms without add. out may be base itself; add must not
// overlap out.
BrmResult MergeGrpprl(const uint8_t* base, unsigned baseLength, const uint8_t* add, unsigned addLength, uint8_t* out,
                      unsigned* outLength, unsigned outCapacity, const uint16_t* removeList, unsigned removeCount);

}  // namespace lettrino
