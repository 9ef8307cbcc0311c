/*
 * Checks conversion between UTF-8 and 16-bit units, along with the translation between byte and
 * character offsets. Whatever does not fit one unit or is malformed becomes an underscore, and
 * reading must move forward without passing the terminator. Fixed cases come first, then damaged
 * and random bytes in exactly sized heap blocks, and finally a round trip of every nonzero unit.
 */
#include "cellarium-engine/util/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cellarium-engine/util/tests/Units.h"

namespace {

TEST(Utf8, CharacterSizes) {
  struct Case {
    const char* bytes;
    int size;
  } cases[] = {{"", 1},         {"a", 1},         {"\xc3\xa9", 2}, {"\xe4\xb8\xad", 3},
               {"\xf0\x9f", 4}, {"\xf8", 5},      {"\xfc", 6},     {"\x80", 0},
               {"\xbf", 0},     {"\xfe", 0},      {"\xff", 0}};
  for (const Case& c : cases) EXPECT_EQ(get_utf8_char_size(c.bytes), c.size) << c.bytes;
}

TEST(Utf8, DecodeAndEncode) {
  EXPECT_EQ(decode_utf8_char("A"), 'A');
  EXPECT_EQ(decode_utf8_char("\xc3\xa9"), 0xE9);
  EXPECT_EQ(decode_utf8_char("\xe4\xb8\xad"), 0x4E2D);
  // A four-byte character lies beyond 16 bits, so it decodes to the underscore.
  EXPECT_EQ(decode_utf8_char("\xf0\x9f\x98\x80"), '_');
  EXPECT_EQ(decode_utf8_char("\x80"), '_');

  struct Case {
    uint16_t unit;
    const char* bytes;
  } cases[] = {{0x41, "A"},          {0x7F, "\x7f"},         {0x80, "\xc2\x80"},
               {0x7FF, "\xdf\xbf"},  {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},
               {0x4E2D, "\xe4\xb8\xad"}};
  for (const Case& c : cases) {
    // The filler shows that encoding also clears the bytes it does not use, up to all four.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    int size = encode_utf8_char(c.unit, buffer);
    EXPECT_EQ(size, static_cast<int>(strlen(c.bytes)));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), c.bytes);
    for (int i = size; i < 4; ++i) EXPECT_EQ(buffer[i], 0);
    EXPECT_EQ(decode_utf8_char(c.bytes), c.unit);
  }
}

TEST(Utf8, ConvertsBothWays) {
  // Characters of 1, 2, 3, 4 and 1 bytes: 11 bytes in all, but 5 units.
  const char* text = "x\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80y";
  uint16_t wide[16];
  utf8_to_ucs2(wide, text);
  EXPECT_EQ(S(wide), u"x\u00e9\u4e2d_y");
  // The 3 counts characters, not bytes; three bytes would end after the e-acute.
  utf8n_to_ucs2(wide, text, 3);
  EXPECT_EQ(S(wide), u"x\u00e9\u4e2d");

  char narrow[32];
  ucs2_to_utf8(narrow, U(u"x\u00e9\u4e2d"));
  EXPECT_STREQ(narrow, "x\xc3\xa9\xe4\xb8\xad");
  const uint16_t with_zero[] = {'a', 0, 'b'};
  // With an explicit count a zero unit is converted like the others and does not end the text.
  ucs2n_to_utf8(narrow, with_zero, 3);
  EXPECT_EQ(std::string(narrow, 3), std::string("a\0b", 3));

  EXPECT_EQ(utf8_byte_to_char(text, 0), 0u);
  EXPECT_EQ(utf8_byte_to_char(text, 2), 2u);  // x and the start of e-acute
  EXPECT_EQ(utf8_byte_to_char(text, 3), 2u);
  EXPECT_EQ(utf8_byte_to_char(text, 100), 5u);
  // 1 + 2 + 3 = 6 bytes precede the fourth character. Offsets past the end stop at the full
  // length.
  EXPECT_EQ(utf8_char_to_byte(text, 3), 6u);
  EXPECT_EQ(utf8_char_to_byte(text, 4), 10u);
  EXPECT_EQ(utf8_char_to_byte(text, 100), 11u);
}

// A truncated sequence at the end of a buffer sized exactly: the sanitizer catches a read past
// the terminator.
TEST(Utf8, TruncatedSequencesStopAtTheTerminator) {
  const char* cases[] = {"\xc3", "a\xe4\xb8", "\xe4", "\xf0\x9f\x98", "\xfc\x80", "\x80\x80"};
  for (const char* c : cases) {
    size_t len = strlen(c);
    std::unique_ptr<char[]> exact(new char[len + 1]);
    memcpy(exact.get(), c, len + 1);
    // The fill value would show up in the result if a unit were skipped or the terminator were
    // missing.
    std::vector<uint16_t> wide(len + 1, 0xAAAA);
    utf8_to_ucs2(wide.data(), exact.get());
    EXPECT_LE(S(wide.data()).size(), len);
    for (char16_t unit : S(wide.data())) EXPECT_NE(unit, 0xAAAA);
    EXPECT_LE(utf8_char_to_byte(exact.get(), 100), len);
  }
  uint16_t wide[4];
  // The literal is split because A is a hex digit and would otherwise join the escape. The broken
  // lead byte costs one underscore and the A after it survives.
  utf8_to_ucs2(wide, "\xe4" "A");
  EXPECT_EQ(S(wide), u"_A");
  utf8_to_ucs2(wide, "\x80\xfe\xff");
  EXPECT_EQ(S(wide), u"___");
  utf8_to_ucs2(wide, "\xc0\x80" "A");  // an over-long 0 does not end the text
  EXPECT_EQ(S(wide), u"_A");
}

TEST(Utf8, RandomBytesAlwaysProgress) {
  // The fixed seed makes each run use the same bytes. Zero is left out of them, so the text is as
  // long as the block.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    size_t len = random() % 12;
    std::unique_ptr<char[]> bytes(new char[len + 1]);
    for (size_t i = 0; i < len; ++i) bytes[i] = static_cast<char>(1 + random() % 255);
    bytes[len] = 0;
    std::vector<uint16_t> wide(len + 1);
    utf8_to_ucs2(wide.data(), bytes.get());
    EXPECT_LE(S(wide.data()).size(), len);
    // The offset counter has to split broken input into characters just as the converter does.
    EXPECT_EQ(utf8_byte_to_char(bytes.get(), static_cast<uint32_t>(len)), S(wide.data()).size());
  }
}

TEST(Utf8, RoundTripsEveryUnit) {
  // The counter is wider than 16 bits, since a 16-bit one would wrap to 0 and never end the loop.
  // Surrogate values are included and must survive as single units.
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    char bytes[5] = {};
    encode_utf8_char(static_cast<uint16_t>(unit), bytes);
    ASSERT_EQ(decode_utf8_char(bytes), unit);
  }
}

}  // namespace
