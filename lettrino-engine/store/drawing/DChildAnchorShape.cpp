/*
 * Reads the four edges of a child anchor and hands them on as a rectangle with an origin and a
 * size.
 */
#include "lettrino-engine/store/drawing/DChildAnchorShape.h"

#include "lettrino-engine/store/drawing/DrawingRect.h"
#include "platform/core/DByteView.h"

namespace lettrino {

BrmResult DChildAnchorShape::ReadDimensions(DRect* rect) {
  if (rect == nullptr) return generalErrNULLPointer;
  uint8_t edges[16] = {};
  // A failed read returns before *rect is written, so the caller's value stays.
  BrmResult result = ReadAt(0, edges, sizeof edges);
  if (result != NO_ERROR) return result;
  const DByteView view(edges, sizeof edges);
  *rect = DrawingRectFromEdges(static_cast<int32_t>(view.U32(0)), static_cast<int32_t>(view.U32(4)),
                               static_cast<int32_t>(view.U32(8)), static_cast<int32_t>(view.U32(12)));
  return NO_ERROR;
}

}  // namespace lettrino
