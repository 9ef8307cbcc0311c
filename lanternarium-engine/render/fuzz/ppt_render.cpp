// Opens arbitrary bytes as a PowerPoint 97-2003 file and draws every slide (the first 16) at 64 × 48
// and 640 × 480 into pixel buffers through the slide renderer, masters and the background cache
// included: every input must give result codes, never a crash, a hang or a write outside a buffer.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "package/tests/FakeExtender.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

constexpr uint16_t kMostSlides = 16;

void DrawEverySlide(lanternarium::DPowerPointFile& model) {
  lanternarium::DPowerPointSlideRendering rendering;
  uint16_t count = 0;
  if (model.GetSlideCount(&count, true) != NO_ERROR) return;
  for (uint16_t k = 0; k < count && k < kMostSlides; ++k) {
    uint32_t id = 0;
    lanternarium::ISlide* slide = nullptr;
    if (model.GetSlideID(k, &id, true) != NO_ERROR || model.GetSlide(id, &slide) != NO_ERROR || slide == nullptr) {
      continue;
    }
    for (const DRect size : {DRect{0, 0, 64, 48}, DRect{0, 0, 640, 480}}) {
      auto* canvas = new DCanvasOrlaCairo();
      if (canvas->InitCanvas(kCanvasTypeImage, size, 32, nullptr) == NO_ERROR &&
          rendering.Init(nullptr, &model, slide) == NO_ERROR &&
          rendering.SetTarget(canvas, size.width, size.height) == NO_ERROR) {
        rendering.RenderSlideThruTransitions();
      }
      canvas->ReleaseCanvas();
    }
    slide->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string documents = officina::test::MakeScratchFolder("ppt_render_input");
  static const std::string working = officina::test::MakeScratchFolder("ppt_render_working");
  if (documents.empty() || working.empty()) abort();
  const std::string path = documents + "/input.ppt";
  if (!officina::test::WriteFuzzInput(path, data, size)) abort();
  {
    officina::test::FakeExtender extender(working, false);
    lanternarium::DPowerPointFile model;
    VFile file;
    if (file.Init(path.c_str()) != NO_ERROR) abort();
    if (model.OpenFile(&file, &extender) == NO_ERROR) {
      DrawEverySlide(model);
    }
    model.CloseFile();
  }
  return 0;
}
