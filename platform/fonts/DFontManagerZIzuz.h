// The font manager over the outline font scaler: the list of known font faces (one entry per face
// of every font file; a font's index is its position), the mapping of requests to those faces by
// exact name, by name prefix with bold and italic taken from the name, by a few well-known
// substitutions and by default families, a cache of recent mappings, and a few loaded fonts.
// Finding the font files is the device manager's part (DFontManagerOrla).
#pragma once

#include <cstdint>

#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"
#include "platform/fonts/IBrmFontManager.h"

class DFontZIzuz;
class DOutlineFontScaler;

// A file or face that the scaler cannot load; the folder scan passes over it.
constexpr BrmResult fontErrUnusableFontFile = 0x07371205;

class DFontManagerZIzuz : public IBrmFontManager {
 public:
  static constexpr uint32_t kNotFound = 0x7FFF7FFF;
  static constexpr uint32_t kNameSize = 64;
  static constexpr uint32_t kPathSize = 256;
  static constexpr uint32_t kMaxMappings = 15;
  static constexpr uint32_t kScalerHeapSize = 250000;

  struct FontFile {
    char name[kNameSize];
    char path[kPathSize];
    uint32_t faceIndex;
    uint8_t bold;
    uint8_t italic;
  };

  struct LoadedFont {
    DFontZIzuz* font;
    uint32_t index;
  };

  struct FontMapping {
    char name[kNameSize];
    int32_t index;
    bool exact;
  };

  DFontManagerZIzuz();
  DFontManagerZIzuz(const DFontManagerZIzuz&) = delete;
  DFontManagerZIzuz& operator=(const DFontManagerZIzuz&) = delete;

  BrmResult Init() override;
  BrmResult AddRefFontManager() override;
  BrmResult ReleaseFontManager() override;
  BrmResult GetFamilyCount(unsigned* count) override;
  BrmResult MapFont(const DFontSpec& spec, unsigned* index, bool* exact) override;
  BrmResult LoadFontFamily(unsigned index, IBrmFont** font) override;
  BrmResult LoadFontFamily(IBrmStream* stream, IBrmFont** font) override;
  CharacterSet GetCharacterSet(unsigned short character) override;

  virtual ~DFontManagerZIzuz();
  virtual BrmResult InitializeDefaultFonts();
  // MapFont of a request {name, Latin, kind, 10 points, plain, normal width}.
  virtual BrmResult MapFont(const char* name, FontKind kind, unsigned* index, bool* exact);
  virtual BrmResult IsFontAlreadyFound(const char* name, bool* found);
  virtual BrmResult AddFontFile(const char* path);
  virtual BrmResult ScanForFonts() = 0;
  virtual BrmResult GetDeviceDefaultCharset(CharacterSet& set) = 0;
  virtual BrmResult MapNameToFontHint(const char* name, FontKind* kind);
  // name holds kNameSize bytes.
  virtual BrmResult MapFontHintToName(FontKind kind, char* name);
  virtual BrmResult SearchForExactMatch(const char* name, int* index);
  virtual BrmResult SearchForSubstringMatch(const char* name, int* index);
  // last is the index of the base name's last character, or kNotFound when the base is empty.
  virtual BrmResult SearchDesiredNameForBoldAndItalic(const char* name, bool* bold, bool* italic,
                                                      unsigned* last);
  // The face of family's family drawn in the asked styles by itself (bold, italic or both), or
  // family when the folder has none: styles the face lacks are synthesised when drawing.
  BrmResult FindStyledFace(int family, bool bold, bool italic, int* index);
  virtual BrmResult MapNonLatinFont(const DFontSpec& spec, unsigned* index, bool* exact);
  virtual BrmResult GetMapping(const CharacterSet& set, FontMapping** mapping);
  virtual BrmResult GetMapping(const char* name, FontMapping** mapping);
  virtual BrmResult AddMapping(const char* name, int index, bool exact);
  virtual BrmResult LoadFont(unsigned index, LoadedFont** loaded);
  // A new font for the index outside the loaded fonts, with one reference for the caller.
  virtual BrmResult GetFontInstance(unsigned index, DFontZIzuz** font);

  BrmResult AddRef();
  BrmResult Release();
  BrmResult ClearFontMappings();

  // For callers and tests that look at what was found.
  BrmResult GetFontFile(unsigned index, FontFile* file) const;
  int32_t GetFixedPitchDefault() const { return fixedPitchDefault; }
  int32_t GetSerifDefault() const { return serifDefault; }
  int32_t GetSansSerifDefault() const { return sansSerifDefault; }
  int32_t GetSymbolDefault() const { return symbolDefault; }
  uint32_t GetMappingCount() const { return mappings.GetCount(); }
  uint32_t GetLoadedFontCount() const { return loadedFonts.GetCount(); }

 protected:
  BrmResult SetDefaultsForSearch();
  BrmResult SearchCandidates(const char* const* candidates, int32_t* slot);

  int32_t referenceCount;
  DOutlineFontScaler* scaler;
  uint32_t lastFamily;
  uint32_t loadedFontCapacity;
  int32_t fixedPitchDefault;
  int32_t serifDefault;
  int32_t sansSerifDefault;
  int32_t symbolDefault;
  DList<FontMapping*> mappings;
  DList<FontFile*> fontFiles;
  DList<LoadedFont*> loadedFonts;
  bool initialised;
};
