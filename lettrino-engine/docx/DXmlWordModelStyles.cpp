// Styles and fonts of a .docx document: each query forwards to the styles part (its offered style
// list is what style indexes count) or to the font table part.
#include <string>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "platform/core/VString.h"

namespace lettrino {

// The null check on count comes before the one on the part, so a null pointer gives
// generalErrInvalidParameter even with no styles part. On either failure count is not written.
BrmResult DXmlWordModel::GetNumStyles(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (stylesPart == nullptr) return generalErrNotInitialized;
  *count = stylesPart->GetNumStyles();
  return NO_ERROR;
}

// Both outputs are optional. The part fills locals first, so its failure leaves name and type
// untouched, and type is set only once the name has been copied or was not asked for.
BrmResult DXmlWordModel::GetStyleInformation(unsigned index, VString* name, ltn_style_type* type) {
  if (stylesPart == nullptr) return generalErrNotInitialized;
  std::u16string display;
  unsigned kind = 0;
  BrmResult rc = stylesPart->GetStyleInformation(index, &display, &kind);
  if (rc != NO_ERROR) return rc;
  if (name != nullptr) {
    // Copy is given a pointer and an encoding but no length, so a zero in the data has to mark
    // where the name ends.
    const std::u16string terminated = display + u'\0';
    rc = name->Copy(reinterpret_cast<const unsigned short*>(terminated.c_str()), VString::kEncodingUTF16LE);
  }
  if (rc == NO_ERROR && type != nullptr) *type = static_cast<ltn_style_type>(kind);
  return rc;
}

BrmResult DXmlWordModel::GetStyleIndexFromLocaleStyleId(uint32_t styleId, unsigned* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  if (stylesPart == nullptr) return generalErrNotInitialized;
  // The part answers with a found flag, not a BrmResult: nonzero is success, and zero is turned
  // into an index error.
  return stylesPart->GetStyleIndexFromLocaleStyleId(styleId, index) != 0 ? NO_ERROR : generalErrIndexOutOfRange;
}

BrmResult DXmlWordModel::GetStyleIndexFromIstd(unsigned istd, unsigned* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  if (stylesPart == nullptr) return generalErrNotInitialized;
  return stylesPart->GetStyleIndexFromIstd(istd, index) != 0 ? NO_ERROR : generalErrIndexOutOfRange;
}

// A style the part does not hold yet (one of the offered defaults) has no istd: 0x7FFE7FFE.
unsigned DXmlWordModel::GetIstdFromStyleIndex(unsigned index) {
  const DXmlStylesPart::XMLStyleInfo* info = stylesPart != nullptr ? stylesPart->GetStyleInfo(index) : nullptr;
  // The return value has no room for an error code, so a missing part and an unknown index both
  // give kNotInPart. Compare with it before passing the value on: GetFollowStyle takes an unsigned
  // short, which would cut 0x7FFE7FFE to 0x7FFE.
  return info != nullptr ? info->istd : DXmlStylesPart::kNotInPart;
}

BrmResult DXmlWordModel::GetFollowStyle(unsigned short istd, unsigned* follow) {
  if (follow == nullptr) return generalErrInvalidParameter;
  if (stylesPart == nullptr) return generalErrNotInitialized;
  return stylesPart->GetFollowStyle(istd, follow);
}

BrmResult DXmlWordModel::GetNumFonts(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (fontsPart == nullptr) return generalErrNotInitialized;
  *count = fontsPart->GetNumFonts();
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetFont(unsigned index, wdSmallFFN* font) {
  if (font == nullptr) return generalErrInvalidParameter;
  if (fontsPart == nullptr) return generalErrNotInitialized;
  return fontsPart->GetFont(index, font);
}

}  // namespace lettrino
