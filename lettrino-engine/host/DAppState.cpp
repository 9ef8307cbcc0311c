#include "lettrino-engine/host/DAppState.h"

namespace lettrino {

bool DAppState::IsBackgroundDrawingEnabled() const {
  for (uint32_t index = 0; index < drawBlockers.GetCount(); ++index) {
    DrawBlockerType blocker = {};
    if (drawBlockers.GetItem(index, &blocker) != NO_ERROR) continue;
    if (blocker.function != nullptr && !blocker.function()) return false;
    if (blocker.object != nullptr && !blocker.object->IsBackgroundDrawingEnabled()) return false;
  }
  return true;
}

BrmResult DAppState::GetTrackChangeOptions(DTrackChangeOptions* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  out->Copy(trackChangeOptions);
  return NO_ERROR;
}

BrmResult DAppState::RegisterBackgroundDrawBlocker(IBackgroundDrawBlocker* blocker) {
  if (blocker == nullptr) return NO_ERROR;
  return drawBlockers.AddItem(DrawBlockerType{nullptr, blocker});
}

BrmResult DAppState::RegisterBackgroundDrawBlocker(DrawBlockerFunction blocker) {
  if (blocker == nullptr) return NO_ERROR;
  return drawBlockers.AddItem(DrawBlockerType{blocker, nullptr});
}

}  // namespace lettrino
