// Section breaks of the main story: a paragraph that ends a section holds a w:sectPr in its w:pPr.
// When two paragraphs are joined, the joined paragraph ends where the second one ended, so the second
// one's section break goes with it (the first one's page setup, when the second has none, stays). A
// paragraph split in two keeps its section break at its mark, which ends the second half.
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"

namespace lettrino {

BrmResult DXmlDomainPart::FindSectPr(uint32_t cp, uint32_t* offset, uint32_t* length) {
  if (offset == nullptr || length == nullptr) return generalErrInvalidParameter;
  *offset = 0;
  *length = 0;
  uint32_t properties = 0;
  bool has = false;
  BrmResult result = FindPpr(cp, &properties, &has);
  if (result != NO_ERROR || !has) return result;
  DXMLTokenizerItem item;
  result = Restart(properties);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (item.type != xmlItemStartTag || !XmlItemIs(item, "w:pPr")) return NO_ERROR;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    const uint32_t start = properties + item.startOffset;
    if (item.type == xmlItemEndTag || (item.type == xmlItemStartTag && XmlItemIs(item, "w:pPrChange"))) {
      *offset = start;
      return NO_ERROR;
    }
    unsigned skippedStart = 0, end = item.endOffset;
    if (item.type == xmlItemStartTag) result = tokenizer.SkipElement(&skippedStart, &end);
    if (result != NO_ERROR) return result;
    if ((item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && XmlItemIs(item, "w:sectPr")) {
      *offset = start;
      *length = properties + end - start;
      return NO_ERROR;
    }
  }
}

BrmResult DXmlDomainPart::CopySectPr(uint32_t cp, XmlFragment* section) {
  if (section == nullptr) return generalErrInvalidParameter;
  uint32_t offset = 0, length = 0;
  BrmResult result = FindSectPr(cp, &offset, &length);
  if (result != NO_ERROR || length == 0) return result;
  return AppendPartBytes(offset, length, section, section->length);
}

BrmResult DXmlDomainPart::ReplaceSectPr(uint32_t cp, const XmlFragment& section) {
  if (section.length == 0) return NO_ERROR;
  uint32_t offset = 0, length = 0;
  BrmResult result = FindSectPr(cp, &offset, &length);
  if (result == NO_ERROR && offset == 0) {
    // No w:pPr to hold the section break yet.
    result = EnsureParagraphTagIsSplit(cp);
    if (result == NO_ERROR) result = FindSectPr(cp, &offset, &length);
  }
  if (result != NO_ERROR || offset == 0) return result;
  if (length > 0) result = RemoveAndTrack(cp, offset, length);
  if (result == NO_ERROR) result = InsertAndTrack(cp, offset, section.data, section.length);
  ClearCache();
  return result;
}

BrmResult DXmlDomainPart::RemoveSectPr(uint32_t cp) {
  uint32_t offset = 0, length = 0;
  BrmResult result = FindSectPr(cp, &offset, &length);
  if (result != NO_ERROR || length == 0) return result;
  result = RemoveAndTrack(cp, offset, length);
  ClearCache();
  return result;
}

BrmResult DXmlDomainPart::MoveSectPr(uint32_t from, uint32_t to) {
  XmlFragment section;
  uint32_t offset = 0, length = 0;
  BrmResult result = FindSectPr(from, &offset, &length);
  if (result != NO_ERROR || length == 0) return result;
  // The later paragraph first: the earlier one's bytes stay where they were found.
  result = AppendPartBytes(offset, length, &section, 0);
  if (result == NO_ERROR) result = ReplaceSectPr(to, section);
  return result == NO_ERROR ? RemoveSectPr(from) : result;
}

}  // namespace lettrino
