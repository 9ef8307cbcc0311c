// Expanding grpprls onto the four property records. The meaning of every sprm the engine knows is
// fixed here, by two switches over the opcode's fields; sprms it does not know are passed over.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Applies the one sprm at the start of the available bytes; consumed receives the bytes it took,
// opcode included. Any record may be null; the provider may be null (no range checks, no data stream).
BrmResult ApplySprm(ISprmInfoProvider* provider, const uint8_t* sprm, unsigned available, unsigned* consumed,
                    wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep);

// Applies the sprms in order while at least 2 bytes remain; stops at the first failure and returns it.
BrmResult ApplyGrpprl(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, wdSmallPAP* pap,
                      wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep);

// Tab stops of a paragraph record, kept in ascending order.
// Returns 1 with the index of an equal position, else 0 with the index where it would go.
int FindTabStop(int position, const wdSmallPAP* pap, int* index);
void InsertTabStop(int position, uint8_t descriptor, wdSmallPAP* pap);
void RemoveTabStop(int position, wdSmallPAP* pap);

}  // namespace lettrino
