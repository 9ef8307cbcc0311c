/*
 * Keeps selection ends out of protected text and tells whether a range shows anything.
 * SlideToEditableOffset first has SetEditableRangeCache load the run around an offset, then moves
 * the offset to an edge of that run if it is protected. The cache holds one run of one story, so
 * repeated queries inside that run do not go back to the model. IsRangeHidden does not use the
 * cache and walks the displayable runs until it meets a visible one.
 */
#include "lettrino-engine/view/EditableRangeCache.h"

namespace lettrino {

uint32_t GetSelectionCharToCheck(uint32_t start, uint32_t end) { return start < end ? end - 1 : end; }

BrmResult IsRangeHidden(IDataProvider* model, DomainType story, uint32_t start, uint32_t end, bool* hidden) {
  if (model == nullptr || hidden == nullptr) return generalErrInvalidParameter;
  uint32_t runStart = 0, runEnd = 0, kind = 0;
  bool displayable = false;
  if (start == end) {
    const BrmResult result = model->GetDisplayableRange(story, start, &runStart, &runEnd, &displayable, &kind);
    if (result == NO_ERROR) *hidden = !displayable;
    return result;
  }
  *hidden = true;
  for (uint32_t at = start; at < end;) {
    const BrmResult result = model->GetDisplayableRange(story, at, &runStart, &runEnd, &displayable, &kind);
    if (result != NO_ERROR) return result;
    if (displayable) {
      *hidden = false;
      return NO_ERROR;
    }
    if (runEnd <= at) return wpViewErrInvalidParam;  // a run that does not move on would never end
    at = runEnd;
  }
  return NO_ERROR;
}

BrmResult SetEditableRangeCache(IDataProvider* model, EditableRangeCache* cache, DomainType story,
                                uint32_t offset) {
  if (model == nullptr || cache == nullptr) return generalErrInvalidParameter;
  if (cache->cachedDomain == story && cache->cachedStart <= offset && offset < cache->cachedEnd) return NO_ERROR;
  cache->cachedDomain = story;
  uint32_t storyStart = 0, storyEnd = 0;
  BrmResult result = model->GetDomainRange(story, &storyStart, &storyEnd);
  if (result != NO_ERROR) return result;
  // No character stands at the story's end, so the one before it decides; in an empty story offset
  // 0 is kept.
  const uint32_t position = (offset == storyEnd && offset > 0) ? offset - 1 : offset;
  result = model->GetEditableRange(story, position, &cache->cachedStart, &cache->cachedEnd, &cache->cachedEditable);
  if (result != NO_ERROR) cache->cachedDomain = kDomainNone;
  return result;
}

BrmResult SlideToEditableOffset(IDataProvider* model, EditableRangeCache* cache, DomainType story,
                                uint32_t* offset, bool towardStart) {
  if (offset == nullptr) return wpViewErrInvalidParam;
  const BrmResult result = SetEditableRangeCache(model, cache, story, *offset);
  if (result != NO_ERROR) return result;
  // In a protected run of 40 to 60, offset 50 moves to 40 or 60, while 40 stays in either
  // direction because a caret there is still before the run.
  if (cache->cachedEditable || *offset == cache->cachedStart) return NO_ERROR;
  *offset = towardStart ? cache->cachedStart : cache->cachedEnd;
  return NO_ERROR;
}

}  // namespace lettrino
