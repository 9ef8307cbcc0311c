/*
 * Builds a working drawing setup over an in-memory pixel buffer, so that flow tests can draw and
 * then compare pixels. The constructor chains fonts, canvas, extender and listener registration,
 * and the destructor takes them down again. Messages sent on the view block channel reach the
 * recorder, while Pixels reads either window back through the shared buffer.
 */
#include "lanternarium-engine/flow/tests/support/FlowHarness.h"

#include "lanternarium-engine/flow/ViewBlockMessages.h"
#include "package/messages/DListenerManager.h"
#include "platform/canvas/ICanvas.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace lanternarium {
namespace test {

// The type is checked before the cast, and other messages are accepted without being recorded.
BrmResult DragScrollRecorder::HandleMessage(uint32_t channel, IMessage* message) {
  if (channel == kViewBlockChannel && message->GetType() == kDragScrollMessage) {
    auto* drag = static_cast<DDragScrollMessage*>(message);
    received.emplace_back(drag->direction, drag->amount);
  }
  return NO_ERROR;
}

FlowHarness::FlowHarness(int width, int height) : width(width), height(height), buffer(width * height, 0) {
  factory = BrmLinuxClassFactory();
  void* made = nullptr;
  factory->GetInstance(kClassIdFontManager, &made);
  fonts = static_cast<IBrmFontManager*>(made);
  fonts->Init();
  static_cast<DFontManagerOrla*>(fonts)->SetFontPath("/usr/share/fonts/truetype/liberation");
  initResult = canvas.Init(buffer.data(), kPixelFormatARGB32, width, height, fonts);
  canvas.SetDrawingActive(true);
  extender = new DOrlaPlatformExtender();
  // From here each step runs only if the ones before it succeeded, so initResult keeps the first
  // failure for the test to check.
  if (initResult == NO_ERROR) initResult = extender->Init(factory, nullptr);
  if (initResult == NO_ERROR) initResult = canvas.RunResolutionDiagnostics(width, height, 7200, 4);
  if (initResult == NO_ERROR) initResult = extender->GetListenerManager()->RegisterListener(kViewBlockChannel, &recorder);
  helpers.platformExtender = extender;
}

FlowHarness::~FlowHarness() {
  // The recorder is a member of the harness, so it must leave the listener manager before the
  // extender is released.
  extender->GetListenerManager()->UnregisterListener(kViewBlockChannel, &recorder);
  canvas.ReleaseCanvasObjects();
  extender->Release();
  if (fonts != nullptr) fonts->ReleaseFontManager();
  if (factory != nullptr) factory->Release();
}

std::vector<uint32_t> FlowHarness::Pixels(DrawWindowType window) {
  std::vector<uint32_t> out(buffer.size());
  if (window == kDrawWindowOnscreen) {
    for (size_t i = 0; i < buffer.size(); ++i) out[i] = buffer[i] & 0xFFFFFF;
    return out;
  }
  // The offscreen window copied into a scratch buffer through the same canvas manager.
  std::vector<uint32_t> saved = buffer;
  canvas.CopyRect(kDrawWindowOffscreen, kDrawWindowOnscreen, DRect{0, 0, width, height}, DPoint{0, 0});
  for (size_t i = 0; i < buffer.size(); ++i) out[i] = buffer[i] & 0xFFFFFF;
  // Puts the onscreen pixels back after the copy overwrote them. The sizes match, so the storage
  // handed to the canvas stays in place.
  buffer = saved;
  return out;
}

}  // namespace test
}  // namespace lanternarium
