// The window's record of one view mode's pagination at one zoom level: the layout's sizes and the
// engine pagination that lays it out. The bridge's pointer, mouse and drawing operations use the
// handle of the record the bridge points at.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"

struct ViewModePagination {
  int32_t width = 0;
  int32_t height = 0;
  int32_t textWidth = 0;
  // Blank pixels left and right of each line.
  int32_t margin = 1;
  // The view modes laid out: all five for the main text, a side view's own for the others.
  int32_t viewMask = 31;
  // Null when the view mode has no pagination.
  ltn_pagination* handle = nullptr;
};
