// The fonts part as the property readers look font names up: w:rFonts names and theme font names
// become indexes of the part's font list.
#pragma once

#include <cstdint>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

class DXmlFontsPart;

class FontsPartLookup final : public IXmlFontLookup {
 public:
  explicit FontsPartLookup(DXmlFontsPart* part = nullptr) : fonts(part) {}
  void SetPart(DXmlFontsPart* part) { fonts = part; }
  // This lookup, or null without a part (the readers then leave w:rFonts unread).
  IXmlFontLookup* Get() { return fonts != nullptr ? this : nullptr; }
  // The part's index of the name; the default font for a name the list lacks; 0 without fonts.
  uint16_t GetIndexFromName(const char* name) override;
  // The minor theme font for a name beginning with "minor", the major one for any other.
  uint16_t GetIndexFromThemeName(const char* themeName) override;

 private:
  DXmlFontsPart* fonts;
};

}  // namespace lettrino
