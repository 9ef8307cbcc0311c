// What the picture fuzz targets share: the input drawn through detection and the entry point onto a
// small canvas, scaled, at its own size, incrementally and tiled, and measured.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/MemoryStream.h"

namespace officina::picturefuzz {

typedef BrmResult (*RenderFn)(DGraphicParams*, ICanvas*);
typedef BrmResult (*InfoFn)(IBrmStream*, unsigned*, unsigned*, unsigned*);

inline void DrawOnce(RenderFn render, officina::test::MemoryStream* stream, ICanvas* canvas, DRect dest, bool incremental,
                     uint32_t mode) {
  DGraphicParams params = {};
  params.stream = stream;
  params.destRect = &dest;
  params.incremental = incremental;
  params.mode = mode;
  DRGBValue transparent = {0, 255, 255, 255};
  params.transparentColor = &transparent;
  // An incremental drawing advances one destination row per call, so 64 calls cover the tallest
  // one requested here, 40 rows, and still bound a drawing that never reports 100.
  for (int call = 0; call < 64; ++call) {
    if (render(&params, canvas) != NO_ERROR || params.percentDone >= 100) break;
  }
  // State left after the loop belongs to an unfinished drawing, which the cancelling call has to
  // end.
  if (params.state != nullptr) {
    params.cancel = 1;
    render(&params, canvas);
  }
  // State that outlives the cancel, or a stream reference not given back, stops the fuzzer as a
  // crash.
  if (params.state != nullptr || stream->refs != 1) __builtin_trap();
}

inline int Run(const uint8_t* data, size_t size, RenderFn render, InfoFn info) {
  officina::test::MemoryStream stream(data, size);
  DetectGraphicType(&stream);
  unsigned width = 0, height = 0, extra = 0;
  // The result is not checked: the drawings below run even when the size query fails.
  info(&stream, &width, &height, &extra);
  auto* canvas = new DCanvasOrlaCairo();
  if (canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 24, 16}, 32, nullptr) == NO_ERROR) {
    // Columns -3 to 25 overhang the 24-pixel canvas on both sides.
    DrawOnce(render, &stream, canvas, DRect{-3, 2, 29, 11}, false, 0);
    // Sizes below 64 are drawn one to one; a size of 64 gives an empty side.
    DrawOnce(render, &stream, canvas, DRect{0, 0, int(width % 64), int(height % 64)}, false, 0);
    DrawOnce(render, &stream, canvas, DRect{5, -4, 7, 40}, true, 0);
    DrawOnce(render, &stream, canvas, DRect{1, 1, 30, 20}, false, 1);
  }
  canvas->ReleaseCanvas();
  if (stream.refs != 1) __builtin_trap();
  return 0;
}

}  // namespace officina::picturefuzz
