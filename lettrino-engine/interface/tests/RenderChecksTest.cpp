/*
 * Checks two rendering helpers against tables of inputs and expected results: whether a rectangle
 * lies inside a buffer, and which fill, secondary and text colours follow from a chosen selection
 * colour. The rows share their assertions, so SCOPED_TRACE prints the input of a failing one.
 */
#include "lettrino-engine/interface/RenderChecks.h"

#include <gtest/gtest.h>

#include <climits>


namespace {

using lettrino::SelectionColors;

TEST(RenderChecks, RectanglesInsideTheBuffer) {
  struct RectCase {
    ofc_rect rect;
    bool inside;
  };
  // The buffer is 100 by 50 and far edges may touch its bounds: 10 + 90 = 100 and 10 + 40 = 50
  // pass. A wrapped 1 + INT_MAX would turn negative and seem to fit.
  const RectCase cases[] = {
      {{0, 0, 100, 50}, true},
      {{10, 10, 90, 40}, true},
      {{0, 0, 101, 50}, false},  // the right edge one pixel beyond the buffer
      {{0, 0, 100, 51}, false},
      {{-1, 0, 10, 10}, false},
      {{0, -1, 10, 10}, false},  // a negative y
      {{0, 0, 10, -1}, false},   // a negative height
      {{20, 0, -10, 10}, false},
      {{1, 0, INT_MAX, 10}, false},  // sums do not wrap
      {{0, 1, 10, INT_MAX}, false},
      {{100, 50, 0, 0}, true},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height);
    EXPECT_EQ(c.inside, lettrino::IsRenderRectInside(c.rect, 100, 50));
  }
}

bool Same(const DRGBValue& color, uint8_t r, uint8_t g, uint8_t b) {
  return color.flag == 0 && color.red == r && color.green == g && color.blue == b;
}

TEST(RenderChecks, SelectionColors) {
  struct ColorCase {
    ofc_rgb_value chosen;
    uint8_t fill[3];
    uint8_t secondary[3];
    uint8_t text[3];
  };
  // Secondary channels of unequal colours fit max + min - channel: for 10, 200, 100 the sum is
  // 210, giving 200, 10, 110. Equal channels would come back unchanged that way, so they expect
  // 255 - channel, as 128 gives 127. Black is the exception, with blue and white text.
  const ColorCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 255}, {255, 255, 255}},  // none chosen
      {{128, 128, 128}, {128, 128, 128}, {127, 127, 127}, {0, 0, 0}},
      {{255, 0, 0}, {255, 0, 0}, {0, 255, 255}, {0, 0, 0}},
      {{10, 200, 100}, {10, 200, 100}, {200, 10, 110}, {0, 0, 0}},
      {{200, 250, 100}, {200, 250, 100}, {150, 100, 250}, {0, 0, 0}},  // (100 + 250) mod 256 = 94
      {{1, 1, 1}, {1, 1, 1}, {254, 254, 254}, {0, 0, 0}},
  };
  for (const ColorCase& c : cases) {
    // Without the int casts the uint8_t channels would print as characters.
    SCOPED_TRACE(::testing::Message() << int(c.chosen.red) << "," << int(c.chosen.green) << "," << int(c.chosen.blue));
    SelectionColors colors = {};
    ASSERT_EQ(NO_ERROR, lettrino::ComputeSelectionColors(c.chosen, &colors));
    EXPECT_TRUE(Same(colors.fill, c.fill[0], c.fill[1], c.fill[2]));
    EXPECT_TRUE(Same(colors.secondary, c.secondary[0], c.secondary[1], c.secondary[2]))
        << int(colors.secondary.red) << "," << int(colors.secondary.green) << "," << int(colors.secondary.blue);
    EXPECT_TRUE(Same(colors.selectedText, c.text[0], c.text[1], c.text[2]));
  }
  SelectionColors colors = {};
  // White yields an error code instead of a set of colours.
  EXPECT_EQ(wpViewErrCannotCalculateSecondaryHighlight,
            lettrino::ComputeSelectionColors(ofc_rgb_value{255, 255, 255}, &colors));
  EXPECT_EQ(generalErrInvalidParameter, lettrino::ComputeSelectionColors(ofc_rgb_value{1, 2, 3}, nullptr));
}


}  // namespace
