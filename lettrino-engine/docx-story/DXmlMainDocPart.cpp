/*
 * Finds where the main text and the text boxes begin in the document part and hands each stretch
 * to ParseDomain. ParseFile walks from the start of the part to the w:body tag. ParseTextboxes
 * goes through the anchors collected in the text-box reference plex, jumps to each one's bytes,
 * looks for its text content and records the story positions the scan advanced over. The story
 * progress is shared by all boxes of a call, so the ranges follow one another without gaps.
 */
#include "lettrino-engine/docx-story/DXmlMainDocPart.h"

#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/PlexLayout.h"
#include "lettrino-engine/store/fields/DFndRef.h"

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
    // Only a part that ends before w:document gets this code; other tokenizer failures pass
    // through unchanged.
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

namespace main_doc_part {

constexpr uint32_t kClosingOrdinal = 0x7FFF7FFF;
// Has the same value as DXmlRefDocPart::kNotesMissing, so the code alone does not tell the two
// cases apart.
constexpr BrmResult kTextboxesMissing = 0x07370334;

BrmResult AppendTextboxRange(DRangePlex* texts, uint32_t first, uint32_t end, uint32_t ordinal) {
  // The entry's fifth 32-bit word holds the ordinal when the kind's entries have one.
  const PlexLayout layout = GetPlexLayout(texts->GetDataKind());
  // The size is rounded up to whole words: 22 bytes give 6 zeroed words. A kind of 16 bytes or
  // fewer has no fifth word, and the ordinal is dropped.
  std::vector<uint32_t> entry((layout.memorySize + 3) / 4, 0);
  if (entry.size() > 4) entry[4] = ordinal;
  const uint32_t cps[2] = {first, end};
  return texts->AppendRawData(1, cps, entry.empty() ? nullptr : entry.data());
}

}  // namespace main_doc_part

BrmResult DXmlMainDocPart::ParseTextboxes(ParseDataObjects* objects, DRangePlex* texts) {
  if (objects == nullptr || texts == nullptr) return generalErrInvalidParameter;
  ClearCache();
  ResetStoryProgress();
  const uint32_t anchors = objects->textboxRefs != nullptr ? objects->textboxRefs->GetCount() : 0;
  for (uint32_t i = 0; i < anchors; ++i) {
    uint32_t cp = 0, at = 0;
    BrmResult result = objects->textboxRefs->GetPointByIndex(i, &cp, nullptr);
    if (result == NO_ERROR) result = GetCharacterByteLocation(cp, &at);
    if (result == NO_ERROR) result = Restart(at);
    DXMLTokenizerItem item;
    if (result == NO_ERROR) result = ReadItem(&item);
    // An anchor of alternative contents: the text box of the alternative the scan took.
    bool content = false, found = true;
    if (result == NO_ERROR && item.type == xmlItemStartTag && XmlItemIs(item, "mc:AlternateContent")) {
      const DXMLTokenizerItem alternatives = item;
      result = EnterAlternateContent(alternatives, &item, &found);
    }
    // A text box without text content (a VML box of other content) has an empty range.
    const int32_t anchorDepth = item.depth;
    while (result == NO_ERROR && found) {
      result = ReadItem(&item);
      // The search must stop at the anchor's own end tag; otherwise it would run on and take the
      // content of a later text box.
      if (result != NO_ERROR || (item.type == xmlItemEndTag && item.depth <= anchorDepth)) break;
      content = item.type == xmlItemStartTag && XmlItemIs(item, "w:txbxContent");
      if (content) break;
    }
    if (result != NO_ERROR) return result;
    const uint32_t first = StoryProgress();
    // Offsets count from the restart at the anchor, hence the added at. Without content the
    // progress stands still: boxes of 5 and 0 characters from position p give p to p+5 and p+5 to
    // p+5, then the closing range p+5 to p+6.
    if (content)
      result = ParseDomain(kDomainTextbox, at + item.endOffset, 0, "w:txbxContent", objects, nullptr, nullptr);
    if (result == NO_ERROR) result = main_doc_part::AppendTextboxRange(texts, first, StoryProgress(), i);
    if (result != NO_ERROR) return result;
  }
  const BrmResult result = main_doc_part::AppendTextboxRange(texts, StoryProgress(), StoryProgress() + 1,
                                                             main_doc_part::kClosingOrdinal);
  if (result != NO_ERROR) return result;
  // The count only fits when texts was empty at the start.
  return texts->GetCount() == anchors + 1 ? NO_ERROR : main_doc_part::kTextboxesMissing;
}

}  // namespace lettrino
