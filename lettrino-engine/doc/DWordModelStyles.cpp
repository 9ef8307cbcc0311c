// Fonts and styles of the binary model: each query forwards to the font table or the style sheet.
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/style/DStsh.h"

namespace lettrino {

// On an error return *count keeps its old value, so test the result before reading it.
BrmResult DWordModel::GetNumFonts(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (fontTable == nullptr) return generalErrNotInitialized;
  *count = fontTable->GetCount();
  return NO_ERROR;
}

BrmResult DWordModel::GetFont(unsigned index, wdSmallFFN* font) {
  if (font == nullptr) return generalErrInvalidParameter;
  if (fontTable == nullptr) return generalErrNotInitialized;
  return fontTable->GetFont(index, font);
}

BrmResult DWordModel::GetNumStyles(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (styleSheet == nullptr) return generalErrNotInitialized;
  *count = styleSheet->GetStyleListSize();
  return NO_ERROR;
}

// The name and type pointers are passed on unchecked; only the presence of the style sheet is
// tested here.
BrmResult DWordModel::GetStyleInformation(unsigned index, VString* name, ltn_style_type* type) {
  if (styleSheet == nullptr) return generalErrNotInitialized;
  return styleSheet->GetStyleInformation(index, name, type);
}

// The style sheet answers with a bool, not a result code: false becomes generalErrIndexOutOfRange,
// and *index is then left as it was.
BrmResult DWordModel::GetStyleIndexFromLocaleStyleId(uint32_t styleId, unsigned* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  if (styleSheet == nullptr) return generalErrNotInitialized;
  uint32_t found = 0;
  if (!styleSheet->GetStyleIndexFromLocaleStyleId(static_cast<LTNLocale::LTNStyleId>(styleId), &found))
    return generalErrIndexOutOfRange;
  *index = found;
  return NO_ERROR;
}

BrmResult DWordModel::GetStyleIndexFromIstd(unsigned istd, unsigned* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  if (styleSheet == nullptr) return generalErrNotInitialized;
  uint32_t found = 0;
  // The range test must come before the cast, which keeps only the low 16 bits: istd 0x10001 would
  // otherwise be looked up as 1 and find the wrong style.
  if (istd > 0xFFFF || !styleSheet->GetStyleIndexFromIstd(static_cast<uint16_t>(istd), &found))
    return generalErrIndexOutOfRange;
  *index = found;
  return NO_ERROR;
}

// There is no error result here: without a style sheet the answer is 0, which a caller cannot tell
// from a 0 returned by the style sheet.
unsigned DWordModel::GetIstdFromStyleIndex(unsigned index) {
  return styleSheet != nullptr ? styleSheet->GetIstdFromStyleIndex(index) : 0;
}

BrmResult DWordModel::GetFollowStyle(unsigned short istd, unsigned* follow) {
  if (follow == nullptr) return generalErrInvalidParameter;
  if (styleSheet == nullptr) return generalErrNotInitialized;
  // The style sheet writes 16 bits and the caller's variable is wider, so the value goes through a
  // local and reaches *follow only on success.
  uint16_t next = 0;
  BrmResult rc = styleSheet->GetFollowStyle(istd, &next);
  if (rc == NO_ERROR) *follow = next;
  return rc;
}

}  // namespace lettrino
