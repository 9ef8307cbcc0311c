// Format objects into sprms: the sprms that express the attributes a format marks changed, appended
// to a caller's grpprl.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"

namespace lettrino {

// Room a remove list needs: opcodes whose existing occurrences the caller removes because the format
// expresses their absence.
constexpr unsigned kComputeRemoveListSize = 4;

// Appends after *length (kept below capacity, 0x07370004 otherwise); values are clamped, and the
// clamped values written back into the format. removeList may be null.
BrmResult ComputeGrpprl(DParaFormat* format, uint8_t* out, unsigned* length, unsigned capacity,
                        uint16_t* removeList, unsigned* removeCount);
// The font name is looked up with the provider; its result is the routine's (0 when found).
BrmResult ComputeGrpprl(DCharFormat* format, ISprmInfoProvider* provider, uint8_t* out, unsigned* length,
                        unsigned capacity, uint16_t* removeList, unsigned* removeCount);

}  // namespace lettrino
