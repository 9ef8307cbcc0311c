// What the slide view decides from a swipe, a zoom key or a stored zoom, as plain functions.
#pragma once

// Where a release dx, dy pixels away from its press goes in a viewport of w by h pixels: -1 the
// previous slide, 1 the next, 0 nowhere. Horizontal first: |dx| > 0.2 w and |dy| < 0.4 h (dx < 0
// is the next slide); else vertical: |dy| > 0.2 h and |dx| < 0.4 w (dy < 0 is the next slide).
int slideSwipeStep(int dx, int dy, int w, int h);

constexpr int kSlideZoomMinimum = 100;
constexpr int kSlideZoomMaximum = 200;
constexpr int kSlideZoomStep = 50;

// The zoom keys: in grows by 50 up to 150, else becomes 200; out shrinks by 50 from 150, else
// becomes 100.
int slideZoomIn(int zoom);
int slideZoomOut(int zoom);
// The stored "SlideZoomLevel": 100 when missing or outside 100 to 200.
int storedSlideZoom(bool present, int value);
