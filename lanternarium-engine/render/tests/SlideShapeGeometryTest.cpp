// The arithmetic of slide shapes: pixel rectangles, pens, group transforms, gradient records,
// arrowheads, crops and derived-colour modifiers, as tables of cases.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "lanternarium-engine/render/tests/support/ScriptedDrawSlide.h"

namespace lanternarium {
namespace {

using test::MakeShape;
using test::SetProp;

// Feeds hand-computed cases to the free functions that turn slide units, EMU and packed property
// values into pixels, points and colours. Most tests are tables: each row sets up a shape or
// scale, calls the function and compares every result the row names. Shapes are built by
// MakeShape, and SetProp is called just for the properties a row gives, so the defaults for unset
// properties are tested too. Many expected values depend on integer truncation and on the order of
// the steps, so a change of rounding shows up here.
TEST(SlideShapeGeometry, ShapeRectanglesScaleAndTheZeroToOneRule) {
  // Edges are inclusive: 576 to 1151 is 576 units wide, which a scale of 640/5760, or 1/9, turns
  // into 64 pixels. A one-unit edge gives 1/9, truncated to 0, and zeroToOne raises that to 1. A
  // scale with denominator 0 yields 0 rather than dividing, so its width and height also end as 1.
  struct Case {
    ShapeRect anchor;  // top, left, right, bottom
    DRatio scale;
    bool zeroToOne;
    DRect expected;
  } cases[] = {
      {{288, 576, 1151, 863}, {640, 5760}, true, {64, 32, 64, 64}},
      {{0, 0, 5759, 4319}, {640, 5760}, true, {0, 0, 640, 480}},
      {{100, 10, 10, 100}, {640, 5760}, true, {1, 11, 1, 1}},
      {{100, 10, 10, 100}, {640, 5760}, false, {1, 11, 0, 0}},
      {{-90, -90, 90, 90}, {640, 5760}, true, {-10, -10, 20, 20}},
      {{0, 0, 99, 99}, {1, 0}, true, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const DRect r = ShapePixelRect(c.anchor, c.scale, c.zeroToOne);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(SlideShapeGeometry, PenWidthsAreWholePointsScaled) {
  // A point is 12700 EMU and 8 slide units. The width is cut to whole points before scaling: 25400
  // EMU is 2 points or 16 units, and at 1152/5760, a fifth, 16/5 truncates to 3. A thin line can
  // therefore come out as 0.
  struct Case {
    uint32_t emu;
    DRatio scale;
    uint32_t expected;
  } cases[] = {
      {12700, {5760, 5760}, 8}, {12700, {640, 5760}, 0}, {25400, {1152, 5760}, 3},
      {19050, {5760, 5760}, 8},  // 1.5 points truncate to 1
      {0, {5760, 5760}, 0},     {38100, {2880, 5760}, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(PenWidthFromEmu(c.emu, c.scale), c.expected) << c.emu;
}

TEST(SlideShapeGeometry, GroupsScaleAndMoveTheirChildren) {
  ShapeRenderData group = MakeShape(1, 200, 100, 700, 600);
  group.shapeFlags = kShapeFlagGroup;
  group.contentFlags |= kShapeHasGroupRect;
  group.groupRect = ShapeRect{0, 0, 1000, 1000};
  ShapeRenderData child = MakeShape(1, 100, 200, 300, 400);
  // The group's inner space of 1000 units is mapped onto an anchor 500 wide starting at 200, so
  // the child's left edge becomes 200 + 100 * 500 / 1000 = 250.
  AdjustGroupAndShapeAnchors(&group, &child);
  EXPECT_EQ(child.anchor.left, 250);
  EXPECT_EQ(child.anchor.right, 350);
  EXPECT_EQ(child.anchor.top, 200);
  EXPECT_EQ(child.anchor.bottom, 300);

  // Nested: the outer group moves what the inner one placed.
  ShapeRenderData outer = MakeShape(1, 1000, 1000, 2000, 2000);
  outer.shapeFlags = kShapeFlagGroup;
  outer.contentFlags |= kShapeHasGroupRect;
  outer.groupRect = ShapeRect{0, 0, 1000, 1000};
  group.parent = &outer;
  ShapeRenderData nested = MakeShape(1, 100, 200, 300, 400);
  // The inner group places the left edge at 250 as before, then the outer one adds its own origin
  // of 1000 at a scale of 1, giving 1250.
  AdjustGroupAndShapeAnchors(&group, &nested);
  EXPECT_EQ(nested.anchor.left, 1250);
  EXPECT_EQ(nested.anchor.top, 1200);

  // A group itself, no parent, a parent without anchor or with an empty space: untouched.
  ShapeRenderData same = MakeShape(1, 100, 200, 300, 400);
  AdjustGroupAndShapeAnchors(nullptr, &same);
  ShapeRenderData unanchored = group;
  unanchored.contentFlags &= static_cast<uint8_t>(~kShapeHasAnchor);
  // The copy took over the parent set for the nested case; clearing it keeps the outer group from
  // moving the shape.
  unanchored.parent = nullptr;
  AdjustGroupAndShapeAnchors(&unanchored, &same);
  ShapeRenderData flat = group;
  flat.parent = nullptr;
  // A space of zero width would be a zero divisor in the mapping. The same shape passes through
  // all three calls, so the final checks cover each of them.
  flat.groupRect = ShapeRect{0, 0, 0, 1000};
  AdjustGroupAndShapeAnchors(&flat, &same);
  EXPECT_EQ(same.anchor.left, 100);
  EXPECT_EQ(same.anchor.bottom, 400);
}

TEST(SlideShapeGeometry, GradientAnglesFocusAndSwap) {
  // Angles come back in tenths of a degree within a full turn, so -45 becomes 3150. In these rows
  // a non-zero angle turns the swap on, and a focus of 100 reverses that choice: -45 alone swaps,
  // -45 with focus 100 does not. A negative focus is reported by its magnitude.
  struct Case {
    int32_t fillType;    // -1 unset
    int32_t angle16;     // degrees, 0x10000 unset
    int32_t focus;       // 1000 unset
    bool toRight;
    int32_t angle, style;
    uint16_t focusA, focusB;
    bool swap;
  } cases[] = {
      {7, 0x10000, 1000, false, 0, 0, 0, 0, false},
      {7, -45, 1000, false, 3150, 0, 0, 0, true},
      {7, 90, 1000, false, 900, 0, 0, 0, true},
      {7, -90, 1000, false, 2700, 0, 0, 0, true},
      {7, 0x10000, 50, false, 0, 1, 50, 50, false},
      {7, 0x10000, 100, false, 0, 0, 100, 100, true},
      {7, 0x10000, -100, false, 0, 0, 100, 100, false},
      {7, -45, 100, false, 3150, 0, 100, 100, false},
      {5, 0x10000, 1000, true, 0, 5, 100, 0, true},
      {6, 0x10000, 1000, false, 0, 5, 50, 50, true},
  };
  for (const Case& c : cases) {
    ShapeRenderData shape = MakeShape(1, 0, 0, 100, 100);
    if (c.fillType >= 0) SetProp(&shape, kSlotFillType, static_cast<uint32_t>(c.fillType));
    // The property holds degrees as 16.16 fixed point, hence the factor 65536; the cast keeps the
    // bits of a negative angle.
    if (c.angle16 != 0x10000) SetProp(&shape, kSlotFillAngle, static_cast<uint32_t>(c.angle16 * 65536));
    if (c.focus != 1000) SetProp(&shape, kSlotFillFocus, static_cast<uint32_t>(c.focus));
    // The toRight flag stores an explicit 0, which is not the same as leaving the property unset.
    if (c.toRight) SetProp(&shape, kSlotFillToRight, 0);
    // The angle has to be worked out first because the form's swap depends on it.
    const int32_t angle = GradientAngle(shape);
    const GradientForm form = GetGradientForm(shape, angle);
    EXPECT_EQ(angle, c.angle) << c.angle16;
    EXPECT_EQ(form.style, c.style) << c.focus;
    EXPECT_EQ(form.focusA, c.focusA) << c.focus;
    EXPECT_EQ(form.focusB, c.focusB) << c.focus;
    EXPECT_EQ(form.swap, c.swap) << c.angle16 << " " << c.focus;
  }
}

TEST(SlideShapeGeometry, ArrowheadsOfAZeroLengthLinePointBothWays) {
  ShapeRenderData line = MakeShape(20, 100, 100, 100, 100);
  SetProp(&line, kSlotLineEndArrowhead, 1);
  SetProp(&line, kSlotLineStartArrowhead, 1);
  const DRatio one{5760, 5760};
  const ArrowHead end = GetArrowHead(line, one, false);
  ASSERT_EQ(end.count, 3u);
  // 180 degrees with the truncation of the rotation: toward -x.
  EXPECT_EQ(end.points[0].x, 100);
  // The back of the head lies 640 from the tip at 100: 100 - 640 = -540 here, and 100 + 640 = 740
  // for the start head. The sides are about 320 away, one unit short where the rotation truncates.
  EXPECT_EQ(end.points[1].x, -540);
  EXPECT_EQ(end.points[1].y, -219);
  EXPECT_EQ(end.points[2].x, -539);
  EXPECT_EQ(end.points[2].y, 420);
  const ArrowHead start = GetArrowHead(line, one, true);
  ASSERT_EQ(start.count, 3u);
  EXPECT_EQ(start.points[1].x, 740);
  EXPECT_EQ(start.points[1].y, 419);
  EXPECT_EQ(start.points[2].x, 739);
  EXPECT_EQ(start.points[2].y, -220);
}

TEST(SlideShapeGeometry, ArrowheadSizesTypesAndLineWidth) {
  // Width and length codes act independently, as the row with codes 0 and 2 shows. A code out of
  // range, such as 5, gives the same 80 and 40 as no code. Type 0 gives no points at all.
  struct Case {
    int type;
    int widthCode;   // -1 unset
    int lengthCode;
    uint32_t lineWidthEmu;  // 0 unset
    unsigned count;
    int length;  // how far the head reaches back along the line, slide units at 1:1 scale of 1/8
    int halfWidth;
  } cases[] = {
      {1, -1, -1, 0, 3, 80, 40},  {1, 0, 0, 0, 3, 48, 24},   {1, 2, 2, 0, 3, 112, 56},
      {1, 5, 5, 0, 3, 80, 40},    {2, 1, 1, 38100, 3, 86, 43}, {3, -1, -1, 0, 4, 80, 40},
      {4, 0, 2, 0, 4, 112, 24},   {0, -1, -1, 0, 0, 0, 0},
  };
  // A scale of 1/8 undoes the eight slide units to the point: offsets come out as the size values.
  const DRatio eighth{1, 8};
  for (const Case& c : cases) {
    ShapeRenderData line = MakeShape(20, 0, 8000, 16000, 8000);
    if (c.type != 0) SetProp(&line, kSlotLineEndArrowhead, static_cast<uint32_t>(c.type));
    if (c.widthCode >= 0) SetProp(&line, kSlotLineEndArrowWidth, static_cast<uint32_t>(c.widthCode));
    if (c.lengthCode >= 0) SetProp(&line, kSlotLineEndArrowLength, static_cast<uint32_t>(c.lengthCode));
    if (c.lineWidthEmu != 0) SetProp(&line, kSlotLineWidth, c.lineWidthEmu);
    const ArrowHead head = GetArrowHead(line, eighth, false);
    ASSERT_EQ(head.count, c.count) << c.type;
    if (c.count == 0) continue;
    // Tip (2000, 1000) in pixels; the head's far points lie (length / 8) to the left.
    EXPECT_EQ(head.points[0].x, 2000);
    EXPECT_EQ(head.points[0].y, 1000);
    // In a four-point head the point farthest back is the third, in a triangle the second. A
    // length of 80 is expected 80 / 8 = 10 pixels behind the tip, with one pixel of tolerance for
    // truncation.
    const DPoint far = c.count == 4 ? head.points[2] : head.points[1];
    EXPECT_NEAR(2000 - far.x, c.length / 8.0, 1.0) << c.type << " " << c.lengthCode;
    // Only triangles have their second and third points at the two back corners, so the width is
    // compared for them alone.
    if (c.count == 3) EXPECT_NEAR(std::abs(head.points[1].y - head.points[2].y), 2 * c.halfWidth / 8.0, 1.0);
  }
}

TEST(SlideShapeGeometry, PictureCrops) {
  // Crops are fractions of the picture with 0x10000 as the whole: 0x4000 off the top of 100 rows
  // starts at row 25 and leaves 75. A negative crop counts as none. Two halves that meet leave a
  // height of 0, with y back at 0 rather than 50.
  struct Case {
    int32_t top, bottom, left, right;
    bool cropped;
    DRect expected;
  } cases[] = {
      {0, 0, 0, 0, false, {}},
      {0x4000, 0, 0, 0, true, {0, 25, 200, 75}},
      {0x4000, 0x4000, 0x8000, 0, true, {100, 25, 100, 50}},
      {0x8000, 0x8000, 0, 0, true, {0, 0, 200, 0}},
      {-0x4000, 0, 0, 0x10000, true, {0, 0, 0, 100}},
  };
  for (const Case& c : cases) {
    ShapeRenderData shape = MakeShape(75, 0, 0, 100, 100);
    if (c.top != 0) SetProp(&shape, kSlotCropFromTop, static_cast<uint32_t>(c.top));
    if (c.bottom != 0) SetProp(&shape, kSlotCropFromBottom, static_cast<uint32_t>(c.bottom));
    if (c.left != 0) SetProp(&shape, kSlotCropFromLeft, static_cast<uint32_t>(c.left));
    if (c.right != 0) SetProp(&shape, kSlotCropFromRight, static_cast<uint32_t>(c.right));
    DRect crop{};
    ASSERT_EQ(GetPictureCrop(shape, 200, 100, &crop), c.cropped) << c.top;
    if (!c.cropped) continue;
    EXPECT_EQ(crop.x, c.expected.x);
    EXPECT_EQ(crop.y, c.expected.y);
    EXPECT_EQ(crop.width, c.expected.width);
    EXPECT_EQ(crop.height, c.expected.height);
  }
}

TEST(SlideShapeGeometry, DerivedColourModifiers) {
  // Bits 16 to 23 hold the operand, the low digit of the next byte the operation, and its high
  // digit the flags for grey (8), flip (4) and invert (2). Sums and differences are clamped to 0
  // and 255, and a channel equal to the threshold becomes 255. The last row shows the order: grey
  // 102, darkened to 51, top bit flipped to 179, inverted to 76.
  struct Case {
    uint32_t colour;
    uint8_t r, g, b;
  } cases[] = {
      {0x108001F0, 0x40, 0x30, 0x20},  // darken
      {0x108002F0, 190, 174, 158},     // lighten
      {0x10A003F0, 255, 255, 224},     // add
      {0x107004F0, 16, 0, 0},          // subtract
      {0x107005F0, 0, 16, 48},         // reverse subtract
      {0x106006F0, 255, 255, 0},       // threshold
      {0x100007F0, 0x80, 0x60, 0x40},  // unknown operation
      {0x100080F0, 102, 102, 102},     // grey
      {0x100040F0, 0x00, 0xE0, 0xC0},  // top bits flipped
      {0x100020F0, 127, 159, 191},     // inverted
      {0x1080E1F0, 76, 76, 76},        // grey, darken by half, flipped, inverted
  };
  for (const Case& c : cases) {
    // The channels are changed in place, so each row has to start again from the same colour.
    uint8_t r = 0x80, g = 0x60, b = 0x40;
    ApplyColorModifiers(c.colour, &r, &g, &b);
    EXPECT_EQ(r, c.r) << std::hex << c.colour;
    EXPECT_EQ(g, c.g) << std::hex << c.colour;
    EXPECT_EQ(b, c.b) << std::hex << c.colour;
  }
}

}  // namespace
}  // namespace lanternarium
