// What the metafile fuzz targets share: the input measured, then played onto a small canvas that
// draws embedded bitmaps, into destinations inside, across and beyond it, at once and one record per
// call, and with a cancel half way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/metafiles/MetafileEntryPoints.h"
#include "platform/metafiles/tests/PictureCanvas.h"
#include "testsupport/MemoryStream.h"

namespace officina::metafilefuzz {

typedef BrmResult (*RenderFn)(DGraphicParams*, ICanvas*);
typedef BrmResult (*InfoFn)(IBrmStream*, unsigned*, unsigned*, unsigned*);

inline void DrawOnce(RenderFn render, test::MemoryStream* stream, ICanvas* canvas, DRect dest, bool incremental,
                     int cancelAfter) {
  DGraphicParams params = {};
  params.stream = stream;
  params.destRect = &dest;
  params.incremental = incremental;
  for (int call = 0; call < 4096; ++call) {
    if (call == cancelAfter) params.cancel = 1;
    if (render(&params, canvas) != NO_ERROR || params.percentDone >= 100) break;
  }
  if (params.state != nullptr) {
    params.cancel = 1;
    render(&params, canvas);
  }
  if (params.state != nullptr || stream->refs != 1) __builtin_trap();
}

inline int Run(const uint8_t* data, size_t size, RenderFn render, InfoFn info) {
  test::MemoryStream stream(data, size);
  unsigned width = 0, height = 0, depth = 0;
  info(&stream, &width, &height, &depth);
  auto* canvas = new metafiletest::PictureCanvas();
  if (canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 48, 32}, 32, nullptr) == NO_ERROR) {
    DrawOnce(render, &stream, canvas, DRect{0, 0, 48, 32}, false, -1);
    DrawOnce(render, &stream, canvas, DRect{-7, 5, 90, 13}, false, -1);
    DrawOnce(render, &stream, canvas, DRect{3, 2, 20, 20}, true, -1);
    DrawOnce(render, &stream, canvas, DRect{3, 2, 20, 20}, true, 3);
  }
  canvas->ReleaseCanvas();
  if (stream.refs != 1) __builtin_trap();
  return 0;
}

}  // namespace officina::metafilefuzz
