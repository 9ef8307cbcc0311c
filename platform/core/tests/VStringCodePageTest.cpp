// Code-page tables and conversions checked against Python's cp1252, mac_roman, utf_16_le and
// utf-8 codecs (vstring_codepages.py prints the golden tables).
#include "platform/core/VString.h"
#include "platform/core/tests/VStringBytes.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Given as the length in SetString, it makes the text run to its terminating zero. Text with a
// zero inside needs a real length.
constexpr unsigned kNone = VString::kUnknown;

// table name -> key -> value (a number in hex, or bytes in hex)
using Tables = std::map<std::string, std::map<unsigned, std::string>>;

// The script runs once, at the first call, and its output is read as triples of table name,
// hexadecimal key and value. If it fails the map stays empty, which SetUp reports before a test
// body uses it.
const Tables& Golden() {
  static const Tables tables = [] {
    Tables t;
    std::string out;
    const std::string script = officina::test::SourceDir() + "/platform/core/tests/vstring_codepages.py";
    if (officina::test::RunPython(script, {}, &out) != 0) return t;
    std::istringstream lines(out);
    std::string name, key, value;
    while (lines >> name >> key >> value) t[name][std::stoul(key, nullptr, 16)] = value;
    return t;
  }();
  return tables;
}

const std::map<unsigned, std::string>& Table(const char* name) {
  const auto& t = Golden();
  auto it = t.find(name);
  // Static, because the function returns a reference. A missing table thus looks like an empty
  // one, and callers check its size.
  static const std::map<unsigned, std::string> kEmpty;
  return it == t.end() ? kEmpty : it->second;
}

unsigned Number(const std::string& hex) { return static_cast<unsigned>(std::stoul(hex, nullptr, 16)); }

std::string HexBytes(const std::string& hex) {
  std::string out;
  // Two digits make a byte, so C3A9 gives C3 and A9. Written as i + 1 < size, the condition also
  // holds up for an empty string, where size - 1 would wrap.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

class VStringCodePages : public ::testing::Test {
protected:
  void SetUp() override {
    // This table has an entry for each byte value, so its size shows that the script ran and its
    // output was parsed.
    ASSERT_EQ(Table("win2uni3").size(), 256u) << "the Python oracle did not run";
  }
};

TEST_F(VStringCodePages, WindowsBytesToUnicode) {
  VString s;
  for (const auto& [tag, encoding] : {std::pair{"win2uni3", VString::kEncodingWindows1252},
                                      std::pair{"win2uni12", VString::kEncodingWindows1252Suits}}) {
    const auto& table = Table(tag);
    ASSERT_EQ(table.size(), 256u);
    std::string all;
    for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // Byte 0 is part of the text, so the length is given. The loop below then checks the
    // single-character function and the lookup inside a string against the same value.
    ASSERT_EQ(s.SetString(all.data(), 256, encoding), NO_ERROR);
    ASSERT_EQ(s.GetNumChars(), 256u);
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned expected = Number(table.at(b));
      EXPECT_EQ(s.ConvertCharWinToUnicode(static_cast<unsigned char>(b), encoding), expected)
          << tag << " " << b;
      EXPECT_EQ(s.GetUCharAt(b), expected) << tag << " " << b;
    }
  }
}

TEST_F(VStringCodePages, UnicodeToWindowsBytes) {
  VString s;
  for (const auto& [tag, encoding] : {std::pair{"uni2win3", VString::kEncodingWindows1252},
                                      std::pair{"uni2win12", VString::kEncodingWindows1252Suits}}) {
    const auto& table = Table(tag);
    ASSERT_GT(table.size(), 250u);
    ASSERT_EQ(s.SetString("x", kNone, encoding), NO_ERROR);
    // The counter is wider than 16 bits; an unsigned short would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (unsigned u = 0; u < 0x10000; ++u) {
      const auto it = table.find(u);
      // The table lists only characters that have a Windows byte; the rest must become 0x5F, an
      // underscore.
      const unsigned expected = it == table.end() ? 0x5F : Number(it->second);
      ASSERT_EQ(s.ConvertCharUnicodeToWin(static_cast<unsigned short>(u), encoding), expected)
          << tag << " " << std::hex << u;
      ASSERT_EQ(s.SetUCharAt(0, static_cast<unsigned short>(u)), NO_ERROR);
      ASSERT_EQ(static_cast<unsigned char>(s.GetNarrowStringPointer()[0]), expected);
    }
  }
}

TEST_F(VStringCodePages, MacRomanToWindows) {
  const auto& table = Table("mac2win");
  const auto& toUtf16 = Table("cp1252_utf16le");
  ASSERT_EQ(table.size(), 256u);
  VString s;
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  ASSERT_EQ(s.SetString(all.data(), 256, VString::kEncodingMacRoman), NO_ERROR);
  ASSERT_EQ(s.ConvertMacToWin(), NO_ERROR);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingWindows1252);
  std::string expectedUtf16;
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned expected = Number(table.at(b));
    EXPECT_EQ(s.ConvertCharMacToWin(static_cast<unsigned char>(b)), expected) << b;
    EXPECT_EQ(static_cast<unsigned char>(Bytes(s)[b]), expected) << b;
    // at() throws for a key without an entry, so the test also requires that no Mac Roman byte
    // lands on a position that Windows-1252 leaves undefined.
    expectedUtf16 += HexBytes(toUtf16.at(expected));
  }
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(Bytes(s), expectedUtf16);
}

TEST_F(VStringCodePages, Windows1252ThroughIconv) {
  const auto& toUtf16 = Table("cp1252_utf16le");
  const auto& toUtf8 = Table("cp1252_utf8");
  // 256 byte values less the five that cp1252 leaves undefined.
  ASSERT_EQ(toUtf16.size(), 251u);
  std::string defined, utf16, utf8;
  // A map is walked in key order, so the three strings hold the same characters in the same order
  // and can be compared whole.
  for (const auto& [b, hex] : toUtf16) {
    defined.push_back(static_cast<char>(b));
    utf16 += HexBytes(hex);
    utf8 += HexBytes(toUtf8.at(b));
  }
  const unsigned n = static_cast<unsigned>(defined.size());
  VString s;
  ASSERT_EQ(s.SetString(defined.data(), n, VString::kEncodingWindows1252), NO_ERROR);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(Bytes(s), utf16);
  EXPECT_EQ(s.GetNumChars(), n);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(Bytes(s), utf8);
  ASSERT_EQ(s.Convert(VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_EQ(Bytes(s), defined);
  // Starts again from Windows-1252, so UTF-8 is now reached directly and not by way of UTF-16LE.
  ASSERT_EQ(s.SetString(defined.data(), n, VString::kEncodingWindows1252), NO_ERROR);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(Bytes(s), utf8);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(Bytes(s), utf16);

  // The unused positions have no character: the conversion stops and keeps the text.
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (toUtf16.count(b) != 0) continue;
    const char text[] = {'a', static_cast<char>(b), 0};
    ASSERT_EQ(s.SetString(text, kNone, VString::kEncodingWindows1252), NO_ERROR);
    EXPECT_EQ(s.Convert(VString::kEncodingUTF16LE), vstringErrInvalidMBSequence) << b;
    // The a in front could be converted, but a failure must leave the whole text as it was.
    EXPECT_EQ(Bytes(s), std::string(text));
  }
}

TEST_F(VStringCodePages, Utf8CoderOverTheWholePlane) {
  const auto& table = Table("utf8");
  ASSERT_EQ(table.size(), 0x10000u);
  std::vector<unsigned short> units;
  std::string utf8;
  for (unsigned u = 0; u < 0x10000; ++u) {
    const std::string expected = HexBytes(table.at(u));
    char out[4];
    VString::EncodeUTF8Char(static_cast<unsigned short>(u), out);
    // Unit 0 encodes as one zero byte, which strlen would count as nothing. Other units take up to
    // three bytes, and the fourth stays zero as the end mark.
    ASSERT_EQ(std::string(out, u == 0 ? 1 : strlen(out)), expected) << std::hex << u;
    for (size_t i = expected.size(); i < 4; ++i) ASSERT_EQ(out[i], 0);
    if (u != 0) ASSERT_EQ(VString::DecodeUTF8Char(out), u) << std::hex << u;
    // Surrogates are not characters by themselves and iconv refuses them, so they stay out of the
    // long text. The single-unit coder above is still checked on them.
    if (u != 0 && (u < 0xD800 || u > 0xDFFF)) {
      units.push_back(static_cast<unsigned short>(u));
      utf8 += expected;
    }
  }
  // iconv between UTF-16LE and UTF-8 over every scalar value of the plane.
  VString s;
  ASSERT_EQ(s.SetString(units.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE),
            NO_ERROR);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(Bytes(s), utf8);
  VString fresh;
  fresh.SetString(utf8.data(), static_cast<unsigned>(utf8.size()), VString::kEncodingUTF8);
  EXPECT_EQ(fresh.GetNumChars(), units.size());
  // A step of 97 samples the text from end to end, through characters of one, two and three bytes.
  for (unsigned i = 0; i < units.size(); i += 97) EXPECT_EQ(fresh.GetUCharAt(i), units[i]) << i;
  ASSERT_EQ(s.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(Bytes(s), std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2));
}

TEST_F(VStringCodePages, SurrogatePairsAndLoneSurrogates) {
  VString s;
  // The pair for U+1D11E: 0x10000 + (0x34 << 10) + 0x11E, which is F0 9D 84 9E in UTF-8.
  const unsigned short pair[] = {0xD834, 0xDD1E, 0};
  ASSERT_EQ(s.SetString(pair, kNone, VString::kEncodingUTF16LE), NO_ERROR);
  ASSERT_EQ(s.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_EQ(Bytes(s), "\xF0\x9D\x84\x9E");
  // The high surrogate is followed by b and not by a low one, so the conversion fails and the
  // string keeps its encoding and its three units, 6 bytes.
  const unsigned short lone[] = {'a', 0xD834, 'b', 0};
  ASSERT_EQ(s.SetString(lone, kNone, VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(s.Convert(VString::kEncodingUTF8), vstringErrInvalidMBSequence);
  EXPECT_EQ(s.GetEncoding(), VString::kEncodingUTF16LE);
  EXPECT_EQ(s.GetNumBytes(), 6u);
}

}  // namespace
