// The presentation part's slide list edited in place: entries inserted, removed (with the custom shows'
// references to the slide) and moved, every edit journalled and the cached offsets behind it moved; a
// notes-master list added; the one-slide copy's list cut down without journalling.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "lanternarium-engine/pptx/parts/XmlAttributeValue.h"
#include "package/DVector.h"
#include "package/stream/DStreamBuffer.h"

namespace lanternarium {

namespace {

constexpr char kSlideType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
constexpr char kNotesMasterType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesMaster";

bool IsEntryElement(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && std::strcmp(item.text, name) == 0;
}

bool IsEntryEnd(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEndTag && std::strcmp(item.text, name) == 0;
}

// The first byte after the element whose start item was just read: its end tag's end for a start tag.
BrmResult ElementEnd(DXMLTokenizer* tokenizer, const DXMLTokenizerItem& item, uint32_t* end) {
  // An empty-element tag is the whole element, so its own end is the answer.
  if (item.type != xmlItemStartTag) {
    *end = item.endOffset;
    return NO_ERROR;
  }
  // The skip also moves the tokenizer behind the element, so the caller's next item is a sibling.
  // The end counts from the same origin as the item offsets, and callers add their base to both.
  unsigned skipped = 0;
  const BrmResult result = TokenizerResult(tokenizer->SkipElement(nullptr, &skipped));
  *end = skipped;
  return result;
}

int32_t ShiftBy(uint32_t length, bool removed) {
  return removed ? -static_cast<int32_t>(length) : static_cast<int32_t>(length);
}

}  // namespace

// Finds the stream range of the entry at the index by walking the list's text, not the cached
// slides array. Only p:sldId elements are counted, so other content in the list does not shift the
// index.
BrmResult DXmlPresentationPart::FindSlideElement(uint32_t index, XmlRange* span) {
  const uint32_t base = slideListOffset;
  BrmResult result = OpenList(base, "p:sldIdLst");
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  uint32_t counted = 0;
  while (NextItem(&tokenizer, &item, &result)) {
    if (IsEntryEnd(item, "p:sldIdLst")) return ssdmErrSlideNotFound;
    if (!IsEntryElement(item, "p:sldId")) continue;
    const uint32_t start = item.startOffset;
    uint32_t end = 0;
    // Done for entries before the wanted one too, so that the content of a non-empty p:sldId is
    // passed over.
    result = ElementEnd(&tokenizer, item, &end);
    if (result != NO_ERROR) return result;
    // For index 2 the first two entries are passed with counted at 0 and 1, and the third one
    // matches.
    if (counted++ != index) continue;
    span->start = base + start;
    span->end = base + end;
    return NO_ERROR;
  }
  return ssdmErrSlideNotFound;
}

// Inserts the text of a new entry before the entry now at the index. The order matters: the id and
// the place are checked first, then the relationship is created, the text inserted, the offsets
// moved and the list read again.
BrmResult DXmlPresentationPart::AddSlideEntry(uint32_t index, const char* slidePartName) {
  if (slidePartName == nullptr) return ssdmErrNULLPointer;
  if (relationships == nullptr || GetStreamBuffer() == nullptr) return ssdmErrNULLPointer;
  const uint32_t id = savedState != nullptr ? savedState->GetNextSlideId() : kNone;
  if (id < kFirstSlideId || id > kLastSlideId) return kErrNoNextSlideId;
  // The list is checked and the place found before the relationship is written.
  const uint32_t base = slideListOffset;
  BrmResult result = OpenList(base, "p:sldIdLst");
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  uint32_t counted = 0;
  uint32_t at = kNone;
  while (at == kNone && NextItem(&tokenizer, &item, &result)) {
    if (IsEntryEnd(item, "p:sldIdLst")) {
      // An index equal to the number of entries appends. With two slides, 0 goes before the first,
      // 2 goes before the list's end tag, and 3 is refused.
      if (counted != index) return ssdmErrSlideNotFound;
      at = base + item.startOffset;
    } else if (IsEntryElement(item, "p:sldId") && counted++ == index) {
      at = base + item.startOffset;
    }
  }
  if (at == kNone) return result != NO_ERROR ? result : ssdmErrSlideNotFound;
  char* relationshipId = nullptr;
  result = relationships->CreateRelationship(slidePartName, kSlideType, &relationshipId);
  if (result != NO_ERROR) return result;
  std::string entry = "<p:sldId id=\"" + std::to_string(id) + "\" r:id=\"";
  // The relationship id is escaped, since it goes between quotes in the markup.
  AppendXmlAttributeValue(&entry, relationshipId);
  entry += "\" />";
  std::free(relationshipId);
  const auto length = static_cast<uint32_t>(entry.size());
  result = GetStreamBuffer()->SetPosition(0, at);
  if (result == NO_ERROR) result = InsertAndTrack(entry.data(), length);
  if (result == NO_ERROR) result = UpdateCachedOffsets(at, ShiftBy(length, false));
  // The slides array is rebuilt from the changed text, which gives the new entry its index; the
  // removal and the move patch the array by hand instead.
  if (result == NO_ERROR) result = ParseSlideList();
  // The id counter moves on only after the entry is in place, so a failed insertion does not use
  // up an id.
  if (result == NO_ERROR) result = savedState->SetNextSlideId(id + 1);
  return result;
}

// Removes the entry's text, its cached record and then the references to the slide in the custom
// shows. The index must be below slideCount.
BrmResult DXmlPresentationPart::RemoveSlideEntry(uint32_t index) {
  if (index >= slideCount) return ssdmErrInvalidSlideIndex;
  const uint32_t id = slides[index].id;
  char* path = nullptr;
  // The path is fetched while the entry is still listed, because the custom shows are searched for
  // it after the entry is gone.
  BrmResult result = GetSlidePath(id, &path);
  XmlRange span{0, 0};
  if (result == NO_ERROR) result = FindSlideElement(index, &span);
  // The element's own id must be the cached entry's.
  if (result == NO_ERROR) {
    DXMLTokenizerItem item{};
    result = StartAt(span.start);
    if (result == NO_ERROR && NextItem(&tokenizer, &item, &result)) {
      const char* written = AttributeValue(item, "id");
      // This guards against the cached array and the text being out of step: nothing is removed
      // unless the element at that index carries the expected id.
      if (written == nullptr || std::strtoul(written, nullptr, 10) != id) result = ssdmErrSlideNotFound;
    } else if (result == NO_ERROR) {
      result = ssdmErrSlideNotFound;
    }
  }
  const uint32_t length = span.end - span.start;
  if (result == NO_ERROR) result = GetStreamBuffer()->SetPosition(0, span.start);
  if (result == NO_ERROR) result = RemoveAndTrack(length);
  if (result == NO_ERROR) {
    std::free(slides[index].relationshipId);
    // Closes the gap in the array. With five slides and index 1, three records move from 2..4 to
    // 1..3.
    std::memmove(&slides[index], &slides[index + 1], (slideCount - index - 1) * sizeof(XmlSldLstEntry));
    slideCount -= 1;
    // The last record was moved down, so its old slot is cleared; otherwise two slots would own
    // the same relationshipId.
    slides[slideCount] = XmlSldLstEntry{0, nullptr};
    result = UpdateCachedOffsets(span.start, ShiftBy(length, true));
  }
  // Comes after the offsets are updated, since the custom show list is opened at
  // customShowListOffset, which the removal above may have shifted.
  if (result == NO_ERROR && customShowListOffset != kNone) result = RemoveSlideFromCustomShows(path);
  std::free(path);
  return result;
}

// Works in two passes: the first collects the ranges of all matching entries while the tokenizer
// reads, the second removes them. Editing during the first pass would change the text under the
// tokenizer.
BrmResult DXmlPresentationPart::RemoveSlideFromCustomShows(const char* slidePartName) {
  if (slidePartName == nullptr) return ssdmErrNULLPointer;
  if (relationships == nullptr) return ssdmErrXmlRelationshipNotFound;
  const uint32_t base = customShowListOffset;
  BrmResult result = OpenList(base, "p:custShowLst");
  if (result != NO_ERROR) return result;
  DVector<XmlRange> ranges;
  DXMLTokenizerItem item{};
  bool inList = false;
  while (NextItem(&tokenizer, &item, &result)) {
    if (IsEntryEnd(item, "p:custShowLst")) break;
    if (item.type == xmlItemStartTag && std::strcmp(item.text, "p:sldLst") == 0) inList = true;
    if (IsEntryEnd(item, "p:sldLst")) inList = false;
    // Only p:sld elements between p:sldLst tags count as references. The slide may be listed in
    // several shows, or more than once in one, so the search goes on after a match.
    if (item.type == xmlItemEmptyElementTag && inList && std::strcmp(item.text, "p:sld") == 0) {
      char* path = nullptr;
      result = relationships->GetRelationshipPath(AttributeValue(item, "r:id"), &path, true);
      const bool same = path != nullptr && std::strcmp(path, slidePartName) == 0;
      std::free(path);
      if (result != NO_ERROR) return result;
      if (same) result = ranges.AddItem(XmlRange{base + item.startOffset, base + item.endOffset});
      if (result != NO_ERROR) return result;
      continue;
    }
    // Only the shows and their slide lists are entered; any other element with content is skipped
    // whole.
    const bool walkedInto = std::strcmp(item.text, "p:custShow") == 0 || std::strcmp(item.text, "p:sldLst") == 0;
    if (item.type == xmlItemStartTag && !walkedInto) result = TokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
    if (result != NO_ERROR) return result;
  }
  if (result != NO_ERROR) return result;
  // Goes from the last range to the first, so ranges still to be removed keep their offsets. With
  // 100..130 and 160..190, removing the first one first would leave the second at 130. An empty
  // vector ends the loop at once.
  for (unsigned k = ranges.GetCount(); k-- > 0 && result == NO_ERROR;) {
    const uint32_t length = ranges[k].end - ranges[k].start;
    result = GetStreamBuffer()->SetPosition(0, ranges[k].start);
    if (result == NO_ERROR) result = RemoveAndTrack(length);
    if (result == NO_ERROR) result = UpdateCachedOffsets(ranges[k].start, ShiftBy(length, true));
  }
  return result;
}

// Moves an entry towards the front only: the search starts at newIndex, so a slide that stands
// before it is reported as not found.
BrmResult DXmlPresentationPart::MoveSlideEntry(uint32_t id, uint32_t newIndex) {
  if (newIndex >= slideCount) return ssdmErrSlideNotFound;
  uint32_t oldIndex = newIndex;
  while (oldIndex < slideCount && slides[oldIndex].id != id) ++oldIndex;
  if (oldIndex == slideCount) return ssdmErrSlideNotFound;
  if (oldIndex == newIndex) return NO_ERROR;
  XmlRange target{0, 0};
  XmlRange moved{0, 0};
  // Both ranges are found before any edit. The target lies before the moved entry, so its start is
  // still right after the entry has been removed.
  BrmResult result = FindSlideElement(newIndex, &target);
  if (result == NO_ERROR) result = FindSlideElement(oldIndex, &moved);
  if (result != NO_ERROR) return result;
  const uint32_t length = moved.end - moved.start;
  char* bytes = static_cast<char*>(std::malloc(length));
  if (bytes == nullptr) return ssdmErrMemoryError;
  DStreamBuffer* buffer = GetStreamBuffer();
  unsigned got = length;
  result = buffer->SetPosition(0, moved.start);
  if (result == NO_ERROR) result = buffer->ReadData(bytes, &got);
  // A short read stops the move before anything is removed, so an incomplete copy is never written
  // back.
  if (result == NO_ERROR && got != length) result = ssdmErrInvalidXml;
  if (result == NO_ERROR) result = buffer->SetPosition(0, moved.start);
  if (result == NO_ERROR) result = RemoveAndTrack(length);
  if (result == NO_ERROR) result = buffer->SetPosition(0, target.start);
  // The same number of bytes is removed and inserted within the list, so text behind it ends where
  // it was and the cached offsets need no update.
  if (result == NO_ERROR) result = InsertAndTrack(bytes, length);
  std::free(bytes);
  if (result != NO_ERROR) return result;
  const XmlSldLstEntry entry = slides[oldIndex];
  // Shifts the records in between up by one. Moving from 3 to 1 puts records 1 and 2 at 2 and 3,
  // then the saved one at 1; each relationshipId pointer moves with its record.
  std::memmove(&slides[newIndex + 1], &slides[newIndex], (oldIndex - newIndex) * sizeof(XmlSldLstEntry));
  slides[newIndex] = entry;
  return NO_ERROR;
}

// Puts the list into the order of ids, which must hold at least slideCount values. Positions
// before k are final, which suits MoveSlideEntry's forward search. From 256, 257, 258 to 258, 256,
// 257 takes one move. A repeated or unknown id ends in ssdmErrSlideNotFound, with earlier moves
// left in place.
BrmResult DXmlPresentationPart::MoveSlideEntries(const uint32_t* ids) {
  if (ids == nullptr) return ssdmErrNULLPointer;
  for (uint32_t k = 0; k < slideCount; ++k) {
    if (ids[k] == slides[k].id) continue;
    const BrmResult result = MoveSlideEntry(ids[k], k);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Cuts the list down to the entry at index keep. It edits the buffer directly and leaves the
// slides array and the cached offsets as they were.
BrmResult DXmlPresentationPart::RemoveAllSlideEntries(uint32_t keep) {
  const uint32_t base = slideListOffset;
  BrmResult result = OpenList(base, "p:sldIdLst");
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  XmlRange kept{kNone, kNone};
  uint32_t listStart = 0;
  uint32_t counted = 0;
  // The start tag's end: the first item read after it starts there.
  bool first = true;
  while (NextItem(&tokenizer, &item, &result)) {
    if (first) listStart = base + item.startOffset;
    first = false;
    if (IsEntryEnd(item, "p:sldIdLst")) {
      // A kept index beyond the list keeps nothing.
      if (kept.start == kNone) kept = XmlRange{listStart, listStart};
      const uint32_t listEnd = base + item.startOffset;
      DStreamBuffer* buffer = GetStreamBuffer();
      // The part behind the kept entry goes first, so the offsets before it stay valid. With the
      // list's content at 120..300 and the kept entry at 180..220, 80 bytes go from 220, then 60
      // from 120, leaving the entry's 40 bytes at 120.
      result = buffer->SetPosition(0, kept.end);
      if (result == NO_ERROR) result = buffer->RemoveData(listEnd - kept.end);
      if (result == NO_ERROR) result = buffer->SetPosition(0, listStart);
      if (result == NO_ERROR) result = buffer->RemoveData(kept.start - listStart);
      return result;
    }
    if (!IsEntryElement(item, "p:sldId")) continue;
    const uint32_t start = base + item.startOffset;
    uint32_t end = 0;
    result = ElementEnd(&tokenizer, item, &end);
    if (result != NO_ERROR) return result;
    if (counted++ == keep) kept = XmlRange{start, base + end};
  }
  return result != NO_ERROR ? result : ssdmErrInvalidXml;
}

// Adds the list with its single entry directly behind the masters' list. All preconditions are
// checked before the relationship is created.
BrmResult DXmlPresentationPart::AddNotesMasterEntry(const char* notesMasterPartName) {
  if (notesMasterPartName == nullptr) return ssdmErrNULLPointer;
  if (notesMasterPresent != 0) return ssdmErrNotesMasterAlreadyExists;
  if (relationships == nullptr || GetStreamBuffer() == nullptr) return ssdmErrNULLPointer;
  // The list goes after the masters' list: without one there is no place for it.
  if (masterListEnd == 0) return ssdmErrInvalidXml;
  char* relationshipId = nullptr;
  BrmResult result = relationships->CreateRelationship(notesMasterPartName, kNotesMasterType, &relationshipId);
  if (result != NO_ERROR) return result;
  std::string text = "<p:notesMasterIdLst><p:notesMasterId r:id=\"";
  AppendXmlAttributeValue(&text, relationshipId);
  text += "\"/></p:notesMasterIdLst>";
  const auto length = static_cast<uint32_t>(text.size());
  const uint32_t at = masterListEnd;
  result = GetStreamBuffer()->SetPosition(0, at);
  if (result == NO_ERROR) result = InsertAndTrack(text.data(), length);
  // On failure the cached notes-master fields keep their old values and the new id is freed here.
  if (result != NO_ERROR) {
    std::free(relationshipId);
    return result;
  }
  notesMasterListOffset = at;
  notesMasterPresent = 1;
  std::free(notesMasterId);
  // The part takes over the string, so it is not freed at the end as it is in AddSlideEntry.
  notesMasterId = relationshipId;
  // Noted before the update, which may change slideListOffset. A slide list that began exactly at
  // the insertion point is pushed behind the new text, so its offset is moved by hand: from 900 to
  // 970 for 70 bytes.
  const bool slideListThere = slideListOffset == at;
  result = UpdateCachedOffsets(at, ShiftBy(length, false));
  if (slideListThere) slideListOffset += length;
  return result;
}

}  // namespace lanternarium
