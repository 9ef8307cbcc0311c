// Letters and Roman numerals for automatic numbers, as a table of cases.
#include "package/numbering/NumberLetters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/VString.h"

namespace {

// Converts a copy, because Convert changes the string it is called on and the text under test is
// const. The result is built from the byte count, not from a terminator.
std::string Utf8(const VString& text) {
  VString copy;
  EXPECT_EQ(copy.Copy(text), NO_ERROR);
  EXPECT_EQ(copy.Convert(VString::kEncodingUTF8), NO_ERROR);
  return std::string(copy.GetNarrowStringPointer(), copy.GetNumBytes());
}

enum Kind { kUpperRoman, kLowerRoman, kUpperLetter, kLowerLetter };

// A non-empty before is put into the text first, so that the result shows whether the converter
// appended or replaced.
std::string Convert(int32_t n, Kind kind, const std::string& before = "") {
  VString text;
  if (!before.empty()) EXPECT_EQ(text.Copy(before.c_str(), VString::kEncodingWindows1252), NO_ERROR);
  const bool upper = kind == kUpperRoman || kind == kUpperLetter;
  const bool roman = kind == kUpperRoman || kind == kLowerRoman;
  EXPECT_EQ(roman ? ConvertToRoman(n, upper, &text) : ConvertToLetter(n, upper, &text), NO_ERROR);
  return Utf8(text);
}

// The letter rows sit on both sides of each change in length: 26 and 27, 52 and 53, 702 and 703.
// For 702, 701 / 26 + 1 is 27 and the letter is Z; 703 starts again at A with 28.
TEST(NumberLetters, RomanAndLetterTexts) {
  const struct {
    int32_t n;
    Kind kind;
    std::string text;
  } cases[] = {
      {1994, kUpperRoman, "MCMXCIV"}, {1994, kLowerRoman, "mcmxciv"},   {4000, kUpperRoman, "MMMM"},
      {0, kUpperRoman, ""},           {-3, kUpperRoman, ""},            {3999, kUpperRoman, "MMMCMXCIX"},
      {444, kLowerRoman, "cdxliv"},   {9, kUpperRoman, "IX"},           {1, kUpperLetter, "A"},
      {26, kUpperLetter, "Z"},        {27, kUpperLetter, "AA"},         {28, kLowerLetter, "bb"},
      {52, kUpperLetter, "ZZ"},       {53, kUpperLetter, "AAA"},        {0, kUpperLetter, "A"},
      {-5, kLowerLetter, "a"},        {702, kUpperLetter, std::string(27, 'Z')},
      {703, kUpperLetter, std::string(28, 'A')},
  };
  for (const auto& c : cases) {
    // Names the failing row, which the shared expectation below would not show.
    SCOPED_TRACE(std::to_string(c.n) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(Convert(c.n, c.kind), c.text);
  }
}

TEST(NumberLetters, BothAppendAndRefuseANullText) {
  EXPECT_EQ(Convert(4, kLowerRoman, "12th"), "12thiv");
  EXPECT_EQ(Convert(2, kUpperLetter, "x-"), "x-B");
  EXPECT_EQ(ConvertToRoman(1, true, nullptr), generalErrNULLPointer);
  EXPECT_EQ(ConvertToLetter(1, true, nullptr), generalErrNULLPointer);
}

TEST(NumberLetters, TextsStopAtTheirLimit) {
  // A start value near two billion would otherwise build megabytes of text for one number.
  EXPECT_EQ(Convert(2147483647, kUpperLetter).size(), kMaxNumberText);
  EXPECT_EQ(Convert(2000000000, kUpperRoman), std::string(kMaxNumberText, 'M'));
  EXPECT_EQ(Convert(255 * 1000 + 900, kUpperRoman), std::string(255, 'M'));  // CM no longer fits
  // One place is left after 254 M, and CM needs two, so nothing more is added.
  EXPECT_EQ(Convert(254 * 1000 + 900, kUpperRoman), std::string(254, 'M'));
  // 253 M and the two letters of IV make exactly 255, which still fits.
  EXPECT_EQ(Convert(253 * 1000 + 4, kUpperRoman), std::string(253, 'M') + "IV");
}

}  // namespace
