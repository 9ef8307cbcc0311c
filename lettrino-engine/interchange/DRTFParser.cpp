/*
 * Splits rich text into tokens, byte by byte from a buffered file, and collects the font and
 * colour tables of its header. Init comes first; the caller then pulls tokens with GetNextToken
 * and, after the word of a table, calls the matching Parse method, which goes on from the same
 * position and fills the list that GetFontName or GetRGBColor looks in. A ReadByte that succeeds
 * or reports the end moves position on by one, so one PutBack undoes it. Words and text runs use
 * this to leave their delimiter for the next call.
 */
#include "lettrino-engine/interchange/DRTFParser.h"

#include <cstring>
#include <limits>

namespace lettrino {

namespace rtf_parser {

constexpr uint32_t kWindow = 4096;

struct Word {
  const char* name;
  DRTFParser::RTFToken kind;
};

// Names are compared whole, so the order here does not matter and f cannot be taken for fs or fi.
// A brace that belongs to the text arrives as startbrace or endbrace, because a bare one is read
// as a group.
const Word kWords[] = {
    {"par", DRTFParser::kPar},           {"tab", DRTFParser::kTab},
    {"line", DRTFParser::kLine},         {"page", DRTFParser::kPage},
    {"startbrace", DRTFParser::kStartBrace}, {"endbrace", DRTFParser::kEndBrace},
    {"plain", DRTFParser::kPlain},       {"b", DRTFParser::kBold},
    {"i", DRTFParser::kItalic},          {"ul", DRTFParser::kUnderline},
    {"f", DRTFParser::kFont},            {"fs", DRTFParser::kFontSize},
    {"dn", DRTFParser::kDown},           {"up", DRTFParser::kUp},
    {"nosupersub", DRTFParser::kNoSuperSub}, {"caps", DRTFParser::kCaps},
    {"scaps", DRTFParser::kSmallCaps},   {"strike", DRTFParser::kStrike},
    {"strikedl", DRTFParser::kDoubleStrike}, {"cf", DRTFParser::kColour},
    {"cb", DRTFParser::kBackground},     {"pard", DRTFParser::kParagraphDefaults},
    {"qc", DRTFParser::kCentred},        {"ql", DRTFParser::kLeft},
    {"qr", DRTFParser::kRight},          {"qj", DRTFParser::kJustified},
    {"li", DRTFParser::kLeftIndent},     {"ri", DRTFParser::kRightIndent},
    {"fi", DRTFParser::kFirstIndent},    {"sb", DRTFParser::kSpaceBefore},
    {"sa", DRTFParser::kSpaceAfter},     {"sl", DRTFParser::kLineSpacing},
    {"simult", DRTFParser::kSpacingMultiple}, {"rtf", DRTFParser::kRtf},
    {"fonttbl", DRTFParser::kFontTable}, {"colortbl", DRTFParser::kColourTable},
    {"red", DRTFParser::kRed},           {"green", DRTFParser::kGreen},
    {"blue", DRTFParser::kBlue},
};

// The semicolon is here because it separates table entries and also ends a word, as in \blue0;. In
// body text it splits a run: a;b comes as the two text tokens a and ;b.
bool EndsText(uint8_t byte) { return byte == '\\' || byte == '{' || byte == '}' || byte == ';'; }

}  // namespace rtf_parser

using namespace rtf_parser;

BrmResult DRTFParser::Init(VFile* input) {
  if (input == nullptr) return generalErrInvalidParameter;
  file = input;
  position = bufferStart = 0;
  buffer.clear();
  fonts.clear();
  colours.clear();
  unsigned bytes = 0;
  const BrmResult rc = file->GetFileSize(&bytes);
  size = bytes;
  return rc;
}

// On a read failure position stays where it was, so only success or vfileErrEOF may be followed by
// a put-back.
BrmResult DRTFParser::ReadByte(uint8_t* byte) {
  if (position >= size) {
    ++position;  // a put-back after the end steps back to the end
    return vfileErrEOF;
  }
  if (position < bufferStart || position - bufferStart >= buffer.size()) {
    const uint32_t wanted = std::min(kWindow, size - position);
    buffer.resize(wanted);
    unsigned got = 0;
    const BrmResult rc = file->ReadAt(position, wanted, buffer.data(), &got);
    if (rc != NO_ERROR) {
      // Emptied so that the next call reads again instead of serving bytes that were never filled
      // in.
      buffer.clear();
      return rc;
    }
    // A short read: the file ends where the read stopped.
    buffer.resize(std::min<uint32_t>(got, wanted));
    bufferStart = position;
    size = position + static_cast<uint32_t>(buffer.size());
    if (buffer.empty()) {
      // size now equals the old position, so a put-back lands on the end here too.
      ++position;
      return vfileErrEOF;
    }
  }
  *byte = buffer[position - bufferStart];
  ++position;
  return NO_ERROR;
}

// li-720 gives the name li and the number -720. A minus sign with no digit after it still sets
// hasNumber, with number 0.
void DRTFParser::Classify(const std::string& word, Token* token) {
  // The name runs to the first digit or minus sign; the rest, if any, is the number.
  size_t digits = 0;
  while (digits < word.size() && word[digits] != '-' && (word[digits] < '0' || word[digits] > '9')) ++digits;
  const std::string name = word.substr(0, digits);
  token->kind = kUnknown;
  for (const Word& w : kWords)
    if (name == w.name) token->kind = w.kind;
  if (digits == word.size()) return;
  bool negative = word[digits] == '-';
  int64_t value = 0;
  for (size_t i = digits + (negative ? 1 : 0); i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    // Capped at each digit, so a long run of digits cannot overflow 64 bits. The cap, 4294967296,
    // lies beyond both 32-bit limits, so a capped value still ends as 2147483647 or -2147483648
    // below.
    if (value > (int64_t{1} << 32)) value = int64_t{1} << 32;
  }
  if (negative) value = -value;
  token->hasNumber = true;
  token->number = static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                                         std::min<int64_t>(std::numeric_limits<int32_t>::max(), value)));
}

// The first byte decides between a brace, a word and text. The file's end finishes a word or a run
// just as a delimiter does; vfileErrEOF is returned only when there is no first byte. After
// another failure the token may hold part of a run.
BrmResult DRTFParser::GetNextToken(Token* token, unsigned* percent) {
  if (token == nullptr || file == nullptr) return generalErrInvalidParameter;
  *token = Token();
  uint8_t byte = 0;
  BrmResult rc = ReadByte(&byte);
  if (rc != NO_ERROR) return rc;
  if (percent != nullptr) *percent = size > 0 ? static_cast<unsigned>(uint64_t{position} * 100 / size) : 100;
  if (byte == '{' || byte == '}') {
    token->kind = byte == '{' ? kOpenGroup : kCloseGroup;
    return NO_ERROR;
  }
  if (byte == '\\') {
    std::string word;
    rc = ReadByte(&byte);
    if (rc == NO_ERROR && byte == '\\') {
      token->kind = kBackslash;
      return NO_ERROR;
    }
    while (rc == NO_ERROR) {
      if (EndsText(byte)) {
        PutBack();
        break;
      }
      word.push_back(static_cast<char>(byte));
      if (byte == ' ') break;
      rc = ReadByte(&byte);
    }
    if (rc != NO_ERROR && rc != vfileErrEOF) return rc;
    // Steps back to the end, so the finished word is handed out now and the next call reports the
    // end.
    if (rc == vfileErrEOF) PutBack();
    Classify(word, token);
    return NO_ERROR;
  }
  token->kind = kText;
  token->text.push_back(static_cast<char>(byte));
  while ((rc = ReadByte(&byte)) == NO_ERROR) {
    if (EndsText(byte)) {
      PutBack();
      return NO_ERROR;
    }
    token->text.push_back(static_cast<char>(byte));
  }
  if (rc != vfileErrEOF) return rc;
  PutBack();
  return NO_ERROR;
}

// Expects the table's own opening brace to be read already, so depth 0 is inside the table. In
// {\f0 Arial;}} the first closing brace takes depth from 1 to 0 and the second to -1, which ends
// the table; that brace is put back for the caller. The number of \f is not looked at: a font's
// index is its place in the table.
BrmResult DRTFParser::ParseFontTable() {
  int depth = 0;
  Token token;
  BrmResult rc = NO_ERROR;
  while ((rc = GetNextToken(&token, nullptr)) == NO_ERROR) {
    if (token.kind == kOpenGroup) ++depth;
    if (token.kind == kCloseGroup && --depth < 0) {
      PutBack();
      return NO_ERROR;
    }
    // Arial; comes as the two texts Arial and ;, and the bare separator names no font.
    if (token.kind == kText && token.text != ";") {
      // The name is the text after the font's words; a separator left in it is not part of it.
      std::string name = token.text;
      while (!name.empty() && (name.back() == ';' || name.back() == ' ')) name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      fonts.push_back(name);
    }
  }
  // A file that ends inside the table is no error: the names read so far stay.
  return rc == vfileErrEOF ? NO_ERROR : rc;
}

// Keeps no depth: the first closing brace ends the table. Each text token completes an entry, so
// ;\red255\green128\blue0; gives kAutomatic and then 0xFF8000.
BrmResult DRTFParser::ParseColorTable() {
  uint32_t colour = 0;
  // Tells black, written as three zero components, from an entry with no component at all; colour
  // is 0 in both cases.
  bool given = false;
  Token token;
  BrmResult rc = NO_ERROR;
  while ((rc = GetNextToken(&token, nullptr)) == NO_ERROR) {
    if (token.kind == kCloseGroup) {
      PutBack();
      return NO_ERROR;
    }
    // Only the low byte counts: 256 gives 0 and -1 gives 255.
    const uint32_t component = token.hasNumber ? static_cast<uint32_t>(token.number) & 0xFF : 0;
    if (token.kind == kRed) colour = (colour & 0x00FFFF) | component << 16;
    if (token.kind == kGreen) colour = (colour & 0xFF00FF) | component << 8;
    if (token.kind == kBlue) colour = (colour & 0xFFFF00) | component;
    if (token.kind == kRed || token.kind == kGreen || token.kind == kBlue) given = true;
    if (token.kind == kText) {
      colours.push_back(given ? colour : kAutomatic);
      colour = 0;
      given = false;
    }
  }
  return rc == vfileErrEOF ? NO_ERROR : rc;
}

bool DRTFParser::GetFontName(int32_t index, std::string* name) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= fonts.size() || name == nullptr) return false;
  *name = fonts[static_cast<size_t>(index)];
  return true;
}

// A true result can still deliver kAutomatic, so a caller has to test for it before using the
// value as 0xRRGGBB.
bool DRTFParser::GetRGBColor(int32_t index, uint32_t* colour) const {
  if (index < 0 || static_cast<size_t>(index) >= colours.size() || colour == nullptr) return false;
  *colour = colours[static_cast<size_t>(index)];
  return true;
}

}  // namespace lettrino
