/*
 * Finds out whether a bullet's decorative face is there to draw it and, if not, rewrites the
 * bullet in place. The tests run from cheap to costly: bullet length and font manager, then the
 * face name, then the font lookup. The bullet is not touched before the final step, so every
 * earlier return leaves it as it was.
 */
#include "package/canvas/DecorativeBullet.h"

#include <cstring>
#include <vector>

bool IsDecorativeFont(const char* name) {
  if (name == nullptr) return false;
  for (const char* part : {"Symbol", "Wingding", "Webding", "Dingbat"}) {
    if (std::strstr(name, part) != nullptr) return true;
  }
  return false;
}

BrmResult ConvertDecorativeBullet(IBrmFontManager* fonts, VString* bullet, const VString& fontName,
                                  VString::EncodeType nameEncoding, BulletLookupFailure lookupFailure,
                                  bool* converted) {
  if (bullet == nullptr || converted == nullptr) return generalErrInvalidParameter;
  *converted = false;
  if (bullet->GetNumChars() != 1 || fonts == nullptr) return NO_ERROR;
  // Four bytes for each character, plus one for the terminator, leave room for multi-byte
  // encodings.
  std::vector<char> name(static_cast<size_t>(fontName.GetNumChars()) * 4 + 1, '\0');
  BrmResult result = fontName.GetString(name.data(), static_cast<unsigned>(name.size()), nameEncoding);
  if (result != NO_ERROR) return result;
  if (!IsDecorativeFont(name.data())) return NO_ERROR;
  DFontSpec spec{const_cast<VString*>(&fontName), IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindSymbol,
                 10, false, false, 1.0f};
  unsigned index = 0;
  bool exact = true;
  result = fonts->MapFont(spec, &index, &exact);
  if (result != NO_ERROR) return lookupFailure == BulletLookupFailure::kReturned ? result : NO_ERROR;
  if (exact) return NO_ERROR;
  const bool wingding = std::strstr(name.data(), "Wingding") != nullptr;
  // A Symbol bullet U+00A7 gets 0x95, since the other replacement needs both that character and a
  // Wingding name.
  const char replacement = static_cast<char>(bullet->GetUCharAt(0) == 0xA7 && wingding ? 0xA4 : 0x95);
  result = bullet->SetString(&replacement, 1, VString::kEncodingWindows1252);
  *converted = result == NO_ERROR;
  return result;
}
