/*
 * Paints a rectangle of the buffer by walking the level-zero view blocks from the first one that
 * reaches into it. Render fills the canvas, engine, block, line, story, width and origin members
 * that the private methods read, so none of those may run before it. Table rows go through
 * DrawTable and DrawRow to DrawCell, which hands its own blocks back to DrawTable or
 * DrawLinesOfParagraph, so nested tables recurse with a higher level. Two things travel along the
 * way: record->lineStart, the text offset reached so far, and a clip whose top edge sinks as
 * height is used up. documentY is the document position that belongs to the clip's top edge.
 */
#include "lettrino-engine/layout/DPaginationRender.h"

#include <algorithm>
#include <vector>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/canvas/CanvasClip.h"

namespace lettrino {

namespace paginationrender {

// The canvas's clip and the drawing engine's binding, given back however drawing ends.
class RenderHold {
 public:
  // The clip object is built before the engine is bound, as members are initialised before the
  // constructor body runs.
  RenderHold(DCanvasManager* canvas, DRenderEngine* engine) : clip(canvas->RenderCanvas()), engine(engine) {
    engine->SetCanvasManager(canvas);
  }
  // The body runs before the members are destroyed, so the engine lets go of the canvas first and
  // the clip is given back after that.
  ~RenderHold() { engine->SetCanvasManager(nullptr); }
  // A copy would unbind the engine when it died, while the first holder was still drawing.
  RenderHold(const RenderHold&) = delete;
  RenderHold& operator=(const RenderHold&) = delete;
  BrmResult Clip(const DRect& rect) { return clip.Set(rect); }

 private:
  CanvasClip clip;
  DRenderEngine* engine;
};

// Moves the top edge down and leaves the bottom edge where it is: y 10 and height 100 lowered by
// 30 become y 40 and height 70. The height may reach zero or less, which the drawing loops take as
// their sign to stop.
void Lower(DRect* clip, int32_t by) {
  clip->y += by;
  clip->height -= by;
}

}  // namespace paginationrender

// Both pointers are kept but not owned, and they are not checked until Render, which turns null
// ones away.
DPaginationRender::DPaginationRender(DPagination* owner, IDataProvider* dataProvider)
    : pagination(owner), provider(dataProvider) {}

bool DPaginationRender::IsRangeSelected(const DSelection* selections, uint32_t count, uint32_t start, uint32_t end) {
  for (uint32_t i = 0; selections != nullptr && i < count; ++i) {
    // A selection may run backwards, so start 20 and end 5 count as 5 to 20.
    const uint32_t low = std::min(selections[i].start, selections[i].end);
    const uint32_t high = std::max(selections[i].start, selections[i].end);
    // One selection has to hold the whole range: 5 to 20 holds 8 to 12, but 5 to 10 and 10 to 20
    // together do not.
    if (low <= start && end <= high) return true;
  }
  return false;
}

BrmResult DPaginationRender::Render(uint32_t viewMode, int32_t x, int32_t y, const ofc_rect* rect) {
  if (pagination == nullptr || provider == nullptr || rect == nullptr) return wpViewErrInvalidParam;
  BrmResult result = pagination->GetCanvasManager(&canvas);
  if (result != NO_ERROR) return result;
  engine = pagination->DrawEngine();
  blocks = pagination->Blocks(viewMode);
  lines = pagination->Lines(viewMode);
  if (canvas == nullptr || engine == nullptr || blocks == nullptr || lines == nullptr) return wpViewErrInvalidParam;
  story = MapViewModeToDomain(viewMode);
  DRect clip{rect->x, rect->y, rect->width, rect->height};
  result = pagination->IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  ltn_pagination_settings settings{};
  pagination->GetWordWrapLayout(&settings);
  const ResolutionMetrics& m = canvas->Metrics();
  widths = MakeTableWidths(settings.dpi / 72.0, m.lineThickness, m.tableTwipsPerPixel, canvas->margin);
  // Kept as a member because the table methods work in document x and subtract it to get buffer x.
  originX = x;

  // Declared before anything is drawn, so each return below gives back the clip and the engine
  // binding.
  paginationrender::RenderHold hold(canvas, engine);
  result = hold.Clip(clip);
  // Erasing comes before the height test below, so a rectangle past the end of the document is
  // left blank and still counts as success.
  if (result == NO_ERROR) result = canvas->EraseRect(clip);
  if (result != NO_ERROR) return result;
  // From here on there are two coordinate systems: clip is in the buffer, visibleLeft and
  // documentY are in the document. With y 500 and rect->y 20, documentY 520 belongs to clip.y 20.
  const int32_t visibleLeft = x + rect->x;
  int32_t documentY = y + rect->y;
  int32_t total = 0;
  result = blocks->GetMaxPixelHeight(&total);
  if (result != NO_ERROR || documentY >= total) return result;
  uint32_t index = 0, count = 0;
  result = blocks->GetIndexForPixelPosAtLevelZero(documentY, &index);
  if (result == NO_ERROR) result = blocks->GetNumBlocks(0, &count);
  DRenderEngine::RenderSettings record;
  while (result == NO_ERROR && index < count && clip.height >= 1) {
    uint32_t start = 0, end = 0, type = 0;
    int32_t height = 0, top = 0;
    result = blocks->GetBlockInfoForIndex(0, index, &start, &end, &height, nullptr, &type);
    if (result != NO_ERROR) break;
    // Blocks without height are passed over, except the last one, which still goes on to be drawn.
    if (height <= 0 && index + 1 < count) {
      ++index;
      continue;
    }
    result = blocks->GetBlockLocationForIndexAtLevelZero(index, &top);
    if (result == NO_ERROR)
      result = pagination->InitRenderParams(&record, story, false, start, end, settings.textWidth);
    if (result != NO_ERROR) break;
    documentY = std::max(documentY, top);
    // A table row gets the full layout width, a paragraph only the text width. The height stays
    // unset because the drawing methods take their heights from the rows and lines themselves.
    const bool row = type == kBlockTableRow;
    const DRect block{0, top, row ? settings.width : settings.textWidth, kLayoutUnset};
    int32_t drawn = 0;
    result = row ? DrawTable(&record, 0, &clip, block, visibleLeft, documentY, &drawn)
                 : DrawLinesOfParagraph(&record, 0, &clip, block, visibleLeft, documentY, &drawn);
    if (result != NO_ERROR) break;
    documentY += drawn;
    uint32_t next = index + 1;
    // DrawTable can use up many row blocks in one call, so the next block is looked up by text
    // offset. If rows 3 to 7 were drawn, lineStart lies in block 8 and the walk goes on there.
    if (record.lineStart > start && blocks->GetIndexForCharOffset(0, record.lineStart, &next, false) != NO_ERROR)
      break;  // past the last block
    // Guarantees that the index grows even if the lookup returns the current block or an earlier
    // one.
    index = std::max(next, index + 1);
  }
  return result;
}

// Finds the paragraph's block from record->lineStart, then walks its lines by line index from the
// block's start. On success lineStart is left at the block's end, even when the clip ran out
// earlier, and drawn gets the visible height only.
BrmResult DPaginationRender::DrawLinesOfParagraph(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip,
                                                  const DRect& block, int32_t visibleLeft, int32_t documentY,
                                                  int32_t* drawn) {
  if (drawn != nullptr) *drawn = 0;
  uint32_t index = 0, start = 0, end = 0;
  BrmResult result = blocks->GetIndexForCharOffset(level, record->lineStart, &index, false);
  if (result == NO_ERROR) result = blocks->GetBlockInfoForIndex(level, index, &start, &end, nullptr, nullptr, nullptr);
  if (result != NO_ERROR) return result;
  DLineInfo info;
  uint32_t lineIndex = 0;
  result = lines->GetLineInfo(start, &info, &lineIndex);
  if (result != NO_ERROR) return result;
  int32_t top = block.y;
  while (top < documentY && top + info.height <= documentY && info.end < end) {
    top += std::max(0, info.height);
    if (lines->GetLineInfoByIdx(++lineIndex, &info) != NO_ERROR) break;
  }
  int32_t skip = std::max(0, documentY - top);
  DRenderEngine::DrawSettings draw;
  draw.xOffset = visibleLeft - block.x;
  draw.markSelection = true;
  int32_t total = 0;
  while (info.start < end && clip->height >= 1) {
    uint32_t next = info.end;
    // A line without height is not rendered, but next already holds its end, so the walk still
    // moves on.
    if (info.height > 0) {
      record->lineStart = info.start;
      record->rangeEnd = end;
      draw.target = *clip;
      draw.yOffset = skip;
      int32_t height = 0;
      result = engine->RenderLineOfText(*record, draw, &next, &height);
      if (result != NO_ERROR) return result;
      // Only the first line drawn can be cut at the top: 20 high with a skip of 10, it uses up 10
      // of the clip. Later lines start at the clip's top edge, hence the reset of skip.
      const int32_t visible = std::max(0, height - skip);
      paginationrender::Lower(clip, visible);
      total += visible;
      skip = 0;
    }
    // Stops at the paragraph's end, and also when the line made no progress through the text.
    if (next >= end || next <= info.start) break;
    if (lines->GetLineInfoByIdx(++lineIndex, &info) != NO_ERROR) break;
  }
  record->lineStart = end;
  if (drawn != nullptr) *drawn = total;
  return NO_ERROR;
}

// Draws a run of neighbouring row blocks on one level, starting with the row that holds
// record->lineStart. The run ends at the table's end, at a block that is not a row, or when the
// clip is used up.
BrmResult DPaginationRender::DrawTable(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip,
                                       const DRect& block, int32_t visibleLeft, int32_t documentY, int32_t* drawn) {
  if (drawn != nullptr) *drawn = 0;
  uint32_t tableStart = 0, tableEnd = 0x7ffe7ffe, index = 0, count = 0;
  IDataProvider::DDataType type = IDataProvider::kDataTable;
  BrmResult result = provider->GetDataRange(story, record->lineStart, level, &tableStart, &tableEnd, &type);
  if (result == NO_ERROR) result = blocks->GetIndexForCharOffset(level, record->lineStart, &index, false);
  if (result == NO_ERROR) result = blocks->GetNumBlocks(level, &count);
  if (result != NO_ERROR) return result;
  DRect row = block;
  int32_t total = 0;
  while (index < count && clip->height > 0 && record->lineStart < tableEnd) {
    uint32_t start = 0, end = 0, kind = 0;
    int32_t height = 0;
    result = blocks->GetBlockInfoForIndex(level, index, &start, &end, &height, nullptr, &kind);
    if (result != NO_ERROR) return result;
    if (kind != kBlockTableRow || end <= record->lineStart) break;
    // A row whose height is not set takes no space, so the test below passes over it.
    if (height == kUnsetHeight) height = 0;
    // With rows 30 high from y 200 and documentY 245, the first row ends at 230 and is skipped;
    // the second ends at 260 and shows its last 15 pixels.
    if (row.y + height <= documentY) {  // above the rectangle
      row.y += height;
      record->lineStart = end;
      ++index;
      continue;
    }
    row.height = height;
    // DrawRow finds its block through lineStart, so this has to be set before the call.
    record->lineStart = start;
    int32_t shown = 0;
    result = DrawRow(record, level + 1, clip, row, visibleLeft, std::max(documentY, row.y), &shown);
    if (result != NO_ERROR) return result;
    record->lineStart = end;
    documentY = row.y + height;
    row.y += height;
    total += shown;
    ++index;
  }
  if (drawn != nullptr) *drawn = total;
  return NO_ERROR;
}

// Reads the row's properties into tap, fits them to the given width, and returns the document x of
// its outer edges. Cell i lies between boundaries i and i + 1, so the right edge is the boundary
// at itcMac. The caller can go on using the adjusted tap.
BrmResult DPaginationRender::RowEnds(uint32_t offset, uint32_t level, int32_t width, int32_t rowX, int32_t* left,
                                     int32_t* right, wdSmallTAP* tap) {
  uint32_t start = 0, end = 0;
  const BrmResult result = ReadTableRow(provider, story, offset, level, &start, &end, tap);
  if (result != NO_ERROR) return result;
  AdjustRowFormat(width, level, widths, tap);
  *left = rowX + Px(tap->rgdxaCenter[0]);
  *right = rowX + Px(tap->rgdxaCenter[tap->itcMac]);
  return NO_ERROR;
}

// The level is that of the cells' content; the row's own block is one level lower, hence level - 1
// in the block lookups. The cells, the borders and the lowering of clip all start from the same
// top edge.
BrmResult DPaginationRender::DrawRow(DRenderEngine::RenderSettings* record, uint32_t level, DRect* clip, const DRect& row,
                                     int32_t visibleLeft, int32_t documentY, int32_t* drawn) {
  if (drawn != nullptr) *drawn = 0;
  unsigned selectionCount = 0;
  const DSelection* selections = nullptr;
  // Without a selection list the row is still drawn, just with no cell marked.
  if (provider->GetSelection(story, &selectionCount, &selections) != NO_ERROR) selectionCount = 0;
  uint32_t index = 0, rowStart = 0, rowEnd = 0;
  int32_t height = 0;
  BrmResult result = blocks->GetIndexForCharOffset(level - 1, record->lineStart, &index, false);
  if (result == NO_ERROR)
    result = blocks->GetBlockInfoForIndex(level - 1, index, &rowStart, &rowEnd, &height, nullptr, nullptr);
  wdSmallTAP tap;
  int32_t left = 0, right = 0;
  if (result == NO_ERROR) result = RowEnds(record->lineStart, level, row.width, row.x, &left, &right, &tap);
  bool displayable = false;
  if (result == NO_ERROR) result = pagination->IsRangeAtAllDisplayable(story, rowStart, rowEnd, &displayable);
  if (result != NO_ERROR) return result;
  if (!displayable) {
    record->lineStart = rowEnd;
    return NO_ERROR;
  }
  // The cells work on a copy, so clip keeps the row's top edge for the vertical borders and is
  // lowered once at the end.
  DRect cellClip = *clip;
  int32_t moved = 0;
  // Space above the content is kept only near the row's top. With a border of 1 and an inset of 3,
  // the content moves down by 4 at the top edge, by 3 one pixel below it, and by 0 further down.
  if (row.y == documentY) {
    result = DrawTopRowBorder(level, *clip, visibleLeft, row, index, tap);
    if (result != NO_ERROR) return result;
    moved = widths.border + widths.inset;
  } else if (row.y + 1 == documentY) {
    moved = widths.inset;
  }
  paginationrender::Lower(&cellClip, moved);
  uint32_t cellStart = rowStart;
  // The last offset of the row's range is not taken as the start of a cell.
  for (int i = 0; i < tap.itcMac && cellStart + 1 < rowEnd; ++i) {
    const int32_t x0 = Px(tap.rgdxaCenter[i]), x1 = Px(tap.rgdxaCenter[i + 1]);
    // The left border belongs to the cell, the right one to its neighbour. For boundaries 0 and
    // 100, border 1 and inset 3, the content starts at 4 and is 93 wide, which leaves 3 pixels
    // free before the next border.
    const DRect cell{row.x + x0 + widths.border + widths.inset, row.y + widths.border + widths.inset,
                     std::max(0, x1 - x0 - widths.border - 2 * widths.inset),
                     row.height - widths.border - 2 * widths.inset};
    uint32_t start = 0, end = 0;
    result = provider->GetCellRange(story, cellStart, level, &start, &end);
    // A range that does not move forward would give the next column the same text again, so it is
    // reported as an error.
    if (result == NO_ERROR && end <= cellStart) result = wpViewErrCannotRenderLine;
    if (result != NO_ERROR) return result;
    const int32_t bufferX = cell.x - originX;
    const bool overlaps = bufferX < clip->x + clip->width && bufferX + cell.width > clip->x;
    // Cells outside the clip and cells that continue a vertical merge are not drawn, but cellStart
    // still moves past their text, which keeps text and columns in step.
    if (overlaps && !ContinuesVerticalMerge(tap.rgtc[i])) {
      const bool selected = IsRangeSelected(selections, selectionCount, start, end);
      result = DrawCell(record, level, start, end, cellClip, cell, std::max(visibleLeft, cell.x), documentY + moved,
                        selected);
      if (result != NO_ERROR) return result;
    }
    cellStart = end;
  }
  // The part of the row from documentY down, not limited to what is left of the clip. Lowering the
  // clip by it can therefore make the height negative, which ends the loop in DrawTable.
  const int32_t visible = row.y + row.height - documentY;
  // There is one more boundary than there are cells, so the loop includes itcMac.
  for (int b = 0; b <= tap.itcMac && visible > 0; ++b) {
    const int32_t x = row.x + Px(tap.rgdxaCenter[b]) - originX;
    if (x < clip->x || x > clip->x + clip->width) continue;
    result = DrawTableBorder(x, clip->y, widths.border, visible);
    if (result != NO_ERROR) return result;
  }
  bool last = false;
  result = IsLastRowInTable(level - 1, index, &last);
  if (result != NO_ERROR) return result;
  // Only the last row draws a line below itself; for the others the top border of the next row
  // serves. It lies inside the row: clip->y 50, 20 visible pixels and a border of 1 put it at y
  // 69.
  if (last && right > visibleLeft && visible > 0) {
    const int32_t from = std::max(left, visibleLeft);
    result = DrawTableBorder(from - originX, clip->y + visible - widths.border, right - from, widths.border);
    if (result != NO_ERROR) return result;
  }
  paginationrender::Lower(clip, std::max(0, visible));
  record->lineStart = rowEnd;
  if (drawn != nullptr) *drawn = std::max(0, visible);
  return NO_ERROR;
}

// The border above a row: over its cells that do not continue a merge, reaching out to the ends
// of the row above where that one is wider.
BrmResult DPaginationRender::DrawTopRowBorder(uint32_t level, const DRect& clip, int32_t visibleLeft, const DRect& row,
                                              uint32_t rowIndex, const wdSmallTAP& tap) {
  const int32_t left = row.x + Px(tap.rgdxaCenter[0]), right = row.x + Px(tap.rgdxaCenter[tap.itcMac]);
  int32_t aboveLeft = left, aboveRight = right;
  if (rowIndex > 0) {
    uint32_t start = 0, end = 0, type = 0;
    if (blocks->GetBlockInfoForIndex(level - 1, rowIndex - 1, &start, &end, nullptr, nullptr, &type) == NO_ERROR &&
        type == kBlockTableRow) {
      wdSmallTAP above;
      const BrmResult result = RowEnds(start, level, row.width, row.x, &aboveLeft, &aboveRight, &above);
      if (result != NO_ERROR) return result;
    }
  }
  std::vector<std::pair<int32_t, int32_t>> segments;
  const int n = tap.itcMac;
  int first = 0;
  while (first < n && ContinuesVerticalMerge(tap.rgtc[first])) ++first;
  // Where the row above starts further left, the overhang joins the first segment, or becomes a
  // segment of its own if the first cell continues a merge. With the row above at -20 and cells
  // from 0 to 100, that gives -20 to 100 or -20 to 0.
  bool extendFirst = false;
  if (aboveLeft < left) {
    if (first > 0)
      segments.emplace_back(aboveLeft, left);
    else
      extendFirst = true;
  }
  for (int i = first; i < n;) {
    if (ContinuesVerticalMerge(tap.rgtc[i])) {
      ++i;
      continue;
    }
    // Neighbouring cells that do not continue a merge share one segment. Of three cells 100 wide
    // with the middle one continuing a merge, 0 to 100 and 200 to 300 remain.
    int j = i;
    while (j + 1 < n && !ContinuesVerticalMerge(tap.rgtc[j + 1])) ++j;
    int32_t from = row.x + Px(tap.rgdxaCenter[i]), to = row.x + Px(tap.rgdxaCenter[j + 1]);
    if (extendFirst && i == first) from = aboveLeft;
    if (j == n - 1 && aboveRight > to) to = aboveRight;
    segments.emplace_back(from, to);
    i = j + 1;
  }
  if (n > 0 && ContinuesVerticalMerge(tap.rgtc[n - 1]) && aboveRight > right) segments.emplace_back(right, aboveRight);
  for (const auto& segment : segments) {
    const int32_t from = std::max(segment.first, visibleLeft);
    if (segment.second <= from || segment.second < originX) continue;
    const BrmResult result = DrawTableBorder(from - originX, clip.y, segment.second - from, widths.border);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Works on a copy of the record, so the cell's narrower width and its line positions do not reach
// the next cell; only lineStart is handed back, set to the cell's end.
BrmResult DPaginationRender::DrawCell(DRenderEngine::RenderSettings* record, uint32_t level, uint32_t cellStart,
                                      uint32_t cellEnd, const DRect& clip, const DRect& cell, int32_t visibleLeft,
                                      int32_t documentY, bool selected) {
  DRenderEngine::RenderSettings local = *record;
  local.width = cell.width;
  local.leftOrigin = 1;
  local.rightMargin = 1;
  DRect box{0, 0, 0, 0};
  // Adding clip.y - documentY turns document y into buffer y. A cell at 204 with documentY 210 and
  // clip.y 50 lands at 44, and the intersection cuts off the part above 50.
  DRectGetIntersection(DRect{cell.x - originX, cell.y + clip.y - documentY, cell.width, cell.height}, clip, &box);
  BrmResult result = NO_ERROR;
  // Filled before the text so that the text ends up on top, and widened by the inset so that the
  // colour also covers the space around the content.
  if (selected) {
    result = DrawSelectionRectangle(box.x - widths.inset, box.y - widths.inset, box.width + 2 * widths.inset,
                                    box.height + 2 * widths.inset);
    if (result != NO_ERROR) return result;
  }
  uint32_t index = 0, count = 0;
  result = blocks->GetIndexForCharOffset(level, cellStart, &index, false);
  if (result == NO_ERROR) result = blocks->GetNumBlocks(level, &count);
  if (result != NO_ERROR) return result;
  int32_t top = cell.y;
  while (index < count && box.height > 0) {
    uint32_t start = 0, end = 0, type = 0;
    int32_t height = 0;
    result = blocks->GetBlockInfoForIndex(level, index, &start, &end, &height, nullptr, &type);
    if (result != NO_ERROR) return result;
    if (start >= cellEnd) break;
    if (height == kUnsetHeight) height = 0;
    if (top + height <= documentY) {
      top += height;
      ++index;
      continue;
    }
    documentY = std::max(documentY, top);
    local.lineStart = start;
    local.rangeEnd = cellEnd;
    int32_t drawn = 0;
    const DRect block{cell.x, top, cell.width, static_cast<int32_t>(kLayoutUnset)};
    // With no visible width nothing is rendered, but the block's remaining height is still
    // counted.
    if (box.width <= 0) {
      drawn = std::max(0, top + height - documentY);
      paginationrender::Lower(&box, drawn);
    } else if (type == kBlockTableRow) {
      result = DrawTable(&local, level, &box, block, visibleLeft, documentY, &drawn);
    } else {
      result = DrawLinesOfParagraph(&local, level, &box, block, visibleLeft, documentY, &drawn);
    }
    if (result != NO_ERROR) return result;
    documentY += drawn;
    top += height;
    uint32_t next = index + 1;
    if (local.lineStart > start && local.lineStart < cellEnd &&
        blocks->GetIndexForCharOffset(level, local.lineStart, &next, false) != NO_ERROR)
      break;
    index = std::max(next, index + 1);
  }
  record->lineStart = cellEnd;
  return NO_ERROR;
}

// Succeeds without drawing when the canvas has selections switched off.
BrmResult DPaginationRender::DrawSelectionRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!canvas->renderSelections) return NO_ERROR;
  BrmResult result = canvas->SetForeColor(canvas->selectionColour);
  if (result == NO_ERROR) result = canvas->DrawFullRect(DRect{x, y, width, height});
  return result;
}

BrmResult DPaginationRender::DrawTableBorder(int32_t x, int32_t y, int32_t width, int32_t height) {
  return canvas->DrawBlackRect(DRect{x, y, width, height});
}

// Later rows without height, or with none set, do not count. With heights 20, 20 and 0, the second
// row is the last one and gets the bottom border.
BrmResult DPaginationRender::IsLastRowInTable(uint32_t level, uint32_t rowIndex, bool* last) {
  *last = true;
  uint32_t count = 0;
  BrmResult result = blocks->GetNumBlocks(level, &count);
  if (result != NO_ERROR) return result;
  for (uint32_t i = rowIndex + 1; i < count; ++i) {
    uint32_t type = 0;
    int32_t height = 0;
    result = blocks->GetBlockInfoForIndex(level, i, nullptr, nullptr, &height, nullptr, &type);
    if (result != NO_ERROR) return result;
    if (type != kBlockTableRow) break;
    if (height != 0 && height != kUnsetHeight) {
      *last = false;
      break;
    }
  }
  return NO_ERROR;
}

}  // namespace lettrino
