// Adding one of the built-in default styles to the part the first time the user applies it: its
// fixed XML goes in before "</w:styles>" through the tracked insert, so that undo takes it out.
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace styles_part_add {

// Casing is ignored, so a list entry with the id "heading1" still finds the table row "Heading1".
bool SameIdIgnoringCase(const char* a, const std::string& b) { return strcasecmp(a, b.c_str()) == 0; }

// These two numbers repeat the ones that mXMLStyleNamesByStyleId gives "Normal" and
// "DefaultParagraphFont". MarkAdded looks the list entries up by them, so table and constants have
// to change together.
constexpr unsigned kLocaleNormal = 0;
constexpr unsigned kLocaleDefaultParagraphFont = 65;

}  // namespace styles_part_add

using namespace styles_part_add;

// The text, the new entry in positions and the moved insertion point belong together, and a
// failure returns before the last two change. With 12 positions and insertionPosition 5000, a
// 200-byte style gets istd 12 and position 5000, and the next style goes in at 5200.
BrmResult DXmlStylesPart::InsertStyleText(const char* xml, size_t length, unsigned* istd) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr || insertionPosition == 0x7FFF7FFF) return generalErrUnknownError;
  // Written as a subtraction so that the test itself cannot wrap. It keeps the cast of length and
  // the later sum within 32 bits: at insertionPosition 4294967000 a length of 295 passes and 296
  // is refused.
  if (length > UINT32_MAX - insertionPosition) return generalErrInvalidParameter;
  BrmResult result = buffer->SetPosition(0, insertionPosition);
  if (result == NO_ERROR) result = InsertAndTrack(xml, static_cast<uint32_t>(length));
  if (result != NO_ERROR) return result;
  *istd = static_cast<unsigned>(positions.size());
  // The istd was taken from the size before this push, so it is the index of this very entry, and
  // positions[istd] leads back to the start of the style's XML.
  positions.push_back(insertionPosition);
  insertionPosition += static_cast<uint32_t>(length);
  return NO_ERROR;
}

// A lookup result of 0 means that the list has no entry for the locale id. The style is in the
// part by then, so that case is passed over without an error.
void DXmlStylesPart::MarkAdded(unsigned localeStyleId, unsigned istd) {
  unsigned index = 0;
  if (GetStyleIndexFromLocaleStyleId(localeStyleId, &index) == 0) return;
  styleList[index]->inPart = true;
  styleList[index]->istd = istd;
}

// The default paragraph font is recognised before the range check, so its index need not lie
// inside styleList. Neither this method nor those it calls look at inPart, so it is meant for a
// style that is not in the part yet.
BrmResult DXmlStylesPart::AddStyle(unsigned index) {
  if (index == kIndexDefaultParagraphFont) return AddDefaultParagraphFontStyle();
  if (index >= styleList.size()) return generalErrIndexOutOfRange;
  if (SameIdIgnoringCase("Normal", styleList[index]->styleId)) return AddNormalStyle();
  return AddStyleInternal(index);
}

BrmResult DXmlStylesPart::AddNormalStyle() {
  const DefaultStyle* normal = nullptr;
  // The table must keep a row spelled exactly "Normal", since the pointer found here is used
  // straight after the loop.
  for (unsigned i = 0; i < mDefaultStylesCount && normal == nullptr; ++i)
    if (std::strcmp(mDefaultStyles[i].styleId, "Normal") == 0) normal = &mDefaultStyles[i];
  unsigned istd = 0;
  BrmResult result = InsertStyleText(normal->xml, std::strlen(normal->xml), &istd);
  if (result != NO_ERROR) return result;
  StoreName("Normal", istd);
  hasNormal = true;
  // A default paragraph style that is already known keeps its role; Normal takes it only while
  // there is none.
  if (defaultParagraphStyle == kNoStyle) defaultParagraphStyle = istd;
  MarkAdded(kLocaleNormal, istd);
  return NO_ERROR;
}

BrmResult DXmlStylesPart::AddDefaultParagraphFontStyle() {
  unsigned istd = 0;
  BrmResult result = InsertStyleText(kDefaultParagraphFontXml, std::strlen(kDefaultParagraphFontXml), &istd);
  if (result != NO_ERROR) return result;
  StoreName("DefaultParagraphFont", istd);
  hasDefaultParagraphFont = true;
  MarkAdded(kLocaleDefaultParagraphFont, istd);
  return NO_ERROR;
}

// Missing bases go in before the style that names them, so they get the lower istds. Adding
// Heading1 to a part with five positions and neither base gives DefaultParagraphFont 5, Normal 6
// and Heading1 7.
BrmResult DXmlStylesPart::AddStyleInternal(unsigned index) {
  XMLStyleInfo* info = styleList[index];
  const DefaultStyle* style = nullptr;
  for (unsigned i = 0; i < mDefaultStylesCount && style == nullptr; ++i)
    if (SameIdIgnoringCase(mDefaultStyles[i].styleId, info->styleId)) style = &mDefaultStyles[i];
  // A built-in id without XML of its own, such as "Caption", ends here before anything has been
  // inserted.
  if (style == nullptr) return generalErrInvalidParameter;
  // The test is for "not a plain paragraph style" because the rows of kind 5 also carry a linked
  // character style based on DefaultParagraphFont.
  const bool needsDefaultParagraphFont = style->kind != kParagraphStyle;
  // This is a match on the literal text, closing quote included, so the table XML has to spell the
  // element in just this way. NoSpacing has no w:basedOn and therefore does not pull Normal in.
  const bool needsNormal = std::strstr(style->xml, "<w:basedOn w:val=\"Normal\"/>") != nullptr;
  BrmResult result = NO_ERROR;
  if (needsDefaultParagraphFont && !hasDefaultParagraphFont) result = AddDefaultParagraphFontStyle();
  if (result == NO_ERROR && needsNormal && !hasNormal) result = AddNormalStyle();
  unsigned istd = 0;
  if (result == NO_ERROR) result = InsertStyleText(style->xml, std::strlen(style->xml), &istd);
  if (result != NO_ERROR) return result;
  info->inPart = true;
  info->istd = istd;
  StoreName(info->styleId, istd);
  return NO_ERROR;
}

}  // namespace lettrino
