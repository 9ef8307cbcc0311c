// The font table part of a word-processing package: the list of the document's fonts, kept in
// ascending byte order of the name, whose positions are the font indexes of character properties.
// Loading adds the six standard fonts the part lacks (into the part as well, before "</w:fonts>"),
// chooses the default font and resolves the theme's major and minor fonts.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "package/xmlpart/DXmlDataObject.h"

namespace lettrino {

struct wdSmallFFN;

class DXmlFontsPart : public DXmlDataObject {
 public:
  static constexpr unsigned kKind = 8;
  static constexpr uint32_t kBufferSize = 2048;
  static constexpr uint32_t kBufferFill = 100;
  static constexpr uint32_t kNotFound = 0x7FFE7FFE;
  static constexpr uint32_t kNoInsertionPoint = 0x7FFF7FFF;
  // The longest name kept, in bytes; longer ones are cut on a character boundary.
  static constexpr uint32_t kMaxNameLength = 255;
  // Family codes of w:family.
  enum : unsigned { kFamilyOther = 0, kFamilyRoman = 1, kFamilySwiss = 2, kFamilyModern = 3, kFamilyScript = 4 };

  struct FontItem {
    char* name;  // malloc'd, UTF-8
    unsigned family;
  };

  DXmlFontsPart();
  ~DXmlFontsPart() override;

  // Reads the part, adds the standard fonts, chooses the default font (the minor theme font when the
  // list has it, else "Calibri") and resolves the theme fonts. Either theme name may be null.
  BrmResult Load(XmlDataLoadParams* params, const char* majorFont, const char* minorFont);
  using DXmlDataObject::Load;

  unsigned GetNumFonts() const { return fonts.GetCount(); }
  // The index of the name (byte comparison), kNotFound when absent or null.
  uint32_t FindFont(const char* name) const;
  // FindFont, or the default font when absent; an empty list gives 0x07370007.
  BrmResult GetIndexFromName(const char* name, uint32_t* index) const;
  // The minor theme font's index for a name beginning with "minor", the major one's for any other.
  uint32_t GetIndexFromThemeName(const char* themeName) const;
  // Family and UTF-8 name of the font; an index beyond the list gives the default font; an empty
  // list gives 0x07370007.
  BrmResult GetFont(uint32_t index, wdSmallFFN* font) const;
  // Inserts a copy of the name in name order (after an equal name).
  BrmResult StoreFont(const char* name, unsigned family);
  BrmResult ChooseDefaultFont(const char* name);
  BrmResult Flush() override;

  const char* GetFontName(uint32_t index) const { return index < fonts.GetCount() ? fonts[index].name : nullptr; }
  uint32_t GetDefaultFontIndex() const { return defaultIndex; }
  uint32_t GetMajorFontIndex() const { return majorIndex; }
  uint32_t GetMinorFontIndex() const { return minorIndex; }
  // The byte offset of "</w:fonts>" as read.
  uint32_t GetInsertionPoint() const { return insertionPoint; }

 private:
  BrmResult ParseFontsPart();
  BrmResult AddStandardFonts();

  DVector<FontItem> fonts;
  uint32_t majorIndex = 0;
  uint32_t minorIndex = 0;
  uint32_t defaultIndex = 0;
  uint32_t insertionPoint = kNoInsertionPoint;
};

}  // namespace lettrino
