/*
 * Checks that rectangles and colours keep their values when converted between the ofc types and
 * the internal ones.
 */
#include "package/interface/OfcConvert.h"

#include <gtest/gtest.h>

namespace {

TEST(OfcConvert, RectanglesAndColours) {
  // The negative x shows that coordinates keep their sign.
  const ofc_rect rect = {-3, 4, 50, 60};
  const DRect inside = ToDRect(rect);
  EXPECT_EQ(-3, inside.x);
  EXPECT_EQ(60, inside.height);
  const ofc_rect back = ToOfcRect(inside);
  EXPECT_EQ(4, back.y);
  EXPECT_EQ(50, back.width);
  const ofc_rgb_value red = {255, 0, 0};
  EXPECT_EQ(0xFF0000u, ToColorNumber(red));
  // Only the low 24 bits count: the top byte 0x12 is dropped, leaving 0x34, 0x56 and 0x78.
  const ofc_rgb_value mixed = FromColorNumber(0x12345678);
  EXPECT_EQ(0x34, mixed.red);
  EXPECT_EQ(0x56, mixed.green);
  EXPECT_EQ(0x78, mixed.blue);
  const DRGBValue color = ToDRGBValue(ofc_rgb_value{1, 2, 3});
  EXPECT_EQ(0, color.flag);
  EXPECT_EQ(1, color.red);
  EXPECT_EQ(2, color.green);
  EXPECT_EQ(3, color.blue);
  const ofc_rgb_value again = ToOfcRgb(color);
  EXPECT_EQ(3, again.blue);
}

}  // namespace
