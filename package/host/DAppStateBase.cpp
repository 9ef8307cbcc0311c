/*
 * Holds back background drawing through one list of blockers: both Register overloads append to
 * it, and the query asks them until one refuses.
 */
#include "package/host/DAppStateBase.h"

bool DAppStateBase::IsBackgroundDrawingEnabled() const {
  for (uint32_t index = 0; index < drawBlockers.GetCount(); ++index) {
    DrawBlockerType blocker = {};
    // An entry that cannot be fetched is skipped and does not block drawing.
    if (drawBlockers.GetItem(index, &blocker) != NO_ERROR) continue;
    if (blocker.function != nullptr && !blocker.function()) return false;
    if (blocker.object != nullptr && !blocker.object->IsBackgroundDrawingEnabled()) return false;
  }
  return true;
}

BrmResult DAppStateBase::RegisterBackgroundDrawBlocker(IBackgroundDrawBlocker* blocker) {
  if (blocker == nullptr) return NO_ERROR;
  // The null half tells the query which kind of blocker to ask.
  return drawBlockers.AddItem(DrawBlockerType{nullptr, blocker});
}

BrmResult DAppStateBase::RegisterBackgroundDrawBlocker(DrawBlockerFunction blocker) {
  if (blocker == nullptr) return NO_ERROR;
  return drawBlockers.AddItem(DrawBlockerType{blocker, nullptr});
}
