// New run and paragraph property markup and the value texts of the property writers.
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/XmlEditBuffer.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "package/xml/DXMLGenerator.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace property_markup {

// The longest value, the smallest 64-bit number, takes 20 characters and a NUL, so 24 bytes
// suffice.
std::string Decimal(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
  return text;
}

// The value is inserted as it stands, so it must already be fit for an XML attribute.
std::string Empty(const char* name, const char* attribute, const std::string& value) {
  return std::string("<") + name + " " + attribute + "=\"" + value + "\"/>";
}

// The style id a paragraph format marks: of its sorted index (11), else of its istd (12); *found
// false when neither is marked.
BrmResult MarkedParagraphStyleId(const DParaFormat& format, const DXmlStylesPart* styles, std::string* id,
                                 bool* found) {
  *found = false;
  id->clear();
  if (styles == nullptr) return NO_ERROR;
  // The sorted index takes precedence when both attributes are marked. The mark alone sets *found,
  // so the id can still be empty; CreatePpr checks for that before writing w:pStyle.
  if (format.GetAttributeChange(DParaFormat::kStyleIndex)) {
    *found = true;
    return styles->GetStyleIdFromSortedIndex(static_cast<unsigned>(format.styleIndex), id);
  }
  if (format.GetAttributeChange(DParaFormat::kIstd)) {
    *found = true;
    styles->GetIdFromIndex(static_cast<unsigned>(format.istd), id);
  }
  return NO_ERROR;
}

}  // namespace property_markup

using namespace property_markup;

// Appends by inserting at the current length; InsertToBuffer receives both pointers so that it can
// update them. Zero bytes succeed without touching the buffer, and a count beyond 32 bits is
// refused before the cast could cut it.
BrmResult AppendXmlBytes(char** buffer, uint32_t* length, const char* bytes, size_t count) {
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  if (count > UINT32_MAX) return wdmErrMemoryError;
  return count == 0 ? NO_ERROR : InsertToBuffer(*length, bytes, static_cast<uint32_t>(count), buffer, length);
}

BrmResult AppendXmlText(char** buffer, uint32_t* length, const std::string& text) {
  return AppendXmlBytes(buffer, length, text.data(), text.size());
}

// Needs room for 7 bytes, six digits and the NUL. Bits above the low 24 are masked off, so
// 0x010000FF gives "0000FF"; unmasked, a seventh digit would push out the last one.
BrmResult GenerateColorValueString(char* out, unsigned colour) {
  if (out == nullptr) return generalErrInvalidParameter;
  std::snprintf(out, 7, "%06X", colour & 0xFFFFFFu);
  return NO_ERROR;
}

std::string ColourValueText(uint32_t colour) {
  char digits[8];
  GenerateColorValueString(digits, colour);
  return digits;
}

// Maps a generator's answer to the result codes used here: 0 is success, 1 is lack of memory, and
// other values are passed on as result codes.
BrmResult GeneratorResultCode(unsigned answer) {
  return answer == 0 ? NO_ERROR : answer == 1 ? wdmErrMemoryError : static_cast<BrmResult>(answer);
}

// Returns the generator's raw answer, which GeneratorResultCode can translate. The value is passed
// with its length and needs no terminator.
unsigned SetAttributeValue(DXMLGenerator* tag, const char* name, const std::string& value) {
  return tag->AddOrUpdateAttribute(name, static_cast<uint32_t>(std::strlen(name)), value.data(),
                                   static_cast<uint32_t>(value.size()));
}

// Writes false explicitly instead of leaving the element out, because an absent element would let
// the style's setting show through. The name is taken by its length and needs no terminator.
BrmResult AppendOnOffPropertyToBuffer(const char* name, unsigned nameLength, bool value, char** buffer,
                                      unsigned* length) {
  if (name == nullptr) return generalErrInvalidParameter;
  const std::string tag = "<" + std::string(name, nameLength) + (value ? " w:val=\"true\"/>" : " w:val=\"false\"/>");
  return AppendXmlText(buffer, length, tag);
}

// Codes without a text give null, and CreateRpr then writes no w:u. Code 0 does have a text, so
// switching an underline off is written out as "none".
const char* UnderlineValueText(unsigned code) {
  switch (code) {
    case 0: return "none";
    case 1: return "single";
    case 2: return "words";
    case 3: return "double";
    case 4: return "dotted";
    case 6: return "thick";
    case 7: return "dash";
    case 9: return "dotDash";
    case 10: return "dotDotDash";
    case 11: return "wave";
    case 20: return "dottedHeavy";
    case 23: return "dashedHeavy";
    case 25: return "dashDotHeavy";
    case 26: return "dashDotDotHeavy";
    case 27: return "wavyHeavy";
    case 39: return "dashLong";
    case 43: return "wavyDouble";
    case 55: return "dashLongHeavy";
    default: return nullptr;
  }
}

// The array order is the numeric code, so 3 gives "both", the markup's word for justified text.
// Values outside 0 to 4 give null, and CreatePpr leaves w:jc out.
const char* AlignmentValueText(int32_t alignment) {
  static const char* const kNames[] = {"left", "center", "right", "both", "distribute"};
  return alignment >= 0 && alignment <= 4 ? kNames[alignment] : nullptr;
}

const char* VerticalPositionText(int position) {
  return position == 1 ? "superscript" : position == 2 ? "subscript" : "baseline";
}

// Exact spacing wins over a minimum. Null stands for neither; w:lineRule is then omitted, which
// the markup reads as automatic spacing.
const char* LineRuleText(const DParaFormat& format) {
  bool exactly = false, atLeast = false;
  format.GetLineSpacing(nullptr, &exactly, &atLeast);
  return exactly ? "exact" : atLeast ? "atLeast" : nullptr;
}

// Converts a copy, so the caller's string keeps its encoding. A failed conversion and an empty
// name both give an empty string and cannot be told apart by the result.
std::string EscapedFontName(const VString& name) {
  VString utf8;
  if (utf8.Copy(name) != NO_ERROR || utf8.Convert(VString::kEncodingUTF8) != NO_ERROR) return std::string();
  const char* text = utf8.GetNarrowStringPointer();
  if (text == nullptr || *text == '\0') return std::string();
  // The string is sized first and filled in place, so the length function and the writer must
  // agree on the escaping.
  std::string escaped(EscapedXmlLength(text), '\0');
  WriteEscapedXml(&escaped[0], text);
  return escaped;
}

// An explicit name wins over a font index. An index the fonts part has no name for falls back to
// the default font, and if that has none either the result is empty.
std::string MarkedFontName(const DCharFormat& format, const DXmlFontsPart* fonts) {
  if (format.GetAttributeChange(DCharFormat::kFontName)) return EscapedFontName(format.fontName);
  if (!format.GetAttributeChange(DCharFormat::kFontIndex) || fonts == nullptr) return std::string();
  const char* name = fonts->GetFontName(format.fontIndex);
  if (name == nullptr) name = fonts->GetFontName(fonts->GetDefaultFontIndex());
  return name != nullptr ? std::string(name) : std::string();
}

// Collects the elements of all marked attributes in a string and appends them as one w:rPr, so the
// caller's buffer is touched once, at the end. Unmarked attributes are left out and stay as
// inherited.
BrmResult CreateRpr(const DCharFormat* format, const DXmlFontsPart* fonts, char** buffer, unsigned* length) {
  if (format == nullptr) return wdmErrMemoryError;
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  std::string out;
  static const struct {
    unsigned attribute;
    const char* name;
  } kOnOff[] = {{DCharFormat::kBold, "w:b"},           {DCharFormat::kItalic, "w:i"},
                {DCharFormat::kStrike, "w:strike"},    {DCharFormat::kDoubleStrike, "w:dstrike"},
                {DCharFormat::kSmallCaps, "w:smallCaps"}, {DCharFormat::kAllCaps, "w:caps"}};
  // Runs parallel to kOnOff, so both lists must change together and in the same order. The loop
  // takes sizeof as the number of entries, which holds only while they are single bytes.
  const uint8_t values[] = {format->bold,         format->italic,    format->strike,
                            format->doubleStrike, format->smallCaps, format->allCaps};
  for (size_t i = 0; i < sizeof(values); ++i)
    if (format->GetAttributeChange(kOnOff[i].attribute))
      out += std::string("<") + kOnOff[i].name + (values[i] != 0 ? " w:val=\"true\"/>" : " w:val=\"false\"/>");
  // The mark and the position must agree before an element is written, and at most one of the two
  // can be.
  if (format->GetAttributeChange(DCharFormat::kSuperscript) && format->verticalPosition == 1)
    out += "<w:vertAlign w:val=\"superscript\"/>";
  else if (format->GetAttributeChange(DCharFormat::kSubscript) && format->verticalPosition == 2)
    out += "<w:vertAlign w:val=\"subscript\"/>";
  if (format->GetAttributeChange(DCharFormat::kUnderline))
    if (const char* underline = UnderlineValueText(format->underline)) out += Empty("w:u", "w:val", underline);
  if (format->GetAttributeChange(DCharFormat::kColour)) out += Empty("w:color", "w:val", ColourValueText(format->colour));
  // The markup counts this size in half points: 24 stands for 12 points. The stored number is
  // written without conversion.
  if (format->GetAttributeChange(DCharFormat::kSize)) out += Empty("w:sz", "w:val", Decimal(format->size));
  if (format->GetAttributeChange(DCharFormat::kFontName)) {
    const std::string name = EscapedFontName(format->fontName);
    out += "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\"/>";
  } else if (format->GetAttributeChange(DCharFormat::kFontIndex)) {
    out += Empty("w:rFonts", "w:ascii", MarkedFontName(*format, fonts));
  }
  if (format->GetAttributeChange(DCharFormat::kBackground))
    out += Empty("w:shd", "w:fill", ColourValueText(format->GetSimpleTextBackground()));
  // With nothing to write the call succeeds and leaves the buffer as it was, instead of adding an
  // empty w:rPr.
  if (out.empty()) return NO_ERROR;
  return AppendXmlText(buffer, length, "<w:rPr>" + out + "</w:rPr>");
}

// Works like CreateRpr for paragraphs. The style id is looked up before anything else, so a failed
// lookup returns with the buffer unchanged.
BrmResult CreatePpr(const DParaFormat* format, const DXmlStylesPart* styles, char** buffer, unsigned* length) {
  if (format == nullptr) return generalErrNULLPointer;
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  std::string out, id;
  bool styled = false;
  BrmResult result = MarkedParagraphStyleId(*format, styles, &id, &styled);
  if (result != NO_ERROR) return result;
  if (styled && !id.empty()) out += Empty("w:pStyle", "w:val", id);
  const bool level = format->GetAttributeChange(DParaFormat::kListLevel);
  const bool list = format->GetAttributeChange(DParaFormat::kList);
  if (level || list) {
    out += "<w:numPr>";
    // The stored level counts from 1 and w:ilvl from 0, so level 1 is written as 0.
    if (level) out += Empty("w:ilvl", "w:val", Decimal(static_cast<int>(format->listLevel) - 1));
    if (list) out += Empty("w:numId", "w:val", Decimal(format->list));
    out += "</w:numPr>";
  }
  if (format->GetAttributeChange(DParaFormat::kAlignment))
    if (const char* alignment = AlignmentValueText(format->alignment)) out += Empty("w:jc", "w:val", alignment);
  const bool left = format->GetAttributeChange(DParaFormat::kLeftIndent);
  const bool right = format->GetAttributeChange(DParaFormat::kRightIndent);
  const bool first = format->GetAttributeChange(DParaFormat::kFirstLineIndent);
  const bool hanging = format->GetAttributeChange(DParaFormat::kHangingIndent);
  if (left || right || first || hanging) {
    // The markup measures w:hanging back from w:left, while leftIndent here is where the first
    // line starts, so the two are added. A left indent of 360 with a hanging indent of 360 gives
    // w:left 720 and w:hanging 360. An unmarked left indent counts as 0, and the sum is made in 64
    // bits so that it cannot overflow.
    const bool withHanging = hanging && format->hangingIndent != 0;
    out += "<w:ind";
    if (left || withHanging)
      out += " w:left=\"" + Decimal(static_cast<int64_t>(left ? format->leftIndent : 0) +
                                    (withHanging ? format->hangingIndent : 0)) + "\"";
    if (right) out += " w:right=\"" + Decimal(format->rightIndent) + "\"";
    if (first && format->firstLineIndent != 0) out += " w:firstLine=\"" + Decimal(format->firstLineIndent) + "\"";
    if (withHanging) out += " w:hanging=\"" + Decimal(format->hangingIndent) + "\"";
    out += "/>";
  }
  const bool before = format->GetAttributeChange(DParaFormat::kSpaceBefore);
  const bool after = format->GetAttributeChange(DParaFormat::kSpaceAfter);
  const bool line = format->GetAttributeChange(DParaFormat::kLineSpacing);
  if (before || after || line) {
    out += "<w:spacing";
    if (before) out += " w:before=\"" + Decimal(format->spaceBefore) + "\"";
    if (after) out += " w:after=\"" + Decimal(format->spaceAfter) + "\"";
    if (line) {
      out += " w:line=\"" + Decimal(format->lineSpacing) + "\"";
      // The rule decides the unit of w:line: 360 means one and a half lines without a rule, since
      // 240 is a single line, but 18 points with "exact" or "atLeast".
      if (const char* rule = LineRuleText(*format)) out += std::string(" w:lineRule=\"") + rule + "\"";
    }
    out += "/>";
  }
  if (out.empty()) return NO_ERROR;
  return AppendXmlText(buffer, length, "<w:pPr>" + out + "</w:pPr>");
}

}  // namespace lettrino
