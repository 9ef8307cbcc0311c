// Automatic paragraph numbers in every scheme against letters and Roman numerals written here.
#include "lanternarium-engine/model/DAutoNumberUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "package/numbering/NumberLetters.h"
#include "platform/core/VString.h"

namespace lanternarium {
namespace {

// Convert works on the string it is called on, so a copy is converted and the caller's text keeps
// its encoding.
std::string Utf8(const VString& text) {
  VString copy;
  EXPECT_EQ(copy.Copy(text), NO_ERROR);
  EXPECT_EQ(copy.Convert(VString::kEncodingUTF8), NO_ERROR);
  return std::string(copy.GetNarrowStringPointer(), copy.GetNumBytes());
}

// The number is appended, so a non-empty before shows whether text already there survives.
std::string Number(uint32_t n, uint32_t scheme, const std::string& before = "") {
  VString text;
  if (!before.empty()) EXPECT_EQ(text.Copy(before.c_str(), VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(n, scheme, &text), NO_ERROR);
  return Utf8(text);
}

// The reference: letters by repetition, Roman numerals by subtraction from a table of values.
std::string Letters(uint32_t n, bool upper) {
  // 0 counts as 1, which also keeps value - 1 from wrapping round.
  const uint32_t value = n == 0 ? 1 : n;
  // The letter repeats once more after every 26 numbers: for 28, 27 / 26 + 1 = 2 copies of letter
  // 27 % 26 = 1, so "bb".
  return std::string((value - 1) / 26 + 1, static_cast<char>((upper ? 'A' : 'a') + (value - 1) % 26));
}

std::string Roman(uint32_t n, bool upper) {
  static const char* const kUpper[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
  static const char* const kLower[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
  // Runs from large to small with the subtractive pairs in place, so taking the largest value that
  // fits is enough: 1999 becomes m, cm, xc, ix. Zero takes none and leaves an empty text.
  static const uint32_t kValues[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  std::string text;
  for (int i = 0; i < 13; ++i) {
    while (n >= kValues[i]) {
      text += upper ? kUpper[i] : kLower[i];
      n -= kValues[i];
    }
  }
  return text;
}

std::string Expected(uint32_t n, uint32_t scheme) {
  const std::string d = std::to_string(n);
  switch (scheme) {
    case 0: return Letters(n, false) + ".";
    case 1: return Letters(n, true) + ".";
    case 2: return d + ")";
    case 4: return "(" + Roman(n, false) + ")";
    case 5: return Roman(n, false) + ")";
    case 6: return Roman(n, false) + ".";
    case 7: return Roman(n, true) + ".";
    case 8: return "(" + Letters(n, false) + ")";
    case 9: return Letters(n, false) + ")";
    case 10: return "(" + Letters(n, true) + ")";
    case 11: return Letters(n, true) + ")";
    case 12: return "(" + d + ")";
    case 13: return d;
    case 14: return "(" + Roman(n, true) + ")";
    case 15: return Roman(n, true) + ")";
    // Scheme 3 and all schemes from 16 up end here.
    default: return d + ".";
  }
}

TEST(AutoNumber, EverySchemeAgainstTheReferenceFrom1To4000) {
  for (uint32_t scheme = 0; scheme <= 18; ++scheme) {
    // The letter reference has no length limit, so the range must stay where kMaxNumberText does
    // not cut: 4000 needs 3999 / 26 + 1 = 154 letters.
    for (uint32_t n = 1; n <= 4000; ++n) {
      if (Number(n, scheme) != Expected(n, scheme)) {
        ADD_FAILURE() << "scheme " << scheme << " n " << n << ": " << Number(n, scheme) << " not " << Expected(n, scheme);
        // Leaves the scheme after its first mismatch, so that one fault is not reported thousands
        // of times.
        break;
      }
    }
  }
  EXPECT_EQ(Number(7, 0xFFFFFFFF), "7.");
}

TEST(AutoNumber, EdgeCases) {
  const struct {
    uint32_t n, scheme;
    std::string text;
  } cases[] = {
      {27, 0, "aa."},   {28, 10, "(BB)"}, {4, 14, "(IV)"}, {1999, 6, "mcmxcix."}, {10, 12, "(10)"},
      {10, 13, "10"},   {0, 3, "0."},     {0, 0, "a."},    {0, 4, "()"},         {0, 13, "0"},
      {5, 16, "5."},    {5, 200, "5."},
  };
  for (const auto& c : cases) EXPECT_EQ(Number(c.n, c.scheme), c.text) << c.n << " scheme " << c.scheme;
}

TEST(AutoNumber, AppendsToTheCallersText) {
  EXPECT_EQ(Number(3, 4, "x "), "x (iii)");
  EXPECT_EQ(Number(12, 12, "1.2 "), "1.2 (12)");
  EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(1, 0, nullptr), generalErrNULLPointer);
  VString text;
  ASSERT_EQ(text.Copy("old", VString::kEncodingWindows1252), NO_ERROR);
  // Here the old text is replaced, not added to, and the largest 32-bit number is written without
  // a clamp.
  ASSERT_EQ(DAutoNumberUtils::ConvertToArabic(4294967295u, &text), NO_ERROR);
  EXPECT_EQ(Utf8(text), "4294967295");
}

TEST(AutoNumber, HugeNumbersAreClampedToTheLargestStart) {
  // Otherwise a number near four billion makes a text of its 26th part in letters.
  // Letter texts also stop at the shared limit of kMaxNumberText letters.
  for (uint32_t scheme : {0u, 3u, 7u, 10u, 13u}) {
    EXPECT_EQ(Number(4000000000u, scheme), Number(DAutoNumberUtils::kMaxNumber, scheme)) << scheme;
    EXPECT_EQ(Number(32768, scheme), Number(32767, scheme)) << scheme;
  }
  EXPECT_EQ(Number(4000000000u, 3), "32767.");
  EXPECT_EQ(Number(4000000000u, 7), Roman(32767, true) + ".");
  // 32767 would take 1261 letters, of which kMaxNumberText are kept; 32766 % 26 = 6 picks G. The
  // full stop is added after the cut.
  EXPECT_EQ(Number(4000000000u, 1), std::string(kMaxNumberText, 'G') + ".");
}

char* NoDigits(size_t) { return nullptr; }

TEST(AutoNumber, AFailureLeavesTheCallersTextUnchanged) {
  DAutoNumberUtils::SetDigitAllocator(NoDigits);
  // All of these schemes write decimal digits, 99 through the fallback, so each meets the failing
  // allocator.
  for (uint32_t scheme : {2u, 3u, 12u, 13u, 99u}) {
    VString text;
    ASSERT_EQ(text.Copy("before", VString::kEncodingWindows1252), NO_ERROR);
    EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(5, scheme, &text), ssdmErrMemoryError) << scheme;
    EXPECT_EQ(Utf8(text), "before");
  }
  VString text;
  EXPECT_EQ(DAutoNumberUtils::ConcatOneAutoNumber(5, 0, &text), NO_ERROR);  // letters need no digits
  // The allocator is shared by the whole class, so it has to be put back or later numbers in
  // digits would fail as well.
  DAutoNumberUtils::SetDigitAllocator(nullptr);
  EXPECT_EQ(Utf8(text), "e.");
  EXPECT_EQ(Number(5, 13), "5");
}

}  // namespace
}  // namespace lanternarium
