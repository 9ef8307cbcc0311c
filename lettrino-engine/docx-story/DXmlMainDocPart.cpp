#include "lettrino-engine/docx-story/DXmlMainDocPart.h"

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

BrmResult DXmlMainDocPart::ParseFile(ParseDataObjects* objects, bool* finished) {
  if (objects == nullptr) return generalErrInvalidParameter;
  ClearCache();
  ResetStoryProgress();
  BrmResult result = Restart(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item;
  bool document = false;
  for (;;) {
    result = ReadItem(&item);
    if (result == xmlTokenizerEndOfInput && !document) return kNotAWordDocument;
    if (result != NO_ERROR) return result;
    if (item.type != xmlItemStartTag) continue;
    if (!document) {
      document = XmlItemIs(item, "w:document");
      continue;
    }
    if (XmlItemIs(item, "w:body")) break;
  }
  return ParseDomain(kDomainMain, item.endOffset, 0, "w:body", objects, finished, nullptr);
}

}  // namespace lettrino
