/*
 * Loading runs as a fixed chain: the XML is read into a list sorted by name, missing standard
 * fonts are added to the list and the buffered part, the default font is settled, and last the
 * theme font names are turned into indexes. Lookups by name are binary searches over the order in
 * which StoreFont inserts. Since an index is a position in that list, an insert shifts the fonts
 * behind it, so Load sets the kept indexes only after its last insert.
 */
#include "lettrino-engine/docx-parts/DXmlFontsPart.h"

#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace fonts_part {

// The name and family go into the list, the text goes into the part. They must agree, because the
// next load rebuilds the list entry from the text.
struct StandardFont {
  const char* name;
  unsigned family;
  const char* text;
};

// Added to every font table that lacks them, in this order.
const StandardFont kStandardFonts[] = {
    {"Arial", DXmlFontsPart::kFamilySwiss,
     "<w:font w:name=\"Arial\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>"},
    {"Calibri", DXmlFontsPart::kFamilySwiss,
     "<w:font w:name=\"Calibri\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>"},
    {"Courier New", DXmlFontsPart::kFamilyModern,
     "<w:font w:name=\"Courier New\"><w:charset w:val=\"00\"/><w:family w:val=\"modern\"/></w:font>"},
    {"Symbol", DXmlFontsPart::kFamilyRoman,
     "<w:font w:name=\"Symbol\"><w:charset w:val=\"02\"/><w:family w:val=\"roman\"/></w:font>"},
    {"Times New Roman", DXmlFontsPart::kFamilyRoman,
     "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/></w:font>"},
    {"Wingdings", DXmlFontsPart::kFamilyOther,
     "<w:font w:name=\"Wingdings\"><w:charset w:val=\"02\"/><w:family w:val=\"auto\"/></w:font>"},
};

const char kDefaultFont[] = "Calibri";

// StoreFont's insert and FindFont's search share this order; the search fails to find names if the
// two ever differ. Case counts, so "arial" and "Arial" are two fonts.
int CompareNames(const DXmlFontsPart::FontItem& a, const DXmlFontsPart::FontItem& b) {
  return std::strcmp(a.name, b.name);
}

unsigned FamilyCode(const DXMLTokenizerItem& item) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:val");
  if (value == nullptr) return DXmlFontsPart::kFamilyOther;
  // The names stand in the order of the enum, so "modern" at position 2 gives 1 + 2 = 3,
  // kFamilyModern. Other values, such as "auto", end as kFamilyOther.
  const char* const names[] = {"roman", "swiss", "modern", "script"};
  for (unsigned i = 0; i < 4; ++i)
    if (std::strcmp(value->value, names[i]) == 0) return DXmlFontsPart::kFamilyRoman + i;
  return DXmlFontsPart::kFamilyOther;
}

// The w:name value (references decoded) into the name buffer, cut to its capacity on a character
// boundary; without w:name the buffer keeps the previous font's name.
BrmResult CopyName(const DXMLTokenizerItem& item, char* name) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:name");
  if (value == nullptr) return NO_ERROR;
  char* decoded = CopyXmlAttributeText(value->value, value->valueLength);
  if (decoded == nullptr) return wdmErrMemoryError;
  size_t length = std::strlen(decoded);
  if (length > DXmlFontsPart::kMaxNameLength) {
    // decoded[length] is the first byte dropped. If it continues a UTF-8 character, the cut moves
    // back to that character's lead byte: a two-byte character at 254 and 255 is dropped whole,
    // leaving 254 bytes.
    length = DXmlFontsPart::kMaxNameLength;
    while (length > 0 && (static_cast<unsigned char>(decoded[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(name, decoded, length);
  name[length] = '\0';
  std::free(decoded);
  return NO_ERROR;
}

}  // namespace fonts_part

DXmlFontsPart::DXmlFontsPart() {
  bufferSize = kBufferSize;
  bufferFill = kBufferFill;
}

// FontItem has no destructor, so the name copies made by StoreFont are freed here.
DXmlFontsPart::~DXmlFontsPart() {
  for (unsigned i = 0; i < fonts.GetCount(); ++i) std::free(fonts[i].name);
}

BrmResult DXmlFontsPart::Load(XmlDataLoadParams* params, const char* majorFont, const char* minorFont) {
  BrmResult result = DXmlDataObject::Load(params, kKind);
  if (result == NO_ERROR) result = ParseFontsPart();
  if (result == NO_ERROR) result = AddStandardFonts();
  if (result != NO_ERROR) return result;
  // Must precede the theme fonts, because GetIndexFromName falls back to defaultIndex for a name
  // the list lacks.
  result = ChooseDefaultFont(minorFont);
  if (fonts.GetCount() == 0) return result;
  if (majorFont != nullptr) GetIndexFromName(majorFont, &majorIndex);
  if (minorFont != nullptr) GetIndexFromName(minorFont, &minorIndex);
  return result;
}

// A single pass with two states: items are passed over until the w:fonts start tag, then each
// w:font is gathered up to its end tag. A part without a buffer counts as having no fonts, not as
// an error.
BrmResult DXmlFontsPart::ParseFontsPart() {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return NO_ERROR;
  BrmResult result = StartXmlReading(&tokenizer, buffer);
  char name[kMaxNameLength + 1] = "";
  unsigned family = kFamilyOther;
  bool inFonts = false;
  bool inFont = false;
  while (result == NO_ERROR) {
    DXMLTokenizerItem item{};
    bool end = false;
    result = NextXmlItem(&tokenizer, &item, &end);
    if (result != NO_ERROR || end) break;
    if (!inFonts) {
      inFonts = IsXmlTag(item, xmlItemStartTag, "w:fonts");
    } else if (IsXmlTag(item, xmlItemEndTag, "w:fonts")) {
      // New fonts go in front of this end tag. If it is not reached, the value stays
      // kNoInsertionPoint and AddStandardFonts adds nothing.
      insertionPoint = item.startOffset;
      break;
    } else if (!inFont) {
      const bool empty = IsXmlTag(item, xmlItemEmptyElementTag, "w:font");
      if (!empty && !IsXmlTag(item, xmlItemStartTag, "w:font")) continue;
      result = fonts_part::CopyName(item, name);
      // Without this reset a font lacking w:family would take over the family of the font before
      // it.
      family = kFamilyOther;
      // A font without children has no end tag to store it at.
      if (empty && result == NO_ERROR) result = StoreFont(name, family);
      inFont = !empty;
    } else if (IsXmlTag(item, xmlItemEmptyElementTag, "w:family")) {
      family = fonts_part::FamilyCode(item);
    } else if (item.type == xmlItemStartTag) {
      // An element with content is skipped as a whole, so that its inner tags are not taken for
      // the font's own.
      result = XmlTokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
    } else if (IsXmlTag(item, xmlItemEndTag, "w:font")) {
      result = StoreFont(name, family);
      inFont = false;
    }
  }
  return result;
}

BrmResult DXmlFontsPart::AddStandardFonts() {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr || insertionPoint == kNoInsertionPoint) return NO_ERROR;
  // A repair while the part loads: written straight into the part, not journalled. The position
  // moves past each insert, so the fonts follow one another in table order.
  BrmResult result = buffer->SetPosition(0, insertionPoint);
  for (const auto& font : fonts_part::kStandardFonts) {
    if (result != NO_ERROR) break;
    if (FindFont(font.name) != kNotFound) continue;
    // The part comes first: when the insert fails, the list does not gain a font that the part
    // lacks.
    result = buffer->InsertData(static_cast<uint32_t>(std::strlen(font.text)), font.text);
    if (result == NO_ERROR) result = StoreFont(font.name, font.family);
  }
  return result;
}

uint32_t DXmlFontsPart::FindFont(const char* name) const {
  if (name == nullptr) return kNotFound;
  // The cast only satisfies the field type; the key is used for comparing and does not own the
  // name.
  const FontItem key{const_cast<char*>(name), 0};
  unsigned index = 0;
  return fonts.BinarySearch(&fonts_part::CompareNames, key, &index) ? index : kNotFound;
}

// An absent name still returns NO_ERROR, so a caller that must know whether the font exists uses
// FindFont. On an error *index stays unchanged.
BrmResult DXmlFontsPart::GetIndexFromName(const char* name, uint32_t* index) const {
  if (index == nullptr) return generalErrInvalidParameter;
  if (fonts.GetCount() == 0) return generalErrItemNotFound;
  const uint32_t found = FindFont(name);
  *index = found != kNotFound ? found : defaultIndex;
  return NO_ERROR;
}

uint32_t DXmlFontsPart::GetIndexFromThemeName(const char* themeName) const {
  // Only the first five characters count: "minorHAnsi" gives the minor font, while "majorHAnsi"
  // and null give the major one.
  return themeName != nullptr && std::strncmp(themeName, "minor", 5) == 0 ? minorIndex : majorIndex;
}

BrmResult DXmlFontsPart::GetFont(uint32_t index, wdSmallFFN* font) const {
  if (font == nullptr) return generalErrInvalidParameter;
  // The first check replaces an index beyond the list by the default; the second then catches an
  // empty list, where the default index is out of range too.
  if (index >= fonts.GetCount()) index = defaultIndex;
  if (index >= fonts.GetCount()) return generalErrItemNotFound;
  const FontItem& item = fonts[index];
  font->ff = static_cast<uint8_t>(item.family);
  return font->name.SetString(item.name, static_cast<unsigned>(std::strlen(item.name)), VString::kEncodingUTF8);
}

BrmResult DXmlFontsPart::StoreFont(const char* name, unsigned family) {
  if (name == nullptr) return generalErrInvalidParameter;
  const size_t length = std::strlen(name);
  FontItem item{static_cast<char*>(std::malloc(length + 1)), family};
  if (item.name == nullptr) return wdmErrMemoryError;
  std::memcpy(item.name, name, length + 1);
  // The list owns the copy only once it is added; on failure it is freed here, and whatever the
  // cause, a memory error is reported.
  if (fonts.AddItem(item, &fonts_part::CompareNames) == NO_ERROR) return NO_ERROR;
  std::free(item.name);
  return wdmErrMemoryError;
}

BrmResult DXmlFontsPart::ChooseDefaultFont(const char* name) {
  uint32_t index = FindFont(name);
  if (index == kNotFound) index = FindFont(fonts_part::kDefaultFont);
  BrmResult result = NO_ERROR;
  // Reached when the standard fonts could not be added, for instance without an insertion point.
  // The font then enters the list only, not the part, and is searched again because StoreFont does
  // not return its position.
  if (index == kNotFound) {
    result = StoreFont(fonts_part::kDefaultFont, kFamilySwiss);
    index = result == NO_ERROR ? FindFont(fonts_part::kDefaultFont) : 0;
  }
  defaultIndex = index;
  return result;
}

BrmResult DXmlFontsPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lettrino
