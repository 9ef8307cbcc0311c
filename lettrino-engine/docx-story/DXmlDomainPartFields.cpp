// Fields, symbols and positioned tabs of a story part: the details of the element behind a field
// begin, a w:sym or a w:ptab character, read from the character's XML when the model asks for them.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace domain_part_fields {

// Finds out what a field mark, a symbol or a positioned tab holds by reading its XML on demand.
// ReadItemAt moves the part's tokenizer to the character and reads one item, from which
// ParseField, GetSymbolInfo and GetAbsolutelyPositionedTabInfo work. A w:fldChar field spans many
// items, so ParseField goes on reading from where the tokenizer stands. The instructions of
// w:fldChar and w:fldSimple fields both end up in ParseInstrText, while w:hyperlink is answered
// from its attributes. An element of some other kind is not an error.
bool IsTag(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && XmlItemIs(item, name);
}

bool IsWhite(char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; }

// The next token of the instruction from *at: its start and length; false at the end.
bool NextToken(const char* text, uint32_t length, uint32_t* at, uint32_t* start, uint32_t* tokenLength) {
  while (*at < length && IsWhite(text[*at])) ++*at;
  // White space alone is no token. For " PAGEREF x" the first call sets start 1 and length 7 and
  // leaves *at at 8 for the next call.
  if (*at >= length) return false;
  *start = *at;
  while (*at < length && !IsWhite(text[*at])) ++*at;
  *tokenLength = *at - *start;
  return true;
}

// Tokens point into the instruction and have no terminator of their own, so the lengths must agree
// before the bytes are compared.
bool TokenIs(const char* token, uint32_t length, const char* word) {
  return std::strlen(word) == length && std::memcmp(token, word, length) == 0;
}

// The attribute's value with its references decoded, set as UTF-8 text.
BrmResult SetAttributeText(const DXMLTokenizerAttribute& attribute, VString* text) {
  char* decoded = CopyXmlAttributeText(attribute.value, attribute.valueLength);
  if (decoded == nullptr) return DXmlDomainPart::kNoMemory;
  // A null text means the caller wants only the field type.
  const BrmResult result =
      text != nullptr ? text->SetString(decoded, static_cast<unsigned>(std::strlen(decoded)), VString::kEncodingUTF8)
                      : NO_ERROR;
  std::free(decoded);
  return result;
}

}  // namespace domain_part_fields

using namespace domain_part_fields;

void DXmlDomainPart::SetPackageSources(DXmlFontsPart* fontsPart, DXmlRelationshipPart* relationshipsPart) {
  fonts = fontsPart;
  fontLookup.SetPart(fontsPart);
  // Without this part ParseField cannot resolve an r:id, and such a hyperlink stays kNone.
  relationships = relationshipsPart;
}

// Positions the part at the XML of the character at cp and reads its first item.
BrmResult DXmlDomainPart::ReadItemAt(uint32_t cp, DXMLTokenizerItem* item) {
  uint32_t offset = 0;
  BrmResult result = GetCharacterByteLocation(cp, &offset);
  if (result == NO_ERROR) result = Restart(offset);
  // Leaves the tokenizer just past the item, which is where ParseField takes up the rest of a
  // w:fldChar field.
  if (result == NO_ERROR) result = ReadItem(item);
  return result;
}

BrmResult DXmlDomainPart::GetFieldInformation(uint32_t storyCp, DFieldInfo::FieldType* type, VString* text) {
  if (type == nullptr) return generalErrInvalidParameter;
  *type = DFieldInfo::kNone;
  uint32_t cp = storyCp;
  // Callers count from the start of the story, the byte lookup over the whole document. With no
  // domain manager the two are taken as equal.
  if (domains != nullptr) domains->DomainCP2DocumentCP(storyCp, &cp);
  DXMLTokenizerItem item;
  const BrmResult result = ReadItemAt(cp, &item);
  if (result != NO_ERROR) return result;
  return ParseField(item, type, text);
}

// For a w:fldChar begin mark the tokenizer must stand directly after item, since the instruction
// is read from there.
BrmResult DXmlDomainPart::ParseField(const DXMLTokenizerItem& item, DFieldInfo::FieldType* type, VString* text) {
  if (type == nullptr) return generalErrInvalidParameter;
  *type = DFieldInfo::kNone;
  if (IsTag(item, "w:fldChar")) {
    // Only a begin mark starts a field; the part's end finishes a field that has no end mark.
    if (!XmlAttributeValueIs(FindXmlAttribute(item, "w:fldCharType"), "begin")) return NO_ERROR;
    // An instruction may be spread over several w:instrText elements, even in mid-word, so the
    // pieces are joined before they are split into tokens.
    std::string instruction;
    // Counts the fields nested inside this instruction. After an inner begin it is 1, so the inner
    // text and separator are passed over until the inner end brings it back to 0.
    int32_t depth = 0;
    DXMLTokenizerItem next;
    for (;;) {
      BrmResult result = ReadItem(&next);
      if (result == xmlTokenizerEndOfInput) break;
      if (result != NO_ERROR) return result;
      if (IsTag(next, "w:fldChar")) {
        const DXMLTokenizerAttribute* kind = FindXmlAttribute(next, "w:fldCharType");
        if (XmlAttributeValueIs(kind, "begin")) {
          ++depth;
        } else if (XmlAttributeValueIs(kind, "end")) {
          if (depth == 0) break;
          --depth;
        } else if (XmlAttributeValueIs(kind, "separate") && depth == 0) {
          // The field's own separator ends the instruction; what follows is its result.
          break;
        }
        continue;
      }
      if (depth != 0 || next.type != xmlItemStartTag || !XmlItemIs(next, "w:instrText")) continue;
      result = ReadItem(&next);
      if (result == xmlTokenizerEndOfInput) break;
      if (result != NO_ERROR) return result;
      // An element without text yields its end tag here, which adds nothing.
      if (next.type != xmlItemCharacterData || next.length == 0) continue;
      char* decoded = CopyXmlAttributeText(next.text, next.length);
      if (decoded == nullptr) return kNoMemory;
      try {
        instruction += decoded;
      } catch (const std::bad_alloc&) {
        // The decoded copy is a plain C allocation, so it has to be freed by hand before the
        // exception becomes an error code.
        std::free(decoded);
        return kNoMemory;
      }
      std::free(decoded);
    }
    if (instruction.empty()) return NO_ERROR;
    return ParseInstrText(instruction.data(), static_cast<uint32_t>(instruction.size()), type, text);
  }
  // From here on only start tags count: an empty w:fldSimple or w:hyperlink encloses nothing and
  // is reported as no field.
  if (item.type != xmlItemStartTag) return NO_ERROR;
  if (XmlItemIs(item, "w:fldSimple")) {
    const DXMLTokenizerAttribute* instr = FindXmlAttribute(item, "w:instr");
    if (instr == nullptr) return NO_ERROR;
    char* decoded = CopyXmlAttributeText(instr->value, instr->valueLength);
    if (decoded == nullptr) return kNoMemory;
    const BrmResult result = ParseInstrText(decoded, static_cast<uint32_t>(std::strlen(decoded)), type, text);
    std::free(decoded);
    return result;
  }
  if (!XmlItemIs(item, "w:hyperlink")) return NO_ERROR;
  // An anchor takes precedence: when r:id is present as well, the relationship is not consulted.
  if (const DXMLTokenizerAttribute* anchor = FindXmlAttribute(item, "w:anchor")) {
    *type = DFieldInfo::kInternalHyperlink;
    return SetAttributeText(*anchor, text);
  }
  const DXMLTokenizerAttribute* id = FindXmlAttribute(item, "r:id");
  if (id == nullptr || relationships == nullptr) return NO_ERROR;
  char* idText = CopyXmlAttributeText(id->value, id->valueLength);
  if (idText == nullptr) return kNoMemory;
  char* target = nullptr;
  BrmResult result = relationships->GetRelationshipPath(idText, &target, false);
  std::free(idText);
  // A lookup that succeeds without a target leaves the type at kNone.
  if (result != NO_ERROR || target == nullptr) return result;
  *type = DFieldInfo::kExternalHyperlink;
  if (text != nullptr) result = text->SetString(target, static_cast<unsigned>(std::strlen(target)), VString::kEncodingUTF8);
  std::free(target);
  return result;
}

// The first word picks the type; for HYPERLINK and PAGEREF the first later word that is neither a
// switch nor an empty pair of quotes becomes the text. HYPERLINK \l "_Toc5" starts as external,
// turns internal at \l and gives _Toc5.
BrmResult DXmlDomainPart::ParseInstrText(const char* instruction, uint32_t length, DFieldInfo::FieldType* type,
                                         VString* text) {
  if (type == nullptr || (instruction == nullptr && length != 0)) return generalErrInvalidParameter;
  *type = DFieldInfo::kNone;
  uint32_t at = 0, start = 0, size = 0;
  if (!NextToken(instruction, length, &at, &start, &size)) return NO_ERROR;
  const char* token = instruction + start;
  if (TokenIs(token, size, "HYPERLINK")) {
    *type = DFieldInfo::kExternalHyperlink;
  } else if (TokenIs(token, size, "PAGEREF")) {
    *type = DFieldInfo::kPageReference;
  } else {
    // A table of contents reports its type only; text is left as the caller passed it, as it is
    // for unknown fields.
    if (TokenIs(token, size, "TOC")) *type = DFieldInfo::kTableOfContents;
    return NO_ERROR;
  }
  while (NextToken(instruction, length, &at, &start, &size)) {
    token = instruction + start;
    if (token[0] == '\\') {
      if (TokenIs(token, size, "\\l")) *type = DFieldInfo::kInternalHyperlink;
      continue;
    }
    // The length test keeps a lone quote from counting as both the opening and the closing one,
    // which would make size wrap below zero.
    if (size >= 2 && token[0] == '"' && token[size - 1] == '"') {
      ++token;
      size -= 2;
      if (size == 0) continue;
    }
    return text != nullptr ? text->SetString(token, size, VString::kEncodingUTF8) : NO_ERROR;
  }
  return NO_ERROR;
}

// Outputs are written only when their attribute is found, so the caller's starting values survive
// a character that is not a w:sym.
BrmResult DXmlDomainPart::GetSymbolInfo(uint32_t cp, VString* character, uint32_t* font) {
  DXMLTokenizerItem item;
  const BrmResult result = ReadItemAt(cp, &item);
  if (result != NO_ERROR || item.type != xmlItemEmptyElementTag || !XmlItemIs(item, "w:sym")) return result;
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& attribute = item.attributes[i];
    const std::string name(attribute.name, attribute.nameLength);
    if (name == "w:font" && font != nullptr && fonts != nullptr) {
      char* decoded = CopyXmlAttributeText(attribute.value, attribute.valueLength);
      if (decoded == nullptr) return kNoMemory;
      uint32_t index = 0;
      const BrmResult found = fonts->GetIndexFromName(decoded, &index);
      std::free(decoded);
      // A font name the fonts part does not know is no error; *font keeps its value.
      if (found == NO_ERROR) *font = index;
    } else if (name == "w:char" && character != nullptr) {
      // Hexadecimal in either case; the font's private-use offset (F0xx) is dropped with the top bits.
      char digits[9] = {};
      // Eight digits at most, which leaves the ninth, zeroed byte of the buffer as terminator.
      const uint32_t count = attribute.valueLength < 8 ? attribute.valueLength : 8;
      for (uint32_t k = 0; k < count; ++k) {
        const char c = attribute.value[k];
        digits[k] = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
      }
      // For "F0b7" the digits become F0B7, and the mask leaves 0x0B7.
      const auto value = static_cast<unsigned short>(ParseHexString(digits, count) & 0xFFF);
      const BrmResult set = character->SetString(&value, 1, VString::kEncodingUTF16LE);
      if (set != NO_ERROR) return set;
    }
  }
  return NO_ERROR;
}

// Both outputs start at 0 and keep it for a character that is not a w:ptab, for an alignment other
// than center or right, and for a leader outside the table, such as none.
BrmResult DXmlDomainPart::GetAbsolutelyPositionedTabInfo(uint32_t cp, uint32_t* alignment, uint32_t* leader) {
  if (alignment == nullptr || leader == nullptr) return generalErrInvalidParameter;
  *alignment = 0;
  *leader = 0;
  DXMLTokenizerItem item;
  const BrmResult result = ReadItemAt(cp, &item);
  if (result != NO_ERROR || item.type != xmlItemEmptyElementTag || !XmlItemIs(item, "w:ptab")) return result;
  const DXMLTokenizerAttribute* align = FindXmlAttribute(item, "w:alignment");
  if (XmlAttributeValueIs(align, "center")) *alignment = 1;
  else if (XmlAttributeValueIs(align, "right")) *alignment = 2;
  static const struct {
    const char* name;
    uint32_t value;
  } kLeaders[] = {{"dot", 1}, {"hyphen", 2}, {"underscore", 3}, {"middleDot", 5}};
  const DXMLTokenizerAttribute* fill = FindXmlAttribute(item, "w:leader");
  for (const auto& l : kLeaders)
    if (XmlAttributeValueIs(fill, l.name)) *leader = l.value;
  return NO_ERROR;
}

}  // namespace lettrino
