/*
 * Tests the conversions from int to text and back, with the reversing and swapping helpers.
 * BrmImplIToA fills the buffer with the whole text but returns a pointer to the first digit, after
 * a minus sign. natoi reads no more than n characters and is checked against strtol.
 */
#include "platform/core/IntToText.h"
#include "platform/core/TextToInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <random>
#include <string>

namespace {

TEST(IntToText, SignAndDigits) {
  char buf[40];
  char* digits = BrmImplIToA(-45, buf, 10);
  EXPECT_STREQ(buf, "-45");
  EXPECT_EQ(digits, buf + 1);
  EXPECT_EQ(BrmImplIToA(0, buf, 10), buf);
  EXPECT_STREQ(buf, "0");
  BrmImplIToA(INT_MAX, buf, 10);
  EXPECT_STREQ(buf, "2147483647");
  // Both hexadecimal digits of 255 are 15, and '0' + 15 is '?' in ASCII.
  BrmImplIToA(255, buf, 16);
  EXPECT_STREQ(buf, "??") << "digits above 9 are the characters after '9'";
  BrmImplIToA(5, buf, 2);
  EXPECT_STREQ(buf, "101");
}

TEST(IntToText, MostNegativeValueHasItsText) {
  char buf[40];
  // INT_MIN has no positive counterpart in an int, so plain negation would overflow.
  EXPECT_EQ(BrmImplIToA(INT_MIN, buf, 10), buf + 1);
  EXPECT_STREQ(buf, "-2147483648");
  BrmImplIToA(INT_MIN, buf, 2);
  EXPECT_EQ(std::string(buf), "-1" + std::string(31, '0'));
}

TEST(IntToText, RadixBelowTwoIsRefused) {
  char buf[40] = "unchanged";
  for (int radix : {1, 0, -10}) {
    // A refused radix also empties the buffer, so old text cannot pass for a result.
    EXPECT_EQ(BrmImplIToA(123, buf, radix), nullptr) << radix;
    EXPECT_STREQ(buf, "");
  }
  EXPECT_EQ(BrmImplIToA(1, nullptr, 10), nullptr);
}

TEST(IntToText, MatchesStdToStringForRandomValues) {
  std::mt19937 rng(3);
  char buf[16];
  for (int i = 0; i < 20000; ++i) {
    int v = static_cast<int>(rng());
    BrmImplIToA(v, buf, 10);
    ASSERT_EQ(std::string(buf), std::to_string(v));
  }
}

TEST(IntToText, ReverseAndSwap) {
  char s[] = "abcde";
  PrvReverse(s);
  EXPECT_STREQ(s, "edcba");
  char e[] = "";
  PrvReverse(e);
  PrvReverse(nullptr);
  // Longer than 32767 characters, beyond the reach of a signed 16-bit index.
  std::string longText(40000, 'a');
  longText.back() = 'z';
  PrvReverse(&longText[0]);
  EXPECT_EQ(longText.front(), 'z');
  char a = 'x', b = 'y';
  PrvSwap(&a, &b);
  EXPECT_EQ(a, 'y');
  EXPECT_EQ(b, 'x');
}

TEST(TextToInt, CountsOnlyTheFirstNCharacters) {
  // The text "12\0" "34" is split because "\034" would be read as one octal escape; the null ends
  // the number at 12. Values too large for an int are clamped to INT_MAX or INT_MIN.
  struct Case {
    const char* text;
    unsigned n;
    int value;
  } cases[] = {
      {"123abc", 2, 12}, {"123abc", 6, 123}, {"  -42x", 6, -42}, {"+7", 2, 7}, {"\t\n 9", 4, 9},
      {"abc", 3, 0},     {"-", 1, 0},        {"", 0, 0},         {"12\0" "34", 5, 12},
      {"99999999999", 11, INT_MAX},          {"-2147483648", 11, INT_MIN}, {"-99999999999", 12, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(natoi(c.text, c.n), c.value) << c.text << " n=" << c.n;
  EXPECT_EQ(natoi(nullptr, 4), 0);
  const char unterminated[3] = {'4', '5', '6'};
  EXPECT_EQ(natoi(unterminated, 3), 456);
}

TEST(TextToInt, MatchesStrtolInTheCLocale) {
  std::mt19937 rng(11);
  const char alphabet[] = " -+0123456789a\t";
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    int len = static_cast<int>(rng() % 9);
    // The - 1 keeps the alphabet's terminating null out of the texts.
    for (int k = 0; k < len; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
    // At most eight characters, so the number always fits an int and the cast loses nothing.
    ASSERT_EQ(natoi(s.data(), static_cast<unsigned>(s.size())), static_cast<int>(std::strtol(s.c_str(), nullptr, 10)))
        << "'" << s << "'";
  }
}

}  // namespace
