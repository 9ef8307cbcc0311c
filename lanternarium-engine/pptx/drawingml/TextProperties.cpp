// DrawingML paragraph and run properties into the paragraph and character format records: each reader
// sets only what the XML gives and marks it in the record's flags.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"
#include "lanternarium-engine/pptx/drawingml/DXmlFontTable.h"
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"
#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {
namespace {

// The position of a name is the scheme code kept in bits 8 to 15 of autoNumber. SetNumberType
// writes it and GetNumberType turns it back into the name, so reordering the entries changes the
// meaning of stored codes.
constexpr const char* kNumberSchemes[16] = {
    "alphaLcPeriod",  "alphaUcPeriod", "arabicParenR",     "arabicPeriod",  "romanLcParenBoth", "romanLcParenR",
    "romanLcPeriod",  "romanUcPeriod", "alphaLcParenBoth", "alphaLcParenR", "alphaUcParenBoth", "alphaUcParenR",
    "arabicParenBoth", "arabicPlain",  "romanUcParenBoth", "romanUcParenR",
};
// One past the last table index, so GetNumberType answers "arabicPeriod" for it.
constexpr uint32_t kUnknownScheme = 16;
// Also used for picture bullets and as the character set along with automatic numbering.
constexpr uint16_t kRoundBullet = 0x2022;
// The margins a bulleted paragraph gets where the part gives none.
constexpr int32_t kBulletMarginEmu = 347663;
constexpr int32_t kBulletIndentEmu = -342900;
constexpr uint32_t kIndentFlags = kParaLeftMargin | kParaIndent;

// A master unit is 1/576 inch, or 1587.5 EMU, hence the ratio 10 / 15875: 914400 EMU gives 576.
// The product is formed in 64 bits because ten times a large EMU value overflows 32. Negative
// values truncate towards zero.
int32_t EmuToMaster(int32_t emu) { return static_cast<int32_t>(static_cast<int64_t>(emu) * 10 / 15875); }
// One point is 8 master units, so 1200 hundredths of a point give 96.
int32_t CentipointsToMaster(uint32_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value) * 10 / 125); }

// xsd:boolean: "1" and "true" are on; anything else off.
bool IsTrue(const char* value) { return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0; }

void SetStyleBit(PowerPointCharFormat* chars, uint32_t bit, bool on) {
  // The flag is set for "off" as well, so that an explicit off can be told from an attribute that
  // is absent. It covers the style field as a whole, not single bits.
  chars->flags |= kCharStyle;
  if (on)
    chars->style |= bit;
  else
    chars->style &= ~bit;
}

}  // namespace

BrmResult DXmlCommonPart::ParseParagraphProperties(DXMLTokenizerItem* item, const char* name,
                                                   PowerPointParaFormat* para, PowerPointCharFormat* chars) {
  if (item == nullptr || name == nullptr || para == nullptr || chars == nullptr) return ssdmErrNULLPointer;
  const std::string element = name;
  if (const char* align = AttributeValue(*item, "algn")) SetAlignment(align, para);
  if (const char* tab = AttributeValue(*item, "defTabSz")) SetDefaultTab(tab, para);
  // The attributes are read and converted before the loop, because the loop reuses item for the
  // child elements while margin and indent are needed again after it.
  const char* marginText = AttributeValue(*item, "marL");
  const char* indentText = AttributeValue(*item, "indent");
  const bool marginGiven = marginText != nullptr, indentGiven = indentText != nullptr;
  const int32_t margin = marginGiven ? ReadSignedDecimal(marginText) : static_cast<int32_t>(kUnset);
  const int32_t indent = indentGiven ? ReadSignedDecimal(indentText) : static_cast<int32_t>(kUnset);
  if (marginGiven || indentGiven) SetTextIndents(margin, indent, para);
  if (item->type != xmlItemStartTag) return NO_ERROR;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, element.c_str())) break;
    if (IsStartTag(*item, "a:lnSpc")) {
      result = SetSpacing(item, "a:lnSpc", kParaLineSpacing, &para->flags, &para->lineSpacing);
    } else if (IsStartTag(*item, "a:spcBef")) {
      result = SetSpacing(item, "a:spcBef", kParaSpaceBefore, &para->flags, &para->spaceBefore);
    } else if (IsStartTag(*item, "a:spcAft")) {
      result = SetSpacing(item, "a:spcAft", kParaSpaceAfter, &para->flags, &para->spaceAfter);
    } else if (IsStartTag(*item, "a:buClr")) {
      XmlColorData color{};
      result = ParseColorData(item, &color);
      if (result == NO_ERROR) {
        ProcessColorModifications(color, false);
        para->bulletColor = color.processedColor;
        para->flags |= kParaBulletColor;
      }
    } else if (IsTag(*item, "a:defRPr")) {
      result = ParseCharacterProperties(item, "a:defRPr", chars);
    } else if (IsEmptyTag(*item, "a:buChar")) {
      const char* character = AttributeValue(*item, "char");
      if (character != nullptr && character[0] != '\0') {
        uint16_t* wide = nullptr;
        uint32_t count = 0;
        // Only the first UTF-16 unit of the text becomes the bullet. The conversion's own failure
        // code is mapped to the XML error, and the buffer is released on success and failure
        // alike.
        result = Utf8ToWide(character, &wide, &count);
        if (result == NO_ERROR && count > 0) SetBullets(1, wide[0], para);
        if (result == kUtf8ToWideFailed) result = ssdmErrInvalidXml;
        std::free(wide);
      }
    } else if (IsEmptyTag(*item, "a:buAutoNum")) {
      // SetNumbers turns on the bullet and the numbering bit; the type and start setters then
      // change only their own bits of autoNumber, so either attribute may be missing.
      SetNumbers(1, para);
      if (const char* type = AttributeValue(*item, "type")) SetNumberType(type, para);
      if (const char* start = AttributeValue(*item, "startAt")) SetNumberStart(atoui(start), para);
    } else if (IsTag(*item, "a:buBlip")) {
      // The picture itself is not read; a round bullet takes its place.
      SetBullets(1, kRoundBullet, para);
      result = SkipContent(item);
    } else if (IsEmptyTag(*item, "a:buFont")) {
      uint32_t id = kUnset;
      result = ParseFont(item, &id);
      // The id stays kUnset for a theme font reference or when there is no font table, and the
      // bullet font is then left alone.
      if (result == NO_ERROR && id != kUnset) SetBulletFont(id, para);
    } else if (IsEmptyTag(*item, "a:buNone")) {
      SetBullets(0, 0, para);
    } else if (IsEmptyTag(*item, "a:buSzPct") || IsEmptyTag(*item, "a:buSzPts")) {
      SetBulletSize(item, para);
    } else {
      result = SkipContent(item);
    }
    if (result != NO_ERROR) return result;
  }
  // Waits for the end tag because a child element may have switched the bullet on. A bulleted
  // paragraph with marL 457200 and no indent takes the default -342900: the margin becomes 288
  // master units and the first line starts at 288 - 216 = 72. With neither given the results are
  // 219 and 3. Given values are passed again unchanged, since SetTextIndents rewrites both.
  if ((para->bulletFlags & 1) != 0 && (!marginGiven || !indentGiven))
    SetTextIndents(marginGiven ? margin : kBulletMarginEmu, indentGiven ? indent : kBulletIndentEmu, para);
  return NO_ERROR;
}

BrmResult DXmlCommonPart::ParseCharacterProperties(DXMLTokenizerItem* item, const char* name,
                                                   PowerPointCharFormat* chars) {
  if (item == nullptr || name == nullptr || chars == nullptr) return ssdmErrNULLPointer;
  const std::string element = name;
  if (const char* bold = AttributeValue(*item, "b")) SetStyleBit(chars, kStyleBold, IsTrue(bold));
  if (const char* italic = AttributeValue(*item, "i")) SetStyleBit(chars, kStyleItalic, IsTrue(italic));
  if (const char* underline = AttributeValue(*item, "u"))
    SetStyleBit(chars, kStyleUnderline, std::strcmp(underline, "none") != 0);
  if (const char* size = AttributeValue(*item, "sz")) {
    // The attribute is in hundredths of a point and the record holds whole points: 1800 gives 18,
    // and 1050 gives 10.
    chars->size = static_cast<uint16_t>(atoui(size) / 100);
    chars->flags |= kCharSize;
  }
  if (item->type != xmlItemStartTag) return NO_ERROR;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, element.c_str())) return NO_ERROR;
    if (IsTag(*item, "a:latin")) {
      uint32_t id = kUnset;
      result = ParseFont(item, &id);
      if (result == NO_ERROR && id != kUnset) {
        chars->font = static_cast<uint16_t>(id);
        chars->flags |= kCharFont;
      }
      // ParseFont reads attributes only, so the element's content still has to be passed over
      // before the next child is read.
      if (result == NO_ERROR) result = SkipContent(item);
    } else if (IsTag(*item, "a:solidFill")) {
      XmlColorData color{};
      result = ParseColorData(item, &color);
      ProcessColorModifications(color, false);
      chars->color = color.processedColor;
      chars->flags |= kCharColor;
    } else {
      result = SkipContent(item);
    }
    if (result != NO_ERROR) return result;
  }
}

// Reads one level of a list style. The offset must lead to the container element, whose end tag
// stops the loop; elements of other levels are skipped, and a level that is absent leaves both
// records unchanged.
BrmResult DXmlCommonPart::ParseStyleSheet(uint32_t level, uint32_t offset, const char* container,
                                          PowerPointParaFormat* para, PowerPointCharFormat* chars) {
  if (container == nullptr || para == nullptr || chars == nullptr) return ssdmErrNULLPointer;
  BrmResult result = PositionTokenizer(offset);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  result = NextInElement(&tokenizer, &item);
  if (result == NO_ERROR) result = CheckTokenizer(&item, xmlItemStartTag);
  if (result != NO_ERROR) return result;
  if (item.type != xmlItemStartTag) return NO_ERROR;
  char name[24];
  // Levels count from 0 here but from 1 in the element names, so level 0 looks for a:lvl1pPr. Even
  // a ten-digit number needs only 19 bytes with the terminator.
  std::snprintf(name, sizeof name, "a:lvl%upPr", level + 1);
  const std::string end = container;
  for (;;) {
    result = NextInElement(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(item, end.c_str())) return NO_ERROR;
    if (IsTag(item, name))
      result = ParseParagraphProperties(&item, name, para, chars);
    else
      result = SkipContent(&item);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlCommonPart::ParseFont(DXMLTokenizerItem* item, uint32_t* id) {
  if (item == nullptr || id == nullptr) return ssdmErrNULLPointer;
  *id = kUnset;
  const char* typeface = AttributeValue(*item, "typeface");
  // A leading "+" marks a reference to a theme font, such as +mn-lt, rather than a font name. It
  // counts as success with the id left at kUnset, which callers take as no font given.
  if (typeface == nullptr || typeface[0] == '+') return NO_ERROR;
  if (fontTable == nullptr) return NO_ERROR;
  const uint32_t charset = static_cast<uint32_t>(ReadSignedDecimal(AttributeValue(*item, "charset")));
  const uint32_t pitch = static_cast<uint32_t>(ReadSignedDecimal(AttributeValue(*item, "pitchFamily")));
  return fontTable->AddFont(typeface, charset, pitch, id);
}

BrmResult DXmlCommonPart::SetSpacing(DXMLTokenizerItem* item, const char* name, uint32_t flag, uint32_t* flags,
                                     int32_t* out) {
  if (item == nullptr || name == nullptr || flags == nullptr || out == nullptr) return ssdmErrNULLPointer;
  if (item->type != xmlItemStartTag) return NO_ERROR;
  const std::string element = name;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, element.c_str())) return NO_ERROR;
    const bool percent = IsEmptyTag(*item, "a:spcPct"), points = IsEmptyTag(*item, "a:spcPts");
    if (percent || points) {
      // The sign tells the two units apart in one field: percentages are stored as positive whole
      // percents, points as negative master units. So 90000 in a:spcPct gives 90, and 1200 in
      // a:spcPts gives -96. Without val neither the field nor its flag changes.
      if (const char* value = AttributeValue(*item, "val")) {
        *flags |= flag;
        *out = percent ? static_cast<int32_t>(atoui(value) / 1000) : -CentipointsToMaster(atoui(value));
      }
      // Both elements matched as empty tags, so there is no content to skip.
      continue;
    }
    result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

void DXmlCommonPart::SetAlignment(const char* text, PowerPointParaFormat* para) {
  if (text == nullptr || para == nullptr) return;
  // Values other than "ctr" and "r" give 0.
  para->alignment = std::strcmp(text, "ctr") == 0 ? 1 : std::strcmp(text, "r") == 0 ? 2 : 0;
  para->flags |= kParaAlignment;
}

void DXmlCommonPart::SetDefaultTab(const char* text, PowerPointParaFormat* para) {
  if (text == nullptr || para == nullptr) return;
  para->defaultTabSize = static_cast<uint16_t>(static_cast<uint64_t>(atoui(text)) * 10 / 15875);
  para->flags |= kParaDefaultTab;
}

void DXmlCommonPart::SetTextIndents(int32_t marginEmu, int32_t indentEmu, PowerPointParaFormat* para) {
  if (para == nullptr) return;
  // kUnset marks a value that is not given; it counts as 0, and both fields are still written and
  // flagged.
  const bool marginSet = marginEmu != static_cast<int32_t>(kUnset);
  const bool indentSet = indentEmu != static_cast<int32_t>(kUnset);
  const int32_t margin = marginSet ? EmuToMaster(marginEmu) : 0;
  const int32_t indent = indentSet ? EmuToMaster(indentEmu) : 0;
  // The indent is stored as a position rather than an offset: a hanging first line starts at
  // margin plus the negative indent, while a zero or positive one leaves it at the margin. The
  // offset as given remains in indentEmu.
  para->indent = static_cast<uint16_t>(indent < 0 ? margin + indent : margin);
  para->leftMargin = static_cast<uint16_t>(margin);
  para->leftMarginEmu = marginSet ? marginEmu : 0;
  para->indentEmu = indentSet ? indentEmu : 0;
  para->flags |= kIndentFlags;
}

void DXmlCommonPart::SetBullets(uint32_t on, uint16_t character, PowerPointParaFormat* para) {
  if (para == nullptr) return;
  if (on == 0) {
    para->bulletFlags = 0;
    para->flags &= ~static_cast<uint32_t>(kParaBulletFlags);
    return;
  }
  para->bulletFlags = 1;
  para->flags |= kParaBulletFlags;
  // Character 0 switches the bullet on without touching a character set earlier.
  if (character != 0) {
    para->bulletChar = character;
    para->flags |= kParaBulletChar;
  }
}

void DXmlCommonPart::SetBulletFont(uint32_t id, PowerPointParaFormat* para) {
  if (para == nullptr) return;
  para->bulletFont = static_cast<uint16_t>(id);
  para->flags |= kParaBulletFont;
}

void DXmlCommonPart::SetBulletSize(const DXMLTokenizerItem* item, PowerPointParaFormat* para) {
  if (item == nullptr || para == nullptr) return;
  const bool percent = IsEmptyTag(*item, "a:buSzPct");
  for (uint32_t k = 0; k < item->attributeCount; ++k) {
    if (std::strcmp(item->attributes[k].name, "val") != 0) continue;
    const uint32_t value = atoui(item->attributes[k].value);
    // Uses the same sign rule as SetSpacing, but the field is unsigned: 1200 hundredths of a point
    // become -96, stored as 65440, so a reader must convert it back to a signed 16-bit value. A
    // percentage of 75000 is stored as 75.
    const int32_t size = percent ? static_cast<int32_t>(value / 1000) : -CentipointsToMaster(value);
    para->bulletSize = static_cast<uint16_t>(size);
    para->flags |= kParaBulletSize;
  }
}

void DXmlCommonPart::SetNumbers(uint32_t on, PowerPointParaFormat* para) {
  if (para == nullptr) return;
  SetBullets(on, kRoundBullet, para);
  if (on != 0) para->autoNumber |= 1;
}

void DXmlCommonPart::SetNumberStart(uint32_t start, PowerPointParaFormat* para) {
  if (para == nullptr || start < 1 || start > 32767) return;
  // Bit 1 records that a start was given and the upper 16 bits hold it; the lower half keeps the
  // numbering bit and the scheme. Scheme 3 with numbering on and start 5 gives 0x50303. Starts
  // outside 1 to 32767 are ignored.
  para->autoNumber = (para->autoNumber & 0xFFFFu) | 2u | (start << 16);
}

void DXmlCommonPart::SetNumberType(const char* text, PowerPointParaFormat* para) {
  if (text == nullptr || para == nullptr) return;
  uint32_t code = kUnknownScheme;
  for (uint32_t k = 0; k < 16; ++k)
    if (std::strcmp(kNumberSchemes[k], text) == 0) code = k;
  // Clears the old scheme first so that codes do not mix; the start number and the low bits
  // survive. An unknown name is stored as kUnknownScheme.
  para->autoNumber = (para->autoNumber & ~0xFF00u) | (code << 8);
}

void DXmlCommonPart::GetNumberType(const PowerPointParaFormat* para, char* out) {
  if (para == nullptr || out == nullptr) return;
  const uint32_t code = (para->autoNumber >> 8) & 0xFF;
  // The caller's buffer must hold at least 17 bytes, for the longest names of 16 characters and
  // the terminator.
  std::strcpy(out, code < 16 ? kNumberSchemes[code] : "arabicPeriod");
}

}  // namespace lanternarium
