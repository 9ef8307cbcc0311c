// The word engine's application state: the shared edit mode and draw blockers, and whether tracked
// changes are shown and how.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "package/host/DAppStateBase.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DAppState : public DAppStateBase {
 public:
  DAppState() : DAppStateBase(kEditModeStarting) {}

  // Copies the options out; a null out gives 0x07370004.
  BrmResult GetTrackChangeOptions(DTrackChangeOptions* out) const;
  void SetTrackChangeOptions(const DTrackChangeOptions& options) { trackChangeOptions.Copy(options); }

  // Whether tracked changes are shown; a model sets it from the document it opens.
  bool showTrackChanges = false;

 private:
  DTrackChangeOptions trackChangeOptions;
};

}  // namespace lettrino
