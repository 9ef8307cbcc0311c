// The property reads of the styles and numbering parts: a w:pPr or w:rPr whose start tag the
// tokenizer has just delivered, read up to its end tag onto a values record and its used-mask, with
// style ids looked up in the styles part and font names in the fonts part (either may be absent).
#pragma once

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DXmlFontsPart;
class DXmlStylesPart;

BrmResult ReadPartRunProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                wdSmallCHP* chp, wdSmallCHP* used);
BrmResult ReadPartParagraphProperties(DXMLTokenizer* tokenizer, DXmlStylesPart* styles, DXmlFontsPart* fonts,
                                      wdSmallPAP* pap, wdSmallPAP* used);

}  // namespace lettrino
