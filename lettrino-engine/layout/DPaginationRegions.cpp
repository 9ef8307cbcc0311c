// The rectangles that cover a character range of a laid-out view mode (at most three, squared
// off), and the rules by which a range inside tables snaps to whole cells or whole rows.
#include <algorithm>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "package/geometry/PadRectangles.h"

namespace lettrino {

namespace paginationregions {

// Counts an unset height as 0, so a block without one does not shift the rectangles below it.
int32_t Known(int32_t height) { return height == kUnsetHeight ? 0 : height; }

ofc_rect Rect(int32_t x, int32_t y, int32_t width, int32_t height) { return ofc_rect{x, y, width, height}; }


}  // namespace paginationregions

// Grows the region from top to bottom, looking back at the last rectangle alone. A separate
// rectangle starts a new entry. Any other is joined to the last one, unless it lies in a different
// band, the region holds a single rectangle and allowSecond is set. So after a first line at y 0,
// a body at y 20 becomes the second entry, and a further body block at y 60 is joined to it. Empty
// rectangles are dropped without an error.
BrmResult DPagination::AddRectangleToRegion(const ofc_rect& rect, bool separate, bool allowSecond,
                                            CharRegion* region) {
  if (region == nullptr) return wpViewErrInvalidParam;
  if (rect.width <= 0 || rect.height <= 0) return NO_ERROR;
  if (region->count == 0) {
    region->rects[0] = rect;
    region->count = 1;
    return NO_ERROR;
  }
  ofc_rect& last = region->rects[region->count - 1];
  if (!separate) {
    if (rect.y == last.y && rect.height == last.height) {
      last = UnionOfRects(last, rect);
      return NO_ERROR;
    }
    if (!(region->count == 1 && allowSecond)) {
      last = UnionOfRects(last, rect);
      return NO_ERROR;
    }
  }
  // A region that is already full gives an error rather than a write past the end of rects.
  if (region->count >= kMaxRegionRects) return wpViewErrIndexOutOfRange;
  region->rects[region->count++] = rect;
  return NO_ERROR;
}

void DPagination::PadRectanglesOut(CharRegion* region, int32_t left, int32_t right) {
  if (region == nullptr) return;
  PadRectangles(region->rects, &region->count, left, right, UnionOfRects);
}

// Finds the deepest table level that still holds the whole range, in two steps: down from the top
// level while start lies in a table row, then outwards again until the blocks reached from start
// cover end without leaving that level's table. A view that is not valid gives level 0 and no
// error, so callers must check the view themselves if they care.
BrmResult DPagination::GetMaxCommonTableLevelOfRegion(uint32_t viewMode, uint32_t start, uint32_t end,
                                                      uint32_t* level) {
  if (level == nullptr) return wpViewErrInvalidParam;
  *level = 0;
  if (IsViewValid(viewMode) != NO_ERROR) return NO_ERROR;
  DViewBlockListManager* blocks = blockManagers[viewMode];
  uint32_t k = 0, index = 0, type = 0, blockEnd = 0;
  while (k < blocks->GetNumLevels()) {
    if (blocks->GetIndexForCharOffset(k, start, &index, false) != NO_ERROR) break;
    BrmResult result = blocks->GetBlockInfoForIndex(k, index, nullptr, &blockEnd, nullptr, nullptr, &type);
    if (result != NO_ERROR) return result;
    if (type != kBlockTableRow) break;
    ++k;
  }
  // When rows were found on every level, k has run past the last block list and is brought back to
  // the deepest one.
  if (k >= blocks->GetNumLevels()) k = blocks->GetNumLevels() == 0 ? 0 : blocks->GetNumLevels() - 1;
  if (blocks->GetIndexForCharOffset(k, start, &index, false) != NO_ERROR) {
    *level = k;
    return NO_ERROR;
  }
  BrmResult result = blocks->GetBlockInfoForIndex(k, index, nullptr, &blockEnd, nullptr, nullptr, &type);
  if (result != NO_ERROR) return result;
  uint32_t count = 0;
  // Steps through the blocks of level k towards end. A block that is not laid out marks text
  // outside the tables of that level, so the search goes on one level further out, from the place
  // where the gap starts. For a range from a cell to the paragraph after its table, level 1 meets
  // such a gap, k drops to 0 and the loop ends.
  while (blockEnd < end && k > 0) {
    result = blocks->GetNumBlocks(k, &count);
    if (result != NO_ERROR) return result;
    uint32_t blockStart = blockEnd;
    if (index + 1 < count) {
      ++index;
      result = blocks->GetBlockInfoForIndex(k, index, &blockStart, &blockEnd, nullptr, nullptr, &type);
      if (result != NO_ERROR) return result;
    } else {
      type = kBlockNotLaidOut;  // the level's list ends: the rest lies outside its tables
    }
    while (type == kBlockNotLaidOut && k > 0) {
      --k;
      if (blocks->GetIndexForCharOffset(k, blockStart, &index, false) != NO_ERROR) {
        *level = k;
        return NO_ERROR;
      }
      result = blocks->GetBlockInfoForIndex(k, index, nullptr, &blockEnd, nullptr, nullptr, &type);
      if (result != NO_ERROR) return result;
    }
  }
  *level = k;
  return NO_ERROR;
}

// level counts tables from 1. A table is an item of the content one level further out, which is
// why both ranges are asked for at level - 1.
BrmResult DPagination::AreOffsetsInSameTable(DomainType story, uint32_t level, uint32_t a, uint32_t b, bool* same) {
  if (same == nullptr || level == 0) return wpViewErrInvalidParam;
  *same = false;
  uint32_t startA = 0, endA = 0, startB = 0, endB = 0;
  IDataProvider::DDataType typeA = IDataProvider::kDataText, typeB = IDataProvider::kDataText;
  BrmResult result = GetFullDataRange(story, a, level - 1, &startA, &endA, &typeA);
  if (result == NO_ERROR) result = GetFullDataRange(story, b, level - 1, &startB, &endB, &typeB);
  if (result != NO_ERROR) return result;
  // Tables are told apart by where they start: the model's range of a table may end at the cell
  // of the offset asked about rather than at the table's end.
  *same = startA == startB && typeA == typeB;
  return NO_ERROR;
}

// Decides how a range from a to b snaps inside a table; at level 0 the rules keep their defaults.
// Take a row from 100 to 130 whose first cell ends at 110. From a = 100, b = 105 snaps to nothing,
// b = 110 or 115 to whole cells, and b = 130 or 140 to whole rows.
BrmResult DPagination::GetSelectionRules(uint32_t viewMode, uint32_t a, uint32_t b, SelectionRules* rules) {
  if (rules == nullptr) return wpViewErrInvalidParam;
  *rules = SelectionRules{};
  BrmResult result = GetMaxCommonTableLevelOfRegion(viewMode, a, b, &rules->level);
  if (result != NO_ERROR || rules->level == 0) return result;
  const DomainType story = MapViewModeToDomain(viewMode);
  result = AreOffsetsInSameTable(story, rules->level, a, b, &rules->sameTable);
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  if (result == NO_ERROR) result = ReadTableRow(dataProvider, story, a, rules->level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  rules->rowStart = rowStart;
  if (!rules->sameTable || b < rowStart || b > rowEnd || (a == rowStart && b == rowEnd)) {
    rules->wholeRows = true;
    return NO_ERROR;
  }
  // rowEnd is filled in for ranges within one row; with wholeRows set it keeps its default and
  // must not be relied on.
  rules->rowEnd = rowEnd;
  uint32_t cellStart = 0, cellEnd = 0;
  result = dataProvider->GetCellRange(story, a, rules->level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  rules->wholeCells = b < cellStart || b > cellEnd || (a == cellStart && b == cellEnd);
  return NO_ERROR;
}

// Finding no row is a normal answer: the call succeeds with isRow false and both bounds 0. Here
// level names a block list, so 0 means the outermost rows, whereas the row readers count tables
// from 1.
BrmResult DPagination::ConditionallyGetRowBounds(uint32_t viewMode, uint32_t level, uint32_t offset, uint32_t* start,
                                                uint32_t* end, bool* isRow) {
  if (start == nullptr || end == nullptr || isRow == nullptr) return wpViewErrInvalidParam;
  *start = *end = 0;
  *isRow = false;
  BrmResult result = IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  DViewBlockListManager* blocks = blockManagers[viewMode];
  uint32_t levels = blocks->GetNumLevels(), index = 0, blockStart = 0, blockEnd = 0, type = 0;
  if (level >= levels || blocks->GetIndexForCharOffset(level, offset, &index, false) != NO_ERROR) return NO_ERROR;
  result = blocks->GetBlockInfoForIndex(level, index, &blockStart, &blockEnd, nullptr, nullptr, &type);
  if (result != NO_ERROR || type != kBlockTableRow) return result;
  *start = blockStart;
  *end = blockEnd;
  *isRow = true;
  return NO_ERROR;
}

// Narrows x and width from the whole width to the content of the cell at each level in turn, and
// the width found at one level is what the next level's row is fitted to. Level 0 gives 0 and
// settings.width. On failure the outputs may hold the figures of an outer level.
BrmResult DPagination::GetCellHorizontalLocationAndWidth(uint32_t viewMode, uint32_t offset, uint32_t level,
                                                         int32_t* x, int32_t* width) {
  if (x == nullptr || width == nullptr || level > kMaxTableDepth) return wpViewErrInvalidParam;
  *x = 0;
  *width = settings.width;
  const DomainType story = MapViewModeToDomain(viewMode);
  const TableWidths w = Widths();
  for (uint32_t k = 1; k <= level; ++k) {
    uint32_t rowStart = 0, rowEnd = 0;
    wdSmallTAP row;
    BrmResult result = ReadAdjustedRow(story, offset, k, *width, &rowStart, &rowEnd, &row);
    unsigned cell = 0;
    // The row's end mark lies in no cell, so the position before it is asked about instead.
    if (result == NO_ERROR) result = dataProvider->GetCellIndex(story, offset + 1 == rowEnd ? offset - 1 : offset, k, &cell);
    if (result != NO_ERROR) return result;
    if (row.itcMac == 0) return wpViewErrCannotRenderLine;
    // A damaged row may name a cell its boundaries do not reach.
    const int i = static_cast<int>(std::min<unsigned>(cell, static_cast<unsigned>(row.itcMac - 1)));
    // With edges at 200 and 400 pixels, a border of 1 and an inset of 4, x grows by 205 and width
    // becomes 200 - 8 - 1 = 191.
    const int32_t left = TableTwipsToPixels(row.rgdxaCenter[i], w.twipsPerPixel);
    const int32_t right = TableTwipsToPixels(row.rgdxaCenter[i + 1], w.twipsPerPixel);
    *x += left + w.border + w.inset;
    *width = std::max(0, right - left - 2 * w.inset - w.border);
  }
  return NO_ERROR;
}

// Finds the cell under x in the row that holds offset. x is in view coordinates, so the left edge
// of the enclosing cell's content is added to the boundaries. Points left of the row get its first
// cell and points right of it the last. Success does not mean that a cell was found: callers must
// look at found.
BrmResult DPagination::GetCellRangeNearPixelPos(uint32_t viewMode, uint32_t offset, int32_t x, uint32_t level,
                                                bool findAny, NearCell* out) {
  if (out == nullptr || level == 0 || level > kMaxTableDepth) return wpViewErrInvalidParam;
  *out = NearCell{};
  int32_t left = 0, width = settings.width;
  BrmResult result = level > 1 ? GetCellHorizontalLocationAndWidth(viewMode, offset, level - 1, &left, &width) : NO_ERROR;
  if (result != NO_ERROR) return result;
  const DomainType story = MapViewModeToDomain(viewMode);
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  result = ReadAdjustedRow(story, offset, level, width, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  if (row.itcMac <= 0) return wpViewErrCannotRenderLine;
  const int32_t twipsPerPixel = Widths().twipsPerPixel;
  int cell = 0;
  while (cell + 1 < row.itcMac && left + TableTwipsToPixels(row.rgdxaCenter[cell + 1], twipsPerPixel) <= x) ++cell;
  // The text of a merged cell belongs to a row above, so this one has no range of its own to
  // offer. With findAny the first cell of the row that does not continue a merge is taken instead;
  // if there is none, merged is set and found stays false.
  if (ContinuesVerticalMerge(row.rgtc[cell])) {
    out->merged = true;
    if (!findAny) return NO_ERROR;
    for (cell = 0; cell < row.itcMac && ContinuesVerticalMerge(row.rgtc[cell]);) ++cell;
    if (cell == row.itcMac) return NO_ERROR;
  }
  // A damaged row may claim cells its text does not hold: such a cell is not found.
  unsigned start = 0, end = 0;
  if (dataProvider->GetCellRangeFromCellIndex(story, rowStart, level, static_cast<unsigned>(cell), &start, &end) !=
      NO_ERROR)
    return NO_ERROR;
  out->found = true;
  out->start = start;
  out->end = end;
  return NO_ERROR;
}

BrmResult DPagination::RegionInParagraph(uint32_t viewMode, uint32_t s, uint32_t t, uint32_t blockStart,
                                         uint32_t blockEnd, int32_t blockHeight, int32_t y, int32_t x, int32_t w,
                                         bool* firstRect, CharRegion* region) {
  using paginationregions::Rect;
  const uint32_t p = std::max(s, blockStart);
  // The end is located with atLineEnd set, so a range that stops where a line wraps ends on that
  // line and not at the start of the next.
  CaretLocation b;
  BrmResult result = GetLocationOfCharOffset(viewMode, std::min(t, blockEnd), true, &b);
  if (result != NO_ERROR) return result;
  // A last line that reaches the right edge can be joined to the body above it; a shorter one
  // needs its own rectangle.
  const bool lastFills = b.x >= x + w;
  if (p == s) {
    CaretLocation a;
    result = GetLocationOfCharOffset(viewMode, s, false, &a);
    if (result != NO_ERROR) return result;
    if (b.lineTop == a.lineTop) {
      *firstRect = true;
      return AddRectangleToRegion(Rect(a.x, a.lineTop, b.x - a.x, a.lineHeight), true, *firstRect, region);
    }
    // A range starting at a line's start squares off with the lines below it.
    *firstRect = a.lineStart != s;
    result = AddRectangleToRegion(Rect(a.x, a.lineTop, x + w - a.x, a.lineHeight), *firstRect, *firstRect, region);
    const int32_t below = a.lineTop + a.lineHeight;
    if (result == NO_ERROR && b.lineTop > below)
      result = AddRectangleToRegion(Rect(x, below, w, b.lineTop - below), false, *firstRect, region);
    if (result != NO_ERROR) return result;
    // If the range goes on into the next block, the last line here is filled to the full width, as
    // the lines between are.
    if (t <= blockEnd)
      return AddRectangleToRegion(Rect(x, b.lineTop, b.x - x, b.lineHeight), !lastFills, *firstRect, region);
    return AddRectangleToRegion(Rect(x, b.lineTop, w, b.lineHeight), false, *firstRect, region);
  }
  if (blockEnd < t) {
    if (blockHeight <= 0) return NO_ERROR;
    return AddRectangleToRegion(Rect(x, y, w, blockHeight), false, *firstRect, region);
  }
  // If the end lies on the paragraph's first line, this rectangle has height 0 and is dropped.
  result = AddRectangleToRegion(Rect(x, y, w, b.lineTop - y), false, *firstRect, region);
  if (result != NO_ERROR) return result;
  return AddRectangleToRegion(Rect(x, b.lineTop, b.x - x, b.lineHeight), !lastFills, *firstRect, region);
}

// Snaps the range by GetSelectionRules, then walks the blocks of one level from top to bottom,
// keeping y at the top of the current block. A range with nothing to display gives an empty region
// and no error.
BrmResult DPagination::GetRegionForCharacterRange(uint32_t viewMode, uint32_t start, uint32_t end,
                                                  CharRegion* region) {
  if (region == nullptr) return wpViewErrInvalidParam;
  *region = CharRegion{};
  BrmResult result = IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  // An empty range is widened to one character, so that end - 1 below names a character within it.
  if (start == end) ++end;
  if (end < start) std::swap(start, end);
  const DomainType story = MapViewModeToDomain(viewMode);
  if (!IsOffsetPaginated(story, end - 1)) return wpViewErrPaginationNotComplete;
  bool displayable = false;
  result = IsRangeAtAllDisplayable(story, start, end, &displayable);
  if (result != NO_ERROR || !displayable) return result;
  SelectionRules rules;
  result = GetSelectionRules(viewMode, start, end, &rules);
  if (result != NO_ERROR) return result;
  uint32_t k = rules.level;
  // Rows of table level n lie in block list n - 1, so whole rows are walked one list further out,
  // from the start of the first row.
  if (rules.wholeRows) {
    k -= 1;
    start = rules.rowStart;
  }
  // c is the number of cells to go into for the horizontal position. Whole cells are measured from
  // the content edge around their table, one level further out than the blocks walked.
  uint32_t c = k;
  if (rules.wholeCells) {
    c = k - 1;
    // The row's end mark is no cell, so it must not keep the walk looking for another one.
    if (rules.rowEnd == end) end -= 1;
  }
  const bool whole = rules.wholeRows || rules.wholeCells;
  DViewBlockListManager* blocks = blockManagers[viewMode];
  uint32_t index = 0, count = 0, blockStart = 0, blockEnd = 0, type = 0;
  int32_t blockHeight = 0, blockWidth = 0;
  result = blocks->GetIndexForCharOffset(k, start, &index, false);
  if (result == NO_ERROR) result = blocks->GetNumBlocks(k, &count);
  if (result == NO_ERROR)
    result = blocks->GetBlockInfoForIndex(k, index, &blockStart, &blockEnd, &blockHeight, &blockWidth, &type);
  CaretLocation first;
  if (result == NO_ERROR) result = GetLocationOfCharOffset(viewMode, whole ? rules.rowStart : blockStart, false, &first);
  if (result != NO_ERROR) return result;
  const TableWidths w = Widths();
  int32_t y = first.lineTop;
  if (whole) {
    y -= w.inset + w.border;
  } else if (type == kBlockTableRow && k < first.tableLevel) {
    // The caret's line lies inside nested cells, each of which moved it down by a border and an
    // inset. With k 0, tableLevel 2, a border of 1 and an inset of 4, y goes back up by 10 to the
    // top of the row.
    y -= static_cast<int32_t>(first.tableLevel - k) * (w.border + w.inset);
  }
  bool firstRect = false;
  for (; index < count; ++index) {
    result = blocks->GetBlockInfoForIndex(k, index, &blockStart, &blockEnd, &blockHeight, &blockWidth, &type);
    if (result != NO_ERROR) return result;
    int32_t x = 0;
    int32_t width = type == kBlockParagraph && !whole ? settings.textWidth : settings.width;
    if (c > 0) result = GetCellHorizontalLocationAndWidth(viewMode, blockStart, c, &x, &width);
    if (result != NO_ERROR) return result;
    const int32_t height = paginationregions::Known(blockHeight);
    // Gaps and areas without width draw nothing, but their height still counts towards y below.
    if (width >= 1 && type != kBlockNotLaidOut) {
      // Adds one rectangle per cell, as tall as the row and not as the cell's own text. The cells
      // stand side by side, so y stays as it is, and their equal top and height let
      // AddRectangleToRegion join them into one.
      if (rules.wholeCells) {
        uint32_t cellStart = 0, cellEnd = 0;
        result = dataProvider->GetCellRange(story, blockStart, k, &cellStart, &cellEnd);
        uint32_t rowStart = 0, rowEnd = 0, rowIndex = 0;
        wdSmallTAP row;
        if (result == NO_ERROR) result = ReadAdjustedRow(story, cellStart, k, width, &rowStart, &rowEnd, &row);
        int32_t rowHeight = 0;
        if (result == NO_ERROR) result = blocks->GetIndexForCharOffset(k - 1, rowStart, &rowIndex, false);
        if (result == NO_ERROR)
          result = blocks->GetBlockInfoForIndex(k - 1, rowIndex, nullptr, nullptr, &rowHeight, nullptr, nullptr);
        unsigned cell = 0;
        if (result == NO_ERROR) result = dataProvider->GetCellIndex(story, cellStart, k, &cell);
        if (result != NO_ERROR) return result;
        // Refuses a row without cells, which has no boundaries to measure between, and a cell that
        // ends before its block begins.
        if (row.itcMac == 0 || cellEnd <= blockStart) return wpViewErrCannotRenderLine;
        const int i = static_cast<int>(std::min<unsigned>(cell, static_cast<unsigned>(row.itcMac - 1)));
        // Border and inset are left in, so the rectangles of neighbouring cells meet without a
        // gap.
        const int32_t left = TableTwipsToPixels(row.rgdxaCenter[i], w.twipsPerPixel);
        const int32_t right = TableTwipsToPixels(row.rgdxaCenter[i + 1], w.twipsPerPixel);
        result = AddRectangleToRegion(
            paginationregions::Rect(x + left, y, right - left, paginationregions::Known(rowHeight)), false, false, region);
        if (result != NO_ERROR) return result;
        if (cellEnd >= end) break;
        // The next cell: the block holding its start (a damaged row's cells may share a block).
        uint32_t next = 0;
        result = blocks->GetIndexForCharOffset(k, cellEnd, &next, false);
        if (result != NO_ERROR) return result;
        // The loop's own ++index follows, hence next - 1. If next is not beyond index, that step
        // alone moves the walk on, so it cannot stay on one block.
        if (next > index) index = next - 1;
        continue;
      }
      if (type == kBlockParagraph) {
        result = RegionInParagraph(viewMode, start, end, blockStart, blockEnd, height, y, x, width, &firstRect, region);
      } else if (height != 0) {
        // A row is drawn as one block with its measured width, or with the width available when
        // none is set.
        result = AddRectangleToRegion(paginationregions::Rect(x, y, blockWidth == kUnsetHeight ? width : blockWidth, height),
                                      false, firstRect, region);
      }
      if (result != NO_ERROR) return result;
    }
    y += height;
    if (blockEnd >= end) break;
  }
  if (region->count == 0) return NO_ERROR;
  // left and right are the outer edges over the region's rectangles, and the padding works from
  // these two.
  int32_t left = region->rects[0].x, right = region->rects[0].x + region->rects[0].width;
  for (uint32_t i = 1; i < region->count; ++i) {
    left = std::min(left, region->rects[i].x);
    right = std::max(right, region->rects[i].x + region->rects[i].width);
  }
  PadRectanglesOut(region, left, right);
  return NO_ERROR;
}

}  // namespace lettrino
