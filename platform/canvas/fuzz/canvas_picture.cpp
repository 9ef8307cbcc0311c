// Fuzzes a canvas's picture request with type 0: detection hands the input to whichever decoder or
// player its signature names, on a scaled canvas; then the size query.
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "testsupport/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  officina::test::MemoryStream stream(data, size);
  auto* canvas = new DCanvasOrlaCairo();
  if (canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 24, 16}, 32, nullptr) == NO_ERROR) {
    canvas->SetScaling(DRatio{2, 3});
    DRect dest{-2, 1, 40, 23};
    DGraphicParams params = {};
    params.stream = &stream;
    params.destRect = &dest;
    canvas->RenderGraphic(&params);
    if (dest.x != -2 || dest.y != 1 || dest.width != 40 || dest.height != 23) __builtin_trap();
    unsigned width = 0, height = 0, third = 0;
    canvas->GetGraphicInfo(0, &stream, &width, &height, &third);
  }
  canvas->ReleaseCanvas();
  if (stream.refs != 1) __builtin_trap();
  return 0;
}
