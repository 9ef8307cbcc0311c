// Numbers turned into list texts and the predefined list levels, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "lettrino-engine/store/lists/tests/ListTestDocument.h"
#include "package/numbering/NumberLetters.h"
#include "platform/core/VString.h"

namespace lettrino {
namespace {

using test::L;

// Converts a copy, because the conversion changes the string it is called on and the text under
// test must keep its encoding.
std::string Utf8(const VString& text) {
  VString copy;
  EXPECT_EQ(copy.Copy(text), NO_ERROR);
  EXPECT_EQ(copy.Convert(VString::kEncodingUTF8), NO_ERROR);
  return std::string(copy.GetNarrowStringPointer(), copy.GetNumBytes());
}

// Uses EXPECT throughout, as the ASSERT macros can only be used in functions that return void.
std::string Number(int32_t n, int8_t format, const std::string& before = "") {
  VString text;
  if (!before.empty()) EXPECT_EQ(text.Copy(before.c_str(), VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(n, format, &text), NO_ERROR);
  return Utf8(text);
}

struct NumberCase {
  int32_t n;
  int8_t format;
  std::string text;
};

// Arabic drops the sign, so the smallest int32 gives 2147483648, a magnitude that int32 itself
// cannot hold. Formats 22, 23 and 100 come out as Arabic, while -1, which is kFormatNone (255) as
// a signed byte, writes nothing. Letters repeat rather than count on: 27 is AA and 28 is bb, the
// second letter twice. Roman has no zero, and 11 to 13 take "th" in every hundred, hence the cases
// 111 to 113.
TEST(AutoNumberText, NumbersInEachFormat) {
  const NumberCase cases[] = {
      {1, 0, "1"},          {42, 0, "42"},          {0, 0, "0"},            {-7, 0, "7"},
      {2147483647, 0, "2147483647"}, {-2147483647 - 1, 0, "2147483648"},
      {12, 23, "12"},       {12, 22, "12"},         {5, 100, "5"},          {5, -1, ""},
      {1994, 1, "MCMXCIV"}, {1994, 2, "mcmxciv"},   {0, 1, ""},             {28, 4, "bb"},
      {27, 3, "AA"},        {-5, 4, "a"},
      {1, 5, "1st"},        {2, 5, "2nd"},          {3, 5, "3rd"},          {4, 5, "4th"},
      {11, 5, "11th"},      {12, 5, "12th"},        {13, 5, "13th"},        {21, 5, "21st"},
      {22, 5, "22nd"},      {23, 5, "23rd"},        {101, 5, "101st"},      {111, 5, "111th"},
      {112, 5, "112th"},    {113, 5, "113th"},      {0, 5, "0th"},
  };
  for (const NumberCase& c : cases) {
    // Names the number and format of a failing row, which the compared strings alone would not
    // show.
    SCOPED_TRACE(std::to_string(c.n) + " format " + std::to_string(c.format));
    EXPECT_EQ(Number(c.n, c.format), c.text);
  }
}

TEST(AutoNumberText, AppendsToTheTextAndTheTwoReplacingConversionsReplace) {
  EXPECT_EQ(Number(3, 2, "x-"), "x-iii");
  EXPECT_EQ(Number(3, 5, "x-"), "x-3rd");
  // The format without a number must leave the text before it alone, not clear it.
  EXPECT_EQ(Number(7, -1, "x-"), "x-");
  VString text;
  // The old content shows that the next two conversions replace the text where ConcatOneAutoNumber
  // would append to it.
  ASSERT_EQ(text.Copy("old", VString::kEncodingWindows1252), NO_ERROR);
  ASSERT_EQ(DAutoNumberUtils::ConvertToArabic(15, &text), NO_ERROR);
  EXPECT_EQ(Utf8(text), "15");
  ASSERT_EQ(DAutoNumberUtils::ConvertToOrdinal(12, &text), NO_ERROR);
  EXPECT_EQ(Utf8(text), "12th");
  EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(1, 0, nullptr), generalErrNULLPointer);
}

TEST(AutoNumberText, HugeNumbersGiveBoundedTexts) {
  // A start value near two billion would otherwise build megabytes of text for one number.
  EXPECT_EQ(Number(2147483647, 3).size(), kMaxNumberText);
  // In full this would be two million M's, one for each thousand, so the text cut at the limit
  // holds nothing else.
  EXPECT_EQ(Number(2000000000, 1), std::string(kMaxNumberText, 'M'));
}

// Takes the length explicitly because unit 0 is the placeholder of the first level; reading up to
// a terminator would give an empty text for it.
std::u16string Text(const uint16_t* text, uint16_t length) { return std::u16string(text, text + length); }


// One expected level of a numbered or outline list. In the text, units 0 to 8 are placeholders for
// the numbers of those levels.
struct PredefinedCase {
  uint32_t style;
  uint32_t level;
  std::u16string text;
  uint8_t format;
  uint8_t alignment;
  int32_t left;
  int32_t firstLine;
};

// In these cases the style decides only level 0. Below it the formats repeat every three levels:
// lower letters at 1, 4 and 7, lower Roman at 2, 5 and 8, Arabic at 3 and 6. The left indent is
// 720 * (level + 1), so level 4 has 3600, and the levels with alignment 2 hang by 180 instead of
// 360. Level 8 is written \x08 because 8 is not an octal digit.
TEST(AutoNumberText, NumberedListLevels) {
  const PredefinedCase cases[] = {
      {0, 0, L(u"\0."), 0, 0, 720, -360}, {1, 0, L(u"\0)"), 0, 0, 720, -360}, {2, 0, L(u"\0."), 1, 2, 720, -180},
      {3, 0, L(u"\0."), 3, 0, 720, -360}, {4, 0, L(u"\0)"), 4, 0, 720, -360}, {0, 1, L(u"\1."), 4, 0, 1440, -360},
      {3, 4, L(u"\4."), 4, 0, 3600, -360}, {1, 7, L(u"\7."), 4, 0, 5760, -360}, {0, 2, L(u"\2."), 2, 2, 2160, -180},
      {4, 5, L(u"\5."), 2, 2, 4320, -180}, {2, 8, L(u"\x08."), 2, 2, 6480, -180}, {0, 3, L(u"\3."), 0, 0, 2880, -360},
      {2, 6, L(u"\6."), 0, 0, 5040, -360},
  };
  for (const PredefinedCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " level " + std::to_string(c.level));
    uint16_t text[DAutoNumberUtils::kMaxListText];
    uint16_t length = 0;
    // No row expects 99, so an output that was never written fails the comparison.
    uint8_t format = 99, alignment = 99;
    ASSERT_EQ(DAutoNumberUtils::GetNumberedListText(c.style, c.level, &format, &alignment, text, &length), NO_ERROR);
    EXPECT_EQ(Text(text, length), c.text);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(alignment, c.alignment);
    DParaFormat para;
    DCharFormat chars;
    ASSERT_EQ(DAutoNumberUtils::GetNumberedListFormatting(c.style, c.level, &para, &chars), NO_ERROR);
    EXPECT_EQ(para.leftIndent, c.left);
    EXPECT_EQ(para.firstLineIndent, c.firstLine);
    EXPECT_EQ(para.hangingIndent, 0);
    // The hanging indent is zero but must still be marked as changed, so the flags are checked
    // apart from the values.
    EXPECT_TRUE(para.GetAttributeChange(DParaFormat::kLeftIndent));
    EXPECT_TRUE(para.GetAttributeChange(DParaFormat::kFirstLineIndent));
    EXPECT_TRUE(para.GetAttributeChange(DParaFormat::kHangingIndent));
    // Numbers take the font of their surroundings, unlike bullets, which need a particular one.
    EXPECT_FALSE(chars.GetAttributeChange(DCharFormat::kFontName));
  }
}

// The indents follow the style here: styles 0 and 4 use 720 * level with no first-line indent,
// styles 1 and 3 use 360 * (level + 1). Style 2 repeats the numbers of all levels above, so level
// 3 shows four numbers and level 8 needs 18 units, nine numbers with a dot each. Style 3 consists
// of bullets and has format 23.
TEST(AutoNumberText, OutlineListLevels) {
  const PredefinedCase cases[] = {
      {0, 0, L(u"\0."), 0, 0, 0, 0},          {0, 1, L(u"\1."), 4, 0, 720, 0},        {0, 2, L(u"\2."), 2, 2, 1440, 0},
      {1, 0, L(u"\0)"), 0, 0, 360, -360},     {1, 4, L(u"(\4)"), 4, 0, 1800, -360},   {1, 8, L(u"\x08."), 2, 0, 3240, -360},
      {2, 0, L(u"\0."), 0, 0, 360, -360},     {2, 3, L(u"\0.\1.\2.\3."), 0, 0, 1728, -648},
      {2, 8, L(u"\0.\1.\2.\3.\4.\5.\6.\7.\x08."), 0, 0, 4320, -1440},
      {3, 0, L(u"\x76"), 23, 0, 360, -360},   {3, 4, L(u"\xA8"), 23, 0, 1800, -360},
      {4, 0, L(u"\0."), 1, 0, 0, 0},          {4, 1, L(u"\1."), 3, 0, 720, 0},        {4, 3, L(u"\3)"), 4, 0, 2160, 0},
      {4, 4, L(u"(\4)"), 0, 0, 2880, 0},      {4, 6, L(u"(\6)"), 2, 0, 4320, 0},      {4, 8, L(u"(\x08)"), 2, 0, 5760, 0},
  };
  for (const PredefinedCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " level " + std::to_string(c.level));
    uint16_t text[DAutoNumberUtils::kMaxListText];
    uint16_t length = 0;
    uint8_t format = 99, alignment = 99;
    ASSERT_EQ(DAutoNumberUtils::GetOutlineListText(c.style, c.level, &format, &alignment, text, &length), NO_ERROR);
    EXPECT_EQ(Text(text, length), c.text);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(alignment, c.alignment);
    DParaFormat para;
    DCharFormat chars;
    ASSERT_EQ(DAutoNumberUtils::GetOutlineListFormatting(c.style, c.level, &para, &chars), NO_ERROR);
    EXPECT_EQ(para.leftIndent, c.left);
    EXPECT_EQ(para.firstLineIndent, c.firstLine);
  }
}

// A bullet is one unit that gives the right sign only together with its font, so both are
// expected.
struct BulletCase {
  uint32_t style;
  uint32_t level;
  uint16_t character;
  std::string font;
};

// As with the numbered lists, the style picks only the first level; the levels below cycle through
// Courier New, Wingdings and Symbol.
TEST(AutoNumberText, BulletedListLevels) {
  const BulletCase cases[] = {
      {0, 0, 0xB7, "Symbol"},    {1, 0, 0x6F, "Courier New"}, {2, 0, 0xA7, "Wingdings"}, {3, 0, 0xD8, "Wingdings"},
      {4, 0, 0xFC, "Wingdings"}, {4, 1, 0x6F, "Courier New"}, {0, 4, 0x6F, "Courier New"}, {2, 7, 0x6F, "Courier New"},
      {0, 2, 0xA7, "Wingdings"}, {3, 5, 0xA7, "Wingdings"},   {1, 8, 0xA7, "Wingdings"},  {4, 3, 0xB7, "Symbol"},
      {2, 6, 0xB7, "Symbol"},
  };
  for (const BulletCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " level " + std::to_string(c.level));
    uint16_t text[DAutoNumberUtils::kMaxListText];
    uint16_t length = 0;
    ASSERT_EQ(DAutoNumberUtils::GetBulletedListText(c.style, c.level, text, &length), NO_ERROR);
    // Stops here on a wrong length, because text[0] is not initialized unless a unit was written.
    ASSERT_EQ(length, 1);
    EXPECT_EQ(text[0], c.character);
    DParaFormat para;
    DCharFormat chars;
    ASSERT_EQ(DAutoNumberUtils::GetBulletedListFormatting(c.style, c.level, &para, &chars), NO_ERROR);
    // Level 2, for example, gives 720 * 3 = 2160.
    EXPECT_EQ(para.leftIndent, static_cast<int32_t>(720 * (c.level + 1)));
    EXPECT_EQ(para.firstLineIndent, -360);
    EXPECT_EQ(Utf8(chars.fontName), c.font);
    EXPECT_TRUE(chars.GetAttributeChange(DCharFormat::kFontName));
    EXPECT_EQ(chars.allScripts, 1);
  }
  DParaFormat para;
  DCharFormat chars;
  // Outline style 3 is bulleted, so its formatting has to set a symbol font too.
  ASSERT_EQ(DAutoNumberUtils::GetOutlineListFormatting(3, 3, &para, &chars), NO_ERROR);
  EXPECT_EQ(Utf8(chars.fontName), "Symbol");
}

// Style 5 and level 9 are the first values past 0 to 4 and 0 to 8. A null format gives a different
// code from a bad index, even though style and level are valid in that call.
TEST(AutoNumberText, StylesAndLevelsOutsideTheTablesAreRefused) {
  uint16_t text[DAutoNumberUtils::kMaxListText];
  uint16_t length = 0;
  uint8_t format = 0, alignment = 0;
  DParaFormat para;
  DCharFormat chars;
  EXPECT_EQ(DAutoNumberUtils::GetBulletedListText(5, 0, text, &length), generalErrInvalidParameter);
  EXPECT_EQ(DAutoNumberUtils::GetNumberedListText(0, 9, &format, &alignment, text, &length),
            generalErrInvalidParameter);
  EXPECT_EQ(DAutoNumberUtils::GetOutlineListText(7, 0, &format, &alignment, text, &length),
            generalErrInvalidParameter);
  EXPECT_EQ(DAutoNumberUtils::GetOutlineListFormatting(0, 9, &para, &chars), generalErrInvalidParameter);
  EXPECT_EQ(DAutoNumberUtils::GetNumberedListFormatting(0, 0, nullptr, &chars), generalErrNULLPointer);
}

}  // namespace
}  // namespace lettrino
