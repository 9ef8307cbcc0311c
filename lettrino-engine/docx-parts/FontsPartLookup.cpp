/*
 * Answers font name queries from the fonts part it was given, with the part's index narrowed to 16
 * bits. Without a part, or when the name query reports an error, the answer is 0.
 */
#include "lettrino-engine/docx-parts/FontsPartLookup.h"

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"

namespace lettrino {

uint16_t FontsPartLookup::GetIndexFromName(const char* name) {
  uint32_t index = 0;
  if (fonts == nullptr || fonts->GetIndexFromName(name, &index) != NO_ERROR) return 0;
  return static_cast<uint16_t>(index);
}

uint16_t FontsPartLookup::GetIndexFromThemeName(const char* themeName) {
  return fonts != nullptr ? static_cast<uint16_t>(fonts->GetIndexFromThemeName(themeName)) : 0;
}

}  // namespace lettrino
