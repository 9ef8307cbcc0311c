// The view modes as the action manager checks them.
#pragma once

#include "lanternarium-engine/interface/LntrInterface.h"

namespace lanternarium {

// The active view mode when no view took a press; also "none" in stored view state.
constexpr lntr_view_mode kNoViewMode = static_cast<lntr_view_mode>(3);

inline bool IsViewMode(lntr_view_mode mode) { return mode <= LNTR_VIEW_NOTES; }

}  // namespace lanternarium
