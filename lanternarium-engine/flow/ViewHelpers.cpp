/*
 * Holds the helpers that the view blocks share: a check of the service bundle, the building of
 * highlight regions and the translation of a model edit into flat offsets. A region is a malloc
 * array kept in top order, which grows by one rectangle when a new one cannot be merged. The edit
 * translation also updates the flattener, so it has to run once per change message and before code
 * that relies on the new offsets.
 */
#include "lanternarium-engine/flow/ViewHelpers.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/DPowerPointFlattener.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "package/geometry/PadRectangles.h"

namespace lanternarium {

namespace {

DRect Union(const DRect& a, const DRect& b) {
  DRect out{};
  DRectGetUnion(a, b, &out);
  return out;
}

// Both sides of the common area must be nonzero, so rectangles that share just an edge do not
// overlap.
bool Overlaps(const DRect& a, const DRect& b) {
  DRect common{};
  DRectGetIntersection(a, b, &common);
  return common.width != 0 && common.height != 0;
}

bool Known(uint32_t position) { return position != kNoChangePosition; }

}  // namespace

bool AreViewHelpersValid(ViewHelpers* helpers) {
  return helpers != nullptr && helpers->platformExtender != nullptr &&
         helpers->platformExtender->GetListenerManager() != nullptr;
}

// Stops at the first rectangle that can take the new one and does not check whether the grown one
// now meets others.
BrmResult AddRectangleToRegion(const DRect& rect, DRect** rects, uint32_t* count, bool* merged) {
  if (rects == nullptr || count == nullptr || merged == nullptr) return ssViewErrInvalidParam;
  *merged = false;
  uint32_t insertAt = *count;
  for (uint32_t i = 0; i < *count; ++i) {
    DRect& held = (*rects)[i];
    // Equal left edge and width are enough, even with a gap between them: tops 0 and 40, each 20
    // high, become one rectangle 60 high.
    if (Overlaps(held, rect) || (held.x == rect.x && held.width == rect.width)) {
      held = Union(held, rect);
      *merged = true;
      return NO_ERROR;
    }
    // Remembers the first rectangle that starts lower, while the search for a merge goes on. With
    // tops 0 and 40, a new top of 20 goes to index 1; equal tops keep their order of arrival.
    if (insertAt == *count && held.y > rect.y) insertAt = i;
  }
  // The result goes to a separate pointer because a failed realloc leaves the old array valid, and
  // the caller still owns it.
  auto* grown = static_cast<DRect*>(realloc(*rects, (static_cast<size_t>(*count) + 1) * sizeof(DRect)));
  if (grown == nullptr) return wpViewErrMemoryError;
  memmove(grown + insertAt + 1, grown + insertAt, (*count - insertAt) * sizeof(DRect));
  grown[insertAt] = rect;
  *rects = grown;
  ++*count;
  return NO_ERROR;
}

BrmResult PadRectanglesOut(DRect** rects, uint32_t* count, int left, int right) {
  if (rects == nullptr || count == nullptr) return ssViewErrInvalidParam;
  PadRectangles(*rects, count, left, right, Union);
  return NO_ERROR;
}

BrmResult UpdateFlattenerAndCreateFlattenedDataChange(IDataProvider* model, DPowerPointFlattener* flattener,
                                                      const DPowerPointDataChangeMessage* message,
                                                      FlatDataChange* out) {
  if (flattener == nullptr || message == nullptr || out == nullptr) return ssViewErrInvalidParam;
  *out = FlatDataChange{};
  out->keepPosition = message->info.flag;
  // Larger values would be cut by the casts below: 0x10000 would turn into 0 and name another
  // slide or block.
  if (message->slide > 0xFFFF || message->block > 0xFFFF) return ssViewErrInvalidParam;
  const auto slide = static_cast<uint16_t>(message->slide);
  const auto block = static_cast<uint16_t>(message->block);
  uint32_t oldStart = 0, oldEnd = 0, newStart = 0, newEnd = 0;
  // The old range must be read before the update, which replaces it in the flattener.
  BrmResult result = flattener->MapSlideIdToCharOffset(slide, block, &oldStart, &oldEnd);
  if (result != NO_ERROR) return result;
  int32_t delta = 0;
  result = flattener->UpdateFromDataChange(model, slide, block, &delta);
  if (result != NO_ERROR) return result;
  result = flattener->MapSlideIdToCharOffset(slide, block, &newStart, &newEnd);
  if (result != NO_ERROR) return result;
  const DataChangeInfo& info = message->info;
  const bool complete = Known(info.range[0]) && Known(info.range[1]) && Known(info.range[2]) &&
                        Known(info.range[3]) && info.delta != kUnknownPosition;
  // The message's positions count from the start of the block, so a 3 in a block at 100 becomes
  // 103. They are used just when the flattener measured the same change in length.
  if (complete && info.delta == delta) {
    out->oldStart = info.range[0] + oldStart;
    out->oldEnd = info.range[1] + oldStart;
    out->newStart = info.range[2] + newStart;
    out->newEnd = info.range[3] + newStart;
    out->delta = info.delta;
    return NO_ERROR;
  }
  out->oldStart = oldStart;
  // The fallback covers the block up to one before its mapped end: 100 to 121 gives 100 to 120.
  out->oldEnd = oldEnd - 1;
  out->newStart = newStart;
  out->newEnd = newEnd - 1;
  out->delta = delta;
  return NO_ERROR;
}

}  // namespace lanternarium
