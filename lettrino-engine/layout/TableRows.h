// Table rows as layout, geometry and drawing see them: the one reader of a row's definition, and
// the fitting of its cell boundaries (twips) into the pixels available to it.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Tables nest at most this deep; deeper rows answer 0x07370902.
constexpr uint32_t kMaxTableDepth = 32;
// Cells a row holds at most: the boundary and descriptor arrays have room for this many.
constexpr int16_t kMaxRowCells = kMaxTableCells - 1;

// Widths of a table's rules and of the space between a cell's edge and its text, in pixels.
struct TableWidths {
  int32_t twipsPerPixel = 1;
  int32_t border = 1;
  int32_t inset = 1;
  int32_t margin = 1;  // pixels left free before a top-level row
};
TableWidths MakeTableWidths(double scale, int32_t lineThickness, int32_t twipsPerPixel, int32_t margin);

int32_t TableTwipsToPixels(int32_t twips, int32_t twipsPerPixel);
int32_t TablePixelsToTwips(int32_t pixels, int32_t twipsPerPixel);

// Reads the row holding offset at the nesting level into a zeroed record and clamps its cell
// count to 0..63, so that a damaged row never indexes past the boundary and descriptor arrays.
BrmResult ReadTableRow(IDataProvider* provider, DomainType story, uint32_t offset, uint32_t level, uint32_t* start,
                       uint32_t* end, wdSmallTAP* row);
// A cell that continues a vertically merged cell of the row above.
bool ContinuesVerticalMerge(const wdTC& cell);

// Moves a row that starts left of the text to the margin (top level) or to 0 (nested), then
// compresses a top-level row or fits a nested one to the width.
void AdjustRowFormat(int32_t width, uint32_t level, const TableWidths& widths, wdSmallTAP* row);
// A row too wide by less than 15 % is fitted; a wider one is first halved.
void ApplyTableCompression(wdSmallTAP* row, int32_t width, int32_t twipsPerPixel);
// Spreads the difference to the width over the cells in proportion; the last boundary ends at
// pixel width - 2. A row without width (last boundary equal to boundary 0) is left alone.
void FitRowToWidth(wdSmallTAP* row, int32_t width, int32_t twipsPerPixel);

}  // namespace lettrino
