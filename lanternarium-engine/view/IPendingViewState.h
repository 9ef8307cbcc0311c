// The view state a resumed presentation brings back, as the views take it over: the first view that
// activates starts on the slide of its selection, takes its part of it and the state is deleted.
// The documents' side supplies it (wrapping the saved view-state record) to the action manager.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DEngineView;

class IPendingViewState {
 public:
  virtual ~IPendingViewState() = default;
  // The slide index of the selection's start.
  virtual BrmResult GetStartSlide(uint32_t* slide) = 0;
  // The view mode that was active (3 none).
  virtual uint32_t GetViewMode() = 0;
  // The view's UnsuspendView with the record.
  virtual BrmResult UnsuspendView(DEngineView* view) = 0;
};

}  // namespace lanternarium
