/*
 * Checks the basic operations on zero-terminated UCS-2 text: length, joining, duplicating,
 * comparing, searching, hashing and case mapping. Null input is covered where it has a defined
 * result, usually the same as empty text. The comparison with case and the one without case give
 * opposite signs, so neither can replace the other in a sort. Duplicates come from the heap and
 * are freed by each test.
 */
#include "cellarium-engine/util/Ucs2.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "cellarium-engine/util/tests/Units.h"

namespace {

// Reduces a result to -1, 0 or 1, so a table can state the direction without fixing the size.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Ucs2, LengthCopyAndConcatenate) {
  EXPECT_EQ(ucs2_len(nullptr), 0u);
  EXPECT_EQ(ucs2_len(U(u"")), 0u);
  EXPECT_EQ(ucs2_len(U(u"h\u00e9llo")), 5u);

  uint16_t buffer[32] = {};
  EXPECT_EQ(ucs2_cpy(buffer, U(u"ab")), buffer);
  EXPECT_EQ(S(ucs2_cat(buffer, U(u"cd"))), u"abcd");
  // The explicit type selects the overload that appends a single unit.
  EXPECT_EQ(S(ucs2_cat(buffer, uint16_t{'e'})), u"abcde");
  EXPECT_EQ(S(ucs2_ncat(buffer, U(u"xyz"), 2)), u"abcdexy");
  // The count is a limit, not a length: copying stops at the terminator after one unit, and a
  // count of 0 appends nothing.
  EXPECT_EQ(S(ucs2_ncat(buffer, U(u"q"), 5)), u"abcdexyq");
  EXPECT_EQ(S(ucs2_ncat(buffer, U(u"zz"), 0)), u"abcdexyq");
}

TEST(Ucs2, Duplicates) {
  struct Case {
    const char* name;
    // All three functions share this signature, so one loop can run them. ucs2_rdup counts from
    // the end, which makes 3 units of "hello" into "llo", and it returns the whole text when the
    // count is larger.
    uint16_t* (*fn)(const uint16_t*, uint32_t);
    const char16_t* in;
    uint32_t n;
    const char16_t* out;
  } cases[] = {
      {"ndup stops at terminator", ucs2_ndup, u"abc", 10, u"abc"},
      {"ndup cuts", ucs2_ndup, u"abcdef", 2, u"ab"},
      {"rdup tail", ucs2_rdup, u"hello", 3, u"llo"},
      {"rdup shorter", ucs2_rdup, u"hi", 5, u"hi"},
      {"rdup zero", ucs2_rdup, u"hi", 0, u""},
      {"dupl exact", ucs2_dupl, u"abcdef", 4, u"abcd"},
  };
  for (const Case& c : cases) {
    uint16_t* d = c.fn(U(c.in), c.n);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(S(d), c.out) << c.name;
    free(d);
  }
  EXPECT_EQ(ucs2_dup(nullptr), nullptr);
  EXPECT_EQ(ucs2_ndup(nullptr, 3), nullptr);
  EXPECT_EQ(ucs2_rdup(nullptr, 3), nullptr);
  EXPECT_EQ(ucs2_dupl(nullptr, 3), nullptr);
  uint16_t* whole = ucs2_dup(U(u"w\u4e2d"));
  EXPECT_EQ(S(whole), u"w\u4e2d");
  free(whole);

  char* eight = dup("text");
  EXPECT_STREQ(eight, "text");
  free(eight);
  char* cut = ndup("text", 2);
  EXPECT_STREQ(cut, "te");
  free(cut);
  char* longer = ndup("te", 9);
  EXPECT_STREQ(longer, "te");
  free(longer);

  uint16_t* wide = dup2ucs2("a\xc3\xa9\xe4\xb8\xad");
  EXPECT_EQ(S(wide), u"a\u00e9\u4e2d");
  char* narrow = dup2utf8(wide);
  EXPECT_STREQ(narrow, "a\xc3\xa9\xe4\xb8\xad");
  free(wide);
  free(narrow);
}

TEST(Ucs2, CompareWithCase) {
  EXPECT_EQ(ucs2_cmp(nullptr, U(u"")), 0);
  EXPECT_EQ(ucs2_cmp(U(u""), nullptr), 0);
  EXPECT_LT(ucs2_cmp(nullptr, U(u"a")), 0);
  EXPECT_GT(ucs2_cmp(U(u"a"), nullptr), 0);
  EXPECT_EQ(ucs2_cmp(U(u"abc"), U(u"abc")), 0);
  // The result is the difference of the first unequal units, here 'd' - 'c' = 1. When one text
  // ends early its terminator counts as 0, so "ab" against "abc" gives 0 - 'c'.
  EXPECT_EQ(ucs2_cmp(U(u"abd"), U(u"abc")), 1);
  EXPECT_EQ(ucs2_cmp(U(u"ab"), U(u"abc")), -'c');
  // Units compare as unsigned 16-bit values.
  EXPECT_EQ(ucs2_cmp(U(u"\uffff"), U(u"a")), 0xFFFF - 'a');
}

// Here a positive result means the first text sorts before the second: "abc" against "ABD" gives
// 1. Null counts as empty text on either side.
TEST(Ucs2, CompareWithoutCaseHasTheOppositeSign) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    // UINT32_MAX marks the rows that go to ucs2_cmpi; other values are the limit for ucs2_ncmpi.
    uint32_t n;
    int sign;
  } cases[] = {
      {u"abc", u"ABD", UINT32_MAX, 1}, {u"b", u"a", UINT32_MAX, -1},
      {u"ab", u"AB", UINT32_MAX, 0},   {u"ab", u"abc", UINT32_MAX, 1},
      {u"abc", u"ab", UINT32_MAX, -1}, {u"abc", u"ABD", 2, 0},
      {u"a", u"b", 0, 0},              {u"", u"", UINT32_MAX, 0},
      {u"", u"x", UINT32_MAX, 1},      {u"x", u"", UINT32_MAX, -1},
  };
  for (const auto& c : cases) {
    int r = c.n == UINT32_MAX ? ucs2_cmpi(U(c.a), U(c.b)) : ucs2_ncmpi(U(c.a), U(c.b), c.n);
    EXPECT_EQ(Sign(r), c.sign) << "a=" << int(c.a[0]) << " n=" << c.n;
  }
  EXPECT_EQ(ucs2_cmpi(nullptr, U(u"a")), 1);
  EXPECT_EQ(ucs2_cmpi(U(u"a"), nullptr), -1);
  EXPECT_EQ(ucs2_cmpi(nullptr, nullptr), 0);
  EXPECT_EQ(ucs2_cmpi(nullptr, U(u"")), 0);
  EXPECT_EQ(ucs2_cmpi(U(u""), nullptr), 0);
}

TEST(Ucs2, SearchHashAndCase) {
  EXPECT_EQ(ucs2_n_chr(U(u"hello"), 'l'), 2);
  EXPECT_EQ(ucs2_n_chr(U(u"hello"), 'z'), -1);
  // Searching for 0 finds the terminator, so the result equals the length.
  EXPECT_EQ(ucs2_n_chr(U(u"hello"), 0), 5);

  EXPECT_EQ(ucs2_hash(U(u"anything"), 0), 5381u);
  uint32_t h = 5381;
  // Recomputes the hash independently: multiply by 33, then XOR the unit, wrapping at 32 bits. The
  // count limits the units used, so 0 returns the start value and "ab" and "ac" agree at 1.
  for (char16_t c : std::u16string(u"Sheet\u00e91")) h = (h * 33) ^ c;
  EXPECT_EQ(ucs2_hash(U(u"Sheet\u00e91"), 7), h);
  EXPECT_EQ(ucs2_hash(U(u"ab"), 1), ucs2_hash(U(u"ac"), 1));

  EXPECT_EQ(ucs2_toupper('a'), 'A');
  EXPECT_EQ(ucs2_tolower('Q'), 'q');
  EXPECT_EQ(ucs2_toupper('1'), '1');
  // These letters have case partners in Unicode but come back unchanged.
  EXPECT_EQ(ucs2_toupper(0x0101), 0x0101);
  EXPECT_EQ(ucs2_tolower(0x0130), 0x0130);
}

}  // namespace
