// Turns font requests into font indexes and hands out sized fonts for an index. The platform has
// one implementation over the outline font scaler (DFontManagerZIzuz, DFontManagerOrla).
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmFont;
class IBrmStream;
class VString;
struct DFontSpec;

class IBrmFontManager {
 public:
  // The script some text needs; values above 1 make the manager look for a non-Latin font.
  enum CharacterSet : int32_t {
    kCharSetNone = 0,
    kCharSetLatin = 1,
    kCharSetSimplifiedChinese = 2,  // prefers "SansMT2312"
    kCharSetTraditionalChinese = 3,  // prefers "SansMT950_HKSCS"
    kCharSetHebrew = 6,
    kCharSetArabic = 7,
    kCharSetThai = 8,
    kCharSetDeviceDefault = 9,
  };

  // The family class a request falls back on.
  enum FontKind : int32_t {
    kFontKindNone = 0,
    kFontKindFixedPitch = 1,
    kFontKindSerif = 2,
    kFontKindSansSerif = 3,
    kFontKindSymbol = 4,
  };

  // Opens the scaler, finds the font files and chooses the default families; once.
  virtual BrmResult Init() = 0;
  virtual BrmResult AddRefFontManager() = 0;
  // The manager destroys itself when the last reference goes.
  virtual BrmResult ReleaseFontManager() = 0;
  virtual BrmResult GetFamilyCount(unsigned* count) = 0;
  // The index is written only on success and only when a font was chosen: callers initialise it.
  virtual BrmResult MapFont(const DFontSpec& spec, unsigned* index, bool* exact) = 0;
  // One reference for the caller, who gives it back with ReleaseFont.
  virtual BrmResult LoadFontFamily(unsigned index, IBrmFont** font) = 0;
  virtual BrmResult LoadFontFamily(IBrmStream* stream, IBrmFont** font) = 0;
  virtual CharacterSet GetCharacterSet(unsigned short character) = 0;

 protected:
  ~IBrmFontManager() = default;
};

// A font request. The requester owns the name; the manager only reads it during the call.
struct DFontSpec {
  VString* name;  // may be null: a font by kind alone
  IBrmFontManager::CharacterSet characterSet;
  IBrmFontManager::FontKind kind;
  int32_t size;  // points or twips, by the canvas call; the manager does not read it
  bool bold;
  bool italic;
  float horizontalScale;
};
