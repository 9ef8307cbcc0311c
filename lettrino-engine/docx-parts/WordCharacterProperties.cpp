// The run property reader (w:rPr) and the attributes of tracked changes.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

namespace word_character_properties {

// An on/off run property: the element name, and the bit it controls in one of the two flag words
// of the record. The mask uses the same word and bit.
struct Toggle {
  const char* name;
  bool second;  // a bit of flags2 rather than flags
  uint16_t bit;
};

constexpr Toggle kToggles[] = {
    {"w:b", false, kChpBold},         {"w:i", false, kChpItalic},   {"w:outline", false, kChpOutline},
    {"w:smallCaps", false, kChpSmallCaps}, {"w:caps", false, kChpCaps}, {"w:vanish", false, kChpVanish},
    {"w:strike", false, kChpStrike},  {"w:shadow", false, kChpShadow}, {"w:emboss", true, kChpEmboss},
    {"w:imprint", true, kChpImprint}, {"w:dstrike", true, kChpDStrike},
};

// The part of issIco that w:vertAlign owns; the other bits of that field must survive a change.
constexpr uint16_t kIssBits = 0x0007;
constexpr uint16_t kHighlightOn = 0x20;

const Toggle* FindToggle(const DXMLTokenizerItem& item) {
  for (const Toggle& toggle : kToggles) {
    if (XmlItemIs(item, toggle.name)) return &toggle;
  }
  return nullptr;
}

// The element alone means on, so the bit is set first and cleared only when a w:val reads as
// false. The mask bit is set in both cases, which lets an explicit "off" be told from a property
// that was not given.
void ApplyToggle(const Toggle& toggle, const DXMLTokenizerItem& item, wdSmallCHP* chp, wdSmallCHP* mask) {
  uint16_t& flags = toggle.second ? chp->flags2 : chp->flags;
  flags |= toggle.bit;
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    if (XmlAttributeIs(item.attributes[i], "w:val") && !GetXMLBooleanAttrValue(item, i)) {
      flags &= static_cast<uint16_t>(~toggle.bit);
      break;
    }
  }
  (toggle.second ? mask->flags2 : mask->flags) |= toggle.bit;
}

// The word "auto" has no number of its own, so the caller supplies the colour it stands for; other
// text is read as hexadecimal.
uint32_t ColourValue(const DXMLTokenizerAttribute& value, uint32_t automatic) {
  if (value.valueLength == 4 && std::memcmp(value.value, "auto", 4) == 0) return automatic;
  return ParseHexString(value.value, value.valueLength);
}

// w:rFonts: w:ascii and w:asciiTheme win over w:hAnsi and w:hAnsiTheme in either order.
void ApplyFonts(const DXMLTokenizerItem& item, IXmlFontLookup* fonts, wdSmallCHP* chp, wdSmallCHP* mask) {
  // Set once an ascii name has been stored, after which hAnsi is ignored. With hAnsi first, its
  // index is stored and then overwritten by ascii; with ascii first, the later hAnsi is skipped.
  // Both orders end with the ascii font.
  bool asciiSet = false;
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    const bool ascii = XmlAttributeIs(a, "w:ascii") || XmlAttributeIs(a, "w:asciiTheme");
    const bool hAnsi = XmlAttributeIs(a, "w:hAnsi") || XmlAttributeIs(a, "w:hAnsiTheme");
    const bool eastAsia = XmlAttributeIs(a, "w:eastAsia") || XmlAttributeIs(a, "w:eastAsiaTheme");
    if (!ascii && !eastAsia && !(hAnsi && !asciiSet)) continue;
    // The theme variants are told by their last five bytes, and the length test keeps the pointer
    // arithmetic inside the name.
    const bool theme = a.nameLength > 5 && std::memcmp(a.name + a.nameLength - 5, "Theme", 5) == 0;
    const uint16_t index = theme ? fonts->GetIndexFromThemeName(a.value) : fonts->GetIndexFromName(a.value);
    if (eastAsia) {
      chp->ftcFE = index;
      mask->ftcFE = 1;
      continue;
    }
    chp->ftcAscii = index;
    mask->ftcAscii = 1;
    asciiSet = asciiSet || ascii;
  }
}

void ApplyShading(const DXMLTokenizerItem& item, wdSmallCHP* chp, wdSmallCHP* mask) {
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    if (XmlAttributeIs(a, "w:val")) {
      chp->ipat = ParseShadingPattern(item, i);
      mask->ipat = 1;
    } else if (XmlAttributeIs(a, "w:color")) {
      chp->cvFore = ColourValue(a, 0);
      mask->cvFore = 1;
    } else if (XmlAttributeIs(a, "w:fill")) {
      // An automatic fill becomes white, while an automatic pattern colour above becomes 0.
      chp->cvBack = ColourValue(a, 0x00FFFFFF);
      mask->cvBack = 1;
    }
  }
}

// The index of the item's w:val attribute, or the attribute count when it has none.
unsigned ValueIndex(const DXMLTokenizerItem& item) {
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    if (XmlAttributeIs(item.attributes[i], "w:val")) return i;
  }
  return item.attributeCount;
}

// One empty element of a w:rPr; a tracked-change copy failure is the only error.
BrmResult ApplyRunElement(const DXMLTokenizerItem& item, IXmlStyleLookup* styles, IXmlFontLookup* fonts,
                          wdSmallCHP* chp, wdSmallCHP* mask, TrackedElement* insertion, TrackedElement* deletion) {
  // Toggles are tried first because they share one rule. The elements below each have their own,
  // and those that need a w:val leave both value and mask untouched without it.
  if (const Toggle* toggle = FindToggle(item)) {
    ApplyToggle(*toggle, item, chp, mask);
    return NO_ERROR;
  }
  const DXMLTokenizerAttribute* val = FindXmlAttribute(item, "w:val");
  if (XmlItemIs(item, "w:rStyle")) {
    if (styles == nullptr || val == nullptr) return NO_ERROR;
    chp->istd = styles->GetIndexFromId(val->value);
    mask->istd = 1;
  } else if (XmlItemIs(item, "w:rFonts")) {
    if (fonts != nullptr) ApplyFonts(item, fonts, chp, mask);
  } else if (XmlItemIs(item, "w:sz")) {
    if (val == nullptr) return NO_ERROR;
    // The number is kept in the half-points that w:sz is written in: 24 means 12 points.
    chp->hps = static_cast<uint16_t>(XmlDecimalValue(*val));
    mask->hps = 1;
  } else if (XmlItemIs(item, "w:color")) {
    if (val == nullptr) return NO_ERROR;
    chp->cv = ColourValue(*val, 0);
    mask->cv = 1;
  } else if (XmlItemIs(item, "w:highlight")) {
    // Without a w:val the index passed equals the attribute count, so the parser settles what a
    // missing value gives. The extra bit is set whichever colour comes back.
    chp->icoHighlight = ParseHighlightColor(item, ValueIndex(item)) | kHighlightOn;
    mask->icoHighlight = 1;
  } else if (XmlItemIs(item, "w:vertAlign")) {
    uint16_t iss = 0;
    if (val != nullptr && val->valueLength == 11 && std::memcmp(val->value, "superscript", 11) == 0) iss = 1;
    if (val != nullptr && val->valueLength == 9 && std::memcmp(val->value, "subscript", 9) == 0) iss = 2;
    // Only the low three bits are replaced: 0x0031 with "subscript" becomes 0x0032. A missing or
    // other value gives 0 there and is still marked, so it can cancel a raised or lowered position
    // that was inherited.
    chp->issIco = static_cast<uint16_t>((chp->issIco & ~kIssBits) | iss);
    mask->issIco |= kIssBits;
  } else if (XmlItemIs(item, "w:u")) {
    chp->kul = ParseUnderlineType(item, ValueIndex(item));
    mask->kul = 1;
  } else if (XmlItemIs(item, "w:shd")) {
    ApplyShading(item, chp, mask);
  } else if (XmlItemIs(item, "w:ins")) {
    if (insertion != nullptr) return ParseTrackedElement(item, insertion);
  } else if (XmlItemIs(item, "w:del")) {
    if (deletion != nullptr) return ParseTrackedElement(item, deletion);
  }
  return NO_ERROR;
}

// A malloc'ed NUL-terminated copy of an attribute value, replacing (and freeing) *text.
BrmResult ReplaceText(const DXMLTokenizerAttribute& value, char** text) {
  // The sum is made in size_t so that the extra byte for the terminator cannot wrap a 32-bit
  // length.
  char* copy = static_cast<char*>(std::malloc(value.valueLength + size_t(1)));
  if (copy == nullptr) return generalErrMemoryError;
  std::memcpy(copy, value.value, value.valueLength);
  copy[value.valueLength] = '\0';
  // The old text is released only after the copy exists, so running out of memory leaves *text as
  // it was.
  std::free(*text);
  *text = copy;
  return NO_ERROR;
}

}  // namespace word_character_properties

using namespace word_character_properties;

// Releases both strings and resets the record, so that it can be filled again or freed a second
// time. The strings must come from malloc or be null.
void FreeTrackedElement(TrackedElement* element) {
  if (element == nullptr) return;
  std::free(element->identifier);
  std::free(element->author);
  *element = TrackedElement{};
}

// Fills the record from the attributes that are present; fields without an attribute keep what
// they held. The record must be initialised beforehand, because replaced strings are freed. If the
// author cannot be copied, the new identifier stays in place and still has to be freed by the
// owner.
BrmResult ParseTrackedElement(const DXMLTokenizerItem& item, TrackedElement* element) {
  if (element == nullptr) return generalErrInvalidParameter;
  if (const DXMLTokenizerAttribute* id = FindXmlAttribute(item, "w:id")) {
    const BrmResult rc = ReplaceText(*id, &element->identifier);
    if (rc != NO_ERROR) return rc;
  }
  if (const DXMLTokenizerAttribute* author = FindXmlAttribute(item, "w:author")) {
    const BrmResult rc = ReplaceText(*author, &element->author);
    if (rc != NO_ERROR) return rc;
  }
  if (const DXMLTokenizerAttribute* date = FindXmlAttribute(item, "w:date")) {
    element->date = ParseDateTime(date->value, date->valueLength);
  }
  return NO_ERROR;
}

// In a mask a non-zero field means "was given", so these two are cleared explicitly on top of the
// default construction.
wdSmallCHP EmptyChpMask() {
  wdSmallCHP mask;
  mask.hps = 0;
  mask.istd = 0;
  return mask;
}

// Applies the children of a w:rPr one after another onto chp, so a later element overrides an
// earlier one for the same property. Values not mentioned keep what the caller put there. The
// caller's mask is added to, not restarted, and may be null; chp may not.
BrmResult ParseCharacterProperties(DXMLTokenizer* tokenizer, IXmlStyleLookup* styles, IXmlFontLookup* fonts,
                                   wdSmallCHP* chp, wdSmallCHP* mask, TrackedElement* insertion,
                                   TrackedElement* deletion) {
  if (tokenizer == nullptr || chp == nullptr) return generalErrInvalidParameter;
  wdSmallCHP marks = mask != nullptr ? *mask : EmptyChpMask();
  BrmResult rc = NO_ERROR;
  for (;;) {
    DXMLTokenizerItem item{};
    bool ended = false;
    rc = NextPropertyItem(tokenizer, &item, &ended);
    if (rc != NO_ERROR || ended) break;
    if (item.type == xmlItemStartTag) {
      // An element with content is passed over whole, so that properties nested inside it are not
      // applied to this run.
      rc = tokenizer->SkipElement(nullptr, nullptr);
    } else if (item.type == xmlItemEmptyElementTag) {
      rc = ApplyRunElement(item, styles, fonts, chp, &marks, insertion, deletion);
    }
    if (rc != NO_ERROR) break;
  }
  // The marks are handed back after an error too, because chp may already hold the values read
  // before it.
  if (mask != nullptr) *mask = marks;
  return rc;
}

}  // namespace lettrino
