// Where the caret of an offset stands and which offset lies under a point of a laid-out view
// mode. Both walk the view blocks from the top level into table rows and cells, and ask the layout
// line engine about the one line concerned; they never change the layout.
#include <algorithm>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace paginationgeometry {

// An unset height counts as 0, so blocks without a measured height add nothing to the running
// tops.
int32_t Known(int32_t height) { return height == kUnsetHeight ? 0 : height; }

int32_t Px(int32_t twips, const TableWidths& w) { return TableTwipsToPixels(twips, w.twipsPerPixel); }

// The content of cell i of a fitted row: left edge and width, inside its border and insets.
int32_t CellContentLeft(const wdSmallTAP& row, int i, const TableWidths& w) {
  return Px(row.rgdxaCenter[i], w) + w.border + w.inset;
}
int32_t CellContentWidth(const wdSmallTAP& row, int i, const TableWidths& w) {
  // Both edges are turned into pixels before the subtraction, so neighbouring cells agree on the
  // edge they share. With edges at 0 and 100 pixels, a border of 1 and an inset of 5, the content
  // starts at 6 and is 100 - 10 - 1 = 89 wide. A cell too narrow for its insets gets width 0.
  return std::max(0, Px(row.rgdxaCenter[i + 1], w) - Px(row.rgdxaCenter[i], w) - 2 * w.inset - w.border);
}

}  // namespace paginationgeometry

using paginationgeometry::Known;

TableWidths DPagination::Widths() const {
  if (canvasManager == nullptr) return TableWidths{};
  const ResolutionMetrics& m = canvasManager->Metrics();
  return MakeTableWidths(scale, m.lineThickness, m.tableTwipsPerPixel, canvasManager->margin);
}

// Reads the row of the table at the given nesting level, counted from 1 for the outermost, and
// fits its boundaries to width, the room inside the enclosing cell. If the read fails, the row is
// left unfitted.
BrmResult DPagination::ReadAdjustedRow(DomainType story, uint32_t offset, uint32_t level, int32_t width,
                                       uint32_t* start, uint32_t* end, wdSmallTAP* row) {
  if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  const BrmResult result = ReadTableRow(dataProvider, story, offset, level, start, end, row);
  if (result != NO_ERROR) return result;
  AdjustRowFormat(width, level, Widths(), row);
  return NO_ERROR;
}

// Works down from the top-level block to the paragraph, adding the position of each cell entered
// to x0 and top. atLineEnd decides between two places that share one offset: the end of what comes
// before it or the start of what follows. On an error out may be partly filled.
BrmResult DPagination::GetLocationOfCharOffset(uint32_t viewMode, uint32_t offset, bool atLineEnd,
                                               CaretLocation* out) {
  if (out == nullptr) return wpViewErrInvalidParam;
  *out = CaretLocation{};
  BrmResult result = IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  const DomainType story = MapViewModeToDomain(viewMode);
  if (!IsOffsetPaginated(story, offset)) return wpViewErrViewNotPaginated;
  DViewBlockListManager* blocks = blockManagers[viewMode];
  uint32_t index = 0, count = 0;
  result = blocks->GetNumBlocks(0, &count);
  if (result != NO_ERROR) return result;
  if (blocks->GetIndexForCharOffset(0, offset, &index, false) != NO_ERROR) {
    // The story's end belongs to the end of the last block.
    if (!atLineEnd || count == 0 || offset != blocks->Top()->GetListEnd()) return wpViewErrViewNotPaginated;
    index = count - 1;
  }
  uint32_t start = 0, end = 0, type = 0;
  result = blocks->GetBlockInfoForIndex(0, index, &start, &end, nullptr, nullptr, &type);
  // The caret belongs at the end of the paragraph before; a row's end is its end mark's place.
  uint32_t previousType = 0;
  // With paragraphs at 0 to 50 and 50 to 80, offset 50 is found in the second; atLineEnd steps
  // back to the first.
  if (result == NO_ERROR && atLineEnd && offset == start && index > 0 &&
      blocks->GetBlockInfoForIndex(0, index - 1, nullptr, nullptr, nullptr, nullptr, &previousType) == NO_ERROR &&
      previousType == kBlockParagraph) {
    --index;
    result = blocks->GetBlockInfoForIndex(0, index, &start, &end, nullptr, nullptr, &type);
  }
  int32_t top = 0;
  if (result == NO_ERROR) result = blocks->GetBlockLocationForIndexAtLevelZero(index, &top);
  if (result != NO_ERROR) return result;
  int32_t width = type == kBlockTableRow ? settings.width : settings.textWidth;
  int32_t x0 = 0;
  uint32_t level = 0;
  const TableWidths w = Widths();
  // Each pass enters one table. The rows of table level n lie in block list n - 1 and the contents
  // of their cells in list n, so after ++level the same number serves both the data provider and
  // the lookup inside the cell. type is a row again when tables are nested.
  while (type == kBlockTableRow) {
    if (++level > kMaxTableDepth) return wpViewErrInvalidParam;
    out->tableLevel = level;
    uint32_t rowStart = 0, rowEnd = 0;
    wdSmallTAP row;
    result = ReadAdjustedRow(story, offset, level, width, &rowStart, &rowEnd, &row);
    if (result != NO_ERROR) return result;
    if (rowEnd <= rowStart) return wpViewErrCannotRenderLine;
    uint32_t o = offset;
    // The last position of a row is its end mark, which lies in no cell. Without atLineEnd the
    // caret stands at the right edge of the last cell with height 0; with it, the position before
    // the mark leads to the cell.
    if (o + 1 == rowEnd) {
      if (!atLineEnd) {
        int32_t rowHeight = 0;
        uint32_t rowIndex = 0;
        result = blocks->GetIndexForCharOffset(level - 1, rowStart, &rowIndex, false);
        if (result == NO_ERROR)
          result = blocks->GetBlockInfoForIndex(level - 1, rowIndex, nullptr, nullptr, &rowHeight, nullptr, nullptr);
        if (result != NO_ERROR) return result;
        out->x = x0 + paginationgeometry::Px(row.rgdxaCenter[row.itcMac], w);
        out->lineTop = top + w.inset + w.border;
        out->lineHeight = std::max(0, Known(rowHeight) - w.inset - w.border);
        out->caretTop = top;
        out->caretHeight = 0;
        out->lineStart = offset;
        return NO_ERROR;
      }
      o = offset - 1;
    }
    unsigned cell = 0;
    uint32_t cellStart = 0, cellEnd = 0;
    result = dataProvider->GetCellIndex(story, o, level, &cell);
    if (result != NO_ERROR) return result;
    // With cells at 10 to 15 and 15 to 20, offset 15 is found in the second; at a line's end it
    // means the end of the first.
    if (atLineEnd && cell > 0) {
      result = dataProvider->GetCellRangeFromCellIndex(story, o, level, cell, &cellStart, &cellEnd);
      if (result != NO_ERROR) return result;
      if (o == cellStart) --cell;
    }
    // A damaged row may name a cell its boundaries do not reach.
    if (row.itcMac == 0) return wpViewErrCannotRenderLine;
    cell = std::min<unsigned>(cell, static_cast<unsigned>(row.itcMac - 1));
    result = dataProvider->GetCellRangeFromCellIndex(story, o, level, cell, &cellStart, &cellEnd);
    if (result != NO_ERROR) return result;
    // The boundaries of a nested table count from the content edge of the cell around it, so x0
    // adds up from level to level while width is replaced.
    x0 += paginationgeometry::CellContentLeft(row, static_cast<int>(cell), w);
    width = paginationgeometry::CellContentWidth(row, static_cast<int>(cell), w);
    top += w.border + w.inset;
    result = blocks->GetIndexForCharOffset(level, cellStart, &index, false);
    if (result != NO_ERROR) return result;
    // The blocks of a cell stand below one another, so the heights of those before the offset go
    // into top. The walk must stop at the block that reaches cellEnd, because the level's list
    // goes on with other cells.
    for (;;) {
      int32_t height = 0;
      result = blocks->GetBlockInfoForIndex(level, index, &start, &end, &height, nullptr, &type);
      if (result != NO_ERROR) return result;
      const bool holds = offset < end || (atLineEnd && offset == end && type == kBlockParagraph);
      if (holds || end >= cellEnd) break;
      top += Known(height);
      ++index;
    }
  }
  return LocateInParagraph(viewMode, level, end, offset, atLineEnd, x0, top, width, out);
}

BrmResult DPagination::LocateInParagraph(uint32_t viewMode, uint32_t level, uint32_t blockEnd, uint32_t offset,
                                         bool atLineEnd, int32_t x0, int32_t top, int32_t width, CaretLocation* out) {
  DViewBlockListManager* blocks = blockManagers[viewMode];
  DLineManager* lines = lineManagers[viewMode];
  uint32_t index = 0, blockStart = 0;
  // A block's end is exclusive, so an offset at blockEnd is looked up by the position before it.
  BrmResult result = blocks->GetIndexForCharOffset(level, offset == blockEnd ? offset - 1 : offset, &index, false);
  if (result == NO_ERROR) result = blocks->GetBlockInfoForIndex(level, index, &blockStart, nullptr, nullptr, nullptr, nullptr);
  DLineInfo info;
  uint32_t lineIndex = 0;
  if (result == NO_ERROR) result = lines->GetLineInfo(blockStart, &info, &lineIndex);
  if (result != NO_ERROR) return result;
  // With lines at 100 to 120 and 120 to 140, offset 120 stays on the first when atLineEnd is set;
  // otherwise it goes to the second, and top grows by the first line's height.
  while (!(offset < info.end || (atLineEnd && offset == info.end)) && info.end < blockEnd) {
    top += std::max(0, info.height);
    result = lines->GetLineInfoByIdx(++lineIndex, &info);
    if (result != NO_ERROR) return result;
  }
  DRenderEngine::RenderSettings record;
  result = InitRenderParams(&record, MapViewModeToDomain(viewMode), level > 0, info.start, blockEnd, width);
  if (result != NO_ERROR) return result;
  // The offset is given here and x comes back; HitInParagraph makes the same call with an unset
  // offset and a given x.
  uint32_t o = offset;
  int32_t x = 0, caretTop = 0, caretHeight = 0;
  result = layoutEngine->GetPointInfo(record, &o, &x, atLineEnd, &caretHeight, &caretTop, nullptr, nullptr);
  // out is filled before the engine's result is returned, so its fields must not be used when the
  // call fails.
  out->x = x0 + std::min(x, width);
  out->lineTop = top;
  out->lineHeight = info.height;
  out->caretTop = top + caretTop;
  out->caretHeight = caretHeight;
  out->lineStart = info.start;
  out->tableLevel = level;
  return result;
}

// Goes down like GetLocationOfCharOffset, but picks blocks by y and cells by x. x is made relative
// to each cell entered, while y and top stay in view coordinates.
BrmResult DPagination::GetCharOffsetAtPoint(uint32_t viewMode, int32_t x, int32_t y, bool afterEnd,
                                            SelectionInfo* info) {
  if (info == nullptr) return wpViewErrInvalidParam;
  BrmResult result = IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  const DomainType story = MapViewModeToDomain(viewMode);
  DViewBlockListManager* blocks = blockManagers[viewMode];
  int32_t total = 0;
  result = blocks->GetMaxPixelHeight(&total);
  if (result != NO_ERROR) return result;
  if (total <= 0) return wpViewErrViewNotPaginated;
  // A point below the content is moved to the far right of the last pixel row, so it still finds a
  // place in the text.
  if (y >= total) {
    x = settings.width - 1;
    y = total - 1;
  }
  y = std::max(0, y);
  uint32_t index = 0, start = 0, end = 0, type = 0;
  int32_t height = 0, top = 0;
  result = blocks->GetIndexForPixelPosAtLevelZero(y, &index);
  if (result == NO_ERROR) result = blocks->GetBlockInfoForIndex(0, index, &start, &end, &height, nullptr, &type);
  if (result == NO_ERROR) result = blocks->GetBlockLocationForIndexAtLevelZero(index, &top);
  if (result != NO_ERROR) return result;
  int32_t width = type == kBlockTableRow ? settings.width : settings.textWidth;
  uint32_t level = 0, cellEnd = kLayoutUnset;
  const TableWidths w = Widths();
  // level counts the tables entered so far, so the row at hand belongs to table level + 1. A pass
  // moves to the next block, to the row above or into a cell; index, start, end, height, type and
  // top must describe the same block whenever the loop comes round.
  while (type == kBlockTableRow) {
    if (level + 1 > kMaxTableDepth) return wpViewErrInvalidParam;
    bool displayable = false;
    result = IsRangeAtAllDisplayable(story, start, end, &displayable);
    if (result != NO_ERROR) return result;
    if (!displayable) {
      top += Known(height);
      result = blocks->GetBlockInfoForIndex(level, ++index, &start, &end, &height, nullptr, &type);
      if (result != NO_ERROR) return result;
      continue;
    }
    uint32_t rowStart = 0, rowEnd = 0;
    wdSmallTAP row;
    result = ReadAdjustedRow(story, start, level + 1, width, &rowStart, &rowEnd, &row);
    if (result != NO_ERROR) return result;
    if (row.itcMac == 0 || rowEnd <= rowStart) return wpViewErrCannotRenderLine;
    // With edges at 0, 100 and 200, x = 100 gives cell 1, as a cell includes its left edge but not
    // its right one. x = 250 also gives cell 1, the last, and x = -5 gives cell 0.
    int cell = row.itcMac - 1;
    if (x < paginationgeometry::Px(row.rgdxaCenter[0], w)) cell = 0;
    for (int i = 0; i < row.itcMac; ++i) {
      if (x >= paginationgeometry::Px(row.rgdxaCenter[i], w) && x < paginationgeometry::Px(row.rgdxaCenter[i + 1], w)) {
        cell = i;
        break;
      }
    }
    if (ContinuesVerticalMerge(row.rgtc[cell])) {
      if (index == 0) return wpViewErrMouseInVertMergedCell;
      // The merged cell is drawn from the row above: look there, at that row's middle.
      uint32_t aboveType = 0;
      int32_t aboveHeight = 0;
      result = blocks->GetBlockInfoForIndex(level, index - 1, &start, &end, &aboveHeight, nullptr, &aboveType);
      if (result != NO_ERROR) return result;
      if (aboveType != kBlockTableRow) return wpViewErrMouseInVertMergedCell;
      --index;
      height = aboveHeight;
      top -= Known(aboveHeight);
      // x is kept, so the next pass picks the cell at the same place in the row above, and goes up
      // again if that one continues a merge too. The old y lies below that row and has to move
      // with it.
      y = top + Known(aboveHeight) / 2;
      continue;
    }
    unsigned cellIndex = static_cast<unsigned>(cell);
    uint32_t cellStart = 0;
    result = dataProvider->GetCellRangeFromCellIndex(story, rowStart, level + 1, cellIndex, &cellStart, &cellEnd);
    if (result != NO_ERROR) return result;
    x -= paginationgeometry::CellContentLeft(row, cell, w);
    width = paginationgeometry::CellContentWidth(row, cell, w);
    ++level;
    top += w.border + w.inset;
    // A point on the top border or inset counts as the first pixel row of the content.
    y = std::max(y, top);
    result = blocks->GetIndexForCharOffset(level, cellStart, &index, false);
    if (result != NO_ERROR) return result;
    // A block without height is passed over unless it is the cell's last. The last one is taken
    // even when y lies below it, and HitInParagraph settles what that space means.
    for (;;) {
      result = blocks->GetBlockInfoForIndex(level, index, &start, &end, &height, nullptr, &type);
      if (result != NO_ERROR) return result;
      if ((Known(height) > 0 && top + Known(height) > y) || end >= cellEnd) break;
      top += Known(height);
      ++index;
    }
  }
  return HitInParagraph(viewMode, level, start, end, cellEnd, x, y, top, width, afterEnd, info);
}

BrmResult DPagination::HitInParagraph(uint32_t viewMode, uint32_t level, uint32_t blockStart, uint32_t blockEnd,
                                      uint32_t cellEnd, int32_t x, int32_t y, int32_t top, int32_t width,
                                      bool afterEnd, SelectionInfo* info) {
  const DomainType story = MapViewModeToDomain(viewMode);
  DLineManager* lines = lineManagers[viewMode];
  DLineInfo line;
  uint32_t lineIndex = 0;
  BrmResult result = lines->GetLineInfo(blockStart, &line, &lineIndex);
  if (result != NO_ERROR) return result;
  // Keeps the lowest line that has a height, for a point below the paragraph's lines.
  DLineInfo last = line;
  bool found = false;
  while (line.start < blockEnd) {
    if (line.height > 0) last = line;
    if (line.height > 0 && top + line.height > y) {
      found = true;
      break;
    }
    top += std::max(0, line.height);
    if (line.end >= blockEnd || lines->GetLineInfoByIdx(++lineIndex, &line) != NO_ERROR) break;
  }
  SelectionInfo hit;
  hit.tableLevel = level;
  // Below the lines of a cell's last paragraph the hit is the cell's last position: 49 for a cell
  // from 40 to 50.
  if (!found && level > 0 && blockEnd >= cellEnd) {
    hit.offset = hit.secondOffset = hit.charOffset = cellEnd - 1;
    *info = hit;
    return NO_ERROR;
  }
  if (!found) line = last;
  uint32_t storyStart = 0, storyEnd = 0;
  result = dataProvider->GetDomainRange(story, &storyStart, &storyEnd);
  DRenderEngine::RenderSettings record;
  if (result == NO_ERROR) result = InitRenderParams(&record, story, level > 0, line.start, blockEnd, width);
  if (result != NO_ERROR) return result;
  uint32_t offset = kLayoutUnset, kind = 0, tapped = kLayoutUnset;
  const bool flag = line.end < storyEnd && afterEnd;
  result = layoutEngine->GetPointInfo(record, &offset, &x, flag, nullptr, nullptr, &kind, &tapped);
  if (result != NO_ERROR) return result;
  hit.offset = hit.secondOffset = offset;
  // A line's end is also the next line's start. Handed to GetLocationOfCharOffset with the offset,
  // this flag keeps the caret on the line that was hit.
  hit.atLineEnd = offset == line.end;
  hit.charOffset = tapped == kLayoutUnset ? offset : tapped;
  hit.charKind = kind;
  *info = hit;
  return NO_ERROR;
}

}  // namespace lettrino
