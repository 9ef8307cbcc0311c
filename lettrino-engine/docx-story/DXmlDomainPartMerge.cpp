// Joining a paragraph with the next one when its mark is removed. Range markers between the two
// move into the end of the first paragraph; when other markup lies between them (a table's start, a
// content control's tags) the first paragraph moves to sit directly before the second, taking the
// text boxes anchored in it along. Then the first paragraph's end tag and the second's start tag go,
// so that the second paragraph's runs continue the first's.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "package/xmlpart/DXmlByteCache.h"

namespace lettrino {

namespace story_merge {

// A heap copy that frees itself.
struct Copy {
  char* bytes = nullptr;
  uint32_t length = 0;
  ~Copy() { std::free(bytes); }
};

}  // namespace story_merge

BrmResult DXmlDomainPart::MoveParagraphBefore(uint32_t cp, const CharInfoCacheItem& first,
                                              const CharInfoCacheItem& second) {
  // The first paragraph's bytes lie before the second's start (a damaged part may say otherwise).
  if (first.paragraph.endEnd <= first.paragraph.start || second.paragraph.start < first.paragraph.endEnd)
    return wdmErrFilePositionError;
  const uint32_t size = first.paragraph.endEnd - first.paragraph.start;
  const uint32_t oldStart = first.paragraph.start;
  const uint32_t oldEnd = first.paragraph.endEnd;
  const uint32_t target = second.paragraph.start;
  XmlFragment copy;
  uint32_t index = 0;
  BrmResult result = AppendPartBytes(oldStart, size, &copy, 0);
  if (result == NO_ERROR) result = InsertAndTrack(kAnyParagraph, target, copy.data, copy.length);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(cp, &index);
  if (result == NO_ERROR) result = byteCache->UpdateEntry(index, target);
  if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, oldStart, size);
  if (result != NO_ERROR || domains == nullptr || domains->GetCurrentDomain() != kDomainMain) return result;
  // Text boxes anchored in the moved paragraph: their paragraphs moved with it.
  domains->SetCurrentDomain(kDomainTextbox, nullptr);
  const uint32_t boxFirst = domains->StoryStart(kDomainTextbox);
  const uint32_t boxLength = domains->GetDomainSize();
  if (boxLength > 0) {
    uint32_t firstIndex = 0, lastIndex = 0;
    result = lvc->GetRangeIndex(boxFirst, &firstIndex);
    if (result == NO_ERROR) result = lvc->GetRangeIndex(boxFirst + boxLength - 1, &lastIndex);
    for (uint32_t i = firstIndex; result == NO_ERROR && i <= lastIndex; ++i) {
      uint32_t value = 0;
      result = byteCache->GetEntry(i, &value);
      if (result == NO_ERROR && value >= oldStart && value < oldEnd)
        result = byteCache->UpdateEntry(i, value + (target - oldEnd));
    }
  }
  domains->SetCurrentDomain(kDomainMain, nullptr);
  return result;
}

BrmResult DXmlDomainPart::MergeParagraphs(uint32_t cp) {
  if (lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t secondEnd = 0;
  LvcEntry firstEntry, secondEntry;
  BrmResult result = EnsureParagraphTagIsSplit(cp);
  if (result == NO_ERROR) result = lvc->GetRangeByOffset(cp, nullptr, nullptr, &firstEntry);
  if (result == NO_ERROR) result = lvc->GetRangeByOffset(cp + 1, nullptr, &secondEnd, &secondEntry);
  if (result != NO_ERROR) return result;
  if (firstEntry.Has(LvcEntry::kRowEnd) || secondEntry.Has(LvcEntry::kRowEnd) || StoryOf(cp) != StoryOf(cp + 1))
    return wdmErrBadTableDefinition;
  result = EnsureParagraphTagIsSplit(secondEnd - 1);
  CharInfoCacheItem first, second;
  if (result == NO_ERROR) result = GetCharacterInfo(cp, &first);
  if (result == NO_ERROR) result = GetCharacterInfo(cp + 1, &second);
  if (result != NO_ERROR) return result;
  if (first.paragraph.endEnd < second.paragraph.start) {
    // Range markers between the two go to the end of the first paragraph, in their order.
    DVector<DXmlFloaterElement> markers;
    result = ScanForFloaters(first.paragraph.endEnd, second.paragraph.start, &markers, true);
    uint32_t inserted = 0;
    for (uint32_t i = markers.GetCount(); result == NO_ERROR && i-- > 0;) {
      const DXmlFloaterElement& marker = markers[i];
      result = InsertAndTrack(kAnyParagraph, first.paragraph.end, marker.tag, marker.tagLength);
      if (result == NO_ERROR) inserted += marker.tagLength;
      if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, marker.byteOffset + inserted, marker.byteLength);
    }
    FreeFloaters(&markers);
    if (result == NO_ERROR) result = GetCharacterInfo(cp, &first);
    if (result == NO_ERROR) result = GetCharacterInfo(cp + 1, &second);
    if (result == NO_ERROR && first.paragraph.endEnd < second.paragraph.start)
      result = MoveParagraphBefore(cp, first, second);
    if (result == NO_ERROR) result = GetCharacterInfo(cp, &first);
    if (result == NO_ERROR) result = GetCharacterInfo(cp + 1, &second);
    if (result != NO_ERROR) return result;
  }
  // Paragraph properties: a paragraph joined across a table's edge takes the second one's.
  if (firstEntry.depth != secondEntry.depth) {
    story_merge::Copy properties;
    uint32_t place = 0;
    bool has = false;
    result = GetPpr(cp + 1, &properties.bytes, &properties.length, false, false);
    if (result == NO_ERROR) result = RemovePpr(cp);
    if (result == NO_ERROR) result = FindPpr(cp, &place, &has);
    if (result == NO_ERROR && place != 0 && properties.length > 0)
      result = InsertAndTrack(cp, place, properties.bytes, properties.length);
    if (result != NO_ERROR) return result;
  }
  // The joined paragraph ends where the second one did: a section break the second one held stays.
  XmlFragment section;
  result = CopySectPr(secondEnd - 1, &section);
  if (result == NO_ERROR) result = MoveMarkRunProperties(cp, secondEnd - 1);
  if (result == NO_ERROR) result = ReplaceSectPr(cp, section);
  if (result == NO_ERROR) result = GetCharacterInfo(cp, &first);
  if (result == NO_ERROR) result = GetCharacterInfo(cp + 1, &second);
  uint32_t index = 0;
  if (result == NO_ERROR) result = lvc->GetRangeIndex(cp, &index);
  if (result == NO_ERROR) result = byteCache->DeleteEntry(index + 1);
  if (result == NO_ERROR) result = lvc->RemoveText(cp, cp + 1);
  // The joined paragraph kept the first one's properties (same table depth): its entry too, ending a
  // cell when the second did.
  if (result == NO_ERROR && firstEntry.depth == secondEntry.depth) {
    LvcEntry joined = firstEntry;
    joined.Set(LvcEntry::kCellEnd, secondEntry.Has(LvcEntry::kCellEnd));
    result = lvc->EditRangeData(index, DLvc::kAnyRange, &joined, false);
  }
  if (result != NO_ERROR) return result;
  ResizeStory(-1);
  ClearCache();
  return RemoveAndTrack(cp, first.paragraph.end, second.paragraph.startEnd - first.paragraph.end);
}

// The joined paragraph's mark takes the second mark's run properties (without hidden-text marks);
// the second paragraph's properties go.
BrmResult DXmlDomainPart::MoveMarkRunProperties(uint32_t cp, uint32_t secondMark) {
  story_merge::Copy runProperties;
  uint32_t place = 0;
  bool has = false;
  BrmResult result = GetRpr(secondMark, &runProperties.bytes, &runProperties.length, 0, true, false);
  if (result == NO_ERROR) result = RemovePpr(secondMark);
  if (result == NO_ERROR) result = FindRpr(cp, &place, &has);
  if (result == NO_ERROR && has) result = RemoveRpr(cp);
  if (result != NO_ERROR || runProperties.length == 0) return result;
  if (place != 0) return InsertAndTrack(cp, place, runProperties.bytes, runProperties.length);
  result = FindPpr(cp, &place, &has);
  if (result != NO_ERROR || place == 0) return result;
  result = PrependAndAppendToBuffer("<w:pPr>", 7, "</w:pPr>", 8, &runProperties.bytes, &runProperties.length);
  return result == NO_ERROR ? InsertAndTrack(cp, place, runProperties.bytes, runProperties.length) : result;
}

}  // namespace lettrino
