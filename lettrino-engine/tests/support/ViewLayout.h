// Test support: a pagination of the view's document, laid out whole, 320 pixels wide (text 300,
// margin 4) at 72 dpi, for the view modes of the mask.
#pragma once

#include <cstdint>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/view/DLTNView.h"

namespace lettrino::testing {

// NO_ERROR once the layout is complete; otherwise the code that stopped it.
inline BrmResult LayOutView(DLTNView* view, DCanvasManager* canvas, uint32_t viewModes, void* id, DPagination** out) {
  ltn_pagination_settings s{};
  s.width = 320;
  s.viewModeMask = viewModes;
  s.height = 480;
  s.textWidth = 300;
  s.margin = 4;
  s.dpi = 72;
  BrmResult result = view->CreateWordWrapPagination(canvas, s, 0x7fff7fff, id, out);
  for (int i = 0; i < 100 && result == NO_ERROR; ++i) result = view->PaginateChunk(*out, nullptr);
  return result == wpViewErrPaginationComplete ? NO_ERROR : result;
}

}  // namespace lettrino::testing
