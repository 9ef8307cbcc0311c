/*
 * Points the engine's offscreen buffer at the image's pixels, then has the sheet rendered there; a
 * refused buffer ends the drawing.
 */
#include "cellarium/SheetPicture.h"

#include <QImage>

#include "cellarium/EngineResults.h"

namespace {

const int32_t kThirtyTwoBitPixels = 0;

}  // namespace

uint32_t drawSheetInto(cel_file* engine, int sheet, QImage* image, int x, int y) {
  if (engine == nullptr || image == nullptr || image->isNull()) {
    return celErrNullPointer;
  }
  // No line length is passed: 32-bit QImage lines carry no padding, so the width determines it.
  uint32_t result = cel_set_offscreen_buffer(engine, kThirtyTwoBitPixels, image->bits(), image->width(),
                                             image->height());
  return result != celOk ? result : cel_render_sheet(engine, sheet, x, y);
}
