// Paragraph grpprls of table rows and cells: new rows and cells, the move of a row grpprl that grows
// too long into the data stream, and the table sprms a paragraph keeps.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Edge positions that mean "not given" to CreateRowPapx.
constexpr int kRowEdgeNotGiven = 0x7FFE;
// A row grpprl counted with its istd must stay below this to live in a property page.
constexpr unsigned kInlinePapxLimit = 488;
// Room a row grpprl's regenerated definitions may need beyond its present length (63 cells' widths,
// descriptors and shading fit in it).
constexpr unsigned kRowWorkSize = 2048;
// The size of a buffer in which a row grpprl of that length is rewritten.
constexpr unsigned RowWorkCapacity(unsigned length) { return length + kRowWorkSize; }

// Copies the grpprl into out when it is short enough; otherwise appends it (without istd) to the data
// stream and makes out [istd][sprmPHugePapx][position]. out must not overlap the grpprl.
BrmResult CheckHugePapx(ISprmInfoProvider* provider, bool hasIstd, const uint8_t* grpprl, unsigned length,
                        uint8_t* out, unsigned* outLength, unsigned outCapacity);

// The row-end paragraph grpprl (with istd) of a new row of cellCount cells between left and right.
BrmResult CreateRowPapx(ISprmInfoProvider* provider, int itap, unsigned cellCount, int left, int right, uint8_t* out,
                        unsigned* outLength, unsigned outCapacity);
// The grpprl (with istd) of a paragraph in a cell at nesting depth itap.
BrmResult CreateCellPapx(int itap, uint8_t* out, unsigned* outLength, unsigned outCapacity);

// The table sprms of a paragraph grpprl given without istd: in table, depth and inner cell, in order;
// with outerOnly the depth is lowered by one and the inner-cell flag dropped. A 0x2664 keeps
// everything up to and including it. out needs room for length bytes.
BrmResult ExtractTableSprms(const uint8_t* grpprl, unsigned length, bool outerOnly, uint8_t* out,
                            unsigned* outLength);

// Rewrites the definition sprms of a row grpprl without istd from a row record, following one
// data-stream reference and moving the result back inline when it has become short enough.
BrmResult RegenerateRowDef(ISprmInfoProvider* provider, const wdSmallTAP* tap, GrpprlBuffer& grpprl);

}  // namespace lettrino
