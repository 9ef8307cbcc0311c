/*
 * Turns the bytes of a text file, given piece by piece, into UTF-16 text whose line ends are
 * paragraph marks. Decode joins each piece to what the one before left in held, drops a byte-order
 * mark and passes the bytes to the UTF-8, UTF-16 or narrow path; all three send their units
 * through Append, which adds to the caller's string. As held, atStart and afterCarriageReturn live
 * on between calls, the pieces must come in file order, with last set on the final one.
 */
#include "lettrino-engine/interchange/TextDocumentDecoder.h"

#include <algorithm>

namespace lettrino {

namespace text_document_decoder {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kParagraphMark = 13;

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte no sequence starts with.
size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII; F5 and above
  // would lie past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many of the bytes after a lead byte continue its sequence (overlong forms, surrogates and code
// points past U+10FFFF are cut at their second byte, as the standard's best practice has it).
size_t Utf8Continuing(const uint8_t* at, size_t available, size_t length) {
  // The lead byte is counted too, so the result is at least 1 and a caller stepping by it moves
  // on. E2 82 followed by 41 gives 2: those two bytes become one U+FFFD, and 41 is then read as A.
  size_t n = 1;
  for (; n < length && n < available; ++n) {
    uint8_t low = 0x80, high = 0xBF;
    // A lower second byte after E0 would encode less than U+0800, and after F0 less than U+10000;
    // a higher one after ED would be a surrogate, and after F4 past U+10FFFF.
    if (n == 1 && at[0] == 0xE0) low = 0xA0;
    if (n == 1 && at[0] == 0xED) high = 0x9F;
    if (n == 1 && at[0] == 0xF0) low = 0x90;
    if (n == 1 && at[0] == 0xF4) high = 0x8F;
    if (at[n] < low || at[n] > high) break;
  }
  return n;
}

void AppendCodePoint(char32_t code, std::u16string* units) {
  if (code < 0x10000) {
    units->push_back(static_cast<char16_t>(code));
    return;
  }
  // U+1F600 leaves 0xF600 here; its upper bits, 0x3D, give D83D and its low ten, 0x200, give DE00.
  code -= 0x10000;
  units->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
  units->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Needs a sequence already checked as complete: length, 1 to 4, picks the mask that strips the
// marker bits from the lead. E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
char32_t Utf8CodePoint(const uint8_t* at, size_t length) {
  static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = at[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (at[i] & 0x3F);
  return code;
}

}  // namespace text_document_decoder

using namespace text_document_decoder;

TextDocumentDecoder::TextDocumentDecoder(ltn_file_format_type format, VString::EncodeType narrow)
    : format(format), narrow(narrow) {}

BrmResult TextDocumentDecoder::Decode(const uint8_t* bytes, size_t length, bool last, std::u16string* out) {
  if ((bytes == nullptr && length != 0) || out == nullptr) return generalErrInvalidParameter;
  std::vector<uint8_t> piece;
  // The swap leaves held empty, so whatever a path stores there is the tail of this piece alone.
  piece.swap(held);
  piece.insert(piece.end(), bytes, bytes + length);
  SkipByteOrderMark(&piece);
  switch (format) {
    case LTN_FORMAT_TEXT_UTF8_BOM:
      DecodeUtf8(piece, last, out);
      return NO_ERROR;
    case LTN_FORMAT_TEXT_UTF16_LE:
    case LTN_FORMAT_TEXT_UTF16_BE:
      DecodeUtf16(piece, out);
      // An odd byte at the file's end is half a unit; it is dropped without a U+FFFD.
      if (last) held.clear();
      return NO_ERROR;
    default:
      if (narrow == VString::kEncodingUTF8) {
        DecodeUtf8(piece, last, out);
        return NO_ERROR;
      }
      return DecodeNarrow(piece, last, out);
  }
}

// The mark is skipped only once enough bytes are in to tell it, and only at the file's start.
void TextDocumentDecoder::SkipByteOrderMark(std::vector<uint8_t>* bytes) {
  if (!atStart) return;
  static const uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
  static const uint8_t kLittle[] = {0xFF, 0xFE};
  static const uint8_t kBig[] = {0xFE, 0xFF};
  const uint8_t* mark = nullptr;
  size_t size = 0;
  if (format == LTN_FORMAT_TEXT_UTF8_BOM) mark = kUtf8, size = sizeof kUtf8;
  if (format == LTN_FORMAT_TEXT_UTF16_LE) mark = kLittle, size = sizeof kLittle;
  if (format == LTN_FORMAT_TEXT_UTF16_BE) mark = kBig, size = sizeof kBig;
  if (mark == nullptr) {
    atStart = false;
    return;
  }
  // A mark cut short is not lost: EF BB is an unfinished sequence to DecodeUtf8, and a lone FF or
  // FE half a unit to DecodeUtf16, so it waits in held and returns in front of the next piece.
  if (bytes->size() < size) return;
  atStart = false;
  if (std::equal(mark, mark + size, bytes->begin())) bytes->erase(bytes->begin(), bytes->begin() + size);
}

void TextDocumentDecoder::DecodeUtf8(const std::vector<uint8_t>& bytes, bool last, std::u16string* out) {
  std::u16string units;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t length = Utf8Length(bytes[at]);
    if (length == 0) {
      units.push_back(kReplacement);
      ++at;
      continue;
    }
    const size_t valid = Utf8Continuing(&bytes[at], bytes.size() - at, length);
    // Held only when the bytes run out while still valid, which is three bytes at most. A sequence
    // broken by a wrong byte, or cut by the file's end, is replaced below.
    if (valid < length && at + valid == bytes.size() && !last) {
      held.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
      break;
    }
    if (valid < length) {
      units.push_back(kReplacement);
      // Steps over the accepted bytes only, so the byte that broke the sequence is read afresh as
      // a possible lead.
      at += valid;
      continue;
    }
    AppendCodePoint(Utf8CodePoint(&bytes[at], length), &units);
    at += length;
  }
  for (char16_t unit : units) Append(unit, out);
}

void TextDocumentDecoder::DecodeUtf16(const std::vector<uint8_t>& bytes, std::u16string* out) {
  const bool little = format == LTN_FORMAT_TEXT_UTF16_LE;
  const size_t whole = bytes.size() & ~static_cast<size_t>(1);
  for (size_t at = 0; at < whole; at += 2) {
    const unsigned first = bytes[at], second = bytes[at + 1];
    // 0D 00 in little-endian and 00 0D in big-endian both give 0x000D. Surrogates pass through as
    // single units, so a pair split between pieces needs no holding.
    Append(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second), out);
  }
  if (whole < bytes.size()) held.assign(1, bytes.back());
}

// Characters of the narrow encoding are converted whole: one that the piece cuts short waits for the
// next piece.
BrmResult TextDocumentDecoder::DecodeNarrow(const std::vector<uint8_t>& bytes, bool last, std::u16string* out) {
  size_t complete = 0;
  while (complete < bytes.size()) {
    const int size = VString::GetCharSize(bytes[complete], narrow);
    // A size of 0 or less counts as one byte, so that the loop moves on.
    const size_t length = size > 0 ? static_cast<size_t>(size) : 1;
    if (complete + length > bytes.size()) break;
    complete += length;
  }
  if (complete < bytes.size() && !last) held.assign(bytes.begin() + static_cast<std::ptrdiff_t>(complete), bytes.end());
  const BrmResult rc = ConvertNarrow(bytes.data(), complete, out);
  if (rc != NO_ERROR || complete == bytes.size() || !last) return rc;
  // Reached only when the last piece ends inside a character: its bytes together become one
  // U+FFFD, after the whole characters before them.
  Append(kReplacement, out);
  return NO_ERROR;
}

// A piece the encoding cannot read whole is read character by character; a character it cannot read
// becomes U+FFFD.
BrmResult TextDocumentDecoder::ConvertNarrow(const uint8_t* bytes, size_t length, std::u16string* out) {
  if (length == 0) return NO_ERROR;
  const auto convert = [this](const uint8_t* from, size_t count, std::u16string* units) {
    VString text;
    BrmResult rc = text.SetString(reinterpret_cast<const char*>(from), static_cast<unsigned>(count), narrow);
    if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
    if (rc != NO_ERROR) return rc;
    const unsigned short* wide = text.GetWideStringPointer();
    // GetNumBytes counts bytes, two to each UTF-16 unit.
    if (wide != nullptr) units->assign(wide, wide + text.GetNumBytes() / 2);
    return NO_ERROR;
  };
  // Collected apart from out, so an error other than an unreadable character returns with nothing
  // of this piece added.
  std::u16string units;
  BrmResult rc = convert(bytes, length, &units);
  if (rc == vstringErrInvalidMBSequence || rc == vstringErrIncompleteMBSequence) {
    units.clear();
    for (size_t at = 0; at < length;) {
      const int size = VString::GetCharSize(bytes[at], narrow);
      // A character that would run past the end is tried as a single byte, which keeps the read
      // inside length.
      const size_t count = size > 0 && at + static_cast<size_t>(size) <= length ? static_cast<size_t>(size) : 1;
      std::u16string one;
      rc = convert(bytes + at, count, &one);
      if (rc == vstringErrInvalidMBSequence || rc == vstringErrIncompleteMBSequence) one.assign(1, kReplacement);
      else if (rc != NO_ERROR) return rc;
      units += one;
      at += count;
    }
    rc = NO_ERROR;
  }
  for (char16_t unit : units) Append(unit, out);
  return rc;
}

// CR, LF and CR LF each give one paragraph mark, so CR LF LF gives two. The flag is a member so
// that a CR ending one piece still joins an LF starting the next; another unit in between clears
// it.
void TextDocumentDecoder::Append(char16_t unit, std::u16string* out) {
  const bool carriageReturn = unit == u'\r';
  const bool lineFeed = unit == u'\n';
  const bool joined = lineFeed && afterCarriageReturn;
  afterCarriageReturn = carriageReturn;
  if (joined) return;
  if (carriageReturn || lineFeed) {
    out->push_back(kParagraphMark);
    return;
  }
  // Control characters have meanings in the model's text, such as 7 for a cell mark, so those from
  // the file become underscores; tab and form feed stay.
  if (unit < 0x20 && unit != u'\t' && unit != u'\f') unit = u'_';
  out->push_back(unit);
}

}  // namespace lettrino
