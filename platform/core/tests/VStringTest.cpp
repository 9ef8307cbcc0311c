/*
 * Checks VString case by case with fixed inputs: encodings, ownership of the text block,
 * conversion, searching, comparing and editing. Each test builds its own strings, performs a call,
 * then looks at the error code together with the bytes, the character count and the encoding,
 * since a failed call may either keep the text or empty it. Expected text is compared either as
 * raw bytes or as UTF-16 units read one by one, the latter being independent of how the text is
 * stored. Many inputs sit on an edge: empty or null text, an index equal to the length, sums that
 * wrap in 32 bits, and sequences cut short.
 */
#include "platform/core/VString.h"
#include "platform/core/tests/VStringBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using E = VString::EncodeType;
// Has two uses here: passed as a length it means the text runs up to its terminator, and returned
// as a position it means nothing was found.
constexpr unsigned kNone = VString::kUnknown;

// Decodes through GetUCharAt, so one list of expected units serves for Windows-1252, UTF-8 and
// UTF-16 text alike.
std::vector<unsigned short> Units(const VString& s) {
  std::vector<unsigned short> out;
  for (unsigned i = 0; i < s.GetNumChars(); ++i) out.push_back(s.GetUCharAt(i));
  return out;
}

// UTF-16LE text from a list of units.
void SetWide(VString* s, std::vector<unsigned short> units) {
  // The unit count is passed explicitly, so the list needs no closing zero.
  ASSERT_EQ(s->SetString(units.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE),
            NO_ERROR);
}

// A new string owns no block to give away, yet both pointer getters return a valid empty string
// instead of null.
TEST(VString, ConstructedEmpty) {
  VString s;
  EXPECT_EQ(s.GetNumBytes(), 0u);
  EXPECT_EQ(s.GetNumChars(), 0u);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingDefault);
  EXPECT_EQ(s.GetInputEncoding(), VString::kEncodingDefault);
  ASSERT_NE(s.GetNarrowStringPointer(), nullptr);
  EXPECT_STREQ(s.GetNarrowStringPointer(), "");
  ASSERT_NE(s.GetWideStringPointer(), nullptr);
  EXPECT_EQ(s.GetWideStringPointer()[0], 0);
  EXPECT_EQ(s.GiveUpDataOwnership(), nullptr);
}

// Casts plain numbers, so this also pins the enum's numeric values: 1 and 2 are wide, 5 to 11 are
// multi-byte, and narrow is the exact complement of wide, 0 included.
TEST(VString, EncodingKinds) {
  for (unsigned e = 0; e < 20; ++e) {
    const E enc = static_cast<E>(e);
    EXPECT_EQ(VString::IsWideEncoding(enc), e == 1 || e == 2) << e;
    EXPECT_EQ(VString::IsNarrowEncoding(enc), !(e == 1 || e == 2)) << e;
    EXPECT_EQ(VString::IsNarrowMultiByteEncoding(enc), e >= 5 && e <= 11) << e;
  }
}

TEST(VString, PointersOnEmptyAndWideText) {
  VString s;
  for (E e : {VString::kEncodingUTF16LE, VString::kEncodingWindows1252, VString::kEncodingUTF8}) {
    s.Clear();
    // Even with a wide input encoding, an empty text still yields an empty narrow string.
    s.SetInputEncoding(e);
    ASSERT_NE(s.GetNarrowStringPointer(), nullptr);
    EXPECT_STREQ(s.GetNarrowStringPointer(), "");
  }
  SetWide(&s, {'h', 'i'});
  // Once there is text, the getter of the other width returns null, so callers have to check the
  // encoding or the pointer before use.
  EXPECT_EQ(s.GetNarrowStringPointer(), nullptr);
  ASSERT_NE(s.GetWideStringPointer(), nullptr);
  EXPECT_EQ(s.GetWideStringPointer()[1], 'i');
  EXPECT_EQ(s.GetWideStringPointer()[2], 0);
  s.SetString("hi", kNone, VString::kEncodingWindows1252);
  EXPECT_EQ(s.GetWideStringPointer(), nullptr);
}

// A refused SetString is not without effect: the earlier text is dropped and both encodings take
// the refused value. The string is filled first so that the zero length proves the clearing.
TEST(VString, NarrowTextWithWideEncodingIsRefused) {
  VString s;
  s.SetString("abc", kNone, VString::kEncodingWindows1252);
  EXPECT_EQ(s.SetString("abc", kNone, VString::kEncodingUTF16LE), vstringErrWrongEncodingUsed);
  EXPECT_EQ(s.GetNumBytes(), 0u);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF16LE);
  EXPECT_EQ(s.GetInputEncoding(), VString::kEncodingUTF16LE);
  const unsigned short wide[] = {'a', 0};
  EXPECT_EQ(s.SetString(wide, kNone, VString::kEncodingUTF8), vstringErrWrongEncodingUsed);
  EXPECT_EQ(s.GetNumBytes(), 0u);
}

TEST(VString, SetStringLengthsCountsAndInputEncoding) {
  VString s;
  s.SetInputEncoding(VString::kEncodingUTF8);
  // kEncodingDefault resolves to the input encoding set just before. The text has 1 + 2 + 3 = 6
  // bytes but 5 characters, as 0xE9 takes two bytes.
  ASSERT_EQ(s.SetString("h\xC3\xA9llo", kNone, VString::kEncodingDefault), NO_ERROR);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_EQ(s.GetNumBytes(), 6u);
  EXPECT_EQ(s.GetNumChars(), 5u);
  // An explicit length takes just the first 3 characters, and an explicit encoding replaces the
  // input encoding as well.
  ASSERT_EQ(s.SetString("abcdef", 3, VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(s), "abc");
  EXPECT_EQ(s.GetNumChars(), 3u);
  EXPECT_EQ(s.GetInputEncoding(), VString::kEncodingWindows1252);
  // Null text counts as empty whatever length is given. The cast selects the narrow overload.
  EXPECT_EQ(s.SetString(static_cast<const char*>(nullptr), 5, VString::kEncodingWindows1252),
            NO_ERROR);
  EXPECT_EQ(s.GetNumBytes(), 0u);
  const unsigned short wide[] = {0x20AC, 'x', 0};
  // For wide text the length is measured in units up to the zero: 2 units, so 4 bytes.
  ASSERT_EQ(s.SetString(wide, kNone, VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(s.GetNumBytes(), 4u);
  EXPECT_EQ(s.GetNumChars(), 2u);
  EXPECT_EQ(s.GetUCharAt(0), 0x20AC);
}

TEST(VString, CopyFormsAndOwnership) {
  VString a;
  a.SetString("Hello", kNone, VString::kEncodingWindows1252);
  VString b;
  ASSERT_EQ(b.Copy(a), NO_ERROR);
  EXPECT_EQ(Bytes(b), "Hello");
  EXPECT_EQ(b.GetEncoding(), VString::kEncodingWindows1252);
  EXPECT_EQ(b.GetInputEncoding(), VString::kEncodingWindows1252);
  // Copying a string onto itself must not release the text before reading it.
  EXPECT_EQ(b.Copy(b), NO_ERROR);
  EXPECT_EQ(Bytes(b), "Hello");

  VString part;
  ASSERT_EQ(part.Copy(a, 1, 3), NO_ERROR);
  EXPECT_EQ(Bytes(part), "ell");
  // Start 3 plus count 3 is 6, beyond the 5 characters; the range is refused rather than
  // shortened.
  EXPECT_EQ(part.Copy(a, 3, 3), generalErrInvalidParameter);
  // start + count would wrap around in 32 bits.
  EXPECT_EQ(part.Copy(a, 2, 0xFFFFFFFFu), generalErrInvalidParameter);
  // Here the start is the huge operand: 0xFFFFFFFF + 2 wraps to 1, which a plain sum check would
  // accept.
  EXPECT_EQ(part.Copy(a, 0xFFFFFFFFu, 2), generalErrInvalidParameter);

  VString empty;
  empty.SetInputEncoding(VString::kEncodingUTF16LE);
  empty.SetString(static_cast<const unsigned short*>(nullptr), 0, VString::kEncodingUTF16LE);
  // Copying an empty text still carries over its encoding, replacing Windows-1252 with UTF-16LE.
  ASSERT_EQ(b.Copy(empty), NO_ERROR);
  EXPECT_EQ(b.GetNumBytes(), 0u);
  EXPECT_EQ(b.GetEncoding(), VString::kEncodingUTF16LE);

  // The caller now owns the block, and the string is left empty but keeps its encoding.
  char* given = a.GiveUpDataOwnership();
  ASSERT_NE(given, nullptr);
  EXPECT_STREQ(given, "Hello");
  EXPECT_EQ(a.GetNumBytes(), 0u);
  EXPECT_EQ(a.GetEncoding(), VString::kEncodingWindows1252);
  // Hands the same block to b, so the test must not free it. Only 4 of its 5 characters are taken,
  // and the narrow pointer must still end after "Hell".
  ASSERT_EQ(b.SetStringTakeOwnership(given, 4, VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(b), "Hell");
  EXPECT_STREQ(b.GetNarrowStringPointer(), "Hell");

  // Blocks handed over are allocated with malloc, matching the free() used on a block that a
  // string gives up. After the refusal b is empty, as with SetString.
  char* refused = static_cast<char*>(malloc(4));
  memcpy(refused, "abc", 4);
  EXPECT_EQ(b.SetStringTakeOwnership(refused, kNone, VString::kEncodingUTF16LE),
            vstringErrWrongEncodingUsed);
  EXPECT_EQ(b.GetNumBytes(), 0u);

  auto* wide = static_cast<unsigned short*>(malloc(3 * sizeof(unsigned short)));
  wide[0] = 'o';
  wide[1] = 'k';
  // The closing zero is required because the length is given as kNone and has to be measured.
  wide[2] = 0;
  ASSERT_EQ(b.SetStringTakeOwnership(wide, kNone, VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(b.GetNumChars(), 2u);
  EXPECT_EQ(b.GetUCharAt(1), 'k');
}

// Clear drops the text only. Both encodings survive, unlike in a newly constructed string, where
// they are kEncodingDefault.
TEST(VString, ClearKeepsEncodings) {
  VString s;
  s.SetString("abc", kNone, VString::kEncodingUTF8);
  s.Clear();
  EXPECT_EQ(s.GetNumBytes(), 0u);
  EXPECT_EQ(s.GetNumChars(), 0u);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_EQ(s.GetInputEncoding(), VString::kEncodingUTF8);
}

TEST(VString, GetStringChecksBufferAndKind) {
  VString s;
  s.SetString("abc", kNone, VString::kEncodingWindows1252);
  char narrow[8];
  // The buffer must also hold the terminator: 3 characters need 4 places, so 3 is refused and 4 is
  // enough.
  EXPECT_EQ(s.GetString(narrow, 3), vstringErrBufferTooSmall);
  ASSERT_EQ(s.GetString(narrow, 4), NO_ERROR);
  EXPECT_STREQ(narrow, "abc");
  unsigned short wide[8];
  // A marker that shows the refused call below still leaves an empty string in the buffer.
  wide[0] = 'x';
  EXPECT_EQ(s.GetString(wide, 8), vstringErrWrongEncodingUsed);
  EXPECT_EQ(wide[0], 0);
  // Naming the encoding makes the call convert into the buffer; the string itself stays
  // Windows-1252, as checked at the end.
  ASSERT_EQ(s.GetString(wide, 8, VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(wide[2], 'c');
  EXPECT_EQ(wide[3], 0);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingWindows1252);
}

// Follows the euro sign through three encodings: byte 0x80 in Windows-1252, unit 0x20AC (bytes AC
// 20) in UTF-16LE and E2 82 AC in UTF-8, then back to 0x80.
TEST(VString, Windows1252ToUtf16AndUtf8) {
  VString s;
  ASSERT_EQ(s.SetString("\x41\x80", kNone, VString::kEncodingWindows1252), NO_ERROR);
  VString wide;
  wide.Copy(s);
  ASSERT_EQ(wide.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  // The length 4 is explicit because the second byte is zero and would otherwise end the expected
  // text.
  EXPECT_EQ(Bytes(wide), std::string("\x41\x00\xAC\x20", 4));
  EXPECT_EQ(wide.GetNumChars(), 2u);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(Bytes(s), "\x41\xE2\x82\xAC");
  EXPECT_EQ(s.GetNumChars(), 2u);
  EXPECT_EQ(s.GetUCharAt(1), 0x20AC);
  ASSERT_EQ(s.Convert(VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(s), "\x41\x80");
}

TEST(VString, ConvertFailuresLeaveTextUnchanged) {
  // Neither target has a code page for conversion, so Convert fails even for plain ASCII text.
  for (E target : {VString::kEncodingUTF16BE, VString::kEncodingMacRoman}) {
    VString s;
    s.SetString("abc", kNone, VString::kEncodingWindows1252);
    EXPECT_EQ(s.Convert(target), vstringErrNoCodePageForEncoding);
    EXPECT_EQ(Bytes(s), "abc");
    EXPECT_EQ(s.GetEncoding(), VString::kEncodingWindows1252);
  }
  struct Case {
    std::string text;
    E from;
    E to;
    BrmResult expected;
  };
  // Windows-1252 assigns no character to 0x81, and 0xFF cannot start a UTF-8 sequence, so both are
  // invalid. E2 82 is a correct start that lacks its third byte, so it is reported as incomplete.
  // The last row converts to the encoding already in use.
  const std::vector<Case> cases = {
      {"\x81", VString::kEncodingWindows1252, VString::kEncodingUTF8, vstringErrInvalidMBSequence},
      {"a\xFF", VString::kEncodingUTF8, VString::kEncodingUTF16LE, vstringErrInvalidMBSequence},
      {"a\xE2\x82", VString::kEncodingUTF8, VString::kEncodingUTF16LE,
       vstringErrIncompleteMBSequence},
      {"\xE2\x82\xAC", VString::kEncodingUTF8, VString::kEncodingUTF8, NO_ERROR},
  };
  for (const Case& c : cases) {
    VString s;
    s.SetString(c.text.data(), static_cast<unsigned>(c.text.size()), c.from);
    EXPECT_EQ(s.Convert(c.to), c.expected) << c.text;
    // Holds for the successful row too, because its source and target encodings are the same.
    EXPECT_EQ(Bytes(s), c.text);
    EXPECT_EQ(s.GetEncoding(), c.from);
  }
  // Euro sign cannot be written in a code page without it.
  VString wide;
  // 0x0416 is a Cyrillic letter that Windows-1252 lacks. The 'a' before it can be converted, so
  // output produced before the failure must not replace the text.
  SetWide(&wide, {'a', 0x0416});
  EXPECT_EQ(wide.Convert(VString::kEncodingWindows1252), vstringErrInvalidMBSequence);
  EXPECT_EQ(wide.GetEncoding(), VString::kEncodingUTF16LE);
  EXPECT_EQ(wide.GetNumBytes(), 4u);
}

TEST(VString, EmptyNarrowToWideGivesEmptyWideText) {
  VString s;
  s.SetString("", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF16LE);
  EXPECT_EQ(s.GetNumBytes(), 0u);
  EXPECT_EQ(s.GetNumChars(), 0u);
  ASSERT_NE(s.GetWideStringPointer(), nullptr);
  EXPECT_EQ(s.GetWideStringPointer()[0], 0);
  // Unlike a newly constructed string, this one has a block to give up. It holds a wide
  // terminator, hence two zero bytes, and the caller frees it.
  char* block = s.GiveUpDataOwnership();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  free(block);
}

TEST(VString, ConvertGrowsTheOutput) {
  // Three bytes of output per input byte: the buffer must double more than once.
  std::string text(1000, '\x80');
  VString s;
  s.SetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingWindows1252);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  // 1000 euro signs take 3 bytes each in UTF-8. The next conversion shrinks them to 2 bytes each,
  // so both directions are covered.
  EXPECT_EQ(s.GetNumBytes(), 3000u);
  EXPECT_EQ(s.GetNumChars(), 1000u);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(s.GetNumBytes(), 2000u);
  EXPECT_EQ(s.GetUCharAt(999), 0x20AC);
}

TEST(VString, Utf16ByteOrderMarkIsText) {
  VString s;
  SetWide(&s, {0xFEFF, 'a'});
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  // The mark is encoded like any other character, as EF BB BF. The literal is split because a hex
  // escape takes in all hex digits that follow, so an adjoining "a" would become part of \xBF.
  EXPECT_EQ(Bytes(s), "\xEF\xBB\xBF" "a");
}

TEST(VString, GetUCharAtByEncoding) {
  VString s;
  // 0x81 and 0x8D have no Windows-1252 character and read as an underscore (0x5F), although
  // Convert refuses such bytes. Index 3 is past the end and reads as 0.
  s.SetString("\x81\x8D\x8E", kNone, VString::kEncodingWindows1252);
  EXPECT_EQ(s.GetUCharAt(0), 0x5F);
  EXPECT_EQ(s.GetUCharAt(1), 0x5F);
  EXPECT_EQ(s.GetUCharAt(2), 0x017D);
  EXPECT_EQ(s.GetUCharAt(3), 0);
  // The same bytes mean something else here: 0x8D and 0x8E are card suits in this variant of the
  // code page.
  s.SetString("\x8D\x8E", kNone, VString::kEncodingWindows1252Suits);
  EXPECT_EQ(s.GetUCharAt(0), 0x2662);
  EXPECT_EQ(s.GetUCharAt(1), 0x2663);
  s.SetString("\x80\xA5", kNone, VString::kEncodingMacRoman);
  EXPECT_EQ(s.GetUCharAt(0), 0x20AC);  // read as Windows-1252
  EXPECT_EQ(s.GetUCharAt(1), 0xA5);
  s.SetString("\x12\x34", kNone, VString::kEncodingMultiByte8);
  // The bytes are stored, but no characters are counted in this encoding, so index 0 already lies
  // past the end.
  EXPECT_EQ(s.GetNumChars(), 0u);
  EXPECT_EQ(s.GetUCharAt(0), 0);
  s.SetString("\x20\xAC\x00\x41", 4, VString::kEncodingWindows1252);
  // The argument is evaluated before the call starts, so the string has let go of its block by the
  // time it takes it back. The zero byte inside the text counts as a character because the length
  // is explicit.
  s.SetStringTakeOwnership(s.GiveUpDataOwnership(), 4, VString::kEncodingWindows1252);
  EXPECT_EQ(s.GetNumChars(), 4u);
  // Units are written byte-swapped: 0xAC20 on a little-endian machine is stored as 20 AC, which
  // reads as 0x20AC in big-endian order.
  const unsigned short be[] = {0xAC20, 0x4100, 0};
  s.SetString(be, kNone, VString::kEncodingUTF16BE);
  EXPECT_EQ(s.GetUCharAt(0), 0x20AC);
  EXPECT_EQ(s.GetUCharAt(1), 0x0041);
}

TEST(VString, Utf8CharacterWalk) {
  VString s;
  s.SetString("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b", kNone, VString::kEncodingUTF8);
  EXPECT_EQ(s.GetNumChars(), 5u);
  // The four-byte sequence is one character, but it does not fit in a single UTF-16 unit and so
  // reads as an underscore.
  const std::vector<unsigned short> expected = {'a', 0xE9, 0x20AC, 0x5F, 'b'};
  EXPECT_EQ(Units(s), expected);
  // Backwards walks restart from the beginning.
  for (unsigned i = 5; i-- > 0;) EXPECT_EQ(s.GetUCharAt(i), expected[i]) << i;
  unsigned pos = 0;
  // Character 4 begins after 1 + 2 + 3 + 4 = 10 bytes. The next call asks for an earlier
  // character, so a walk cannot simply continue from here.
  ASSERT_EQ(s.GetCharPos(4, &pos), NO_ERROR);
  EXPECT_EQ(pos, 10u);
  ASSERT_EQ(s.GetCharPos(2, &pos), NO_ERROR);
  EXPECT_EQ(pos, 3u);
  // 7 is beyond the 5 characters, so the walk runs out of sequences and reports an error.
  EXPECT_EQ(s.GetCharPos(7, &pos), vstringErrInvalidMBSequence);
  VString single;
  single.SetString("abc", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(single.GetCharPos(2, &pos), NO_ERROR);
  EXPECT_EQ(pos, 2u);
}

TEST(VString, TruncatedUtf8IsNeverReadPastItsEnd) {
  // Each text ends inside a sequence; the character count stops before it.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {"ab\xE2", 2}, {"ab\xE2\x82", 2}, {"\xC3", 0}, {"a\xF0\x9D\x84", 1}, {"a\x80" "b", 1},
      {"\xFE", 0},   {"\xFF" "a", 0}};
  for (const auto& [text, count] : cases) {
    // Copied into a block of exactly the text's size, so ASan sees any read past it.
    VString s;
    s.SetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingUTF8);
    EXPECT_EQ(s.GetNumChars(), count) << text;
    // The returned values are ignored; the loop only provokes reads at and beyond the last whole
    // character.
    for (unsigned i = 0; i <= count + 1; ++i) s.GetUCharAt(i);
    unsigned pos = 0;
    EXPECT_NE(s.MBSeekTo(count + 1, &pos), NO_ERROR);
    // In "ab\xE2" index 2 has a byte but no whole character, so writing there is refused and the
    // leftover byte stays.
    EXPECT_EQ(s.SetUCharAt(count, 'x'), vstringErrInvalidParam);
    EXPECT_EQ(Bytes(s), text);
  }
  // The literal's closing zero stands where a further byte is due, so decoding gives an
  // underscore.
  EXPECT_EQ(VString::DecodeUTF8Char("\xE2\x82"), 0x5F);
  EXPECT_EQ(VString::DecodeUTF8Char("\xC3"), 0x5F);
}

TEST(VString, Utf8HelpersOnLeadBytes) {
  // Pairs the first and last lead byte of each range. The size follows from the leading bits
  // alone, so the 5 and 6 byte forms are reported too; 0 marks a byte that cannot start a
  // character.
  const std::vector<std::pair<unsigned char, int>> sizes = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
      {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
  VString s;
  for (const auto& [lead, size] : sizes) {
    const char c = static_cast<char>(lead);
    EXPECT_EQ(VString::GetUTF8CharSize(&c), size) << int(lead);
    EXPECT_EQ(VString::GetCharSize(lead, VString::kEncodingUTF8), size) << int(lead);
    // MBLen reports an unusable lead byte as -1 where the size functions return 0, so callers
    // cannot treat the two results alike.
    EXPECT_EQ(s.MBLen(&c, VString::kEncodingUTF8, 0), size == 0 ? -1 : size) << int(lead);
    EXPECT_EQ(s.MBLen(&c, VString::kEncodingMultiByte5, 0), -1);
  }
  EXPECT_EQ(VString::GetCharSize(0x80, VString::kEncodingWindows1252), 1);
  EXPECT_EQ(VString::GetCharSize(0x80, VString::kEncodingMultiByte5), 2);
  EXPECT_EQ(VString::GetCharSize(0x7F, VString::kEncodingMultiByte6), 1);
  // The two-byte range starts at 0x81 for this encoding, whereas kEncodingMultiByte5 already
  // counts 0x80 as a lead byte.
  EXPECT_EQ(VString::GetCharSize(0x80, VString::kEncodingMultiByte7), 1);
  EXPECT_EQ(VString::GetCharSize(0x81, VString::kEncodingMultiByte7), 2);
  EXPECT_EQ(VString::GetCharSize(0x41, VString::kEncodingMacRoman), 0);
  EXPECT_EQ(VString::DecodeUTF8Char("\xF0\x9D\x84\x9E"), 0x5F);
  EXPECT_EQ(VString::DecodeUTF8Char("\x80"), 0x5F);
  // Continuation bytes are not checked; only their low 6 bits are used.
  EXPECT_EQ(VString::DecodeUTF8Char("\xC3\x29"), (0x03 << 6) | 0x29);
  EXPECT_EQ(s.GetMBCharCount("a\xC3\xA9" "b", VString::kEncodingUTF8), 3u);
  // Counting is not supported for this encoding and gives 0, even for ASCII text.
  EXPECT_EQ(s.GetMBCharCount("ab", VString::kEncodingMultiByte9), 0u);
  const unsigned short wide[] = {1, 2, 3, 0};
  EXPECT_EQ(s.GetDBCharCount(wide), 3u);
  EXPECT_EQ(VString::GetWideStrLen(nullptr), 0u);
}

TEST(VString, SetUCharAtByEncoding) {
  VString s;
  s.SetString("a", kNone, VString::kEncodingUTF8);
  // The replacement needs 3 bytes where 1 stood, so the text must grow while still counting one
  // character.
  ASSERT_EQ(s.SetUCharAt(0, 0x20AC), NO_ERROR);
  EXPECT_EQ(Bytes(s), "\xE2\x82\xAC");
  EXPECT_EQ(s.GetNumChars(), 1u);
  s.SetString("x\xE2\x82\xAC" "y", kNone, VString::kEncodingUTF8);
  // Shrinks a character from 3 bytes to 1; the "y" behind it has to move down by 2.
  ASSERT_EQ(s.SetUCharAt(1, 'e'), NO_ERROR);
  EXPECT_EQ(Bytes(s), "xey");
  ASSERT_EQ(s.SetUCharAt(2, 0xE9), NO_ERROR);
  EXPECT_EQ(Bytes(s), "xe\xC3\xA9");
  ASSERT_EQ(s.SetUCharAt(0, 'X'), NO_ERROR);
  EXPECT_EQ(Bytes(s), "Xe\xC3\xA9");
  // The index equals the length: SetUCharAt replaces characters and does not append.
  EXPECT_EQ(s.SetUCharAt(3, 'z'), vstringErrInvalidParam);

  SetWide(&s, {'a', 'b'});
  ASSERT_EQ(s.SetUCharAt(1, 0x20AC), NO_ERROR);
  EXPECT_EQ(Bytes(s), std::string("a\0\xAC\x20", 4));
  EXPECT_EQ(s.SetUCharAt(2, 'c'), vstringErrInvalidParam);
  EXPECT_EQ(s.GetNumBytes(), 4u);

  s.SetString("ab", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(s.SetUCharAt(0, 0x20AC), NO_ERROR);
  // A character missing from the code page is stored as an underscore and the call succeeds,
  // whereas Convert reports an error for it.
  ASSERT_EQ(s.SetUCharAt(1, 0x0416), NO_ERROR);
  EXPECT_EQ(Bytes(s), "\x80_");
  // The largest index catches a bounds check written as index + 1, which would wrap to 0.
  EXPECT_EQ(s.SetUCharAt(0xFFFFFFFFu, 'c'), vstringErrInvalidParam);

  s.SetString("ab", kNone, VString::kEncodingMacRoman);
  // For this encoding the call reports success but leaves the text as it was.
  ASSERT_EQ(s.SetUCharAt(0, 'z'), NO_ERROR);
  EXPECT_EQ(Bytes(s), "ab");
}

TEST(VString, CompareCaseInsensitively) {
  struct Case {
    const char* a;
    const char* b;
    unsigned n;
    int expected;
  };
  // When one text is a prefix of the other, the result is -1 or 1. Otherwise it is the difference
  // of the first unequal characters. With n = 3, "abcd" and "abcx" are equal because the fourth
  // character is not looked at. Null sorts before a non-empty text.
  const std::vector<Case> cases = {
      {"abc", "ABC", 255, 0}, {"abc", "abcd", 255, -1}, {"abcd", "abc", 255, 1},
      {"abc", "abd", 255, 'C' - 'D'}, {"abcd", "abcx", 3, 0}, {"", "", 255, 0},
      {"ab", "AB", 2, 0},    {nullptr, "a", 255, -1},   {"a", nullptr, 255, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VString::NativeCompare(c.a, c.b, c.n, false), c.expected) << c.a << " " << c.b;
    // Rebuilds each pair as zero-terminated wide text, so both compare functions answer to the
    // same table. A null input stays null instead of becoming an empty text.
    std::vector<unsigned short> wa, wb;
    for (const char* p = c.a; p && *p; ++p) wa.push_back(static_cast<unsigned char>(*p));
    for (const char* p = c.b; p && *p; ++p) wb.push_back(static_cast<unsigned char>(*p));
    wa.push_back(0);
    wb.push_back(0);
    EXPECT_EQ(VString::NativeCompareWide(c.a ? wa.data() : nullptr, c.b ? wb.data() : nullptr,
                                         c.n, false),
              c.expected)
        << c.a << " " << c.b;
  }
  EXPECT_NE(VString::NativeCompare("abc", "ABC", 255, true), 0);
  EXPECT_EQ(VString::NativeCompare("abc", "abd", 2, true), 0);
}

// The result is the difference of the first unequal units within n. A terminator ends the
// comparison early, so n may exceed the length. Null equals an empty text but sorts before any
// other.
TEST(VString, WideStrNCompare) {
  const unsigned short a[] = {'a', 'b', 0};
  const unsigned short b[] = {'a', 'c', 0};
  const unsigned short empty[] = {0};
  EXPECT_EQ(VString::WideStrNCompare(a, b, 5), 'b' - 'c');
  EXPECT_EQ(VString::WideStrNCompare(a, b, 1), 0);
  EXPECT_EQ(VString::WideStrNCompare(a, a, 100), 0);
  EXPECT_EQ(VString::WideStrNCompare(nullptr, a, 5), -1);
  EXPECT_EQ(VString::WideStrNCompare(a, nullptr, 5), 1);
  EXPECT_EQ(VString::WideStrNCompare(nullptr, empty, 5), 0);
  EXPECT_EQ(VString::WideStrNCompare(nullptr, nullptr, 5), 0);
  const unsigned short big[] = {0xFFFF, 0};
  // Units are compared as unsigned values: 0xFFFF - 'a' stays positive and does not turn into -1 -
  // 'a'.
  EXPECT_EQ(VString::WideStrNCompare(big, a, 1), 0xFFFF - 'a');
}

TEST(VString, StaticFind) {
  unsigned pos = 0;
  VString::Find("hello world", "o w", true, &pos);
  EXPECT_EQ(pos, 4u);
  VString::Find("hello world", "WORLD", false, &pos);
  EXPECT_EQ(pos, 6u);
  VString::Find("hello world", "WORLD", true, &pos);
  EXPECT_EQ(pos, kNone);
  // An empty needle counts as not found instead of matching at 0.
  VString::Find("hello", "", true, &pos);
  EXPECT_EQ(pos, kNone);
  VString::Find("", "a", true, &pos);
  EXPECT_EQ(pos, kNone);
  VString::Find("ab", "abc", false, &pos);
  EXPECT_EQ(pos, kNone);

  const unsigned short text[] = {'x', 'A', 'b', 0};
  const unsigned short needle[] = {'a', 'B', 0};
  const unsigned short longer[] = {'x', 'a', 'b', 'c', 0};
  const unsigned short none[] = {0};
  VString::FindWide(text, needle, false, &pos);
  EXPECT_EQ(pos, 1u);
  VString::FindWide(text, needle, true, &pos);
  EXPECT_EQ(pos, kNone);
  // Resets pos, which already holds kNone, so that the next check proves the call wrote it.
  pos = 0;
  VString::FindWide(text, none, false, &pos);
  EXPECT_EQ(pos, kNone);
  pos = 0;
  // Three units of the needle match before the text ends, so the search must not read on past the
  // terminator.
  VString::FindWide(text, longer, false, &pos);
  EXPECT_EQ(pos, kNone);
}

TEST(VString, FindOnStrings) {
  VString s;
  SetWide(&s, {'a', 'b', 'c', 'a', 'b', 'c'});
  VString needle;
  needle.SetString("BC", kNone, VString::kEncodingWindows1252);
  unsigned pos = 0;
  // The needle is narrow and the text wide, so the needle has to be converted for the search. It
  // must keep its own encoding, as checked further down.
  ASSERT_EQ(s.Find(needle, false, &pos), NO_ERROR);
  EXPECT_EQ(pos, 1u);
  ASSERT_EQ(s.Find(needle, true, &pos), NO_ERROR);
  EXPECT_EQ(pos, kNone);
  // The match at 1 lies before the start and is skipped. The reported position is still counted
  // from the beginning of the text.
  ASSERT_EQ(s.Find(needle, false, 2, &pos), NO_ERROR);
  EXPECT_EQ(pos, 4u);
  pos = 77;
  // A start equal to the length is an error, and pos keeps its marker value.
  EXPECT_EQ(s.Find(needle, false, 6, &pos), vstringErrSizeComputationErr);
  EXPECT_EQ(pos, 77u);
  EXPECT_EQ(needle.GetEncoding(), VString::kEncodingWindows1252);

  VString utf8;
  utf8.SetString("\xC3\xA9t\xC3\xA9", kNone, VString::kEncodingUTF8);
  VString e;
  SetWide(&e, {0xE9});
  // The characters begin at bytes 0, 2 and 3, so the last one is reported as 3 although its
  // character index is 2.
  ASSERT_EQ(utf8.Find(e, true, 1, &pos), NO_ERROR);
  EXPECT_EQ(pos, 3u);  // bytes of UTF-8 text

  VString bad;
  bad.SetString("\x81", kNone, VString::kEncodingWindows1252);
  // A needle that cannot be converted gives the conversion's error, not a result of "not found".
  EXPECT_EQ(utf8.Find(bad, true, &pos), vstringErrInvalidMBSequence);
}

TEST(VString, IsEqual) {
  VString a, b;
  a.SetString("Hello", kNone, VString::kEncodingWindows1252);
  b.SetString("hELLO", kNone, VString::kEncodingWindows1252);
  EXPECT_TRUE(a.IsEqual(b, false));
  EXPECT_FALSE(a.IsEqual(b, true));
  b.SetString("Hello", kNone, VString::kEncodingUTF8);
  EXPECT_FALSE(a.IsEqual(b, true));  // encodings differ: no conversion
  b.SetString("Hell", kNone, VString::kEncodingWindows1252);
  EXPECT_FALSE(a.IsEqual(b, false));
  a.Clear();
  b.Clear();
  EXPECT_TRUE(a.IsEqual(b, true));
  // UTF-8 text is compared over all of its bytes, not only as many as it has characters.
  a.SetString("x\xC3\xA9", kNone, VString::kEncodingUTF8);
  // Both texts have 3 bytes and 2 characters and differ in the third byte alone; comparing just 2
  // bytes would call them equal.
  b.SetString("x\xC3\xA8", kNone, VString::kEncodingUTF8);
  EXPECT_FALSE(a.IsEqual(b, true));
  b.SetString("x\xC3\xA9", kNone, VString::kEncodingUTF8);
  EXPECT_TRUE(a.IsEqual(b, true));
  // Case mapping follows the C library's current locale: the "C" locale maps ASCII letters.
  SetWide(&a, {'a', 'b', 0x0416});
  SetWide(&b, {'A', 'b', 0x0416});
  EXPECT_TRUE(a.IsEqual(b, false));
}

TEST(VString, ConcatSameAndMixedEncodings) {
  VString s;
  s.SetString("caf", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(s.Concat('\xE9', VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(s), "caf\xE9");
  EXPECT_EQ(s.GetNumChars(), 4u);
  VString utf8;
  utf8.SetString(" \xE2\x82\xAC", kNone, VString::kEncodingUTF8);
  // Two different narrow encodings meet, so the result becomes UTF-16LE, which can hold both. The
  // appended string is left as it was.
  ASSERT_EQ(s.Concat(utf8), NO_ERROR);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF16LE);
  const std::vector<unsigned short> expected = {'c', 'a', 'f', 0xE9, ' ', 0x20AC};
  EXPECT_EQ(Units(s), expected);
  EXPECT_EQ(utf8.GetEncoding(), VString::kEncodingUTF8);

  ASSERT_EQ(s.Concat(static_cast<unsigned short>(0x2663), VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(s.GetNumChars(), 7u);
  EXPECT_EQ(s.GetUCharAt(6), 0x2663);
  ASSERT_EQ(s.Concat("!", VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(s.GetUCharAt(7), '!');
  // Unlike SetString, a refused Concat keeps the text: the count is still 6 + 1 + 1 = 8 after this
  // call and the null one.
  EXPECT_EQ(s.Concat("x", VString::kEncodingUTF16LE), vstringErrWrongEncodingUsed);
  EXPECT_EQ(s.Concat(static_cast<const char*>(nullptr), VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(s.GetNumChars(), 8u);

  VString empty;
  // A newly constructed string has no encoding of its own to defend, so it takes that of the
  // appended text without converting.
  ASSERT_EQ(empty.Concat(utf8), NO_ERROR);
  EXPECT_EQ(empty.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_EQ(Bytes(empty), " \xE2\x82\xAC");

  VString self;
  self.SetString("ab", kNone, VString::kEncodingWindows1252);
  // Source and target share one block, which may move when it grows, so the source must stay
  // readable until it has been copied.
  ASSERT_EQ(self.Concat(self), NO_ERROR);
  EXPECT_EQ(Bytes(self), "abab");
  // The pointer leads into the string's own block. From offset 1 of "abab" it adds "bab".
  ASSERT_EQ(self.Concat(self.GetNarrowStringPointer() + 1, VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(self), "ababbab");

  VString input;
  input.SetInputEncoding(VString::kEncodingUTF8);
  input.SetString("a", kNone, VString::kEncodingDefault);
  ASSERT_EQ(input.Concat("\xC3\xA9", VString::kEncodingDefault), NO_ERROR);
  EXPECT_EQ(input.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_EQ(input.GetNumChars(), 2u);
}

TEST(VString, ReplaceAndInsert) {
  VString s;
  SetWide(&s, {'a', 'b', 'c', 'd'});
  VString other;
  other.SetString("XY", kNone, VString::kEncodingWindows1252);
  // The narrow replacement is converted to the wide text's encoding; units 1 and 2 make way for
  // it.
  ASSERT_EQ(s.Replace(1, other, 2), NO_ERROR);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'a', 'X', 'Y', 'd'}));
  // An index equal to the length is allowed and appends.
  ASSERT_EQ(s.Insert(4, other), NO_ERROR);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'a', 'X', 'Y', 'd', 'X', 'Y'}));
  ASSERT_EQ(s.Replace(0, other, 6), NO_ERROR);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'X', 'Y'}));
  EXPECT_EQ(s.Replace(1, other, 2), vstringErrSizeComputationErr);
  // index + count wraps around in 32 bits: still refused.
  EXPECT_EQ(s.Replace(2, other, 0xFFFFFFFFu), vstringErrSizeComputationErr);
  EXPECT_EQ(s.Replace(0xFFFFFFFFu, other, 1), vstringErrSizeComputationErr);
  // Both operands are half of the 32-bit range, so their sum wraps to exactly 0 and would pass a
  // plain comparison with the length.
  EXPECT_EQ(s.Replace(0x80000000u, other, 0x80000000u), vstringErrSizeComputationErr);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'X', 'Y'}));

  VString narrow;
  narrow.SetString("hello", kNone, VString::kEncodingUTF8);
  VString euro;
  euro.SetString("\xE2\x82\xAC", kNone, VString::kEncodingUTF8);
  // Removes "ell" and puts in the 3 bytes of one euro sign; both texts are UTF-8, so no conversion
  // is needed.
  ASSERT_EQ(narrow.Replace(1, euro, 3), NO_ERROR);
  EXPECT_EQ(narrow.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_EQ(Bytes(narrow), "h\xE2\x82\xACo");
  // Two narrow texts of different encodings are refused here, while Concat would turn both into
  // UTF-16LE.
  EXPECT_EQ(narrow.Replace(0, other, 1), vstringErrWrongEncodingUsed);

  VString zhe;
  SetWide(&zhe, {0x0416});
  ASSERT_EQ(zhe.Convert(VString::kEncodingUTF8), NO_ERROR);
  VString utf8;
  utf8.SetString("abc", kNone, VString::kEncodingUTF8);
  // One byte is replaced by the two bytes D0 96, so the rest of the text shifts up by one.
  ASSERT_EQ(utf8.Replace(0, zhe, 1), NO_ERROR);
  EXPECT_EQ(Bytes(utf8), "\xD0\x96" "bc");
}

TEST(VString, ReplaceFailureKeepsText) {
  VString s;
  SetWide(&s, {'a', 'b', 'c'});
  VString bad;
  bad.SetString("\x81", kNone, VString::kEncodingWindows1252);
  // The replacement must be converted before any unit is removed, otherwise this failure would
  // leave a damaged text.
  EXPECT_EQ(s.Replace(0, bad, 1), vstringErrInvalidMBSequence);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'a', 'b', 'c'}));
  VString cp;
  cp.SetString("abc", kNone, VString::kEncodingWindows1252);
  VString other;
  // These bytes would be one character in UTF-8, but they are labelled Windows-1252 like the
  // target, so they are copied as three separate characters.
  other.SetString("\xE2\x80\xB9", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(cp.Replace(1, other, 1), NO_ERROR);
  EXPECT_EQ(Bytes(cp), "a\xE2\x80\xB9" "c");
  EXPECT_EQ(cp.GetEncoding(), VString::kEncodingWindows1252);
}

TEST(VString, TruncateString) {
  VString s;
  s.SetString("abcdef", kNone, VString::kEncodingWindows1252);
  // A limit above the current length is accepted and changes nothing.
  ASSERT_EQ(s.TruncateString(10), NO_ERROR);
  EXPECT_EQ(s.GetNumBytes(), 6u);
  ASSERT_EQ(s.TruncateString(3), NO_ERROR);
  EXPECT_STREQ(s.GetNarrowStringPointer(), "abc");
  EXPECT_EQ(s.GetNumChars(), 3u);
  SetWide(&s, {'a', 'b', 'c'});
  // Wide text keeps whole units.
  ASSERT_EQ(s.TruncateString(3), NO_ERROR);
  // 3 bytes hold one whole unit and half of another; the half is dropped and a wide terminator
  // follows.
  EXPECT_EQ(s.GetNumBytes(), 2u);
  EXPECT_EQ(s.GetNumChars(), 1u);
  EXPECT_EQ(s.GetWideStringPointer()[1], 0);
  s.SetString("a\xE2\x82\xAC", kNone, VString::kEncodingUTF8);
  // The cut falls inside the euro sign, so just the "a" counts as a character and index 1 reads as
  // 0.
  ASSERT_EQ(s.TruncateString(3), NO_ERROR);
  EXPECT_EQ(s.GetNumChars(), 1u);
  EXPECT_EQ(s.GetUCharAt(1), 0);
}

TEST(VString, CaseMapping) {
  VString s;
  s.SetString("Hello, World", kNone, VString::kEncodingWindows1252);
  ASSERT_EQ(s.ToUpper(), NO_ERROR);
  EXPECT_EQ(Bytes(s), "HELLO, WORLD");
  ASSERT_EQ(s.ToLower(), NO_ERROR);
  EXPECT_EQ(Bytes(s), "hello, world");
  SetWide(&s, {'a', 'Z', '1'});
  ASSERT_EQ(s.ToUpper(), NO_ERROR);
  EXPECT_EQ(Units(s), (std::vector<unsigned short>{'A', 'Z', '1'}));
  // The text has 6 bytes but 5 characters, so a loop bounded by the character count would miss the
  // final "d". The two bytes of 0xE9 are not ASCII letters and stay as they are.
  s.SetString("ab\xC3\xA9" "cd", kNone, VString::kEncodingUTF8);
  ASSERT_EQ(s.ToUpper(), NO_ERROR);
  EXPECT_EQ(Bytes(s), "AB\xC3\xA9" "CD");  // every byte is reached
}

TEST(VString, ConvertMacToWin) {
  VString s;
  // Mac Roman's fraction slash has no Windows-1252 counterpart and becomes a plain slash, the
  // bullet moves to 0x95, and control code 0x01 becomes an underscore.
  EXPECT_EQ(s.ConvertCharMacToWin(0xDA), 0x2F);
  EXPECT_EQ(s.ConvertCharMacToWin(0xA5), 0x95);
  EXPECT_EQ(s.ConvertCharMacToWin(0x01), 0x5F);
  // 0x80 and 0xDB are a capital A with diaeresis and the euro sign in Mac Roman. The tab must pass
  // through unchanged, and the encoding label has to change along with the bytes.
  s.SetString("\x80\xDB\x09", kNone, VString::kEncodingMacRoman);
  ASSERT_EQ(s.ConvertMacToWin(), NO_ERROR);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingWindows1252);
  EXPECT_EQ(Bytes(s), "\xC4\x80\x09");
}

TEST(VString, CodePageNames) {
  VString s;
  const char* name = nullptr;
  ASSERT_EQ(s.LinuxMapEncodingToCodePage(VString::kEncodingUTF16LE, name), NO_ERROR);
  EXPECT_STREQ(name, "UTF-16LE");
  ASSERT_EQ(s.LinuxMapEncodingToCodePage(VString::kEncodingWindows1252, name), NO_ERROR);
  EXPECT_STREQ(name, "CP1252");
  ASSERT_EQ(s.LinuxMapEncodingToCodePage(VString::kEncodingUTF8, name), NO_ERROR);
  EXPECT_STREQ(name, "UTF-8");
  // Raw enum values without a code page name; Convert gives the same error for targets that have
  // none.
  for (unsigned e : {0u, 2u, 4u, 5u, 10u, 12u, 13u}) {
    EXPECT_EQ(s.LinuxMapEncodingToCodePage(static_cast<E>(e), name),
              vstringErrNoCodePageForEncoding);
  }
  VString::EncodeType found = VString::kEncodingDefault;
  s.SetString("a", kNone, VString::kEncodingUTF8);
  // When both texts already share an encoding, that one is chosen and neither needs converting.
  ASSERT_EQ(s.GetFindEncoding(s, &found), NO_ERROR);
  EXPECT_EQ(found, VString::kEncodingUTF8);
}

}  // namespace
