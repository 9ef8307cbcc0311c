// Bullets of decorative faces (Symbol, Wingdings, Webdings, Dingbats) that the device does not have:
// both engines draw them as a Windows-1252 bullet of a text face instead.
#pragma once

#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"
#include "platform/fonts/IBrmFontManager.h"

// True when the name contains "Symbol", "Wingding", "Webding" or "Dingbat" (case-sensitive).
bool IsDecorativeFont(const char* name);

// What a failed font lookup does: returned, or the bullet just stays as it was.
enum class BulletLookupFailure { kReturned, kKeepsBullet };

// A one-character bullet of a decorative face the font manager has no exact match for (looked up as
// a 10-point symbol face of the Latin set) becomes one Windows-1252 character: 0xA4 for U+00A7 of a
// Wingdings face, else 0x95. Any other bullet stays as it was; converted tells which happened. The
// face name is read as narrow text in nameEncoding (a name that cannot be gives its error).
BrmResult ConvertDecorativeBullet(IBrmFontManager* fonts, VString* bullet, const VString& fontName,
                                  VString::EncodeType nameEncoding, BulletLookupFailure lookupFailure,
                                  bool* converted);
