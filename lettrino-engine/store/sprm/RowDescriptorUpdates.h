// Row grpprls brought in step with an edited row record (merge flags of the cell descriptors and the
// merge kinds of the extended table properties), and made ready to be copied as a new row.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// The paragraph grpprl (with istd) of a row end and a work copy of it, both from malloc and owned by
// the caller. When the paragraph refers to the data stream, both are replaced by the grpprl found there
// and its position is reported. In the work copy every present cell descriptor takes the record's rgf,
// and the position of a sprmPTableProps reference is reported.
BrmResult UpdateCellDescriptorSprms(ISprmInfoProvider* provider, const wdSmallTAP* tap, uint8_t** grpprl,
                                    unsigned* length, uint8_t** work, unsigned* workLength, bool* inDataStream,
                                    unsigned* dataStreamPosition, bool* hasTableProps, unsigned* tablePropsPosition);

// Loads the table-properties grpprl at the data-stream position into both buffers (replacing them) and
// sets the merge kind of every vertical-merge sprm of the work copy from the record.
BrmResult UpdateExtendedCellDescriptorSprms(ISprmInfoProvider* provider, const wdSmallTAP* tap,
                                            unsigned tablePropsPosition, uint8_t** grpprl, unsigned* length,
                                            uint8_t** work, unsigned* workLength);

// For a row copied below or above this one (a row grpprl with istd, edited in place): every
// data-stream reference gets a copy of its grpprl of its own, and vertical merges started in this row
// continue in a row below and are dropped in a row above.
BrmResult PrepareRowSprmsForDuplication(ISprmInfoProvider* provider, unsigned length, uint8_t* grpprl, bool below,
                                        bool above);

}  // namespace lettrino
