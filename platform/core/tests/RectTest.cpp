/*
 * Checks integer rectangle arithmetic and the memory layout of the small geometry and colour
 * records. Rectangles are built through the setter and compared field by field. Setting, copying
 * and offsetting keep a negative size, whereas normalising and the combining operations yield
 * sizes of at least 0.
 */
#include "platform/core/Point.h"
#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

namespace {

DRect Make(int x, int y, int w, int h) {
  DRect r;
  DRectSetRectangle(&r, x, y, w, h);
  return r;
}

void ExpectRect(const DRect& r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

TEST(Records, LayoutIsFieldsInOrder) {
  EXPECT_EQ(sizeof(DRect), 16u);
  EXPECT_EQ(offsetof(DRect, width), 8u);
  EXPECT_EQ(sizeof(DPoint), 8u);
  EXPECT_EQ(offsetof(DPoint, y), 4u);
  EXPECT_EQ(sizeof(DRGBValue), 4u);
  EXPECT_EQ(offsetof(DRGBValue, flag), 0u);
  EXPECT_EQ(offsetof(DRGBValue, blue), 3u);
}

TEST(Rect, SetCopyOffsetKeepValuesAsGiven) {
  DRect r = Make(3, 4, -5, 6);
  ExpectRect(r, 3, 4, -5, 6);
  DRect c;
  DRectCopyRectangle(&c, r);
  ExpectRect(c, 3, 4, -5, 6);
  DRectOffsetRectangle(&c, -10, 2);
  ExpectRect(c, -7, 6, -5, 6);
  // Normalising sets the negative width to 0 and leaves x at -7; it does not flip the rectangle to
  // start at -12.
  DRectNormalizeRectangle(&c);
  ExpectRect(c, -7, 6, 0, 6);
}

TEST(Rect, PointInRectangleExcludesFarEdges) {
  struct Case {
    int px, py;
    DRect r;
    int inside;
  } cases[] = {
      {10, 20, Make(10, 20, 5, 5), 1},   // left/top edge
      {14, 24, Make(10, 20, 5, 5), 1},
      {15, 22, Make(10, 20, 5, 5), 0},   // right edge
      {12, 25, Make(10, 20, 5, 5), 0},   // bottom edge
      {9, 22, Make(10, 20, 5, 5), 0},
      {10, 20, Make(10, 20, 0, 5), 0},   // width 0 holds nothing
      {10, 20, Make(10, 20, 5, -1), 0},
      {INT_MAX - 1, 0, Make(INT_MAX - 2, 0, INT_MAX, 1), 1},  // far edge beyond the int range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DRectPointInRectangle(c.px, c.py, c.r), c.inside) << c.px << "," << c.py;
  }
}

TEST(Rect, IntersectionOfDisjointIsEmptyAtLargerOrigin) {
  DRect out;
  DRectGetIntersection(Make(0, 0, 10, 10), Make(5, 5, 10, 10), &out);
  ExpectRect(out, 5, 5, 5, 5);
  // Horizontally the overlap runs from max(0, 20) = 20 to min(10, 25) = 10, so the width of -10
  // becomes 0. Vertically 3 to 8 still gives height 5.
  DRectGetIntersection(Make(0, 0, 10, 10), Make(20, 3, 5, 5), &out);
  ExpectRect(out, 20, 3, 0, 5);
  DRectGetIntersection(Make(0, 0, 10, 10), Make(30, 40, 5, 5), &out);
  ExpectRect(out, 30, 40, 0, 0);
}

TEST(Rect, UnionCountsEmptyOriginsAndMayAliasItsInputs) {
  DRect a = Make(10, 10, 5, 5);
  DRect out;
  DRectGetUnion(a, Make(0, 0, 0, 0), &out);
  ExpectRect(out, 0, 0, 15, 15);
  // The bottom edge is max(15, 9) = 15, so the height is 15 - 8 = 7. Storing y = 8 into a before
  // computing that edge would give 8 + 5 = 13 and a height of 5.
  DRectGetUnion(a, Make(12, 8, 10, 1), &a);  // out is a
  ExpectRect(a, 10, 8, 12, 7);
  DRect b = Make(0, 0, 4, 4);
  DRectGetIntersection(Make(2, 2, 4, 4), b, &b);  // out is b
  ExpectRect(b, 2, 2, 2, 2);
  // The true width is INT_MAX - INT_MIN = 4294967295, about twice what an int holds.
  DRectGetUnion(Make(INT_MIN, 0, 1, 1), Make(INT_MAX - 1, 0, 1, 1), &out);
  EXPECT_EQ(out.x, INT_MIN);
  EXPECT_EQ(out.width, INT_MAX) << "an extent beyond the int range is clamped, never turned negative";
}

TEST(Rect, InsetNormalisesAndNegativeGrows) {
  DRect r = Make(10, 10, 6, 20);
  // Each side moves in by 4: the width 6 - 8 = -2 becomes 0, and the height is 20 - 8 = 12.
  DRectInsetRectangle(&r, 4);
  ExpectRect(r, 14, 14, 0, 12);
  r = Make(10, 10, 6, 20);
  DRectInsetRectangle(&r, -2);
  ExpectRect(r, 8, 8, 10, 24);
}

}  // namespace
