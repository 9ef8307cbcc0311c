/*
 * Reads table rows and fits their cell boundaries into a pixel width, changing the row in place.
 * AdjustRowFormat first shifts the row, then sends a top-level row through ApplyTableCompression
 * and a nested one straight to FitRowToWidth, where compression also ends. Boundaries are stored
 * as 16-bit twips while the fit is decided in pixels, so results are saturated on the way back. A
 * row of n cells uses boundaries 0 to n.
 */
#include "lettrino-engine/layout/TableRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lettrino {

namespace tablerows {

int16_t Saturate16(int64_t v) {
  return static_cast<int16_t>(std::max<int64_t>(std::numeric_limits<int16_t>::min(),
                                                std::min<int64_t>(std::numeric_limits<int16_t>::max(), v)));
}

int16_t CellCount(const wdSmallTAP& row) { return std::max<int16_t>(0, std::min(row.itcMac, kMaxRowCells)); }

}  // namespace tablerows

TableWidths MakeTableWidths(double scale, int32_t lineThickness, int32_t twipsPerPixel, int32_t margin) {
  TableWidths w;
  w.twipsPerPixel = std::max(1, twipsPerPixel);
  // Both products are truncated and kept at 1 or more: scale 1.5 with thickness 1 gives border 1
  // and inset 2.
  w.border = std::max(1, static_cast<int32_t>(scale * lineThickness));
  w.inset = std::max(1, static_cast<int32_t>(scale * scale));
  w.margin = margin;
  return w;
}

int32_t TableTwipsToPixels(int32_t twips, int32_t twipsPerPixel) { return twips / std::max(1, twipsPerPixel); }

int32_t TablePixelsToTwips(int32_t pixels, int32_t twipsPerPixel) {
  // The product is formed in 64 bits and then clamped, since two large 32-bit factors would
  // overflow.
  const int64_t twips = static_cast<int64_t>(pixels) * std::max(1, twipsPerPixel);
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, twips)));
}

BrmResult ReadTableRow(IDataProvider* provider, DomainType story, uint32_t offset, uint32_t level, uint32_t* start,
                       uint32_t* end, wdSmallTAP* row) {
  if (provider == nullptr || start == nullptr || end == nullptr || row == nullptr) return wpViewErrInvalidParam;
  if (level > kMaxTableDepth) return wpViewErrInvalidParam;
  *row = wdSmallTAP{};
  const BrmResult result = provider->GetRowFormat(story, offset, level, start, end, row);
  // The count is clamped even when the provider fails, so the record's count is within bounds
  // whatever the result.
  row->itcMac = tablerows::CellCount(*row);
  return result;
}

// Both bits of the mask matter: a cell with 0x60 set is not a continuation.
bool ContinuesVerticalMerge(const wdTC& cell) { return (cell.rgf() & 0x60) == 0x20; }

void AdjustRowFormat(int32_t width, uint32_t level, const TableWidths& widths, wdSmallTAP* row) {
  if (row == nullptr) return;
  const int16_t n = tablerows::CellCount(*row);
  row->itcMac = n;
  const int32_t shift = level == 1 ? TablePixelsToTwips(widths.margin, widths.twipsPerPixel) : 0;
  // All boundaries move by the same amount, which keeps the cell widths. With a margin of 1 pixel
  // at 15 twips, a top-level row starting at -108 moves by 123 and starts at 15.
  if (row->rgdxaCenter[0] < 1) {
    const int32_t move = shift - row->rgdxaCenter[0];
    for (int i = 0; i <= n; ++i) row->rgdxaCenter[i] = tablerows::Saturate16(int64_t{row->rgdxaCenter[i]} + move);
  }
  if (level == 1)
    ApplyTableCompression(row, width, widths.twipsPerPixel);
  else if (level >= 2)
    FitRowToWidth(row, width, widths.twipsPerPixel);
}

void ApplyTableCompression(wdSmallTAP* row, int32_t width, int32_t twipsPerPixel) {
  if (row == nullptr) return;
  const int16_t n = tablerows::CellCount(*row);
  const int32_t available = TablePixelsToTwips(width, twipsPerPixel);
  const int32_t right = row->rgdxaCenter[n];
  if (right <= available) return;
  // At 100 pixels of 15 twips, 1500 are available and halving begins at 1725. Boundaries 0, 1000,
  // 2000 become 0, 500, 1000, and the fit below then widens them. previousOld keeps the unhalved
  // boundary, because the array is overwritten during the loop.
  if (static_cast<double>(right) >= static_cast<double>(available) * 1.15) {
    int16_t previousOld = row->rgdxaCenter[0];
    for (int i = 1; i <= n; ++i) {
      const int16_t old = row->rgdxaCenter[i];
      row->rgdxaCenter[i] = tablerows::Saturate16(int64_t{row->rgdxaCenter[i - 1]} + ((int32_t{old} - previousOld) >> 1));
      previousOld = old;
    }
  }
  FitRowToWidth(row, width, twipsPerPixel);
}

void FitRowToWidth(wdSmallTAP* row, int32_t width, int32_t twipsPerPixel) {
  if (row == nullptr) return;
  const int16_t n = tablerows::CellCount(*row);
  const int16_t first = row->rgdxaCenter[0], last = row->rgdxaCenter[n];
  // The span between these two boundaries is a divisor below, so it must not be zero.
  if (n == 0 || last == first) return;
  const int32_t left = tablerows::Saturate16(TableTwipsToPixels(first, twipsPerPixel));
  const int32_t right = tablerows::Saturate16(TableTwipsToPixels(last, twipsPerPixel));
  bool grow = false;
  int32_t d = 0;
  // At width 100, a row over pixels 1 to 80 grows by 19, and one over 0 to 120 shrinks by 21.
  if (left > 0 && right <= width - 1) {
    if (left < 2 && right >= width - 1) return;
    d = right < width - 1 ? width - right - 1 : left - 1;
    grow = true;
  } else {
    d = right <= width - 1 ? 1 - left : right - width + 1;
  }
  const int16_t total = tablerows::Saturate16(TablePixelsToTwips(d, twipsPerPixel));
  const double span = static_cast<double>(last) - first;
  int32_t running = 0;
  int16_t previousOld = first;
  for (int i = 1; i <= n; ++i) {
    const int16_t old = row->rgdxaCenter[i];
    // Shares add up from cell to cell: with a total of 300 over two equal cells, the first
    // boundary moves by 150. Boundary 0 stays put.
    running += static_cast<int32_t>(std::trunc((static_cast<double>(old) - previousOld) / span * total));
    if (i == n && running < total) running = total;
    row->rgdxaCenter[i] = tablerows::Saturate16(grow ? int64_t{old} + running : int64_t{old} - running);
    previousOld = old;
  }
  // Setting the last boundary outright removes what truncation left over: width 100 at 15 twips
  // gives 1470.
  row->rgdxaCenter[n] = tablerows::Saturate16(TablePixelsToTwips(width - 2, twipsPerPixel));
}

}  // namespace lettrino
