// Holds one reference to a slide the model handed out and releases it at the end of the scope.
#pragma once

#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

struct SlideRef {
  SlideRef() = default;
  SlideRef(const SlideRef&) = delete;
  SlideRef& operator=(const SlideRef&) = delete;
  ~SlideRef() {
    if (slide != nullptr) slide->Release();
  }
  ISlide* slide = nullptr;
};

}  // namespace lanternarium
