// The main document part: the main text is the content of w:body.
#pragma once

#include "lettrino-engine/docx-story/DXmlDomainPart.h"

namespace lettrino {

class DRangePlex;

class DXmlMainDocPart : public DXmlDomainPart {
 public:
  static constexpr BrmResult kNotAWordDocument = 0x07370301;

  // The main story; a part without w:document gives kNotAWordDocument, one without w:body the
  // tokenizer's end of input.
  BrmResult ParseFile(ParseDataObjects* objects, bool* finished);
  // The text boxes story: the w:txbxContent of each anchor of the text-box reference plex, in anchor
  // order, one range each in texts (the anchor's ordinal in the entry's fifth word), then the closing
  // range. Needs the main story scanned and the story lengths before it in the file information.
  BrmResult ParseTextboxes(ParseDataObjects* objects, DRangePlex* texts);
};

}  // namespace lettrino
