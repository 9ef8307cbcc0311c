/*
 * Keeps a set of selections in one fixed-size array that is allocated on the first Add and then
 * reused, so its address stays the same until the manager is destroyed. The count says how much of
 * the array is valid, and the index checks against it also cover the time before the array exists.
 * A walk needs ResetTraversal to set the direction and starting index before TraverseNext hands
 * out entries one at a time.
 */
#include "lettrino-engine/model/DSelectionManager.h"

#include <cstdlib>
#include <cstring>

namespace lettrino {

DSelectionManager::~DSelectionManager() { std::free(selections); }

BrmResult DSelectionManager::Add(uint32_t start, uint32_t end) {
  if (selections == nullptr) {
    selections = static_cast<DSelection*>(std::malloc(kMaxSelections * sizeof(DSelection)));
    if (selections == nullptr) return wdmErrMemoryError;
  }
  if (count >= kMaxSelections) return wdmErrMaximumSelectionsExceeded;
  selections[count++] = DSelection{start, end};
  return NO_ERROR;
}

BrmResult DSelectionManager::GetAt(uint32_t index, DSelection* selection, bool ordered) const {
  if (selection == nullptr) return generalErrInvalidParameter;
  if (index >= count) return wdmErrMaximumSelectionsExceeded;
  *selection = ordered ? selections[index].Ordered() : selections[index];
  return NO_ERROR;
}

BrmResult DSelectionManager::SetAt(uint32_t index, const DSelection& selection) {
  if (index >= count) return wdmErrMaximumSelectionsExceeded;
  selections[index] = selection;
  return NO_ERROR;
}

BrmResult DSelectionManager::GetCopy(DSelection** copy, uint32_t* copyCount) const {
  if (copy == nullptr || copyCount == nullptr) return generalErrInvalidParameter;
  *copy = static_cast<DSelection*>(std::malloc(kMaxSelections * sizeof(DSelection)));
  if (*copy == nullptr) return wdmErrMemoryError;
  // An empty set may have no array yet, so nothing is copied; the caller still gets a buffer to
  // free and a count of 0.
  if (count > 0) std::memcpy(*copy, selections, count * sizeof(DSelection));
  *copyCount = count;
  return NO_ERROR;
}

BrmResult DSelectionManager::GetAllCombined(DSelection* combined) const {
  if (combined == nullptr) return generalErrInvalidParameter;
  if (count == 0) return wdmErrMaximumSelectionsExceeded;
  // Entries between the first and the last are not looked at: 10-20, 50-60 and 30-40 combine to
  // 10-40.
  const DSelection first = selections[0].Ordered();
  const DSelection last = selections[count - 1].Ordered();
  *combined =
      DSelection{first.start < last.start ? first.start : last.start, first.end > last.end ? first.end : last.end}
          .Ordered();
  return NO_ERROR;
}

// Direction 0 restarts the traversal running (or last run) in its own direction.
BrmResult DSelectionManager::ResetTraversal(TraversalDirection newDirection) {
  if (newDirection == kNoTraversal) newDirection = direction;
  switch (newDirection) {
    case kNoTraversal:
      return NO_ERROR;
    case kForward:
      traversalIndex = 0;
      break;
    case kBackward:
      // With an empty set this is -1, which TraverseNext takes as finished; with three selections
      // the walk starts at index 2.
      traversalIndex = static_cast<int32_t>(count) - 1;
      break;
    default:
      return wdmErrUnknownSelectionTraversal;
  }
  direction = newDirection;
  return NO_ERROR;
}

BrmResult DSelectionManager::TraverseNext(DSelection* selection) {
  if (selection == nullptr) return generalErrInvalidParameter;
  const bool forward = direction == kForward;
  if (!forward && direction != kBackward) return wdmErrUnknownSelectionTraversal;
  // A set that shrank during the traversal ends it too.
  const bool finished = traversalIndex < 0 || traversalIndex >= static_cast<int32_t>(count);
  if (finished) {
    // With the direction cleared, a further call returns wdmErrUnknownSelectionTraversal until
    // ResetTraversal is given a direction.
    direction = kNoTraversal;
    return wdmErrSelectionTraversalFinished;
  }
  *selection = selections[traversalIndex].Ordered();
  traversalIndex += forward ? 1 : -1;
  return NO_ERROR;
}

}  // namespace lettrino
