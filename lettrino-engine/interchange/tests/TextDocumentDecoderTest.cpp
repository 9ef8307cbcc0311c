// Text files as a new document reads them: line endings in each combination and across pieces,
// characters split between pieces, byte-order marks, bytes that form no character, and control
// characters the document would take for its own marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/interchange/TextDocumentDecoder.h"

namespace lettrino {
namespace text_document_decoder_test {

// One row of the table: pieces go to the decoder in order, so where a row splits its bytes is part
// of what it tests.
struct Case {
  const char* what;
  ltn_file_format_type format;
  std::vector<std::vector<uint8_t>> pieces;  // the file, piece by piece
  std::u16string text;
};

// Feeds all pieces to one decoder, since the held bytes and the pending carriage return live in it
// between calls. The Windows-1252 argument matters to the LTN_FORMAT_TEXT rows. A failing call is
// recorded with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::u16string Decoded(const Case& c) {
  TextDocumentDecoder decoder(c.format, VString::kEncodingWindows1252);
  std::u16string text;
  // The empty-file row has one piece of length 0, so Decode still runs once with last set, and a
  // data pointer that may be null must be accepted with that length.
  for (size_t i = 0; i < c.pieces.size(); ++i)
    EXPECT_EQ(NO_ERROR, decoder.Decode(c.pieces[i].data(), c.pieces[i].size(), i + 1 == c.pieces.size(), &text));
  return text;
}

TEST(TextDocumentDecoder, TableOfFiles) {
  // Invalid UTF-8 is replaced by maximal valid beginnings, not by whole sequences: C0 80 ED A0 80
  // gives five U+FFFD, as no two of these bytes can begin a character together, while E2 82 at the
  // end of a file gives one.
  const Case cases[] = {
      {"line feeds", LTN_FORMAT_TEXT, {{'a', '\n', '\n', 'b'}}, u"a\r\rb"},
      {"carriage return and line feed", LTN_FORMAT_TEXT, {{'a', '\r', '\n', 'b'}}, u"a\rb"},
      {"carriage returns", LTN_FORMAT_TEXT, {{'a', '\r', '\r', 'b', '\n', '\r'}}, u"a\r\rb\r\r"},
      {"a pair split between pieces", LTN_FORMAT_TEXT, {{'a', '\r'}, {'\n', 'b'}}, u"a\rb"},
      {"tab and form feed stay, other controls do not", LTN_FORMAT_TEXT,
       {{'\t', 0x0C, 0x00, 0x07, 0x13, 0x14, 0x15, 0x01, 0x0B}}, u"\t\f_______"},
      {"Windows-1252", LTN_FORMAT_TEXT, {{0x80, 0xE9, 'x'}}, u"\u20AC\u00E9x"},
      {"a byte Windows-1252 has no character for", LTN_FORMAT_TEXT, {{'a', 0x81, 'b'}}, u"a\uFFFDb"},
      {"UTF-8 with its mark", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}}, u"a\u00E9"},
      {"UTF-8 mark split", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF}, {0xBB, 0xBF, 'a'}}, u"a"},
      {"three bytes across pieces", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 'a', 0xE2}, {0x82, 0xAC, 'b'}},
       u"a\u20ACb"},
      {"four bytes: a surrogate pair", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 0xF0, 0x9F}, {0x98, 0x80}},
       u"\U0001F600"},
      {"bytes no sequence starts with", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 0xFF, 'a', 0x80}},
       u"\uFFFDa\uFFFD"},
      {"overlong and surrogate forms", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 0xC0, 0x80, 0xED, 0xA0, 0x80}},
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a sequence cut off at the end", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 'a', 0xE2, 0x82}}, u"a\uFFFD"},
      {"a sequence broken by a new lead", LTN_FORMAT_TEXT_UTF8_BOM, {{0xEF, 0xBB, 0xBF, 0xE2, 'a'}}, u"\uFFFDa"},
      {"UTF-16 little-endian", LTN_FORMAT_TEXT_UTF16_LE, {{0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0xAC, 0x20}},
       u"a\r\u20AC"},
      {"UTF-16 big-endian", LTN_FORMAT_TEXT_UTF16_BE, {{0xFE, 0xFF, 0, 'a', 0, '\n', 0x20, 0xAC}}, u"a\r\u20AC"},
      {"a unit split between pieces", LTN_FORMAT_TEXT_UTF16_LE, {{0xFF, 0xFE, 'a'}, {0, 'b', 0}}, u"ab"},
      {"a lone final byte", LTN_FORMAT_TEXT_UTF16_LE, {{0xFF, 0xFE, 'a', 0, 'b'}}, u"a"},
      {"UTF-16 without its mark", LTN_FORMAT_TEXT_UTF16_LE, {{'a', 0, 'b', 0}}, u"ab"},
      {"an empty file", LTN_FORMAT_TEXT, {{}}, u""},
  };
  for (const Case& c : cases) {
    // Names the row in every failure below, including one raised inside Decoded, where the row
    // would otherwise be unknown.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decoded(c), c.text);
  }
}

// Narrow text in UTF-8, as a device whose default encoding it is reads it: from the first byte.
TEST(TextDocumentDecoder, NarrowUtf8ReadsAsUtf8) {
  TextDocumentDecoder decoder(LTN_FORMAT_TEXT, VString::kEncodingUTF8);
  // The piece ends after the lead byte C3, so the decoder must hold it. Joined with A9 from the
  // next piece it gives (0x03 << 6) | 0x29 = 0xE9.
  const std::vector<uint8_t> bytes = {'a', 0xC3};
  const std::vector<uint8_t> more = {0xA9, '\n'};
  std::u16string text;
  // ASSERT stops the test here because the second piece has a meaning only after the first was
  // taken.
  ASSERT_EQ(NO_ERROR, decoder.Decode(bytes.data(), bytes.size(), false, &text));
  ASSERT_EQ(NO_ERROR, decoder.Decode(more.data(), more.size(), true, &text));
  EXPECT_EQ(text, u"a\u00E9\r");
  // A null pointer with a length other than 0 is refused. This comes after the text was compared,
  // so it cannot affect that check.
  EXPECT_EQ(generalErrInvalidParameter, decoder.Decode(nullptr, 1, true, &text));
}

}  // namespace text_document_decoder_test
}  // namespace lettrino
