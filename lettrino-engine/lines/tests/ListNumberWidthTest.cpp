/*
 * Runs ReservedNumberWidth over a table of list number styles and compares both of its outputs,
 * the width kept for the number and the width measured from it, with fixed pixel counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lettrino-engine/lines/ListNumberWidth.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace {

// Fixed metrics at 10 points: every Latin character 6 pixels wide.
TEST(ListNumberWidth, ReservedByStyle) {
  struct Case {
    const char* name;
    int8_t style;
    const char* levelTemplate;  // "\x01" stands for the level's number
    const char* number;
    int reserved;
    int measured;
  };
  // At 6 pixels a character the expected widths count characters: 36 is the five of XVIII plus the
  // point, 42 the same five plus two parentheses. Only style -1 expects a measured width, 5
  // characters or 30 pixels for "12.3.".
  const std::vector<Case> cases = {
      {"bullet: one W", 23, "\xef\x82\xb7", "\xef\x82\xb7", 6, 0},
      {"number as it stands", -1, "", "12.3.", 30, 30},
      {"upper roman: XVIII and the punctuation", 1, "\x01.", "I.", 36, 0},
      {"lower roman", 2, "(\x01)", "(i)", 42, 0},
      {"upper letters", 3, "\x01)", "A)", 18, 0},
      {"lower letters", 4, "\x01", "a", 12, 0},
      {"ordinals", 5, "\x01 ", "1st", 24, 0},
      {"decimal: 99 whatever the number", 0, "\x01.\x02.", "1234.5.", 24, 0},
  };
  testing::LayoutHarness h;
  ASSERT_EQ(NO_ERROR, h.initResult);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VString levelTemplate, number;
    ASSERT_EQ(NO_ERROR, levelTemplate.Copy(c.levelTemplate, VString::kEncodingUTF8));
    ASSERT_EQ(NO_ERROR, number.Copy(c.number, VString::kEncodingUTF8));
    // Both start at -1, which no row expects, so an output the call leaves unwritten fails the
    // comparison.
    int reserved = -1, measured = -1;
    ASSERT_EQ(NO_ERROR, ReservedNumberWidth(h.manager, c.style, &levelTemplate, &number, &reserved, &measured));
    EXPECT_EQ(c.reserved, reserved);
    EXPECT_EQ(c.measured, measured);
  }
  int reserved = 0, measured = 0;
  EXPECT_EQ(wpViewErrInvalidParam, ReservedNumberWidth(nullptr, 0, nullptr, nullptr, &reserved, &measured));
}

}  // namespace
}  // namespace lettrino
