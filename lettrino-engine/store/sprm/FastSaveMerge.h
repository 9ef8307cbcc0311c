// Applying a grpprl that a fast save left in a piece descriptor onto a run's own grpprl.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

// Sprms a fast-save merge must not apply by replacement.
bool IsProtectedFastSaveSprm(unsigned sprm, unsigned sgc);

// out = base with every unprotected sprm of add put in by replacement (out must not overlap either).
BrmResult MergeFastSaveChpx(unsigned baseLength, const uint8_t* base, unsigned addLength, const uint8_t* add,
                            unsigned* outLength, uint8_t* out, unsigned outCapacity);
// The same for a paragraph grpprl with istd; table-editing sprms edit the row definition in out.
BrmResult MergeFastSavePapx(unsigned baseLength, const uint8_t* base, unsigned addLength, const uint8_t* add,
                            unsigned* outLength, uint8_t* out, unsigned outCapacity);

}  // namespace lettrino
