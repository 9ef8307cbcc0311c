// The presentation engine's application state: the shared edit mode (the engine keeps the caret
// mode, nothing in it changes that) and draw blockers, and one flag nothing sets.
#pragma once

#include "package/host/DAppStateBase.h"

namespace lanternarium {

class DAppState : public DAppStateBase {
 public:
  DAppState() : DAppStateBase(kEditModeCharacterSelect) {}

  bool flag = false;
};

}  // namespace lanternarium
