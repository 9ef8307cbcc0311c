// The main document part: the main text is the content of w:body.
#pragma once

#include "lettrino-engine/docx-story/DXmlDomainPart.h"

namespace lettrino {

class DXmlMainDocPart : public DXmlDomainPart {
 public:
  static constexpr BrmResult kNotAWordDocument = 0x07370301;

  // The main story; a part without w:document gives kNotAWordDocument, one without w:body the
  // tokenizer's end of input.
  BrmResult ParseFile(ParseDataObjects* objects, bool* finished);
};

}  // namespace lettrino
