/*
 * Checks the growing UCS-2 builder, its byte counterpart, the inline-or-heap string and the
 * reference-counted string, mostly by reading their fields directly. Capacities, counts and
 * reference numbers are therefore part of what these tests pin down. UCS-2 builder results go
 * through Take, which frees them, while the builder itself still needs its own destroy call. The
 * heap tests depend on each type leaving its variable reusable after a free, since one variable
 * often serves several cases in a row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "cellarium-engine/util/StackStr.h"
#include "cellarium-engine/util/Str8.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Ucs2Builder.h"
#include "cellarium-engine/util/tests/Units.h"

namespace {

// Takes ownership of a malloc-family buffer and frees it once its text is copied. A null pointer
// passes through as an empty string, because S maps null to empty and free ignores null.
std::u16string Take(uint16_t* text) {
  std::u16string s = S(text);
  free(text);
  return s;
}

TEST(Ucs2Builder, AppendsAndGrows) {
  ucs2_str_builder b;
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.capacity, 512);
  EXPECT_EQ(ucs2_str_builder_append(&b, nullptr), NO_ERROR);
  EXPECT_EQ(ucs2_str_builder_append(&b, U(u"A1:")), NO_ERROR);
  EXPECT_EQ(ucs2_str_builder_append_n(&b, U(u"B22xyz"), 3), NO_ERROR);
  // The count is an upper limit: the text ends after one unit, so asking for 9 appends just the
  // plus sign.
  EXPECT_EQ(ucs2_str_builder_append_n(&b, U(u"+"), 9), NO_ERROR);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(ucs2_str_builder_append_int(&b, -2147483647 - 1), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"A1:B22+-2147483648");
  EXPECT_NE(b.units, nullptr);  // a copy was handed out

  std::u16string big(600, u'x');
  EXPECT_EQ(ucs2_str_builder_append(&b, U(big.c_str())), NO_ERROR);
  // The buffer holds 18 units here, so 600 more do not fit in 512. The growth is the appended
  // length plus a 512 step, giving 1624.
  EXPECT_EQ(b.capacity, 512 + 600 + 512);
  std::u16string small(300, u'y');
  EXPECT_EQ(ucs2_str_builder_append(&b, U(small.c_str())), NO_ERROR);
  EXPECT_EQ(b.capacity, 512 + 600 + 512);
  EXPECT_EQ(ucs2_str_builder_append(&b, U(small.c_str())), NO_ERROR);
  EXPECT_EQ(ucs2_str_builder_append(&b, U(small.c_str())), NO_ERROR);
  EXPECT_EQ(b.capacity, 512 + 600 + 512);
  // The count is 18 + 600 + 900 = 1518 before this call, and 1818 would pass 1624. An append
  // shorter than the step grows the buffer by 512 only, to 2136.
  EXPECT_EQ(ucs2_str_builder_append(&b, U(small.c_str())), NO_ERROR);
  EXPECT_EQ(b.capacity, 512 + 600 + 512 + 512);
  EXPECT_EQ(b.count, 18 + 600 + 4 * 300);
  ucs2_str_builder_destroy(&b);
  EXPECT_EQ(b.units, nullptr);
  EXPECT_EQ(b.count, 0);
  ucs2_str_builder_destroy(nullptr);
}

TEST(Ucs2Builder, HandsOverAnExactBuffer) {
  ucs2_str_builder b;
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // 511 units and the terminator fill the initial 512 exactly. With no slack to trim, the builder
  // gives away its own buffer instead of a copy and is left with null units.
  std::u16string text(511, u'q');
  ASSERT_EQ(ucs2_str_builder_append(&b, U(text.c_str())), NO_ERROR);
  uint16_t* buffer = b.units;
  uint16_t* out = ucs2_str_builder_str(&b);
  EXPECT_EQ(out, buffer);
  EXPECT_EQ(b.units, nullptr);
  EXPECT_EQ(Take(out), text);
  // The emptied builder starts over safely.
  ASSERT_EQ(ucs2_str_builder_append(&b, U(u"ok")), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"ok");
  ucs2_str_builder_destroy(&b);
}

TEST(Ucs2Builder, ReserveMin) {
  ucs2_str_builder b;
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // 511 units plus a terminator still fit the initial buffer, so nothing grows.
  EXPECT_EQ(ucs2_str_builder_reserve_min(&b, 511), NO_ERROR);
  EXPECT_EQ(b.capacity, 512);
  EXPECT_EQ(ucs2_str_builder_reserve_min(&b, 512), NO_ERROR);
  EXPECT_EQ(b.capacity, 512);  // count + max(512, 512)
  EXPECT_EQ(ucs2_str_builder_reserve_min(&b, 1000), NO_ERROR);
  EXPECT_EQ(b.capacity, 1000);
  ucs2_str_builder_destroy(&b);
}

TEST(Ucs2Builder, RefusesToPassTheSixteenBitLimit) {
  ucs2_str_builder b;
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // Chunks of 1000 stop at 65000, because 66000 would pass 65535, the largest value a 16-bit count
  // can hold. The refused append must leave the count as it was.
  std::u16string chunk(1000, u'z');
  uint32_t appended = 0;
  while (ucs2_str_builder_append(&b, U(chunk.c_str())) == NO_ERROR) appended += 1000;
  EXPECT_EQ(appended, 65000u);
  EXPECT_EQ(b.count, 65000);
  EXPECT_EQ(ucs2_str_builder_append_n(&b, U(chunk.c_str()), 535), NO_ERROR);
  EXPECT_EQ(b.count, 65535);
  EXPECT_EQ(ucs2_str_builder_append(&b, U(u"!")), generalErrMemoryError);
  // Even an empty text needs room for its two quotes, so a full builder refuses it.
  EXPECT_EQ(ucs2_str_builder_append_escaped(&b, U(u""), '"'), generalErrMemoryError);
  EXPECT_EQ(ucs2_str_builder_reserve_min(&b, 1), generalErrMemoryError);
  EXPECT_EQ(b.count, 65535);
  uint16_t* text = ucs2_str_builder_str(&b);
  ASSERT_NE(text, nullptr);
  // The terminator sits after the last counted unit, so a full builder still yields a complete
  // string of 65535 units.
  EXPECT_EQ(ucs2_len(text), 65535u);
  free(text);
  ucs2_str_builder_destroy(&b);

  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // 70000 cut to 16 bits would be 4464 and seem to fit, so the length has to be checked before it
  // is narrowed.
  std::u16string huge(70000, u'h');
  EXPECT_EQ(ucs2_str_builder_append(&b, U(huge.c_str())), generalErrMemoryError);
  EXPECT_EQ(b.count, 0);
  ucs2_str_builder_destroy(&b);
}

TEST(Ucs2Builder, EscapesAndUnescapes) {
  ucs2_str_builder b;
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // The lexer reads backslash escapes only: a doubled apostrophe would come back doubled.
  ASSERT_EQ(ucs2_str_builder_append_escaped(&b, U(u"it's"), '"'), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"\"it's\"");
  ucs2_str_builder_destroy(&b);
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  ASSERT_EQ(ucs2_str_builder_append_escaped(&b, U(u"it's"), '\''), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"'it\\'s'");
  ucs2_str_builder_destroy(&b);
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // Doubling touches only the chosen quote: the backslash and the other quote pass through
  // unchanged.
  ASSERT_EQ(ucs2_str_builder_append_doubled(&b, U(u"it's \\ \""), '\''), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"'it''s \\ \"'");
  ucs2_str_builder_destroy(&b);
  ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
  // A double quote gets a backslash even when the text is wrapped in apostrophes, whereas an
  // apostrophe is escaped only when it is the wrapping quote.
  ASSERT_EQ(ucs2_str_builder_append_escaped(&b, U(u"a\"b\\c"), '\''), NO_ERROR);
  EXPECT_EQ(Take(ucs2_str_builder_str(&b)), u"'a\\\"b\\\\c'");
  ucs2_str_builder_destroy(&b);

  struct Case {
    const char16_t* in;
    const char16_t* content;
    // Offset just past the closing quote. For 'x'tail it is 3, which leaves the reader at the t.
    int end;  // -1: no closing quote
  } cases[] = {
      {u"\"a\\\"b\"", u"a\"b", 6},  {u"\"a\\\"b", u"a\"b", -1}, {u"'x'tail", u"x", 3},
      {u"\"\"", u"", 2},            {u"\"ab\\", u"ab", -1},     {u"'\\\\'", u"\\", 4},
  };
  for (const auto& c : cases) {
    uint16_t* content = nullptr;
    const uint16_t* end = ucs2_cpy_unescape(&content, U(c.in));
    EXPECT_EQ(end, c.end < 0 ? nullptr : U(c.in) + c.end);
    EXPECT_EQ(Take(content), c.content);
    // A null output pointer skips the copy but must find the same end.
    EXPECT_EQ(ucs2_cpy_unescape(nullptr, U(c.in)), end);
  }
  // A non-null start value, never dereferenced, shows that empty input really overwrites the
  // output with null.
  uint16_t* content = reinterpret_cast<uint16_t*>(1);
  EXPECT_EQ(ucs2_cpy_unescape(&content, U(u"")), nullptr);
  EXPECT_EQ(content, nullptr);
}

TEST(StringBuilder, StartsFromZeroAndGrows) {
  // A zeroed struct is a valid empty builder, so there is no init call; the first add allocates
  // 1024 bytes.
  string_builder_t b = {};
  ASSERT_EQ(sb_add(&b, "abc", 2), NO_ERROR);
  EXPECT_STREQ(b.data, "ab");
  EXPECT_EQ(b.length, 2u);
  EXPECT_EQ(b.capacity, 1024u);
  ASSERT_EQ(sb_add(&b, "cd"), NO_ERROR);
  ASSERT_EQ(sb_add(&b, 'e'), NO_ERROR);
  EXPECT_EQ(std::string(b.data, b.length), "abcde");
  std::string big(3000, 'w');
  ASSERT_EQ(sb_add(&b, big.c_str()), NO_ERROR);
  EXPECT_EQ(b.capacity, 1024u + 3000u);
  EXPECT_EQ(b.length, 3005u);
  EXPECT_EQ(b.data[b.length], 0);
  sb_free(&b);

  // Reserving more than a step in an empty or full builder leaves room for the text and its 0 byte.
  for (uint32_t filled : {0u, 1024u}) {
    string_builder_t r = {};
    for (uint32_t i = 0; i < filled; ++i) ASSERT_EQ(sb_add(&r, 'x'), NO_ERROR);
    ASSERT_EQ(sb_reserve_min(&r, 10000), NO_ERROR) << filled;
    // The comparison is strict because the 0 byte needs a place beyond the 10000 reserved bytes.
    EXPECT_GT(r.capacity, r.length + 10000u) << filled;
    sb_free(&r);
  }

  // Single bytes fill the buffer exactly to its last byte before it grows.
  string_builder_t c = {};
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(sb_add(&c, static_cast<char>('a' + i % 26)), NO_ERROR);
  EXPECT_EQ(c.length, 2048u);
  EXPECT_GT(c.capacity, c.length);
  EXPECT_EQ(c.data[2047], 'a' + 2047 % 26);
  sb_free(&c);
}

TEST(StackStr, InlineAndHeap) {
  brm_stack_str_t s;
  brm_stack_init(&s);
  EXPECT_EQ(s.kind, 1);
  EXPECT_STREQ(brm_stack_utf8(&s), "");

  ASSERT_EQ(brm_stack_create_from_utf8(&s, "short", 1), NO_ERROR);
  // Short text lives inside the struct itself, so the returned pointer equals the address of
  // storage. Longer text gets a separate block.
  EXPECT_EQ(static_cast<void*>(brm_stack_utf8(&s)), static_cast<void*>(s.storage));
  // Asking for the width that is not held gives null rather than a conversion.
  EXPECT_EQ(brm_stack_ucs2(&s), nullptr);
  brm_stack_free(&s);

  std::string long_text(300, 'L');
  ASSERT_EQ(brm_stack_create_from_utf8(&s, long_text.c_str(), 1), NO_ERROR);
  EXPECT_NE(static_cast<void*>(brm_stack_utf8(&s)), static_cast<void*>(s.storage));
  EXPECT_EQ(brm_stack_utf8(&s), long_text);
  brm_stack_free(&s);
  EXPECT_EQ(s.length, 0u);

  ASSERT_EQ(brm_stack_create_from_utf8(&s, "w\xc3\xa9", 0), NO_ERROR);
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(S(brm_stack_ucs2(&s)), u"w\u00e9");
  EXPECT_EQ(brm_stack_utf8(&s), nullptr);
  brm_stack_free(&s);
  EXPECT_EQ(s.kind, 1);

  // 40 units make 160: on the heap for UCS-2, inline for 8-bit.
  std::u16string units(40, u'\u4e2d');
  ASSERT_EQ(brm_stack_create_from_ucs2(&s, U(units.c_str()), 0), NO_ERROR);
  EXPECT_EQ(s.length, 160u);
  EXPECT_EQ(S(brm_stack_ucs2(&s)), units);
  // The const reference makes the call below use a const pointer, so read-only access is covered
  // too.
  const brm_stack_str_t& view = s;
  EXPECT_EQ(S(brm_stack_ucs2(&view)), units);
  brm_stack_free(&s);
  ASSERT_EQ(brm_stack_create_from_ucs2(&s, U(units.c_str()), 1), NO_ERROR);
  // Each of the 40 units takes three bytes in UTF-8, hence 120.
  EXPECT_EQ(std::string(brm_stack_utf8(&s)).size(), 120u);
  brm_stack_free(&s);

  ASSERT_EQ(brm_stack_create_from_ucs2(&s, nullptr, 0), NO_ERROR);
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(S(brm_stack_ucs2(&s)), u"");
  brm_stack_free(&s);
  // 255 bytes and a terminator still fit inline. Below, 128 UCS-2 units with their terminator need
  // 258 bytes and go to the heap.
  ASSERT_EQ(brm_stack_create(&s, 255, 1), NO_ERROR);
  EXPECT_EQ(static_cast<void*>(brm_stack_utf8(&s)), static_cast<void*>(s.storage));
  brm_stack_free(&s);
  ASSERT_EQ(brm_stack_create(&s, 128, 0), NO_ERROR);
  EXPECT_NE(static_cast<void*>(brm_stack_ucs2(&s)), static_cast<void*>(s.storage));
  brm_stack_free(&s);
}

TEST(Str8, ReferenceCounting) {
  brm_str8_t* p = str8_dup("shared");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->refs, 1u);
  EXPECT_STREQ(str8_text(p), "shared");
  // Stands in for a second owner. The first release then only lowers the count; the last one also
  // sets the caller's pointer to null, and releasing that null pointer does nothing.
  p->refs = 2;
  str8_unuse(&p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->refs, 1u);
  str8_unuse(&p);
  EXPECT_EQ(p, nullptr);
  str8_unuse(&p);

  brm_str8_t* cut = str8_ndup("abcdef", 3);
  EXPECT_STREQ(str8_text(cut), "abc");
  str8_unuse(&cut);
  brm_str8_t* room = str8_new(10);
  EXPECT_STREQ(str8_text(room), "");
  // Writes 11 bytes: the requested size of 10 leaves the terminator out, so str8_new must add room
  // for it.
  strcpy(str8_text(room), "0123456789");
  str8_unuse(&room);
  EXPECT_EQ(str8_dup(nullptr), nullptr);
}

}  // namespace
