/*
 * Writes an RTF document back to front: the body goes out first, and the header is inserted before
 * it at the end. While the body is written, the format writers register each font and colour they
 * use and put its list number into the text. WriteHeader then prints those lists as the font and
 * colour tables, so it must come after the last format is written. Init comes before everything
 * else, since it supplies the file and the font source and resets both lists.
 */
#include "lettrino-engine/interchange/DRTFGenerator.h"

#include <algorithm>

#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace rtf_generator {

// The background for which no colour word is written.
constexpr uint32_t kWhite = 0xFFFFFF;
// The line spacing for which no spacing word is written.
constexpr uint32_t kSingleSpacing = 240;

std::string Number(const char* word, long long value) { return word + std::to_string(value); }

// The UTF-8 bytes of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    const bool low = code >= 0xDC00 && code <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair and steps over its second half. For D83D DE00 this is 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (high || low) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // Two bytes: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace rtf_generator

using namespace rtf_generator;

BrmResult DRTFGenerator::Init(VFile* target, IDataProvider* provider) {
  if (target == nullptr || provider == nullptr) return generalErrInvalidParameter;
  // Only the pointers are kept, so both objects must stay alive until the header has been written.
  file = target;
  data = provider;
  // Font 0 always holds place 0, the one the header names as default. That is why WriteCharFormat
  // can leave the font word out for it.
  fonts.assign(1, 0);
  colours.clear();
  return file->Seek(0u);
}

BrmResult DRTFGenerator::Write(const std::string& bytes) {
  if (file == nullptr) return generalErrInvalidParameter;
  // WriteText relies on this: two special characters in a row leave an empty run between them.
  if (bytes.empty()) return NO_ERROR;
  unsigned written = 0;
  const BrmResult rc = file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  if (rc != NO_ERROR) return rc;
  // A short write without an error code is reported as a full device.
  return written == bytes.size() ? NO_ERROR : vfileErrOutOfStorageSpace;
}

unsigned DRTFGenerator::FontListIndex(uint32_t font) {
  const auto at = std::find(fonts.begin(), fonts.end(), font);
  if (at != fonts.end()) return static_cast<unsigned>(at - fonts.begin());
  fonts.push_back(font);
  return static_cast<unsigned>(fonts.size() - 1);
}

// Finds or adds a colour and returns its number, counted from 1. Number 0 is the empty entry with
// which the header opens the colour table.
unsigned DRTFGenerator::ColourListIndex(uint32_t rgb) {
  const auto at = std::find(colours.begin(), colours.end(), rgb);
  if (at != colours.end()) return static_cast<unsigned>(at - colours.begin()) + 1;
  colours.push_back(rgb);
  return static_cast<unsigned>(colours.size());
}

// The opening word resets the paragraph to its defaults, so only values that differ from them need
// a word of their own.
BrmResult DRTFGenerator::WriteParaFormat(const DParaFormat& format) {
  std::string words = "\\pard";
  switch (format.alignment) {
    case 1: words += "\\qc"; break;
    case 2: words += "\\qr"; break;
    case 3:
    // Two alignment values share the justified word.
    case 4: words += "\\qj"; break;
    default: break;
  }
  const struct {
    const char* word;
    int32_t value;
  } kIndents[] = {{"\\li", format.leftIndent},   {"\\ri", format.rightIndent}, {"\\fi", format.firstLineIndent},
                  {"\\sb", format.spaceBefore}, {"\\sa", format.spaceAfter}};
  for (const auto& indent : kIndents)
    if (indent.value != 0) words += Number(indent.word, indent.value);
  uint32_t spacing = kSingleSpacing;
  bool exactly = false, atLeast = false;
  format.GetLineSpacing(&spacing, &exactly, &atLeast);
  if (spacing != kSingleSpacing) words += Number("\\sl", spacing) + ((exactly || atLeast) ? "\\simult0" : "\\simult1");
  return Write(words);
}

// Starts with a reset to plain text, after which defaults are left out: size 24 (half-points, so
// 12 pt), colour 0, a white background and font 0. Asking for a list number here also registers
// the colour or font for the header.
BrmResult DRTFGenerator::WriteCharFormat(const DCharFormat& format) {
  std::string words = "\\plain";
  if (format.bold) words += "\\b";
  if (format.italic) words += "\\i";
  if (format.underline != 0) words += Number("\\ul", format.underline);
  if (format.size != 24) words += Number("\\fs", format.size);
  if (format.verticalPosition == 2) words += "\\dn";
  if (format.verticalPosition == 1) words += "\\up";
  if (format.allCaps) words += "\\caps";
  if (format.smallCaps) words += "\\scaps";
  if (format.strike) words += "\\strike";
  if (format.doubleStrike) words += "\\strikedl";
  if (format.colour != 0) words += Number("\\cf", ColourListIndex(format.colour));
  const uint32_t background = format.GetSimpleTextBackground();
  if (background != kWhite) words += Number("\\cb", ColourListIndex(background));
  if (format.fontIndex != 0) words += Number("\\f", FontListIndex(format.fontIndex));
  return Write(words);
}

// Writes the text as one group, sending ordinary bytes in runs and each special character through
// WriteControlChar. For a, tab, b the pieces are "a", "{\tab}" and "b". After an error the loop
// still runs but writes nothing more, and the group is left open.
BrmResult DRTFGenerator::WriteText(const std::u16string& text) {
  BrmResult rc = OpenGroup();
  std::string plain;
  for (char c : Utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of a multi-byte character are all 0x80 or higher, so they pass this test and a
    // character is never split.
    if (byte >= 0x20 && c != '\\' && c != '{' && c != '}') {
      plain.push_back(c);
      continue;
    }
    if (rc == NO_ERROR) rc = Write(plain);
    plain.clear();
    if (rc == NO_ERROR) rc = WriteControlChar(c);
  }
  if (rc == NO_ERROR) rc = Write(plain);
  return rc == NO_ERROR ? CloseGroup() : rc;
}

// Puts each replacement in a group of its own, so the brace ends the control word and the text
// that follows cannot run into it. A code without a case leaves an empty group.
BrmResult DRTFGenerator::WriteControlChar(char c) {
  std::string content;
  switch (c) {
    case 7:
    case 10:
    case 13: content = "\\par"; break;
    case 9: content = "\\tab"; break;
    case 11: content = "\\line"; break;
    case 12: content = "\\page"; break;
    case '\\': content = "\\\\"; break;
    case '{': content = "\\startbrace"; break;
    case '}': content = "\\endbrace"; break;
    // These eight codes all become a single space.
    case 1:
    case 8:
    case 15:
    case 16:
    case 17:
    case 18:
    case 24:
    case 31: content = " "; break;
    default: break;
  }
  return Write("{" + content + "}");
}

// Takes the colour as 0xRRGGBB: 0xFF8000 gives \red255\green128\blue0 and the closing semicolon.
std::string DRTFGenerator::ColourTableEntry(uint32_t rgb) {
  return Number("\\red", (rgb >> 16) & 0xFF) + Number("\\green", (rgb >> 8) & 0xFF) + Number("\\blue", rgb & 0xFF) +
         ";";
}

// The font's name in Windows-1252, without the characters that would end it or its group early.
BrmResult DRTFGenerator::FontName(uint32_t font, std::string* name) {
  wdSmallFFN ffn;
  BrmResult rc = data->GetFont(font, &ffn);
  if (rc == NO_ERROR) rc = ffn.name.Convert(VString::kEncodingWindows1252);
  if (rc != NO_ERROR) return rc;
  const char* bytes = ffn.name.GetNarrowStringPointer();
  name->clear();
  // The test for zero also drops a terminator, should the byte count include one.
  for (unsigned i = 0; bytes != nullptr && i < ffn.name.GetNumBytes(); ++i)
    if (bytes[i] != ';' && bytes[i] != '{' && bytes[i] != '}' && bytes[i] != '\\' && bytes[i] != 0)
      name->push_back(bytes[i]);
  return NO_ERROR;
}

// The header is made whole in memory and the body moved forward by exactly its size.
BrmResult DRTFGenerator::WriteHeader() {
  if (file == nullptr || data == nullptr) return generalErrInvalidParameter;
  std::string header = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    std::string name;
    const BrmResult named = FontName(fonts[i], &name);
    // Leaves before the file is touched, so a font that cannot be read does not damage the body.
    if (named != NO_ERROR) return named;
    header += "{" + Number("\\f", static_cast<long long>(i)) + "\\fnil\\fcharset0\\fprq0 " + name + ";}";
  }
  // The lone semicolon is entry 0, which makes the first registered colour entry 1, as
  // ColourListIndex promised the body.
  header += "}{\\colortbl;";
  for (uint32_t colour : colours) header += ColourTableEntry(colour);
  header += "}";
  BrmResult rc = file->Seek(0u);
  if (rc == NO_ERROR) rc = file->Insert(header.data(), static_cast<unsigned>(header.size()));
  // The last brace closes the group opened by the header's first one and must follow the whole
  // body. A second call would insert another header and add another brace, so this runs once per
  // document.
  if (rc == NO_ERROR) rc = file->Seek(VFile::kFromEnd, 0);
  return rc == NO_ERROR ? Write("}") : rc;
}

}  // namespace lettrino
