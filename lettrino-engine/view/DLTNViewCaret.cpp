// The view's caret: where it is drawn, which offset lies under a point, the rectangles of a range,
// and the caret keys, which compute the new selection from the line geometry of a pagination and
// set it with the caret keys' source, so that the anchor and the goal x survive between presses.
#include <algorithm>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace ltnviewcaret {

constexpr uint32_t kSourceCaretKeys = 2;
constexpr uint32_t kLargerUnit = 1;
constexpr uint32_t kExtend = 2;

}  // namespace ltnviewcaret

BrmResult DLTNView::GetCursorLocation(DPagination* pagination, ltn_view_mode* viewMode, ofc_rect* rect) {
  if (viewMode == nullptr || rect == nullptr) return generalErrInvalidParameter;
  *rect = ofc_rect{-1, -1, -1, -1};
  if (!Owns(pagination) || model == nullptr) return wpViewErrInvalidParam;
  DomainType story = kDomainNone;
  BrmResult result = model->GetSelectionDomain(&story);
  if (result != NO_ERROR) return result;
  *viewMode = static_cast<ltn_view_mode>(MapDomainToViewMode(story));
  unsigned count = 0;
  const DSelection* selections = nullptr;
  result = model->GetSelection(story, &count, &selections);
  if (result != NO_ERROR) return result;
  if (count != 1 || selections == nullptr || !selections[0].IsInsertionPoint()) return NO_ERROR;
  CaretLocation where;
  result = pagination->GetLocationOfCharOffset(*viewMode, selections[0].end, caretAtLineEnd, &where);
  if (result != NO_ERROR) return result;
  *rect = ofc_rect{where.x, where.caretTop, 1, where.caretHeight};
  return NO_ERROR;
}

BrmResult DLTNView::GetCharOffsetAtPoint(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                         uint32_t* offset) {
  if (offset == nullptr) return generalErrInvalidParameter;
  if (!Owns(pagination)) return wpViewErrInvalidParam;
  SelectionInfo info;
  const BrmResult result = pagination->GetCharOffsetAtPoint(viewMode, x, y, false, &info);
  if (result == NO_ERROR) *offset = info.offset;
  return result;
}

BrmResult DLTNView::LocateCharacterRange(DPagination* pagination, ltn_view_mode viewMode, uint32_t start,
                                         uint32_t end, ofc_rect* rects, uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  *count = 0;
  if (!Owns(pagination) || model == nullptr) return wpViewErrInvalidParam;
  uint32_t storyStart = 0, storyEnd = 0;
  BrmResult result = model->GetDomainRange(MapViewModeToDomain(viewMode), &storyStart, &storyEnd);
  if (result != NO_ERROR) return result;
  if (start < storyStart || end > storyEnd) return wpViewErrIndexOutOfRange;
  if (end < start) return wpViewErrInvalidParam;
  CharRegion region;
  result = pagination->GetRegionForCharacterRange(viewMode, start, end, &region);
  if (result != NO_ERROR) return result;
  for (uint32_t i = 0; i < region.count; ++i) rects[i] = region.rects[i];
  *count = region.count;
  return NO_ERROR;
}

BrmResult DLTNView::MoveInsertionPoint(DPagination* pagination, uint32_t direction, uint32_t flags) {
  if (direction > 5) return NO_ERROR;
  if (!Owns(pagination) || model == nullptr || selectionChanger == nullptr) return wpViewErrInvalidParam;
  CaretContext c;
  bool none = false;
  const bool vertical = direction <= 1;
  const BrmResult result = StartCaretMove(pagination, vertical, flags, &c, &none);
  if (result != NO_ERROR || none) return result;
  switch (direction) {
    case 0:
      return MoveVertically(c, false);
    case 1:
      return MoveVertically(c, true);
    case 2:
      return MoveSideways(c, false);
    case 3:
      return MoveSideways(c, true);
    case 4:
      return MoveHomeEnd(c, false);
    default:
      return MoveHomeEnd(c, true);
  }
}

BrmResult DLTNView::StartCaretMove(DPagination* pagination, bool vertical, uint32_t flags, CaretContext* c,
                                   bool* none) {
  c->pagination = pagination;
  c->larger = (flags & ltnviewcaret::kLargerUnit) != 0;
  c->extend = (flags & ltnviewcaret::kExtend) != 0;
  BrmResult result = model->GetSelectionDomain(&c->story);
  if (result != NO_ERROR) return result;
  c->viewMode = MapDomainToViewMode(c->story);
  unsigned count = 0;
  const DSelection* selections = nullptr;
  result = model->GetSelection(c->story, &count, &selections);
  if (result != NO_ERROR) return result;
  if (count == 0 || selections == nullptr || c->viewMode >= 5) {
    *none = true;
    return NO_ERROR;
  }
  c->range = selections[0];
  c->ch = GetSelectionCharToCheck(c->range.start, c->range.end);
  if (anchorStart == kUnset) {
    result = FindValidStartOffset(*c);
    if (result != NO_ERROR) return result;
  }
  if (anchorEnd == kUnset) anchorEnd = c->range.end;
  if (!vertical) {
    goalX = static_cast<int32_t>(kUnset);
  } else if (goalX == static_cast<int32_t>(kUnset)) {
    CaretLocation where;
    result = pagination->GetLocationOfCharOffset(c->viewMode, c->ch, false, &where);
    if (result != NO_ERROR) return result;
    goalX = where.x;
  }
  if (anchorTableLevel == kUnset) {
    result = pagination->GetMaxCommonTableLevelOfRegion(c->viewMode, anchorStart, anchorStart, &anchorTableLevel);
    if (result != NO_ERROR) return result;
  }
  if (c->story == kDomainTextbox) {
    unsigned start = 0, end = 0;
    result = model->GetTextboxRangeByOffset(c->story, c->range.start, &start, &end);
    c->storyStart = start;
    c->storyEnd = end + 1;  // after the textbox's closing mark
  } else {
    result = model->GetDomainRange(c->story, &c->storyStart, &c->storyEnd);
  }
  if (result != NO_ERROR) return result;
  if (c->storyEnd <= c->storyStart) {
    *none = true;
    return NO_ERROR;
  }
  return pagination->GetMaxCommonTableLevelOfRegion(c->viewMode, c->ch, c->ch, &c->level);
}

BrmResult DLTNView::FindValidStartOffset(const CaretContext& c) {
  anchorStart = c.range.start;
  if (c.range.end >= c.range.start) return NO_ERROR;
  if (anchorStart > 0) {
    uint32_t level = 0;
    BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, anchorStart - 1, anchorStart - 1, &level);
    if (result != NO_ERROR) return result;
    if (level > 0) {
      uint32_t rowStart = 0, rowEnd = 0;
      wdSmallTAP row;
      result = ReadTableRow(model, c.story, anchorStart - 1, level, &rowStart, &rowEnd, &row);
      if (result != NO_ERROR) return result;
      if (anchorStart == rowEnd) --anchorStart;
      unsigned cellStart = 0, cellEnd = 0;
      if (anchorStart > 0 && model->GetCellRange(c.story, anchorStart - 1, level, &cellStart, &cellEnd) == NO_ERROR &&
          anchorStart == cellEnd)
        --anchorStart;
    }
  }
  for (int guard = 0; guard < 1000; ++guard) {
    DLineInfo line;
    const BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, anchorStart, &line);
    if (result != NO_ERROR) return result;
    if (line.height != 0 || line.start == 0) break;
    anchorStart = line.start - 1;
  }
  return NO_ERROR;
}

// A cell continuing a vertical merge takes no caret. The cell index the model answers is checked
// against the row's clamped cell count: a damaged row may name a cell beyond its boundaries.
BrmResult DLTNView::IsInvalidCell(const CaretContext& c, uint32_t offset, bool* invalid) {
  *invalid = false;
  uint32_t level = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, offset, offset, &level);
  if (result != NO_ERROR || level == 0) return result;
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  result = ReadTableRow(model, c.story, offset, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  if (offset + 1 == rowEnd) return NO_ERROR;  // the row's end mark
  unsigned cell = 0;
  result = model->GetCellIndex(c.story, offset, level, &cell);
  if (result != NO_ERROR) return result;
  if (cell >= static_cast<unsigned>(row.itcMac)) {
    *invalid = true;
    return NO_ERROR;
  }
  *invalid = ContinuesVerticalMerge(row.rgtc[cell]);
  return NO_ERROR;
}

BrmResult DLTNView::SetCaretSelection(const CaretContext& c, DSelection range) {
  caretAtLineEnd = false;
  return selectionChanger->SetSelection(c.story, 1, &range, static_cast<SelectionSourceType>(ltnviewcaret::kSourceCaretKeys),
                                        kNoLimit, kNoLimit);
}

// Shift+Left from inside a table keeps the range off cells that take no caret.
BrmResult DLTNView::SetExtendedSelection(const CaretContext& c, bool right, DSelection range) {
  if (!right && anchorTableLevel != kUnset && anchorTableLevel > 0) {
    const BrmResult result = AdjustInsertionResultSeletion(c, &range);
    if (result != NO_ERROR) return result;
  }
  return SetCaretSelection(c, range);
}

BrmResult DLTNView::MoveSideways(const CaretContext& c, bool right) {
  const uint32_t oldEnd = c.range.end;
  DSelection from = c.range;
  DSelection previous{kUnset, kUnset};
  uint32_t previousTarget = kUnset;
  for (int pass = 0; pass < 100000; ++pass) {
    uint32_t target = 0;
    const uint32_t ch = GetSelectionCharToCheck(from.start, from.end);
    if (right) {
      if (c.extend)
        target = from.end + 1;
      else
        target = from.start != from.end ? std::max(from.start, from.end) : from.end + 1;
      if (target >= c.storyEnd) return NO_ERROR;
    } else {
      if (c.extend) {
        if (ch <= c.storyStart || from.end == 0) return NO_ERROR;
        target = from.end - 1;
      } else if (from.start != from.end) {
        target = std::min(from.start, from.end);
      } else {
        if (from.end <= c.storyStart) return NO_ERROR;
        target = from.end - 1;
      }
    }
    // Lines that show nothing take no caret.
    for (int guard = 0; guard < 100000; ++guard) {
      DLineInfo line;
      BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, target, &line);
      if (result != NO_ERROR) return result;
      if (line.height != 0) break;
      if (right) {
        if (line.end >= c.storyEnd || line.end <= target) break;
        target = line.end;
      } else {
        if (line.start <= c.storyStart) break;
        target = line.start - 1;
      }
    }
    uint32_t level = 0;
    BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, target, target, &level);
    if (result != NO_ERROR) return result;
    if (c.larger && target < c.storyEnd) {
      uint32_t wordStart = 0, wordEnd = 0;
      result = GetRestrictedVisibleWordBounds(model, c.story, level, target, right, &wordStart, &wordEnd);
      if (result != NO_ERROR) return result;
      target = right ? std::max(wordEnd, target) : std::min(wordStart, target);
    }
    if (target < c.storyEnd) {
      result = SlideToEditableOffset(model, &editableCache, c.story, &target, !right);
      if (result != NO_ERROR) return result;
    }
    if (target >= c.storyEnd) return NO_ERROR;
    if (c.extend) {
      DSelection grown{0, 0};
      bool handled = false;
      if (right ? from.start <= from.end : from.end <= from.start)
        result = ExtendInTable(c, from, target, right, &grown, &handled);
      else
        result = ReduceInTable(c, from, right, &grown, &handled);
      if (result != NO_ERROR) return result;
      if (handled) return SetExtendedSelection(c, right, grown);
    }
    const DSelection candidate = c.extend ? DSelection{from.start, target} : DSelection{target, target};
    bool rejected = false;
    if (!c.extend) {
      result = IsInvalidCell(c, target, &rejected);
      if (result != NO_ERROR) return result;
    }
    if (!rejected && target != oldEnd) {
      bool hidden = false;
      result = IsRangeHidden(model, c.story, std::min(oldEnd, target), std::max(oldEnd, target), &hidden);
      if (result != NO_ERROR) return result;
      rejected = hidden;
    }
    if (!rejected) return c.extend ? SetExtendedSelection(c, right, candidate) : SetCaretSelection(c, candidate);
    if (target == previousTarget && candidate.start == previous.start && candidate.end == previous.end) return NO_ERROR;
    previousTarget = target;
    previous = candidate;
    from = candidate;
  }
  return NO_ERROR;
}

// A selection growing in its own direction inside a table (forward to the right, backward to the
// left): by characters within the anchor's cell (its mark included), then by whole cells (cells
// continuing a vertical merge passed), then the whole row with its near end fixed, then row by row.
BrmResult DLTNView::ExtendInTable(const CaretContext& c, DSelection from, uint32_t target, bool right,
                                  DSelection* grown, bool* handled) {
  *handled = false;
  // beyond(a, b): a lies at or past b in the direction of growth.
  const auto beyond = [right](uint32_t a, uint32_t b) { return right ? a >= b : a <= b; };
  const uint32_t ch = GetSelectionCharToCheck(from.start, from.end);
  uint32_t level = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, ch, ch, &level);
  if (result != NO_ERROR || level == 0) return result;
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  result = ReadTableRow(model, c.story, ch, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  if (rowEnd <= rowStart) return wpViewErrCannotRenderLine;
  const uint32_t rowNear = right ? rowStart : rowEnd, rowFar = right ? rowEnd : rowStart;
  if (beyond(rowNear, from.start) && beyond(from.end, rowFar)) {
    // A whole row: the neighbouring row of the table joins; past the table's end, characters again.
    uint32_t nextStart = 0, nextEnd = 0;
    wdSmallTAP next;
    if (right ? rowEnd >= c.storyEnd : rowStart <= c.storyStart) return NO_ERROR;
    if (ReadTableRow(model, c.story, right ? rowEnd : rowStart - 1, level, &nextStart, &nextEnd, &next) != NO_ERROR ||
        (right ? nextStart : nextEnd) != rowFar || nextEnd <= nextStart)
      return NO_ERROR;
    *grown = DSelection{from.start, right ? nextEnd : nextStart};
    *handled = true;
    return NO_ERROR;
  }
  uint32_t cellStart = 0, cellEnd = 0;
  result = CellAt(c, ch, level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  const uint32_t cellNear = right ? cellStart : cellEnd, cellFar = right ? cellEnd : cellStart;
  const bool anchorInCell = beyond(from.start, cellNear) && !beyond(from.start, cellFar);
  if (anchorInCell && beyond(cellFar, target)) return NO_ERROR;
  const uint32_t fixed = anchorInCell ? cellNear : from.start;
  for (uint32_t edge = cellFar; right ? edge + 1 < rowEnd : edge > rowStart;) {
    unsigned nextStart = 0, nextEnd = 0;
    result = model->GetCellRange(c.story, right ? edge : edge - 1, level, &nextStart, &nextEnd);
    if (result != NO_ERROR) return result;
    const uint32_t nextFar = right ? nextEnd : nextStart;
    if (beyond(edge, nextFar)) break;
    bool invalid = false;
    result = IsInvalidCell(c, nextStart, &invalid);
    if (result != NO_ERROR) return result;
    if (!invalid) {
      *grown = DSelection{fixed, nextFar};
      *handled = true;
      return NO_ERROR;
    }
    edge = nextFar;
  }
  *grown = DSelection{right ? std::min(fixed, rowStart) : std::max(fixed, rowEnd), rowFar};
  *handled = true;
  return NO_ERROR;
}

// A range of whole cells or rows shrinking toward its fixed end (a forward range by Shift+Left, a
// backward one by Shift+Right): its moving end steps back over the row or the valid cell it stands
// at; reaching the anchor's cell, the range returns to its characters from the kept anchor.
BrmResult DLTNView::ReduceInTable(const CaretContext& c, DSelection from, bool right, DSelection* grown,
                                  bool* handled) {
  *handled = false;
  if (!right && from.end == 0) return NO_ERROR;
  // beyond(a, b): a lies at or past b in the direction of the move.
  const auto beyond = [right](uint32_t a, uint32_t b) { return right ? a >= b : a <= b; };
  // inCell(x, s, e): x lies in the cell [s, e) seen from the side the move comes from.
  const auto inCell = [right](uint32_t x, uint32_t s, uint32_t e) { return right ? x > s && x <= e : x >= s && x < e; };
  const uint32_t ch = right ? from.end : from.end - 1;
  uint32_t level = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, ch, ch, &level);
  if (result != NO_ERROR || level == 0) return result;
  // Whole rows whose moving end stands at a row's edge: that row leaves the range, unless it holds
  // the anchor, which the range then returns to by cells.
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  result = ReadTableRow(model, c.story, ch, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  const uint32_t rowBack = right ? rowStart : rowEnd, rowFront = right ? rowEnd : rowStart;
  const bool anchorInRow = anchorStart != kUnset && anchorStart >= rowStart && anchorStart < rowEnd;
  if (from.end == rowBack && !anchorInRow && rowFront != from.start && beyond(from.start, rowFront)) {
    *grown = DSelection{from.start, rowFront};
    *handled = true;
    return NO_ERROR;
  }
  uint32_t cellStart = 0, cellEnd = 0;
  result = CellAt(c, ch, level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  const uint32_t cellBack = right ? cellStart : cellEnd, cellFront = right ? cellEnd : cellStart;
  if (inCell(from.start, cellStart, cellEnd) || from.end != cellBack || !beyond(from.start, cellFront)) return NO_ERROR;
  for (uint32_t edge = cellFront; !beyond(edge, from.start);) {
    unsigned nextStart = 0, nextEnd = 0;
    result = model->GetCellRange(c.story, right ? edge : edge - 1, level, &nextStart, &nextEnd);
    if (result != NO_ERROR) return result;
    const uint32_t nextFront = right ? nextEnd : nextStart;
    if (beyond(edge, nextFront)) break;
    bool invalid = false;
    result = IsInvalidCell(c, nextStart, &invalid);
    if (result != NO_ERROR) return result;
    if (!invalid) {
      const uint32_t fixed = anchorStart != kUnset && inCell(anchorStart, nextStart, nextEnd) ? anchorStart : from.start;
      *grown = DSelection{fixed, right ? nextStart : nextEnd};
      *handled = true;
      return NO_ERROR;
    }
    edge = nextFront;
  }
  return NO_ERROR;
}

// The cell holding offset at the level; on a row's end mark, the row's last cell.
BrmResult DLTNView::CellAt(const CaretContext& c, uint32_t offset, uint32_t level, uint32_t* start, uint32_t* end) {
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, c.story, offset, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  unsigned cellStart = 0, cellEnd = 0;
  result = model->GetCellRange(c.story, offset + 1 == rowEnd && offset > rowStart ? offset - 1 : offset, level,
                               &cellStart, &cellEnd);
  *start = cellStart;
  *end = cellEnd;
  return result;
}

// The first (last) cell of the row holding offset that does not continue a vertical merge; a row
// whose whole text is hidden has none.
BrmResult DLTNView::FindValidCellInRow(const CaretContext& c, uint32_t offset, uint32_t level, bool last, bool* found,
                                       uint32_t* start, uint32_t* end) {
  *found = false;
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, c.story, offset, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  bool hidden = false;
  result = IsRangeHidden(model, c.story, rowStart, rowEnd, &hidden);
  if (result != NO_ERROR || hidden) return result;
  const int step = last ? -1 : 1;
  for (int cell = last ? row.itcMac - 1 : 0; cell >= 0 && cell < row.itcMac; cell += step) {
    // A damaged row may claim cells its text does not hold: those are passed.
    unsigned cellStart = 0, cellEnd = 0;
    if (ContinuesVerticalMerge(row.rgtc[cell]) ||
        model->GetCellRangeFromCellIndex(c.story, rowStart, level, static_cast<unsigned>(cell), &cellStart, &cellEnd) !=
            NO_ERROR)
      continue;
    *found = true;
    *start = cellStart;
    *end = cellEnd;
    return NO_ERROR;
  }
  return NO_ERROR;
}

// A forward range within one table, extended inside it: its start is raised to the first valid
// cell of the anchor's row and, when its end lies in that row, its end lowered to the end of the
// row's last valid cell, so that it never begins or ends in a cell that takes no caret.
BrmResult DLTNView::AdjustInsertionResultSeletion(const CaretContext& c, DSelection* range) {
  if (range->start >= range->end || anchorStart == kUnset) return NO_ERROR;
  uint32_t startLevel = 0, endLevel = 0, anchorLevel = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, range->start, range->start, &startLevel);
  if (result == NO_ERROR)
    result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, range->end - 1, range->end - 1, &endLevel);
  if (result == NO_ERROR)
    result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, anchorStart, anchorStart, &anchorLevel);
  const uint32_t level = std::min(startLevel, endLevel);
  if (result != NO_ERROR || level == 0 || anchorLevel < level) return result;
  bool same = false;
  result = c.pagination->AreOffsetsInSameTable(c.story, level, range->start, range->end - 1, &same);
  if (result != NO_ERROR || !same) return result;
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  result = ReadTableRow(model, c.story, anchorStart, level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  bool found = false;
  uint32_t firstStart = 0, firstEnd = 0, lastStart = 0, lastEnd = 0;
  result = FindValidCellInRow(c, rowStart, level, false, &found, &firstStart, &firstEnd);
  if (result == NO_ERROR && found) result = FindValidCellInRow(c, rowStart, level, true, &found, &lastStart, &lastEnd);
  if (result != NO_ERROR || !found) return result;
  if (range->start >= rowStart && range->start < firstStart) range->start = firstStart;
  if (range->end > rowStart && range->end <= rowEnd && range->end > lastEnd) range->end = lastEnd;
  return NO_ERROR;
}

BrmResult DLTNView::MoveHomeEnd(const CaretContext& c, bool end) {
  DSelection range = c.range;
  DLineInfo line;
  if (!c.larger && c.extend && c.level > 0) {
    // Inside a table a line's ends extend only a range within the caret's cell.
    unsigned cellStart = 0, cellEnd = 0;
    const BrmResult result = model->GetCellRange(c.story, c.ch, c.level, &cellStart, &cellEnd);
    if (result != NO_ERROR) return result;
    const DSelection ordered = c.range.Ordered();
    if (ordered.start < cellStart || ordered.end > cellEnd) return SetCaretSelection(c, range);
  }
  if (c.larger) {
    range.end = end ? c.storyEnd - 1 : c.storyStart;
    if (c.extend && c.level > 0) {
      // Whole rows: the fixed end goes to the far side of the caret's row.
      uint32_t level = 0;
      BrmResult result = end ? NO_ERROR
                             : c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, c.storyStart, c.ch, &level);
      if (end) level = 1;
      uint32_t rowStart = 0, rowEnd = 0;
      wdSmallTAP row;
      if (result == NO_ERROR && level > 0) result = ReadTableRow(model, c.story, c.ch, level, &rowStart, &rowEnd, &row);
      if (result != NO_ERROR) return result;
      if (level > 0) range.start = end ? rowStart : rowEnd;
    }
  } else if (end) {
    BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, c.ch, &line);
    if (result != NO_ERROR) return result;
    range.end = line.end >= c.storyEnd ? c.storyEnd - 1 : line.end;
    // A line ending in a paragraph, line or cell mark keeps the caret before the mark.
    if (line.end < c.storyEnd && line.end > line.start) {
      IDataProvider::DCharType type = IDataProvider::kCharOrdinary;
      unsigned breakClass = 0;
      if (model->GetCharType(c.story, line.end - 1, &type, &breakClass) == NO_ERROR &&
          (type == IDataProvider::kCharParagraphEnd || type == IDataProvider::kCharLineBreak ||
           type == IDataProvider::kCharCellEnd))
        range.end = line.end - 1;
    }
  } else {
    const BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, std::min(c.range.start, c.range.end), &line);
    if (result != NO_ERROR) return result;
    range.end = line.start;
  }
  if (!c.extend) range.start = range.end;
  const BrmResult result = SetCaretSelection(c, range);
  // The end of a line that wraps is the next line's start: the caret is drawn at this line's end.
  caretAtLineEnd = result == NO_ERROR && end && !c.larger && range.end == line.end;
  return result;
}

// The offset one line below or above the caret at the goal x.
BrmResult DLTNView::LineBelowOrAbove(const CaretContext& c, bool down, uint32_t* target) {
  DLineInfo line;
  BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, c.ch, &line);
  if (result != NO_ERROR) return result;
  if (!down && line.start == 0) {
    *target = 0;
    return NO_ERROR;
  }
  if (c.level > 0) {
    // The caret's line is its cell's last (first): the line below (above) lies beyond the row.
    unsigned cellStart = 0, cellEnd = 0;
    result = model->GetCellRange(c.story, c.ch, c.level, &cellStart, &cellEnd);
    if (result != NO_ERROR) return result;
    if (down ? line.end >= cellEnd : line.start <= cellStart) return RowBelowOrAbove(c, down, target);
  }
  uint32_t at = down ? line.end : line.start - 1;
  for (int guard = 0; guard < 100000; ++guard) {
    result = c.pagination->GetLineInfoForChar(c.viewMode, at, &line);
    if (result != NO_ERROR) return result;
    if (line.height != 0) break;
    if (down) {
      if (line.end >= c.storyEnd || line.end <= at) break;
      at = line.end;
    } else {
      if (line.start <= c.storyStart) break;
      at = line.start - 1;
    }
  }
  CaretLocation where;
  result = c.pagination->GetLocationOfCharOffset(c.viewMode, line.start, false, &where);
  if (result != NO_ERROR) return result;
  SelectionInfo hit;
  result = c.pagination->GetCharOffsetAtPoint(c.viewMode, goalX, where.lineTop + where.lineHeight / 2, false, &hit);
  if (result != NO_ERROR) return result;
  *target = hit.atLineEnd && hit.offset > line.start ? hit.offset - 1 : hit.offset;
  return NO_ERROR;
}

// The row below (above) the caret's row at its table level, at the goal x: the first (last) line of
// the cell under it. A cell there continuing a vertical merge sends the search on to the next row,
// or, when the selection extends, gives the row's first valid cell; text beyond the table is
// hit-tested where it stands.
BrmResult DLTNView::RowBelowOrAbove(const CaretContext& c, bool down, uint32_t* target) {
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, c.story, c.ch, c.level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  for (int guard = 0; guard < 100000; ++guard) {
    if (rowEnd <= rowStart) return wpViewErrCannotRenderLine;
    if (down ? rowEnd >= c.storyEnd : rowStart <= c.storyStart) {
      *target = down ? c.storyEnd - 1 : c.storyStart;
      return NO_ERROR;
    }
    const uint32_t at = down ? rowEnd : rowStart - 1;
    uint32_t level = 0;
    result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, at, at, &level);
    if (result != NO_ERROR) return result;
    if (level < c.level) return HitLineAt(c, at, target);
    NearCell cell;
    result = c.pagination->GetCellRangeNearPixelPos(c.viewMode, at, goalX, c.level, c.extend, &cell);
    if (result == NO_ERROR) result = ReadTableRow(model, c.story, at, c.level, &rowStart, &rowEnd, &row);
    if (result != NO_ERROR) return result;
    if (!cell.found || cell.end <= cell.start) continue;
    if (cell.merged) {
      *target = down ? cell.start : cell.end - 1;
      return NO_ERROR;
    }
    return HitLineAt(c, down ? cell.start : cell.end - 1, target);
  }
  return NO_ERROR;
}

// Whatever a tap at the goal x in the middle of the caret's height on the line of offset hits.
BrmResult DLTNView::HitLineAt(const CaretContext& c, uint32_t offset, uint32_t* target) {
  CaretLocation where;
  BrmResult result = c.pagination->GetLocationOfCharOffset(c.viewMode, offset, false, &where);
  if (result != NO_ERROR) return result;
  SelectionInfo hit;
  result = c.pagination->GetCharOffsetAtPoint(c.viewMode, goalX, where.caretTop + where.caretHeight / 2, false, &hit);
  if (result != NO_ERROR) return result;
  *target = hit.atLineEnd && hit.offset > 0 ? hit.offset - 1 : hit.offset;
  return NO_ERROR;
}

// Shift+Up and Shift+Down in tables. Leaving the caret's table, the fixed end takes the rows it
// stood in whole; entering a deeper table, the entered row is taken whole; between rows of one
// table the range grows by whole rows, or returns toward the anchor's row by cells.
BrmResult DLTNView::ExtendVerticallyInTable(const CaretContext& c, bool down, uint32_t target, DSelection* range) {
  *range = DSelection{c.range.start, target};
  uint32_t targetLevel = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, target, target, &targetLevel);
  if (result != NO_ERROR || (c.level == 0 && targetLevel == 0)) return result;
  // The new range runs in the direction of the move.
  const bool runs = down ? range->start < target : range->start > target;
  const bool anchorIn = anchorStart != kUnset && anchorTableLevel != kUnset;
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  if (targetLevel < c.level) {
    if (!runs) return NO_ERROR;
    result = ReadTableRow(model, c.story, c.ch, c.level, &rowStart, &rowEnd, &row);
    if (result != NO_ERROR) return result;
    range->start = down ? std::min(range->start, rowStart) : std::max(range->start, rowEnd);
    if (anchorIn && anchorTableLevel >= c.level) {
      result = ReadTableRow(model, c.story, anchorStart, c.level, &rowStart, &rowEnd, &row);
      if (result != NO_ERROR) return result;
      range->start = down ? std::min(range->start, rowStart) : std::max(range->start, rowEnd);
    }
    return NO_ERROR;
  }
  if (c.level < targetLevel) {
    result = ReadTableRow(model, c.story, target, c.level + 1, &rowStart, &rowEnd, &row);
    if (result != NO_ERROR) return result;
    const bool anchorInRow = anchorIn && anchorStart >= rowStart && anchorStart < rowEnd;
    if (!runs && anchorInRow) return ReduceToStartRow(c, c.level + 1, target, range);
    range->end = runs == down ? rowEnd : rowStart;
    return NO_ERROR;
  }
  {
    // A move within the caret's cell extends by characters.
    uint32_t cellStart = 0, cellEnd = 0;
    result = CellAt(c, c.ch, c.level, &cellStart, &cellEnd);
    if (result != NO_ERROR) return result;
    if (target >= cellStart && target < cellEnd) return NO_ERROR;
  }
  uint32_t caretRowStart = 0, caretRowEnd = 0;
  result = ReadTableRow(model, c.story, c.ch, c.level, &caretRowStart, &caretRowEnd, &row);
  if (result == NO_ERROR) result = ReadTableRow(model, c.story, target, c.level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  bool found = false;
  uint32_t cellStart = 0, cellEnd = 0;
  if (!runs) {
    if (anchorIn && anchorStart >= rowStart && anchorStart < rowEnd) return ReduceToStartRow(c, c.level, target, range);
    result = FindValidCellInRow(c, target, c.level, !down, &found, &cellStart, &cellEnd);
    if (result == NO_ERROR && found) range->end = down ? cellStart : cellEnd;
    return result;
  }
  if (c.larger && caretRowStart == rowStart && anchorIn) {
    // Whole cells from the anchor's cell to the target's.
    uint32_t anchorCellStart = 0, anchorCellEnd = 0;
    result = CellAt(c, anchorStart, c.level, &anchorCellStart, &anchorCellEnd);
    if (result == NO_ERROR) result = CellAt(c, target, c.level, &cellStart, &cellEnd);
    if (result == NO_ERROR) *range = down ? DSelection{anchorCellStart, cellEnd} : DSelection{anchorCellEnd, cellStart};
    return result;
  }
  range->end = down ? rowEnd : rowStart;
  if (anchorIn && anchorStart >= caretRowStart && anchorStart < caretRowEnd) {
    result = FindValidCellInRow(c, caretRowStart, c.level, !down, &found, &cellStart, &cellEnd);
    if (result == NO_ERROR && found) range->start = down ? cellStart : cellEnd;
  }
  return result;
}

// Up or Down returning into the anchor's row: characters from the anchor within its cell, whole
// cells from the anchor's cell to the one reached otherwise.
BrmResult DLTNView::ReduceToStartRow(const CaretContext& c, uint32_t level, uint32_t position, DSelection* range) {
  uint32_t anchorCellStart = 0, anchorCellEnd = 0, cellStart = 0, cellEnd = 0;
  BrmResult result = CellAt(c, anchorStart, level, &anchorCellStart, &anchorCellEnd);
  if (result == NO_ERROR) result = CellAt(c, position, level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  if (cellStart == anchorCellStart) {
    *range = DSelection{anchorStart, position};
  } else if (anchorCellStart < cellStart) {
    const DSelection old = c.range.Ordered();
    const bool inAnchorCell = old.start >= anchorCellStart && old.end <= anchorCellEnd;
    *range = inAnchorCell ? DSelection{anchorCellStart, cellEnd} : DSelection{cellEnd, anchorCellStart};
  } else {
    *range = DSelection{anchorCellEnd, cellStart};
  }
  return NO_ERROR;
}

// Inside a table a paragraph step of Shift+Up and Shift+Down stops at the caret's row edge when the anchor lies
// outside that row, and at the caret's cell edge when the anchor lies in another cell of the row or
// the range is exactly that cell.
BrmResult DLTNView::TableParagraphEdges(const CaretContext& c, unsigned* start, unsigned* end) {
  if (anchorStart == kUnset) return NO_ERROR;
  uint32_t rowStart = 0, rowEnd = 0, cellStart = 0, cellEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, c.story, c.ch, c.level, &rowStart, &rowEnd, &row);
  if (result == NO_ERROR) result = CellAt(c, c.ch, c.level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  const DSelection ordered = c.range.Ordered();
  const bool byCell =
      anchorStart < cellStart || anchorStart >= cellEnd || (ordered.start == cellStart && ordered.end == cellEnd);
  // A moving end already at its cell's edge goes on to the row's edge.
  const bool atCellEdge = c.range.end == cellStart || c.range.end == cellEnd;
  if (anchorStart < rowStart || anchorStart >= rowEnd || (byCell && atCellEdge && ordered.start != ordered.end)) {
    *start = rowStart;
    *end = rowEnd;
  } else if (byCell) {
    *start = cellStart;
    *end = cellEnd;
  }
  return NO_ERROR;
}

BrmResult DLTNView::MoveVertically(const CaretContext& c, bool down) {
  DLineInfo line;
  BrmResult result = c.pagination->GetLineInfoForChar(c.viewMode, c.ch, &line);
  if (result != NO_ERROR) return result;
  uint32_t target = 0;
  if (down && line.end >= c.storyEnd) {
    target = c.storyEnd - 1;
  } else if (!down && line.start <= c.storyStart) {
    target = c.storyStart;
  } else if (c.larger) {
    const uint32_t from = c.extend ? c.range.end
                                   : (down ? std::max(c.range.start, c.range.end) : std::min(c.range.start, c.range.end));
    unsigned start = 0, end = 0;
    result = model->GetVisibleParagraphBounds(c.story, from, &start, &end);
    if (result == NO_ERROR && c.extend && c.level > 0) result = TableParagraphEdges(c, &start, &end);
    if (result != NO_ERROR) return result;
    if (down) {
      target = end >= c.storyEnd ? c.storyEnd - 1 : end;
    } else {
      target = start;
      if (target == from && target > c.storyStart) {
        result = model->GetVisibleParagraphBounds(c.story, target - 1, &start, &end);
        if (result != NO_ERROR) return result;
        target = start;
      }
    }
  } else {
    result = LineBelowOrAbove(c, down, &target);
    if (result != NO_ERROR) return result;
  }
  if (down) {
    if (target < c.storyEnd) {
      result = SlideToEditableOffset(model, &editableCache, c.story, &target, false);
      if (result != NO_ERROR) return result;
    }
    if (target >= c.storyEnd) target = c.storyEnd - 1;
  } else {
    if (target >= c.storyEnd) return NO_ERROR;
    result = SlideToEditableOffset(model, &editableCache, c.story, &target, true);
    if (result != NO_ERROR) return result;
  }
  DSelection range{target, target};
  if (c.extend) {
    result = ExtendVerticallyInTable(c, down, target, &range);
    if (result != NO_ERROR) return result;
  }
  return SetCaretSelection(c, range);
}

}  // namespace lettrino
