// The device's canvas manager: text in UTF-8, and the view's metrics always computed with a
// margin of one pixel and six inches of reference width.
#pragma once

#include "lettrino-engine/canvas/DCanvasManager.h"

namespace lettrino {

class DMaemoCanvasManager : public DCanvasManager {
 public:
  DMaemoCanvasManager() = default;

  BrmResult GetDeviceEncoding(VString::EncodeType* encoding) override;
  BrmResult RunResolutionDiagnostics(int width, int height) override;

 protected:
  ~DMaemoCanvasManager() override = default;
};

}  // namespace lettrino
