// Test support: the real canvas manager over a pixel buffer (windows 0 and 1), a platform extender
// with its listener manager, the view helpers over them, and a listener recording drag-scroll messages.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "lanternarium-engine/flow/ViewHelpers.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "package/messages/IListener.h"

class ILinuxClassFactory;

namespace lanternarium {
namespace test {

class DragScrollRecorder final : public IListener {
 public:
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  std::vector<std::pair<uint32_t, int>> received;  // direction, amount
};

class FlowHarness {
 public:
  FlowHarness(int width, int height);
  ~FlowHarness();
  FlowHarness(const FlowHarness&) = delete;
  FlowHarness& operator=(const FlowHarness&) = delete;

  // The window's pixels, rows top to bottom, colour only.
  std::vector<uint32_t> Pixels(DrawWindowType window);

  int width;
  int height;
  std::vector<uint32_t> buffer;
  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fonts = nullptr;
  DOrlaPlatformExtender* extender = nullptr;
  DOrlaCanvasManager canvas{nullptr};
  ViewHelpers helpers;
  DragScrollRecorder recorder;
  BrmResult initResult = NO_ERROR;
};

}  // namespace test
}  // namespace lanternarium
