// Range markers (bookmark, comment, move, permission and custom-XML range starts and ends) around
// text edits. They take no character, so an edit decides where they go: the markers that stood at a
// removed range are written back at its start, those at an insertion point around the new text.
// Where no place can take them, they stay where they are.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

namespace marker_edits {

bool SamePair(const DXmlFloaterElement& a, const DXmlFloaterElement& b) {
  if (a.kind != b.kind) return false;
  if (a.identifier == nullptr || b.identifier == nullptr) return a.identifier == b.identifier;
  return std::strcmp(a.identifier, b.identifier) == 0;
}

bool HasPartner(const DVector<DXmlFloaterElement>& list, uint32_t index) {
  for (uint32_t i = 0; i < list.GetCount(); ++i)
    if (i != index && SamePair(list[i], list[index]) && list[i].start != list[index].start) return true;
  return false;
}

}  // namespace marker_edits

// The current story as [*first, *end) of document CPs.
void DXmlDomainPart::CurrentStory(uint32_t* first, uint32_t* end) const {
  uint32_t length = 0;
  if (StoryBounds(first, &length) != NO_ERROR) length = 0;
  *end = *first + length;
}

BrmResult DXmlDomainPart::CharacterXml(uint32_t cp, uint32_t* start, uint32_t* end) {
  CharInfoCacheItem info;
  const BrmResult result = GetCharacterInfo(cp, &info);
  if (result != NO_ERROR) return result;
  if (start != nullptr) *start = info.byteOffset;
  if (end != nullptr) *end = info.byteOffset + info.byteLength;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::FloaterSearchRange(uint32_t cp, uint32_t* from, uint32_t* to) {
  uint32_t gapStart = 0, gapEnd = 0;
  if (from != nullptr) *from = 0;
  if (to != nullptr) *to = 0;
  uint32_t storyStart = 0, storyEnd = 0;
  CurrentStory(&storyStart, &storyEnd);
  if (cp < storyStart || cp > storyEnd || storyEnd == storyStart) return wdmErrOffsetOutsideDomain;
  BrmResult result = NO_ERROR;
  const bool textboxStory = domains != nullptr && domains->GetCurrentDomain() == kDomainTextbox;
  if (cp > storyStart) {
    result = CharacterXml(cp - 1, nullptr, &gapStart);
    // A text box's paragraphs lie between the main story's: its gap never reaches back past the
    // paragraph's own start tag.
    uint32_t paragraphFirst = 0;
    if (result == NO_ERROR && textboxStory && cp < storyEnd &&
        lvc->GetRangeByOffset(cp, &paragraphFirst, nullptr, nullptr) == NO_ERROR && paragraphFirst == cp)
      result = GetParagraphByteOffset(cp, &gapStart);
  } else if (textboxStory) {
    result = GetParagraphByteOffset(cp, &gapStart);
  }
  if (result != NO_ERROR) return result;
  result = cp < storyEnd ? CharacterXml(cp, &gapEnd, nullptr) : CharacterXml(storyEnd - 1, nullptr, &gapEnd);
  if (result != NO_ERROR) return result;
  if (gapEnd < gapStart) gapEnd = gapStart;
  if (from != nullptr) *from = gapStart;
  if (to != nullptr) *to = gapEnd;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::ValidFloaterOffset(uint32_t cp, uint32_t* offset) {
  if (offset == nullptr) return generalErrInvalidParameter;
  *offset = 0;
  uint32_t storyStart = 0, storyEnd = 0;
  CurrentStory(&storyStart, &storyEnd);
  CharInfoCacheItem info;
  if (cp >= storyStart && cp < storyEnd) {
    DXmlElementStack stack;
    BrmResult result = GetElementStack(cp, &stack);
    if (result != NO_ERROR) return result;
    for (uint32_t k = 0; k < stack.GetCount(); ++k) {
      const DXmlElement& element = stack.GetElement(k);
      if (element.kind == DXmlElement::kSmartTag && element.firstCp == cp) {
        *offset = element.start;
        return NO_ERROR;
      }
    }
    stack.GetCharInfo(&info);
    const uint32_t type = CharValueToCharType(stack.Character());
    if (type == 3 || type == 5 || ((type == 21 || type == 23) && info.run.start == 0)) {
      *offset = info.byteOffset;
      return NO_ERROR;
    }
    if (info.run.start == 0) return NO_ERROR;
    if (info.run.firstCp < cp) {
      result = SplitRun(cp, nullptr);
      if (result == NO_ERROR) result = GetCharacterInfo(cp, &info);
      if (result != NO_ERROR) return result;
    }
    *offset = info.run.start;
    return NO_ERROR;
  }
  if (cp != storyEnd || cp == storyStart) return NO_ERROR;
  BrmResult result = GetCharacterInfo(cp - 1, &info);
  if (result != NO_ERROR) return result;
  const uint32_t type = info.charType;
  if (type == 3 || type == 5 || ((type == 21 || type == 23) && info.run.start == 0)) {
    *offset = info.byteOffset + info.byteLength;
    return NO_ERROR;
  }
  if (info.run.start == 0) return NO_ERROR;
  *offset = info.run.endEnd;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::HandleFloatersBeforeDelete(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* list) {
  if (list == nullptr) return generalErrInvalidParameter;
  if (first >= end) return NO_ERROR;
  const bool inside = !StartsStory(first);
  uint32_t from = 0, to = 0, x = 0, y = 0;
  BrmResult result = FloaterSearchRange(first, &from, nullptr);
  if (result == NO_ERROR) result = FloaterSearchRange(end, nullptr, &to);
  if (result == NO_ERROR) result = CharacterXml(first, &x, nullptr);
  if (result == NO_ERROR) result = CharacterXml(end - 1, nullptr, &y);
  if (result == NO_ERROR) result = ScanForFloaters(from, x, list, inside);
  if (result == NO_ERROR) result = ScanForFloaters(x, y, list, false);
  DVector<DXmlFloaterElement> after;
  if (result == NO_ERROR && to > y) result = ScanForFloaters(y, to, &after, true);
  // A marker after the range whose partner stood before it or inside it: the range went whole.
  for (uint32_t i = 0; result == NO_ERROR && i < after.GetCount();) {
    bool cancelled = false;
    for (uint32_t j = 0; j < list->GetCount() && !cancelled; ++j) {
      if (!marker_edits::SamePair((*list)[j], after[i])) continue;
      FreeFloater(&(*list)[j]);
      FreeFloater(&after[i]);
      list->DeleteItem(j);
      after.DeleteItem(i);
      cancelled = true;
    }
    if (!cancelled) ++i;
  }
  while (result == NO_ERROR && after.GetCount() > 0) {
    result = list->AddItem(after[0]);
    if (result == NO_ERROR) after.DeleteItem(0);
  }
  FreeFloaters(&after);
  return result;
}

// The markers standing in the gaps from first through end, in document order.
BrmResult DXmlDomainPart::ScanGap(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* list) {
  uint32_t from = 0, to = 0;
  BrmResult result = FloaterSearchRange(first, &from, nullptr);
  if (result == NO_ERROR) result = FloaterSearchRange(end, nullptr, &to);
  if (result == NO_ERROR && to > from) result = ScanForFloaters(from, to, list, true);
  return result;
}

BrmResult DXmlDomainPart::HandleFloatersAfterDelete(uint32_t cp, DVector<DXmlFloaterElement>* list) {
  if (list == nullptr) return generalErrInvalidParameter;
  uint32_t storyStart = 0, storyEnd = 0;
  CurrentStory(&storyStart, &storyEnd);
  // Only the current story's markers are touched.
  if (cp < storyStart || cp > storyEnd || storyEnd == storyStart) return NO_ERROR;
  DVector<DXmlFloaterElement> standing;
  BrmResult result = ScanGap(cp, cp, &standing);
  const bool nothing = standing.GetCount() == 0 && list->GetCount() == 0;
  FreeFloaters(&standing);
  if (result != NO_ERROR || nothing) return result;
  // Where the markers go is found first (it may split a run): without a place they stay where they are.
  uint32_t offset = 0;
  result = ValidFloaterOffset(cp, &offset);
  if (result != NO_ERROR || offset == 0) return result;
  result = ScanGap(cp, cp, &standing);
  for (uint32_t i = standing.GetCount(); result == NO_ERROR && i-- > 0;)
    result = RemoveAndTrack(kAnyParagraph, standing[i].byteOffset, standing[i].byteLength);
  FreeFloaters(&standing);
  if (result == NO_ERROR && list->GetCount() > 0) result = ValidFloaterOffset(cp, &offset);
  for (uint32_t i = 0; result == NO_ERROR && offset != 0 && i < list->GetCount(); ++i) {
    result = InsertAndTrack(kAnyParagraph, offset, (*list)[i].tag, (*list)[i].tagLength);
    offset += (*list)[i].tagLength;
  }
  FreeFloaters(list);
  return result;
}

BrmResult DXmlDomainPart::HandleFloatersAfterInsert(uint32_t cp, uint32_t count) {
  if (count == 0) return NO_ERROR;
  DVector<DXmlFloaterElement> list;
  BrmResult result = ScanGap(cp, cp + count, &list);
  const bool nothing = list.GetCount() == 0;
  FreeFloaters(&list);
  if (result != NO_ERROR || nothing) return result;
  // Both places first (they may split runs): without them the markers stay where they are.
  uint32_t before = 0, after = 0;
  result = ValidFloaterOffset(cp, &before);
  if (result == NO_ERROR && before != 0) result = ValidFloaterOffset(cp + count, &after);
  if (result != NO_ERROR || before == 0 || after <= before) return result;
  result = ScanGap(cp, cp + count, &list);
  for (uint32_t i = list.GetCount(); result == NO_ERROR && i-- > 0;)
    result = RemoveAndTrack(kAnyParagraph, list[i].byteOffset, list[i].byteLength);
  if (result == NO_ERROR) result = ValidFloaterOffset(cp, &before);
  if (result == NO_ERROR) result = ValidFloaterOffset(cp + count, &after);
  // Starts of ranges other than bookmarks whose end lies elsewhere go after the new text; bookmark
  // starts and every end before it. From the last back, so that each group keeps its order.
  for (uint32_t i = list.GetCount(); result == NO_ERROR && before != 0 && after > before && i-- > 0;) {
    const DXmlFloaterElement& marker = list[i];
    if (marker.start && marker.kind != 1 && !marker_edits::HasPartner(list, i)) {
      result = InsertAndTrack(kAnyParagraph, after, marker.tag, marker.tagLength);
    } else {
      result = InsertAndTrack(kAnyParagraph, before, marker.tag, marker.tagLength);
      after += marker.tagLength;
    }
  }
  FreeFloaters(&list);
  return result;
}

}  // namespace lettrino
