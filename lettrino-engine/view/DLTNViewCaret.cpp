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
      else if (!right)
        result = ReduceLeftInTable(c, from, &grown, &handled);
      if (result != NO_ERROR) return result;
      if (handled) return SetCaretSelection(c, grown);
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
    if (!rejected) {
      return SetCaretSelection(c, candidate);
    }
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
  unsigned cellStart = 0, cellEnd = 0;
  result = model->GetCellRange(c.story, ch + 1 == rowEnd && ch > rowStart ? ch - 1 : ch, level, &cellStart, &cellEnd);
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

// A forward selection of whole cells shrinking to the left: its moving end steps back to the end of
// the previous valid cell; reaching the anchor's cell, the range returns to its characters.
BrmResult DLTNView::ReduceLeftInTable(const CaretContext& c, DSelection from, DSelection* grown, bool* handled) {
  *handled = false;
  if (from.end == 0) return NO_ERROR;
  const uint32_t ch = from.end - 1;
  uint32_t level = 0;
  BrmResult result = c.pagination->GetMaxCommonTableLevelOfRegion(c.viewMode, ch, ch, &level);
  if (result != NO_ERROR || level == 0) return result;
  unsigned cellStart = 0, cellEnd = 0;
  result = model->GetCellRange(c.story, ch, level, &cellStart, &cellEnd);
  if (result != NO_ERROR) return result;
  if ((from.start >= cellStart && from.start < cellEnd) || from.end != cellEnd || from.start > cellStart) return NO_ERROR;
  for (uint32_t before = cellStart; before > from.start;) {
    unsigned prevStart = 0, prevEnd = 0;
    result = model->GetCellRange(c.story, before - 1, level, &prevStart, &prevEnd);
    if (result != NO_ERROR) return result;
    if (prevStart >= before) break;
    bool invalid = false;
    result = IsInvalidCell(c, prevStart, &invalid);
    if (result != NO_ERROR) return result;
    if (!invalid) {
      const bool anchorCell = from.start >= prevStart && from.start < prevEnd;
      const uint32_t fixed = anchorCell && anchorStart != kUnset && anchorStart >= prevStart && anchorStart < prevEnd
                                 ? anchorStart
                                 : from.start;
      *grown = DSelection{fixed, prevEnd};
      *handled = true;
      return NO_ERROR;
    }
    before = prevStart;
  }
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

// The goal x just below (above) the caret's row at its table level: whatever a tap there hits.
BrmResult DLTNView::RowBelowOrAbove(const CaretContext& c, bool down, uint32_t* target) {
  uint32_t rowStart = 0, rowEnd = 0;
  wdSmallTAP row;
  BrmResult result = ReadTableRow(model, c.story, c.ch, c.level, &rowStart, &rowEnd, &row);
  if (result != NO_ERROR) return result;
  if (rowEnd <= rowStart) return wpViewErrCannotRenderLine;
  CaretLocation mark;  // the row's end mark spans the row's content
  result = c.pagination->GetLocationOfCharOffset(c.viewMode, rowEnd - 1, false, &mark);
  if (result != NO_ERROR) return result;
  if (!down && rowStart <= c.storyStart) {
    *target = c.storyStart;
    return NO_ERROR;
  }
  // Above: the last pixel of the content of the row above, over its cell's bottom inset.
  const int32_t y = down ? mark.lineTop + mark.lineHeight + 1 : mark.caretTop - c.pagination->Widths().inset - 1;
  SelectionInfo hit;
  result = c.pagination->GetCharOffsetAtPoint(c.viewMode, goalX, std::max(0, y), false, &hit);
  if (result != NO_ERROR) return result;
  *target = hit.atLineEnd && hit.offset > 0 ? hit.offset - 1 : hit.offset;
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
    if (down) {
      result = model->GetVisibleParagraphBounds(c.story, from, &start, &end);
      if (result != NO_ERROR) return result;
      target = end >= c.storyEnd ? c.storyEnd - 1 : end;
    } else {
      result = model->GetVisibleParagraphBounds(c.story, from, &start, &end);
      if (result != NO_ERROR) return result;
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
  const DSelection range = c.extend ? DSelection{c.range.start, target} : DSelection{target, target};
  return SetCaretSelection(c, range);
}

}  // namespace lettrino
