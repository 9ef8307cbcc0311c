// The selections copied aside while an edit or a run of edits moves the text (CreateMaintainedSelection),
// freed on every way out.
#pragma once

#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino {

struct MaintainedSelection {
  MaintainedSelection() = default;
  MaintainedSelection(const MaintainedSelection&) = delete;
  MaintainedSelection& operator=(const MaintainedSelection&) = delete;
  ~MaintainedSelection() { DWordModelBase::DestroyMaintainedSelection(copy); }
  DSelection* copy = nullptr;
  unsigned count = 0;
  DomainType story = kDomainNone;
};

}  // namespace lettrino
