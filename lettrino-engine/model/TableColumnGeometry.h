// Column geometry of a table row: the cells a span of the row covers copied beside themselves, and a
// row grown too wide brought back to the page's width.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// The narrowest cell a fitted row keeps, and the width a row may always take, in twips.
constexpr int kNarrowestCell = 236;
constexpr int kDefaultRowWidth = 8748;

// Every cell of the row lying wholly inside [left, right] is copied, the copies placed after the last
// of them with the same widths and descriptors; the cells after move right, and the row is then
// fitted (ApplyColumnRatio). No more cells are copied than the row has room for (63). first is the
// index of the first cell copied (its copy is at first + count) and count the number of copies (0:
// nothing changed).
BrmResult ApplyColumnInsertionAlgorithm(wdSmallTAP* tap, int16_t left, int16_t right, unsigned* first,
                                        unsigned* count);

// When the new right edge lies past the wider of the old right edge and kDefaultRowWidth, the new
// boundaries are scaled to that width from the first one, and no cell stays narrower than
// kNarrowestCell. Counts above 64 are refused.
BrmResult ApplyColumnRatio(const int16_t* oldBoundaries, unsigned oldCount, int16_t* newBoundaries, unsigned newCount);

}  // namespace lettrino
