// Laying the properties one source of a .docx run or paragraph specified over those beneath it:
// document defaults, paragraph style, character style, direct formatting. A source comes with a
// used-mask record of its own type: a non-zero field, or a set toggle bit, marks a property the
// source specified.
#pragma once

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DXmlStylesPart;

// Copies from source to target every property that used marks. A copied shading fill of 0 also
// sets the target's legacy shading word to 33 (colour indexes 1, pattern 0).
void ApplyUsedCharacterProperties(wdSmallCHP* target, const wdSmallCHP& source, const wdSmallCHP& used);
// The same for paragraphs; marked tab stops of source are applied in order: a descriptor with bit 7
// set removes the target's tab stop at that position, any other inserts it.
void ApplyUsedParagraphProperties(wdSmallPAP* target, const wdSmallPAP& source, const wdSmallPAP& used);

// A run's final properties: the styles part's default character properties, then the paragraph
// style (or, for a paragraph without style, 0x7FFF, the default paragraph style), then the run's
// character style when used marks one, then the run's direct properties. The result is that of the
// last style application; the direct properties are laid only when it succeeded.
BrmResult ConstructFinalCharFormat(DXmlStylesPart* styles, short paragraphStyle, const wdSmallCHP& direct,
                                   const wdSmallCHP& used, wdSmallCHP* out);

}  // namespace lettrino
