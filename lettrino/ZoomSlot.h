// The window's record of the document laid out at one zoom level: one pagination per view mode
// (0 main text, 1 footnotes, 2 comments, 3 endnotes, 4 text boxes) and what the view was given.
// The window keeps three, so that returning to a zoom level already laid out is immediate.
#pragma once

#include <cstdint>

#include "lettrino/ViewModePagination.h"

struct ZoomSlot {
  static constexpr int kViewModes = 5;

  // The slot's zoom value; -1 while the slot is free.
  int32_t zoom = -1;
  ViewModePagination views[kViewModes];
  // The height the view is given: the laid-out height, or the visible height when that is more.
  int32_t contentHeight = 0;
  // The width the main text was last laid out to, before any doubling for the zoom.
  int32_t layoutWidth = 0;
  // During the first layout: the 320-pixel steps announced so far; afterwards the laid-out height.
  int32_t heightMark = 0;
  bool laidOut = false;
};
