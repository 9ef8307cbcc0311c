#include "lettrino-engine/docx-parts/PartPropertyReads.h"

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

namespace part_property_reads {

// The fonts part as the property readers look fonts up.
class FontsPartLookup final : public IXmlFontLookup {
 public:
  explicit FontsPartLookup(DXmlFontsPart* part) : fonts(part) {}
  uint16_t GetIndexFromName(const char* name) override {
    uint32_t index = 0;
    return fonts->GetIndexFromName(name, &index) == NO_ERROR ? static_cast<uint16_t>(index) : 0;
  }
  uint16_t GetIndexFromThemeName(const char* themeName) override {
    return static_cast<uint16_t>(fonts->GetIndexFromThemeName(themeName));
  }

 private:
  DXmlFontsPart* fonts;
};

}  // namespace part_property_reads

using part_property_reads::FontsPartLookup;

BrmResult ReadPartRunProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                wdSmallCHP* chp, wdSmallCHP* used) {
  FontsPartLookup fontLookup(fonts);
  return ParseCharacterProperties(tokenizer, styles, fonts != nullptr ? &fontLookup : nullptr, chp, used, nullptr,
                                  nullptr);
}

BrmResult ReadPartParagraphProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                      wdSmallPAP* pap, wdSmallPAP* used) {
  FontsPartLookup fontLookup(fonts);
  return ParseParagraphProperties(tokenizer, styles, fonts != nullptr ? &fontLookup : nullptr, pap, used, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lettrino
