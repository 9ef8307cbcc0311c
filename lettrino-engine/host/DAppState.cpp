/*
 * Copies the state's track-change options into the caller's object, after refusing a null one.
 */
#include "lettrino-engine/host/DAppState.h"

namespace lettrino {

BrmResult DAppState::GetTrackChangeOptions(DTrackChangeOptions* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  out->Copy(trackChangeOptions);
  return NO_ERROR;
}

}  // namespace lettrino
