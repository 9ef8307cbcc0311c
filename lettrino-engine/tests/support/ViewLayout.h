// Test support: the narrow layout the view and layout tests use, 320 pixels wide (text 300, margin
// 4) at 72 dpi, and a view's pagination of its document laid out whole in it.
#pragma once

#include <cstdint>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/view/DLTNView.h"

namespace lettrino::testing {

inline ltn_pagination_settings NarrowLayoutSettings(uint32_t viewModes) {
  ltn_pagination_settings s{};
  s.width = 320;
  s.viewModeMask = viewModes;
  s.height = 480;
  s.textWidth = 300;
  s.margin = 4;
  s.dpi = 72;
  return s;
}

// NO_ERROR once the layout is complete; otherwise the code that stopped it.
inline BrmResult LayOutView(DLTNView* view, DCanvasManager* canvas, uint32_t viewModes, void* id, DPagination** out) {
  BrmResult result = view->CreateWordWrapPagination(canvas, NarrowLayoutSettings(viewModes), 0x7fff7fff, id, out);
  for (int i = 0; i < 100 && result == NO_ERROR; ++i) result = view->PaginateChunk(*out, nullptr);
  return result == wpViewErrPaginationComplete ? NO_ERROR : result;
}

}  // namespace lettrino::testing
