// Table rows of the layout: a row is fitted into its width, each cell laid out as a small column of
// paragraphs and nested tables, and the row stored as one block as tall as its tallest cell plus
// its borders and cell insets.
#include <algorithm>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace paginationtables {

// Gives the last row with a height above a hidden last row the table's bottom border.
BrmResult UpdateLastVisibleRowInTable(DViewBlockListManager* blocks, uint32_t level, uint32_t rowStart,
                                      int32_t border) {
  // A row at offset 0 has no row before it, and rowStart - 1 would wrap around.
  if (rowStart == 0) return NO_ERROR;
  uint32_t index = 0;
  BrmResult result = blocks->GetIndexForCharOffset(level, rowStart - 1, &index, false);
  if (result != NO_ERROR) return result;
  uint32_t start = 0, end = 0, type = 0;
  int32_t height = 0, width = 0;
  for (;;) {
    result = blocks->GetBlockInfoForIndex(level, index, &start, &end, &height, &width, &type);
    if (result != NO_ERROR) return result;
    // The walk back passes rows of height 0 and stops at a row with a height, another kind of
    // block or the first block. A paragraph above the table gets no border.
    if (height != 0 || type != kBlockTableRow || index == 0) break;
    --index;
  }
  if (type != kBlockTableRow || height == 0 || height == kUnsetHeight) return NO_ERROR;
  result = blocks->UpdateViewBlock(level, type, start, end, height + border, width);
  if (result == NO_ERROR) blocks->ClearCache();
  return result;
}

}  // namespace paginationtables

BrmResult DPagination::PaginateRow(DRenderEngine::RenderSettings* record, uint32_t level, uint32_t, uint32_t rangeEnd,
                                   int32_t* height) {
  // The row block goes into the list of level - 1 and the cells' content into the list of level,
  // so level 0 leaves no place for the row.
  if (record == nullptr || level == 0) return wpViewErrInvalidParam;
  if (level > kMaxTableDepth) return wpViewErrInvalidParam;
  const uint32_t viewMode = MapDomainToViewMode(record->story);
  if (viewMode >= kNumViewModes || dataProvider == nullptr || canvasManager == nullptr) return wpViewErrInvalidParam;
  const auto story = static_cast<DomainType>(record->story);
  DViewBlockListManager* blocks = blockManagers[viewMode];
  DLineManager* lines = lineManagers[viewMode];
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(dataProvider, story, record->lineStart, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  if (rowEnd <= rowStart || rowEnd <= record->lineStart) return wpViewErrCannotRenderLine;

  // A block that covers exactly this row and has a known height is reused, and lineStart just
  // moves past the row. Once the height is reset to kUnsetHeight the row is laid out again.
  uint32_t index = 0, blockStart = 0, blockEnd = 0, type = 0;
  int32_t blockHeight = kUnsetHeight;
  if (blocks->GetIndexForCharOffset(level - 1, record->lineStart, &index, false) == NO_ERROR &&
      blocks->GetBlockInfoForIndex(level - 1, index, &blockStart, &blockEnd, &blockHeight, nullptr, &type) == NO_ERROR &&
      blockHeight != kUnsetHeight && blockStart == rowStart && blockEnd == rowEnd) {
    record->lineStart = rowEnd;
    if (height != nullptr) *height = blockHeight;
    return NO_ERROR;
  }

  const ResolutionMetrics& m = canvasManager->Metrics();
  const TableWidths widths = MakeTableWidths(scale, m.lineThickness, m.tableTwipsPerPixel, canvasManager->margin);
  AdjustRowFormat(record->width, level, widths, &row);
  const int32_t rowWidth = TableTwipsToPixels(row.rgdxaCenter[row.itcMac], widths.twipsPerPixel);
  const bool lastRow = rangeEnd == rowEnd;
  bool displayable = false;
  result = IsRangeAtAllDisplayable(story, rowStart, rowEnd, &displayable);
  if (result != NO_ERROR) return result;

  // Paragraph blocks of height 0 for every paragraph of [from, to) at the level of the cells.
  auto emptyParagraphs = [&](uint32_t from, uint32_t to, int32_t width) {
    // Each paragraph is clipped to [from, to). One that ends at or before the current offset is an
    // error, because the loop would not advance.
    for (uint32_t at = from; at < to;) {
      uint32_t start = 0, end = 0;
      wdSmallPAP pap;
      BrmResult r = dataProvider->GetParagraphFormat(story, at, &start, &end, &pap);
      if (r == NO_ERROR && end <= at) r = wpViewErrCannotRenderLine;
      if (r == NO_ERROR) r = blocks->UpdateViewBlock(level, kBlockParagraph, std::max(start, at), std::min(end, to), 0, width);
      if (r != NO_ERROR) return r;
      at = end;
    }
    return NO_ERROR;
  };

  // A hidden row still gets its entries at height 0: the row block, the line heights of its cells
  // and last character, and its paragraphs. Its offsets thus stay covered by blocks.
  if (!displayable) {
    record->lineStart = rowEnd;
    result = blocks->UpdateViewBlock(level - 1, kBlockTableRow, rowStart, rowEnd, 0, settings.width);
    uint32_t cell = rowStart;
    for (int i = 0; result == NO_ERROR && i < row.itcMac && cell < rowEnd - 1; ++i) {
      uint32_t cellStart = 0, cellEnd = 0;
      result = dataProvider->GetCellRange(story, cell, level, &cellStart, &cellEnd);
      if (result == NO_ERROR && cellEnd <= cell) result = wpViewErrCannotRenderLine;
      if (result == NO_ERROR) result = lines->AddLineHeight(cellStart, cellEnd, 0, nullptr);
      cell = cellEnd;
    }
    if (result == NO_ERROR) result = lines->AddLineHeight(rowEnd - 1, rowEnd, 0, nullptr);
    if (result == NO_ERROR) result = emptyParagraphs(rowStart, rowEnd, settings.width);
    // The bottom border is part of the last row's height. When that row is hidden, the nearest row
    // above with a height has to take the border over.
    if (result == NO_ERROR && lastRow)
      result = paginationtables::UpdateLastVisibleRowInTable(blocks, level - 1, rowStart, widths.border);
    if (height != nullptr) *height = 0;
    return result;
  }

  int32_t rowHeight = 0;
  uint32_t cellStart = rowStart;
  for (int i = 0; i < row.itcMac && cellStart < rowEnd - 1; ++i) {
    // Neighbouring cells share one converted edge, so no gap opens between them. Edges at 100 and
    // 180 pixels with an inset of 5 and a border of 1 leave 80 - 10 - 1 = 69 pixels.
    const int32_t contentWidth =
        std::max(0, TableTwipsToPixels(row.rgdxaCenter[i + 1], widths.twipsPerPixel) -
                        TableTwipsToPixels(row.rgdxaCenter[i], widths.twipsPerPixel) - 2 * widths.inset - widths.border);
    uint32_t start = 0, end = 0;
    result = dataProvider->GetCellRange(story, cellStart, level, &start, &end);
    if (result == NO_ERROR && end <= cellStart) result = wpViewErrCannotRenderLine;
    if (result != NO_ERROR) return result;
    if (ContinuesVerticalMerge(row.rgtc[i])) {
      result = lines->AddLineHeight(cellStart, end, 0, nullptr);
      if (result == NO_ERROR) result = emptyParagraphs(cellStart, end, contentWidth);
      if (result != NO_ERROR) return result;
      record->lineStart = end;
    } else {
      // The cell works on a copy of the settings, so its range and width don't leak into the row's
      // record. Only lineStart is carried back after the cell.
      DRenderEngine::RenderSettings cell = *record;
      cell.lineStart = cellStart;
      cell.rangeEnd = end;
      cell.width = contentWidth;
      cell.leftOrigin = 1;
      cell.rightMargin = 1;
      int64_t sum = 0;
      while (cell.lineStart < end) {
        uint32_t itemStart = kNoLimit, itemEnd = kNoLimit;
        IDataProvider::DDataType kind = IDataProvider::kDataText;
        const uint32_t before = cell.lineStart;
        result = dataProvider->GetDataRange(story, before, level, &itemStart, &itemEnd, &kind);
        if (result != NO_ERROR) return result;
        cell.rangeEnd = std::min(itemEnd, end);
        int32_t itemHeight = 0;
        if (kind == IDataProvider::kDataTable) {
          cell.width = contentWidth;
          // A nested row is stored at this level, beside the cell's paragraphs. One call lays out
          // one row, so a nested table of three rows takes three passes, and itemEnd marks which
          // row is the last.
          result = PaginateRow(&cell, level + 1, itemStart, itemEnd, &itemHeight);
        } else {
          cell.width = contentWidth;
          result = PaginateParagraph(&cell, level, itemStart, std::min(itemEnd, end), &itemHeight);
        }
        // The loop relies on the callee moving lineStart; success without progress becomes an
        // error instead of an endless loop.
        if (result == NO_ERROR && cell.lineStart <= before) result = wpViewErrCannotRenderLine;
        if (result != NO_ERROR) return result;
        sum += itemHeight;
      }
      record->lineStart = end;
      // The tallest cell counts: cells of 20 + 30 and of 40 pixels give 50. The cap at half of
      // kUnsetHeight keeps a huge cell from looking unmeasured and leaves room to add borders and
      // insets.
      rowHeight = std::max<int32_t>(rowHeight, static_cast<int32_t>(std::min<int64_t>(sum, kUnsetHeight / 2)));
    }
    cellStart = end;
  }
  result = lines->AddLineHeight(rowEnd - 1, rowEnd, 0, nullptr);
  if (result != NO_ERROR) return result;
  // Each visible row brings its top border, and the last one adds the bottom border. With a border
  // of 1, an inset of 4 and content of 50, that is 59 pixels, or 60 for the last row.
  const int32_t total = widths.border + rowHeight + 2 * widths.inset + (lastRow ? widths.border : 0);
  // The row block is written after the cells have succeeded. An error above returns without it, so
  // the reuse check can't take a half-finished row for a measured one.
  result = blocks->UpdateViewBlock(level - 1, kBlockTableRow, rowStart, rowEnd, total, rowWidth + 2 * widths.inset);
  if (result == NO_ERROR)
    result = blocks->UpdateViewBlock(level, kBlockParagraph, rowEnd - 1, rowEnd, 0, rowWidth + 2 * widths.inset);
  if (result != NO_ERROR) return result;
  record->lineStart = rowEnd;
  if (height != nullptr) *height = total;
  return NO_ERROR;
}

}  // namespace lettrino
