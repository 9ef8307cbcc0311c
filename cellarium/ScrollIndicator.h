// The arithmetic of the table scroll bars: their range, the thumb's span and its fading.
#pragma once

struct ThumbSpan {
  int start;
  int end;  // inclusive
};

// The bar's maximum: the used extent on a chart sheet, else the used extent or, scrolled beyond
// it, the position plus a page and one pixel.
int scrollIndicatorMaximum(bool chart, int usedExtent, int position, int pageStep);

// The thumb along a bar of length pixels for value and pageStep in a range of maximum; a bar
// without a range shows the whole length.
ThumbSpan scrollIndicatorThumb(int length, int value, int maximum, int pageStep);

// The thumb's next alpha while it fades: 40 less, down to 0.
int scrollIndicatorFade(int opacity);

// The used extent of a chart sheet: the bar's length scaled by the zoom, never below 100 %.
int chartIndicatorExtent(int zoomPercent, int length);
