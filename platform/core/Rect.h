// Integer rectangles: an origin and an extent. The right edge (x + width) and the bottom edge
// (y + height) lie outside the rectangle; a width or height of 0 or less contains no point.
#pragma once

struct DRect {
  int x;
  int y;
  int width;
  int height;
};

void DRectSetRectangle(DRect* r, int x, int y, int width, int height);
void DRectCopyRectangle(DRect* dst, const DRect& src);
void DRectOffsetRectangle(DRect* r, int dx, int dy);
// A negative width or height becomes 0; the origin stays.
void DRectNormalizeRectangle(DRect* r);
// Moves every edge inwards by d (outwards for a negative d), then normalises.
void DRectInsetRectangle(DRect* r, int d);
// The smallest rectangle holding both origins and both far edges; not normalised. out may be a or b.
void DRectGetUnion(const DRect& a, const DRect& b, DRect* out);
// The common part, normalised: disjoint rectangles give an empty one at the larger origin.
// out may be a or b.
void DRectGetIntersection(const DRect& a, const DRect& b, DRect* out);
// 1 when (px, py) lies inside r, else 0.
int DRectPointInRectangle(int px, int py, const DRect& r);
