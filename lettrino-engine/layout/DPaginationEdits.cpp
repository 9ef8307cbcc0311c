// Bringing a laid-out view mode up to date after an edit, and the update commands that tell the
// program which pixels moved and which must be drawn again.
#include <algorithm>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace paginationedits {

constexpr uint32_t kNoBound = 0x7ffe7ffe;
constexpr uint32_t kNoteOrListFlags =
    DataChange::kFootnoteReference | DataChange::kEndnoteReference | DataChange::kListParagraphs;

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// Appends one command; an area of no height is not worth a command and is left out.
BrmResult Append(DPagination::UpdateCommands* commands, uint32_t kind, uint32_t viewMode, int32_t delta, int32_t y,
                 int32_t width, int64_t height) {
  if (height <= 0) return NO_ERROR;
  ltn_update_command command{};
  command.kind = kind;
  command.view = static_cast<ltn_view_mode>(viewMode);
  command.delta = delta;
  command.rect = ofc_rect{0, y, width, Clamp32(height)};
  return commands->AddItem(command) == NO_ERROR ? NO_ERROR : wpViewErrMemoryError;
}

// The commands of one change whose changed area runs from top to newBottom in the new layout and
// ended at newBottom - delta in the old one, in a view oldHeight high before the change.
BrmResult AppendChange(DPagination::UpdateCommands* commands, uint32_t viewMode, int32_t width, uint32_t flags,
                       int32_t top, int32_t newBottom, int32_t delta, int32_t oldHeight, int32_t newHeight) {
  if ((flags & kNoteOrListFlags) != 0) {
    // Note numbers and list labels may change anywhere below: redraw down to the view's end.
    return Append(commands, 1, viewMode, 1, top, width, int64_t{std::max(oldHeight, newHeight)} - top);
  }
  const int64_t oldBottom = int64_t{newBottom} - delta;
  const bool below = oldBottom >= 1 && oldBottom < oldHeight;
  if (delta != 0 && below) {
    const BrmResult result = Append(commands, 0, viewMode, delta, Clamp32(oldBottom), width, oldHeight - oldBottom);
    if (result != NO_ERROR) return result;
  }
  // The strip a shift uncovers below the view's new end shows the background, as a scrolled
  // window's does. With nothing below to shift, a shrinking change redraws down to where the old
  // picture ended.
  int64_t bottom = below ? newBottom : std::max<int64_t>(newBottom, oldBottom);
  // When the view shrank, rows below its new end that neither a shift's source nor the redraw
  // reach would keep the old picture: a table row laid out again redraws everything below it
  // without a shift, and a shift shorter than the height lost leaves a gap above its source.
  if (newHeight < oldHeight) {
    const bool shifted = delta != 0 && below;
    if (!shifted) bottom = std::max<int64_t>(bottom, oldHeight);
    if (shifted && oldBottom > newHeight) bottom = std::max<int64_t>(bottom, oldBottom);
  }
  return Append(commands, 1, viewMode, 1, top, width, bottom - top);
}

}  // namespace paginationedits

BrmResult DPagination::BlockSpan(uint32_t viewMode, uint32_t offset, int32_t* top, int32_t* bottom) {
  DViewBlockListManager* blocks = Blocks(viewMode);
  if (blocks == nullptr || blocks->Top() == nullptr) return wpViewErrViewNotPaginated;
  uint32_t index = 0;
  BrmResult result = blocks->GetIndexForCharOffset(0, offset, &index, true);
  if (result != NO_ERROR) return result;
  int32_t height = 0;
  if (index >= blocks->Top()->GetNumBlocks()) {
    result = blocks->GetMaxPixelHeight(top);
    *bottom = *top;
    return result;
  }
  result = blocks->GetBlockLocationForIndexAtLevelZero(index, top);
  if (result == NO_ERROR) result = blocks->GetBlockInfoForIndex(0, index, nullptr, nullptr, &height, nullptr, nullptr);
  if (result != NO_ERROR) return result;
  *bottom = *top + (height == kUnsetHeight ? 0 : height);
  return NO_ERROR;
}

BrmResult DPagination::UpdateAfterEdit(const DataChange& change, DataChangeType kind, UpdateCommands* commands,
                                       bool repaginate, bool severalChanges) {
  if (commands == nullptr) return generalErrInvalidParameter;
  if (change.story == kDomainHeader || change.story >= kDomainNone) return NO_ERROR;
  const auto story = static_cast<DomainType>(change.story);
  const uint32_t viewMode = MapDomainToViewMode(story);
  if (!IsViewSpecified(settings.viewModeMask, viewMode)) {
    // Not shown: only the character count follows the story.
    return Lines(viewMode) == nullptr ? NO_ERROR : lineManagers[viewMode]->InvalidateLines(change.preStart, change.delta);
  }
  if (dataProvider == nullptr || Lines(viewMode) == nullptr) return wpViewErrPaginationNotInitialized;
  // The line engines' remembered lines describe the text before the edit.
  ClearCaches(false);
  ShiftLayoutPosition(story, change.preStart, change.delta);
  // A story the layout has not reached yet is laid out from the model when it gets there.
  if (!IsOffsetPaginated(story, change.preStart) || Blocks(viewMode)->IsEmpty()) {
    BrmResult result = lineManagers[viewMode]->InvalidateLines(change.preStart, change.delta);
    if (result == NO_ERROR) result = blockManagers[viewMode]->InvalidateViewBlocks(change.preStart, change.delta);
    if (result != NO_ERROR || !IsOffsetPaginated(story, change.preStart)) return result;
    // A story that was empty when the layout passed it is laid out whole.
    uint32_t storyStart = 0, storyEnd = 0;
    int32_t height = 0;
    result = dataProvider->GetDomainRange(story, &storyStart, &storyEnd);
    if (result == NO_ERROR) result = Repaginate(story, storyStart, storyEnd);
    if (result == NO_ERROR) result = blockManagers[viewMode]->GetMaxPixelHeight(&height);
    if (result != NO_ERROR) return result;
    return paginationedits::Append(commands, 1, viewMode, 1, 0, settings.width, height);
  }
  // Rows or tables inserted or deleted take the bounded road: a table made inside a paragraph
  // crosses no structure the layout held before the edit, and re-wrapping would lay its cells out
  // as paragraphs.
  if (kind == kChangeTableStructure) repaginate = true;
  if (!repaginate) {
    BrmResult result = DetermineIfChangeRequiresRepaginating(change, &repaginate);
    if (result == NO_ERROR && !repaginate) result = DoesChangeReshapeTable(change, &repaginate);
    if (result != NO_ERROR) return result;
  }
  BrmResult result =
      repaginate ? RepaginateAfterEdit(change, kind, commands) : HandleDataChange(change, commands, severalChanges);
  // A paragraph with automatic spacing takes it from its neighbours (the story's first paragraph, a
  // list's last item, list items next to each other): the one before and the one after the change
  // that ask for it are laid out again too.
  uint32_t storyStart = 0, storyEnd = 0;
  if (result != NO_ERROR || dataProvider->GetDomainRange(story, &storyStart, &storyEnd) != NO_ERROR ||
      change.postStart >= storyEnd)
    return result;
  const uint32_t postEnd = std::min(std::max(change.postEnd, change.postStart + 1), storyEnd);
  unsigned first = 0, last = 0, unused = 0;
  wdSmallPAP pap;
  if (dataProvider->GetParagraphFormat(story, change.postStart, &first, &unused, &pap) == NO_ERROR && first > storyStart)
    result = RelayoutAutoSpacedParagraph(story, first - 1, commands);
  if (result == NO_ERROR && dataProvider->GetParagraphFormat(story, postEnd - 1, &unused, &last, &pap) == NO_ERROR &&
      last < storyEnd)
    result = RelayoutAutoSpacedParagraph(story, last, commands);
  return result;
}

// Lays the paragraph holding cp out again when it asks for automatic space before or after (a
// paragraph that cannot be read is left as it is laid out).
BrmResult DPagination::RelayoutAutoSpacedParagraph(DomainType story, uint32_t cp, UpdateCommands* commands) {
  unsigned start = 0, end = 0;
  wdSmallPAP pap;
  if (dataProvider->GetParagraphFormat(story, cp, &start, &end, &pap) != NO_ERROR ||
      (pap.fDyaBeforeAuto == 0 && pap.fDyaAfterAuto == 0) || end <= start)
    return NO_ERROR;
  DataChange neighbour(story);
  neighbour.preStart = neighbour.postStart = start;
  neighbour.preEnd = neighbour.postEnd = end;
  return RepaginateAfterEdit(neighbour, kChangeFormat, commands);
}

BrmResult DPagination::DetermineIfChangeRequiresRepaginating(const DataChange& change, bool* repaginate) {
  if (repaginate == nullptr) return generalErrInvalidParameter;
  DViewBlockListManager* blocks = Blocks(MapDomainToViewMode(change.story));
  if (blocks == nullptr) return wpViewErrViewNotPaginated;
  uint32_t level = 0, at = change.preStart;
  bool passedParagraph = false;
  while (!*repaginate) {
    uint32_t index = 0, start = 0, end = 0, type = 0;
    BrmResult result = blocks->GetIndexForCharOffset(level, at, &index, false);
    if (result == NO_ERROR) result = blocks->GetBlockInfoForIndex(level, index, &start, &end, nullptr, nullptr, &type);
    if (result == NO_ERROR && type == kBlockTableRow) {
      if (end <= change.preEnd || passedParagraph) {
        *repaginate = true;
        break;
      }
      ++level;
      continue;
    }
    passedParagraph = true;
    if (result != NO_ERROR) return change.preEnd <= at ? NO_ERROR : result;
    if (change.preEnd <= end) return NO_ERROR;
    if (end <= at) return wpViewErrInvalidParam;
    at = end;
  }
  return NO_ERROR;
}

BrmResult DPagination::DoesChangeReshapeTable(const DataChange& change, bool* repaginate) {
  if (repaginate == nullptr) return generalErrInvalidParameter;
  BrmResult result = DoesDeletionLeaveCell(change, repaginate);
  if (result != NO_ERROR || *repaginate) return result;
  if (change.postEnd == kLayoutUnset || change.postEnd <= change.postStart) return NO_ERROR;
  const auto story = static_cast<DomainType>(change.story);
  uint32_t firstStart = 0, firstEnd = 0, lastStart = 0, lastEnd = 0;
  IDataProvider::DDataType first = IDataProvider::kDataText, last = IDataProvider::kDataText;
  result = GetFullDataRange(story, change.postStart, 0, &firstStart, &firstEnd, &first);
  if (result == NO_ERROR) result = GetFullDataRange(story, change.postEnd - 1, 0, &lastStart, &lastEnd, &last);
  if (result != NO_ERROR) return result;
  if (first != IDataProvider::kDataTable && last != IDataProvider::kDataTable) return NO_ERROR;
  if (first != last || firstStart != lastStart) {
    *repaginate = true;
    return NO_ERROR;
  }
  unsigned cellStart = 0, cellEnd = 0;
  result = dataProvider->GetCellRange(story, change.postStart, 1, &cellStart, &cellEnd);
  if (result == NO_ERROR && change.postEnd > cellEnd) *repaginate = true;
  return result;
}

BrmResult DPagination::DoesDeletionLeaveCell(const DataChange& change, bool* repaginate) {
  if (change.preEnd == kLayoutUnset || change.preEnd <= change.preStart) return NO_ERROR;
  DViewBlockListManager* blocks = Blocks(MapDomainToViewMode(change.story));
  if (blocks == nullptr || blocks->GetNumLevels() < 2) return NO_ERROR;
  uint32_t index = 0, end = 0, type = 0;
  if (blocks->GetIndexForCharOffset(0, change.preStart, &index, false) != NO_ERROR ||
      blocks->GetBlockInfoForIndex(0, index, nullptr, nullptr, nullptr, nullptr, &type) != NO_ERROR ||
      type != kBlockTableRow)
    return NO_ERROR;
  // The laid-out paragraph (or nested row) of the row holding the start: a deletion past its end
  // took a cell mark or a paragraph mark of a cell, and the cells after it may now be others.
  if (blocks->GetIndexForCharOffset(1, change.preStart, &index, false) != NO_ERROR) return NO_ERROR;
  const BrmResult result = blocks->GetBlockInfoForIndex(1, index, nullptr, &end, nullptr, nullptr, nullptr);
  if (result == NO_ERROR && end < change.preEnd) *repaginate = true;
  return result;
}

BrmResult DPagination::RepaginateAfterEdit(const DataChange& change, DataChangeType kind, UpdateCommands* commands) {
  if (commands == nullptr) return generalErrInvalidParameter;
  const auto story = static_cast<DomainType>(change.story);
  const uint32_t viewMode = MapDomainToViewMode(story);
  DViewBlockListManager* blocks = Blocks(viewMode);
  if (blocks == nullptr || dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  uint32_t storyStart = 0, storyEnd = 0;
  BrmResult result = dataProvider->GetDomainRange(story, &storyStart, &storyEnd);
  if (result != NO_ERROR) return result;
  int32_t oldHeight = 0;
  result = blocks->GetMaxPixelHeight(&oldHeight);
  if (result != NO_ERROR) return result;

  result = lineManagers[viewMode]->InvalidateLines(change.preStart, change.delta);
  if (result == NO_ERROR) result = blocks->InvalidateViewBlocks(change.preStart, change.delta);
  if (result != NO_ERROR) return result;
  if (change.postStart >= storyEnd) {
    // Everything from the edit on went: the view ends where the remaining text ends.
    int32_t newHeight = 0;
    result = blocks->GetMaxPixelHeight(&newHeight);
    if (result != NO_ERROR) return result;
    return paginationedits::Append(commands, 1, viewMode, 1, std::min(newHeight, oldHeight), settings.width,
                                   int64_t{std::max(oldHeight, newHeight)} - std::min(newHeight, oldHeight));
  }
  const uint32_t postEnd = std::min(std::max(change.postEnd, change.postStart), storyEnd);
  uint32_t relayoutEnd = 0;
  result = blocks->InvalidateViewBlockHeights(story, change.postStart, postEnd, &relayoutEnd, true);
  if (result != NO_ERROR) return result;

  // Rows whose structure changed are laid out again whole.
  if (kind == kChangeTableStructure) {
    uint32_t rowStart = 0, rowEnd = 0;
    IDataProvider::DDataType type = IDataProvider::kDataText;
    if (GetFullDataRange(story, postEnd == storyEnd ? postEnd - 1 : postEnd, 0, &rowStart, &rowEnd, &type) ==
            NO_ERROR &&
        type == IDataProvider::kDataTable) {
      uint32_t after = 0;
      result = blocks->InvalidateViewBlockHeights(story, rowStart, rowEnd, &after, false);
      if (result != NO_ERROR) return result;
      relayoutEnd = std::max({relayoutEnd, after, rowEnd});
    }
  }
  uint32_t relayoutStart = 0, paragraphEnd = 0;
  result = GetRestrictedVisibleParagraphBounds(dataProvider, story, 0, change.postStart, &relayoutStart, &paragraphEnd);
  if (result != NO_ERROR) return result;
  // A table item: lay its rows out from the first one the change reaches.
  uint32_t itemStart = 0, itemEnd = 0;
  IDataProvider::DDataType itemType = IDataProvider::kDataText;
  result = GetFullDataRange(story, change.postStart, 0, &itemStart, &itemEnd, &itemType);
  if (result != NO_ERROR) return result;
  if (itemType == IDataProvider::kDataTable) {
    relayoutStart = std::min(relayoutStart, itemStart);
    paragraphEnd = std::max(paragraphEnd, itemEnd);
    uint32_t after = 0;
    result = blocks->InvalidateViewBlockHeights(story, itemStart, itemEnd, &after, false);
    if (result != NO_ERROR) return result;
  }
  // A row ending where the edit starts may have become its table's last row (or stopped being it),
  // which draws its bottom rule: it is laid out again too.
  uint32_t index = 0, blockStart = 0;
  if (change.postStart > storyStart && relayoutStart > 0 &&
      blocks->GetIndexForCharOffset(0, relayoutStart - 1, &index, false) == NO_ERROR) {
    uint32_t rowEnd = 0, type = 0;
    result = blocks->GetBlockInfoForIndex(0, index, &blockStart, &rowEnd, nullptr, nullptr, &type);
    if (result == NO_ERROR && type == kBlockTableRow && rowEnd == change.postStart) {
      uint32_t after = 0;
      result = blocks->InvalidateViewBlockHeights(story, change.postStart - 1, change.postStart, &after, false);
      relayoutStart = std::min(relayoutStart, blockStart);
    }
    if (result != NO_ERROR) return result;
  }
  // A block left without a height before the start is laid out too.
  int32_t height = 0;
  if (blocks->GetIndexForCharOffset(0, relayoutStart, &index, false) == NO_ERROR) {
    for (uint32_t back = 0; back < 2 && index >= back; ++back) {
      if (blocks->GetBlockInfoForIndex(0, index - back, &blockStart, nullptr, &height, nullptr, nullptr) == NO_ERROR &&
          height == kUnsetHeight && blockStart <= relayoutStart)
        relayoutStart = blockStart;
    }
  }
  relayoutEnd = std::max(relayoutEnd, paragraphEnd);
  if (postEnd < storyEnd) {
    uint32_t end = 0, after = 0;
    result = GetRestrictedVisibleParagraphBounds(dataProvider, story, 0, postEnd, &blockStart, &end);
    if (result == NO_ERROR && postEnd > change.postStart) {
      result = blocks->InvalidateViewBlockHeights(story, end - 1, end, &after, false);
      relayoutEnd = std::max({relayoutEnd, end, after});
    }
    if (result != NO_ERROR) return result;
  }
  relayoutEnd = std::min(std::max(relayoutEnd, relayoutStart + 1), storyEnd);

  int32_t top = 0, bottom = 0;
  result = Repaginate(story, relayoutStart, relayoutEnd);
  if (result == NO_ERROR) result = BlockSpan(viewMode, relayoutStart, &top, &bottom);
  int32_t lastTop = 0, newBottom = 0, newHeight = 0;
  if (result == NO_ERROR) result = BlockSpan(viewMode, relayoutEnd - 1, &lastTop, &newBottom);
  if (result == NO_ERROR) result = blocks->GetMaxPixelHeight(&newHeight);
  if (result != NO_ERROR) return result;
  return paginationedits::AppendChange(commands, viewMode, settings.width, change.flags, top, newBottom,
                                       newHeight - oldHeight, oldHeight, newHeight);
}

BrmResult DPagination::HandleDataChange(const DataChange& change, UpdateCommands* commands, bool severalChanges) {
  if (commands == nullptr) return generalErrInvalidParameter;
  const uint32_t viewMode = MapDomainToViewMode(change.story);
  DViewBlockListManager* blocks = Blocks(viewMode);
  if (blocks == nullptr) return wpViewErrPaginationNotInitialized;
  int32_t oldHeight = 0, newHeight = 0, heightChange = 0;
  BrmResult result = blocks->GetMaxPixelHeight(&oldHeight);
  if (result != NO_ERROR) return result;
  ofc_rect rect{0, 0, settings.width, 0};
  bool changed = false;
  result = UpdateLineWrapping(change, !severalChanges, &rect, &heightChange, &changed);
  if (result == NO_ERROR) result = blocks->GetMaxPixelHeight(&newHeight);
  if (result != NO_ERROR) return result;
  return paginationedits::AppendChange(commands, viewMode, settings.width, change.flags, rect.y,
                                       rect.y + rect.height, heightChange, oldHeight, newHeight);
}

BrmResult DPagination::RewrapTableItem(const DataChange& change, uint32_t viewMode, uint32_t rowStart, uint32_t rowEnd,
                                       ofc_rect* rect) {
  const auto story = static_cast<DomainType>(change.story);
  DViewBlockListManager* blocks = Blocks(viewMode);
  int32_t top = 0, bottom = 0, height = 0;
  uint32_t after = 0;
  BrmResult result = BlockSpan(viewMode, rowStart, &top, &bottom);
  if (result == NO_ERROR) result = blocks->InvalidateViewBlockHeights(story, rowStart, rowEnd, &after, false);
  if (result == NO_ERROR) result = Repaginate(story, rowStart, std::max(rowEnd, after));
  if (result == NO_ERROR) result = blocks->GetMaxPixelHeight(&height);
  if (result != NO_ERROR) return result;
  // The rows below a changed row are redrawn rather than shifted.
  *rect = ofc_rect{0, top, settings.width, std::max(0, height - top)};
  return NO_ERROR;
}

BrmResult DPagination::UpdateLineWrapping(const DataChange& change, bool single, ofc_rect* rect, int32_t* heightChange,
                                          bool* changed) {
  if (rect == nullptr || heightChange == nullptr || changed == nullptr) return generalErrInvalidParameter;
  *rect = ofc_rect{0, 0, settings.width, 0};
  *heightChange = 0;
  *changed = false;
  const auto story = static_cast<DomainType>(change.story);
  const uint32_t viewMode = MapDomainToViewMode(story);
  DViewBlockListManager* blocks = Blocks(viewMode);
  if (blocks == nullptr || dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  BrmResult result = blocks->InvalidateViewBlocks(change.preStart, change.delta);
  uint32_t storyStart = 0, storyEnd = 0;
  if (result == NO_ERROR) result = dataProvider->GetDomainRange(story, &storyStart, &storyEnd);
  uint32_t boxStart = paginationedits::kNoBound, boxEnd = paginationedits::kNoBound;
  if (result == NO_ERROR && story == kDomainTextbox && change.postStart < storyEnd)
    result = GetAdjustedTextboxRange(dataProvider, story, change.postStart, &boxStart, &boxEnd);
  int32_t removed = 0;
  if (result == NO_ERROR) result = lineManagers[viewMode]->ApplyCharacterDelta(change.preStart, change.delta, &removed);
  if (result != NO_ERROR) return result;
  *heightChange = removed;
  if (storyStart == storyEnd) return NO_ERROR;
  const uint32_t postStart = std::min(change.postStart, storyEnd - 1);
  uint32_t itemStart = 0, itemEnd = 0;
  IDataProvider::DDataType itemType = IDataProvider::kDataText;
  result = GetFullDataRange(story, postStart, 0, &itemStart, &itemEnd, &itemType);
  if (result != NO_ERROR) return result;
  itemEnd = std::min(itemEnd, storyEnd);
  if (itemType == IDataProvider::kDataTable) {
    *heightChange = 0;
    *changed = true;
    return RewrapTableItem(change, viewMode, itemStart, itemEnd, rect);
  }

  uint32_t first = 0, firstEnd = 0, lastStart = 0, last = 0;
  const uint32_t postEnd = std::min(std::max(change.postEnd, postStart), storyEnd);
  result = dataProvider->GetVisibleParagraphBounds(story, postStart, &first, &firstEnd);
  if (result == NO_ERROR)
    result = dataProvider->GetVisibleParagraphBounds(story, postEnd > postStart ? postEnd - 1 : postStart, &lastStart,
                                                     &last);
  if (result != NO_ERROR) return result;
  RestrictVisibleBounds(boxStart, boxEnd, &first, &last);
  // Text runs on to the next table (a model may answer each paragraph as an item of its own).
  const uint32_t bound = std::min(storyEnd, boxEnd);

  int32_t top = 0, bottom = 0;
  if (first > 0) {
    result = BlockSpan(viewMode, first - 1, &top, &bottom);
    if (result != NO_ERROR) return result;
    top = bottom;
  }
  // Pixels from the first paragraph's top: where the redrawn span starts and ends.
  int64_t paragraphTop = 0, spanTop = -1, spanBottom = 0;
  uint32_t at = first;
  for (bool edited = true; at < bound;) {
    uint32_t start = 0, end = 0;
    result = GetRestrictedVisibleParagraphBounds(dataProvider, story, 0, at, &start, &end);
    if (result != NO_ERROR) return result;
    RestrictVisibleBounds(boxStart, boxEnd, &start, &end);
    if (end <= at) return wpViewErrCannotRenderLine;
    if (!edited) {
      uint32_t nextStart = 0, nextEnd = 0;
      IDataProvider::DDataType nextType = IDataProvider::kDataText;
      if (GetFullDataRange(story, at, 0, &nextStart, &nextEnd, &nextType) != NO_ERROR ||
          nextType == IDataProvider::kDataTable)
        break;
      // Past the edit only paragraphs whose stored block disagrees with the text are re-wrapped.
      // A paragraph past the blocks' end (the tail of a split last paragraph) has no block at all.
      uint32_t index = 0, blockStart = 0, blockEnd = 0, type = kBlockParagraph;
      if (!single) break;
      if (blocks->GetIndexForCharOffset(0, start, &index, false) == NO_ERROR &&
          (blocks->GetBlockInfoForIndex(0, index, &blockStart, &blockEnd, nullptr, nullptr, &type) != NO_ERROR ||
           type != kBlockParagraph || (blockStart == start && blockEnd == end)))
        break;
    }
    ofc_rect span{0, 0, settings.width, 0};
    int32_t change = 0, height = 0;
    bool any = false;
    result = UpdateLineWrappingParagraph(story, start, end, postStart, postEnd, settings.textWidth, 0, &span, &change,
                                         &any, &height);
    if (result != NO_ERROR) return result;
    *heightChange = paginationedits::Clamp32(int64_t{*heightChange} + change);
    if (any) {
      if (spanTop < 0) spanTop = paragraphTop + span.y;
      spanBottom = paragraphTop + span.y + span.height;
      *changed = true;
    }
    paragraphTop += height;
    at = end;
    edited = end < last;
  }
  if (spanTop < 0) spanTop = spanBottom = 0;
  rect->y = paginationedits::Clamp32(top + spanTop);
  rect->height = paginationedits::Clamp32(spanBottom - spanTop);
  return NO_ERROR;
}

BrmResult DPagination::UpdateLineWrappingParagraph(DomainType story, uint32_t start, uint32_t end, uint32_t editStart,
                                                   uint32_t editEnd, int32_t width, uint32_t level, ofc_rect* rect,
                                                   int32_t* heightChange, bool* changed, int32_t* paragraphHeight) {
  if (rect == nullptr || heightChange == nullptr || changed == nullptr) return generalErrInvalidParameter;
  const uint32_t viewMode = MapDomainToViewMode(story);
  DLineManager* lines = Lines(viewMode);
  if (lines == nullptr || layoutEngine == nullptr || end <= start) return wpViewErrInvalidParam;
  DRenderEngine::RenderSettings record{0, 0, 0, 0, 0, 0};
  BrmResult result = InitRenderParams(&record, story, level != 0, start, end, width);
  if (result != NO_ERROR) return result;
  record.rangeEnd = end;
  const uint32_t touchedEnd = std::max(editEnd, editStart + 1);
  int64_t sum = 0, change = 0, spanTop = -1, spanBottom = 0;
  for (uint32_t at = start; at < end;) {
    DLineInfo old;
    uint32_t index = 0;
    const bool known = lines->GetLineInfo(at, &old, &index) == NO_ERROR && old.start == at;
    uint32_t next = at;
    int32_t height = 0;
    record.lineStart = at;
    result = layoutEngine->RenderLineOfText(record, &next, &height);
    if (result != NO_ERROR) return result;
    if (next <= at || next > end) return wpViewErrCannotRenderLine;
    // A stored line's end is the next line's start: a stale line inside [at, next) still counts.
    const bool same = known && old.end == next && old.height == height;
    if (!same) {
      int32_t added = 0;
      result = lines->AddLineHeight(at, next, height, &added);
      if (result != NO_ERROR) return result;
      change += added;
    }
    if (!same || (at < touchedEnd && next > editStart) || (next == editStart && editStart == end)) {
      if (spanTop < 0) spanTop = sum;
      spanBottom = sum + height;
    }
    sum += height;
    at = next;
  }
  const auto total = static_cast<int32_t>(std::min<int64_t>(sum, kUnsetHeight - 1));
  result = Blocks(viewMode)->UpdateViewBlock(level, kBlockParagraph, start, end, total, width);
  if (result != NO_ERROR) return result;
  if (spanTop >= 0) {
    *changed = true;
    rect->y = paginationedits::Clamp32(spanTop);
    rect->height = paginationedits::Clamp32(spanBottom - spanTop);
  }
  *heightChange = paginationedits::Clamp32(int64_t{*heightChange} + change);
  if (paragraphHeight != nullptr) *paragraphHeight = total;
  return NO_ERROR;
}

}  // namespace lettrino
