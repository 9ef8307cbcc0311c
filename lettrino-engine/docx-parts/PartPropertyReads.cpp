/*
 * Runs the general run and paragraph property readers with only a values record and a used-mask to
 * fill. Each call wraps the fonts part in a lookup that lives for that call, and a null part makes
 * the lookup null, so w:rFonts is passed over.
 */
#include "lettrino-engine/docx-parts/PartPropertyReads.h"

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/FontsPartLookup.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

BrmResult ReadPartRunProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                wdSmallCHP* chp, wdSmallCHP* used) {
  FontsPartLookup fontLookup(fonts);
  return ParseCharacterProperties(tokenizer, styles, fontLookup.Get(), chp, used, nullptr, nullptr);
}

BrmResult ReadPartParagraphProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                      wdSmallPAP* pap, wdSmallPAP* used) {
  FontsPartLookup fontLookup(fonts);
  // With no records for them, a nested w:rPr or w:sectPr is skipped whole, and no tracked change
  // is collected.
  return ParseParagraphProperties(tokenizer, styles, fontLookup.Get(), pap, used, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
}

}  // namespace lettrino
