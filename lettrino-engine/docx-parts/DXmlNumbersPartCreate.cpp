// Creating a numbering definition: a new w:abstractNum (copied from the list it was loaded from, or
// built from the list format's levels) and a new w:num, inserted through the tracked insert.
#include <cstdio>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/StylesPartText.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace numbers_part_create {

// New numIds are handed out as unsigned short, so 65535 is the last one that fits.
constexpr uint32_t kMaxNumId = 0xFFFF;

// The buffer has room for the longest value, 4294967295, with its ten digits and terminator.
std::string Decimal(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u", value);
  return text;
}

// Level text other than placeholders, as attribute text: UTF-8 with the markup characters escaped;
// control characters XML cannot hold as they are become character references.
void AppendLevelText(std::string* out, const std::u16string& units) {
  // Each round writes one run of ordinary units and then the control character that ended it, if
  // there is one. For "a", a tab and "b" that gives "a", a character reference to 9, and "b".
  // Units 0 to 8 do not get here, because BuildLevels cuts the text at them.
  size_t start = 0;
  while (start < units.size()) {
    size_t end = start;
    while (end < units.size() && units[end] >= 0x20) ++end;
    if (end > start) {
      VString run;
      if (run.SetString(reinterpret_cast<const unsigned short*>(units.data() + start), static_cast<unsigned>(end - start),
                        VString::kEncodingUTF16LE) == NO_ERROR &&
          run.Convert(VString::kEncodingUTF8) == NO_ERROR && run.GetNarrowStringPointer() != nullptr) {
        const char* text = run.GetNarrowStringPointer();
        std::string escaped(EscapedXmlLength(text), '\0');
        WriteEscapedXml(&escaped[0], text);
        *out += escaped;
      }
    }
    if (end < units.size()) *out += "&#" + Decimal(units[end]) + ";";
    start = end + 1;
  }
}

// Uses the same codes as LevelFormatCode, in the other direction. A code without a name, such as
// 0, gives nullptr, and BuildLevels then leaves out w:numFmt.
const char* NumberFormatName(uint8_t code) {
  switch (code) {
    case 1: return "upperRoman";
    case 2: return "lowerRoman";
    case 3: return "upperLetter";
    case 4: return "lowerLetter";
    case 5: return "ordinal";
    case 23: return "bullet";
    default: return nullptr;
  }
}

// These codes match the two low flag bits that ParseListLevel sets from w:lvlJc.
const char* AlignmentName(uint8_t code) {
  switch (code) {
    case 0: return "left";
    case 1: return "center";
    case 2: return "right";
    default: return nullptr;
  }
}

}  // namespace numbers_part_create

using namespace numbers_part_create;

// Writes all nine levels whatever the list type. The caller supplies the enclosing start and end
// tags.
std::string DXmlNumbersPart::BuildLevels(const ListDefinition& format) {
  std::string out;
  if (format.type == 0 || format.type == 1) out += "<w:multiLevelType w:val=\"singlelevel\"/>";
  if (format.type == 2) out += "<w:multiLevelType w:val=\"multilevel\"/>";
  for (unsigned i = 0; i < kLevels; ++i) {
    const ListDefinition::Level& level = format.levels[i];
    out += "<w:lvl w:ilvl=\"" + Decimal(i) + "\"><w:start w:val=\"" + Decimal(level.start) + "\"/>";
    if (const char* name = NumberFormatName(level.numberFormat)) out += std::string("<w:numFmt w:val=\"") + name + "\"/>";
    out += "<w:lvlText w:val=\"";
    size_t start = 0;
    // This inner i indexes the text, not the level. The loop runs one step past the last unit so
    // that text after the final placeholder is written too. The units 0, ".", 1 come out as
    // "%1.%2".
    for (size_t i = 0; i <= level.text.size(); ++i) {
      if (i < level.text.size() && level.text[i] > 8) continue;
      AppendLevelText(&out, level.text.substr(start, i - start));
      if (i < level.text.size()) out += "%" + Decimal(level.text[i] + 1u);
      start = i + 1;
    }
    out += "\"/>";
    if (const char* name = AlignmentName(level.alignment)) out += std::string("<w:lvlJc w:val=\"") + name + "\"/>";
    out += "</w:lvl>";
  }
  return out;
}

// Everything of the list's w:abstractNum after its start tag, its end tag included.
BrmResult DXmlNumbersPart::AbstractBody(uint32_t numId, std::string* body) {
  unsigned index = 0;
  BrmResult result = FindList(numId, &index);
  if (result != NO_ERROR) return result;
  // The start tag is left out of the copy because the new definition needs its own id there.
  const uint32_t offset = instances[index].abstractOffset;
  if (offset == 0) return wdmErrCorruptedLVLFData;
  result = ReadAt(offset);
  DXMLTokenizerItem item{};
  if (result == NO_ERROR) result = PartTokenizerResult(tokenizer.ParseItem(&item));
  if (result != NO_ERROR) return result;
  if (!IsXmlTag(item, xmlItemStartTag, "w:abstractNum")) return wdmErrCorruptedLVLFData;
  // ReadAt began at offset, so item offsets are relative to it: a definition at 200 with a 30-byte
  // start tag has its body at 230.
  const uint32_t from = offset + item.endOffset;
  unsigned start = 0, end = 0;
  result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
  if (result != NO_ERROR) return result;
  const uint32_t to = offset + end;
  body->assign(to - from, '\0');
  unsigned got = to - from;
  // The tokenizer only found the range; the bytes are now read raw, so the copy is exact. On a
  // failure body may already have been resized, which is fine for CreateListDefinition because it
  // then assigns its own text.
  result = GetStreamBuffer()->SetPosition(0, from);
  if (result == NO_ERROR && got > 0) result = GetStreamBuffer()->ReadData(&(*body)[0], &got);
  if (result == NO_ERROR && got != to - from) result = wdmErrCorruptedLVLFData;
  return result;
}

BrmResult DXmlNumbersPart::InsertAt(uint32_t position, const std::string& text) {
  BrmResult result = GetStreamBuffer()->SetPosition(0, position);
  if (result == NO_ERROR) result = InsertAndTrack(text.data(), static_cast<uint32_t>(text.size()));
  return result;
}

// Takes the next two ids, inserts the definition, then the instance that refers to it, and parses
// the part again. With highest ids 3 and 7, the new definition is 4 and the new list is 8. The ids
// are raised before the inserts, so a failed call leaves a gap in the numbering.
BrmResult DXmlNumbersPart::CreateListDefinition(const ListDefinition* format, unsigned short* numId) {
  if (format == nullptr || numId == nullptr) return generalErrInvalidParameter;
  if (GetStreamBuffer() == nullptr) return wdmErrCorruptedLVLFData;
  if (highestNumId >= kMaxNumId) return generalErrIndexOutOfRange;
  const uint32_t abstractNumId = ++highestAbstractNumId;
  const uint32_t newNumId = ++highestNumId;
  std::string body;
  // A list whose definition cannot be read is written from the format's levels: the part stays
  // well-formed either way.
  if (format->loadedFromNumId == 0 || AbstractBody(format->loadedFromNumId, &body) != NO_ERROR)
    body = BuildLevels(*format) + "</w:abstractNum>";
  const std::string abstractText = "<w:abstractNum w:abstractNumId=\"" + Decimal(abstractNumId) + "\">" + body;
  BrmResult result = InsertAt(abstractInsertion, abstractText);
  if (result != NO_ERROR) return result;
  // The insert moved everything at or behind it. With positions 400 and 900 and 300 bytes of text,
  // they become 700 and 1200. Equality counts as well: when both positions coincide, as after an
  // empty root was rewritten, the w:num must land behind its definition.
  if (instanceInsertion >= abstractInsertion) instanceInsertion += static_cast<uint32_t>(abstractText.size());
  abstractInsertion += static_cast<uint32_t>(abstractText.size());
  const std::string numText = "<w:num w:numId=\"" + Decimal(newNumId) + "\"><w:abstractNumId w:val=\"" +
                              Decimal(abstractNumId) + "\"/></w:num>";
  result = InsertAt(instanceInsertion, numText);
  if (result != NO_ERROR) return result;
  *numId = static_cast<unsigned short>(newNumId);
  // The inserts made the stored offsets of later elements stale, so the index is read afresh.
  // numId is already set by then.
  return Rebuild();
}

}  // namespace lettrino
