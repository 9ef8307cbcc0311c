/*
 * Builds font records from an options word, an underline style and a family, then checks what the
 * bold, italic, underline and face queries report for them. A null font must be accepted too: it
 * reads as plain, with face 2.
 */
#include "cellarium-engine/cells/FontChecks.h"

#include <gtest/gtest.h>

namespace {

biff_font Font(uint16_t options, uint8_t underline, uint8_t family) {
  biff_font font{};
  font.options = options;
  font.underline = underline;
  font.family = family;
  return font;
}

TEST(FontChecks, Cases) {
  struct Case {
    biff_font font;
    bool bold, italic, underlined;
    // Family 0 is expected back as face 2, while families 1 to 5 come back as they are.
    uint8_t face;
  } const cases[] = {
      {Font(0, 0, 0), false, false, false, 2},
      {Font(0x0001, 0, 1), true, false, false, 1},
      {Font(0x0002, 0, 3), false, true, false, 3},
      {Font(0x0004, 0, 4), false, false, true, 4},
      {Font(0, 1, 5), false, false, true, 5},     // an underline style alone
      {Font(0x0007, 0x21, 2), true, true, true, 2},
      {Font(0x0008, 0, 0), false, false, false, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font_is_bold(&c.font), c.bold);
    EXPECT_EQ(font_is_italic(&c.font), c.italic);
    EXPECT_EQ(font_is_underlined(&c.font), c.underlined);
    EXPECT_EQ(font_face(&c.font), c.face);
  }
  EXPECT_FALSE(font_is_bold(nullptr));
  EXPECT_FALSE(font_is_italic(nullptr));
  EXPECT_FALSE(font_is_underlined(nullptr));
  EXPECT_EQ(font_face(nullptr), 2);
}

}  // namespace
