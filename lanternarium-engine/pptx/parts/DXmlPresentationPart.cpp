// The presentation part read: its lists, its slide size and the places of what is read on demand.
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"

namespace lanternarium {

namespace {

constexpr char kViewPropsType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/viewProps";
constexpr char kPresPropsType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps";

bool Is(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && std::strcmp(item.text, name) == 0;
}

bool IsElement(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && std::strcmp(item.text, name) == 0;
}

// A decimal attribute; absent, empty or not a number: 0; beyond 32 bits: 0xFFFFFFFF.
uint32_t DecimalValue(const char* text) {
  if (text == nullptr) return 0;
  uint64_t value = 0;
  // Reading stops at the first character that is not a digit, so "12pt" gives 12 and "-5" gives 0.
  // The limit is tested after each digit, so value is at most 0xFFFFFFFF before the next step and
  // ten times that plus 9 fits in 64 bits.
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

// A copy of a non-empty value, null for an absent or empty one; *failed when memory ran out.
char* CopyValue(const char* value, bool* failed) {
  // *failed is set here but not cleared, so the caller starts it as false. Null with *failed still
  // false means that there was no value.
  if (value == nullptr || value[0] == '\0') return nullptr;
  const size_t length = std::strlen(value);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, value, length + 1);
  return copy;
}

// Appends the entry, growing the array by the growth step when the count reaches a multiple of it.
BrmResult Append(XmlSldLstEntry** entries, uint32_t* count, XmlSldLstEntry* entry) {
  if (entry == nullptr) return ssdmErrNULLPointer;
  // No capacity is stored; it follows from the count. The array grows at counts 0, 10, 20 and so
  // on, and at 0 *entries is null, so realloc allocates. When realloc fails, the list still holds
  // its old array.
  if (*count % DXmlPresentationPart::kListGrowth == 0) {
    const size_t bytes = (static_cast<size_t>(*count) + DXmlPresentationPart::kListGrowth) * sizeof(XmlSldLstEntry);
    auto* grown = static_cast<XmlSldLstEntry*>(std::realloc(*entries, bytes));
    if (grown == nullptr) return ssdmErrMemoryError;
    *entries = grown;
  }
  (*entries)[*count] = *entry;
  *count += 1;
  // The list now owns the id string. Callers free entry->relationshipId whatever the result: after
  // success that frees null, after a failure it frees the string that no list took.
  entry->relationshipId = nullptr;
  return NO_ERROR;
}

void Clear(XmlSldLstEntry** entries, uint32_t* count) {
  for (uint32_t k = 0; k < *count; ++k) std::free((*entries)[k].relationshipId);
  std::free(*entries);
  *entries = nullptr;
  *count = 0;
}

}  // namespace

DXmlPresentationPart::~DXmlPresentationPart() {
  ClearSlideEntries();
  ClearMasterEntries();
  ClearNotesMasterEntry();
}

BrmResult DXmlPresentationPart::Load(XmlDataLoadParams* params, DXmlRelationshipPart* rels, DPowerPointState* state) {
  relationships = rels;
  savedState = state;
  BrmResult result = DXmlDataObject::Load(params);
  if (result == NO_ERROR) result = ParsePresentation();
  if (result != NO_ERROR || savedState == nullptr) return result;
  const uint16_t now = savedState->GetState();
  if (now == DPowerPointState::kStateResuming || now == DPowerPointState::kStateRecovering) return NO_ERROR;
  // Ids 256, 300 and 258 give 301. The largest slide id, 0x7FFFFFFF, gives 0x80000000, which does
  // not wrap but is outside the slide ids.
  uint32_t next = kFirstSlideId;
  for (uint32_t k = 0; k < slideCount; ++k)
    if (slides[k].id >= next) next = slides[k].id + 1;
  return savedState->SetNextSlideId(next);
}

// Item offsets count from where the tokenizer was reset, so they are places in the text only after
// StartAt(0), or with the start added, as ReadMasterList does with its base.
BrmResult DXmlPresentationPart::StartAt(uint32_t offset) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return ssdmErrNULLPointer;
  const BrmResult result = buffer->SetPosition(0, offset);
  if (result != NO_ERROR) return result;
  return TokenizerResult(tokenizer.Reset(StreamBufferXMLCallback, buffer));
}

// Checks that a cached offset still points at the list's start tag and leaves the tokenizer just
// behind it, where ReadSlideList and ReadNotesMasterList begin.
BrmResult DXmlPresentationPart::OpenList(uint32_t offset, const char* name) {
  if (StartAt(offset) != NO_ERROR) return ssdmErrInvalidXml;
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  if (!NextItem(&tokenizer, &item, &result) || !Is(item, xmlItemStartTag, name)) return ssdmErrInvalidXml;
  return NO_ERROR;
}

BrmResult DXmlPresentationPart::ParsePresentation() {
  // The lists are emptied first because ReadMasterList only appends: a reparse would otherwise
  // hold each master twice. The slide size keeps its last value when the part has no p:sldSz.
  ClearNotesMasterEntry();
  ClearMasterEntries();
  ClearSlideEntries();
  customShowListOffset = kNone;
  defaultTextStyleOffset = kNone;
  slideListOffset = masterListOffset = masterListEnd = notesMasterListOffset = 0;
  BrmResult result = StartAt(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  bool inside = false;
  // Passes over what precedes the root, such as an XML declaration. A root written as an empty
  // element does not match, so the search runs on to the end of the text.
  while (!inside) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    inside = Is(item, xmlItemStartTag, "p:presentation");
  }
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (Is(item, xmlItemEndTag, "p:presentation")) return NO_ERROR;
    if (item.type == xmlItemEmptyElementTag && std::strcmp(item.text, "p:sldSz") == 0) {
      // The size is given in EMU, 914400 to the inch, so a master unit is 1587.5 EMU; the factor
      // 10 keeps the divisor whole. A cx of 9144000 gives 5760 and a cy of 6858000 gives 4320. The
      // product fits in 32 bits up to 429496729 EMU.
      slideWidth = DecimalValue(AttributeValue(item, "cx")) * 10 / 15875;
      slideHeight = DecimalValue(AttributeValue(item, "cy")) * 10 / 15875;
      continue;
    }
    // A list written as an empty element is passed over here: it has no end tag, and its reader
    // would search for one to the end of the text.
    if (item.type != xmlItemStartTag) continue;
    if (std::strcmp(item.text, "p:sldMasterIdLst") == 0) {
      masterListOffset = item.startOffset;
      result = ReadMasterList(0);
    } else if (std::strcmp(item.text, "p:sldIdLst") == 0) {
      slideListOffset = item.startOffset;
      result = ReadSlideList();
    } else if (std::strcmp(item.text, "p:notesMasterIdLst") == 0) {
      notesMasterListOffset = item.startOffset;
      result = ReadNotesMasterList();
    } else if (std::strcmp(item.text, "p:defaultTextStyle") == 0) {
      defaultTextStyleOffset = item.startOffset;
    } else if (std::strcmp(item.text, "p:custShowLst") == 0) {
      customShowListOffset = item.startOffset;
    }
    if (result != NO_ERROR) return result;
  }
}

// Rereads the slides alone from the cached offset, which must be in step with earlier edits of the
// text. If the start tag is not there, the entries already held stay, because only ReadSlideList
// clears them.
BrmResult DXmlPresentationPart::ParseSlideList() {
  const BrmResult result = OpenList(slideListOffset, "p:sldIdLst");
  return result != NO_ERROR ? result : ReadSlideList();
}

BrmResult DXmlPresentationPart::ParseNotesMasterList() {
  // A list that cannot be opened counts as having no notes master and is not an error, unlike in
  // ParseSlideList.
  if (OpenList(notesMasterListOffset, "p:notesMasterIdLst") == NO_ERROR) return ReadNotesMasterList();
  notesMasterListOffset = 0;
  ClearNotesMasterEntry();
  return NO_ERROR;
}

// One bad entry ends the read with an error, and the entries before it stay in the list. Ids are
// not compared with one another: a repeated id is kept, and SlideIdToIndex finds its first place.
BrmResult DXmlPresentationPart::ReadSlideList() {
  ClearSlideEntries();
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (Is(item, xmlItemEndTag, "p:sldIdLst")) return NO_ERROR;
    if (!IsElement(item, "p:sldId")) continue;
    bool failed = false;
    XmlSldLstEntry entry{DecimalValue(AttributeValue(item, "id")), CopyValue(AttributeValue(item, "r:id"), &failed)};
    if (failed) return ssdmErrMemoryError;
    if (item.attributeCount == 0 || entry.id < kFirstSlideId || entry.id > kLastSlideId ||
        entry.relationshipId == nullptr) {
      std::free(entry.relationshipId);
      return ssdmErrInvalidXml;
    }
    result = AddSlideEntry(&entry);
    std::free(entry.relationshipId);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlPresentationPart::ReadMasterList(uint32_t base) {
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (Is(item, xmlItemEndTag, "p:sldMasterIdLst")) {
      // This is the first byte after the list's end tag. ParsePresentation started the tokenizer
      // at 0 and therefore passes a base of 0.
      masterListEnd = base + item.endOffset;
      return NO_ERROR;
    }
    if (!IsElement(item, "p:sldMasterId")) continue;
    const char* idText = AttributeValue(item, "id");
    uint32_t id = DecimalValue(idText);
    // A master with no id, or with the unset value, gets a generated one: first 0x80000001, then
    // 0x80000002. An id without digits reads as 0 and is refused by the range check below.
    if (idText == nullptr || id == kUnsetMasterId) id = nextMasterId++;
    bool failed = false;
    XmlSldLstEntry entry{id, CopyValue(AttributeValue(item, "r:id"), &failed)};
    if (failed) return ssdmErrMemoryError;
    if (entry.id < kFirstMasterId || entry.relationshipId == nullptr) {
      std::free(entry.relationshipId);
      return ssdmErrInvalidXml;
    }
    result = AddMasterEntry(&entry);
    std::free(entry.relationshipId);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlPresentationPart::ReadNotesMasterList() {
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (Is(item, xmlItemEndTag, "p:notesMasterIdLst")) return NO_ERROR;
    if (!IsElement(item, "p:notesMasterId")) continue;
    bool failed = false;
    char* id = CopyValue(AttributeValue(item, "r:id"), &failed);
    if (failed) return ssdmErrMemoryError;
    // When the list has several entries, the last one holds.
    std::free(notesMasterId);
    notesMasterId = id;
    notesMasterPresent = 1;
  }
}

BrmResult DXmlPresentationPart::AddSlideEntry(XmlSldLstEntry* entry) { return Append(&slides, &slideCount, entry); }
BrmResult DXmlPresentationPart::AddMasterEntry(XmlSldLstEntry* entry) { return Append(&masters, &masterCount, entry); }
void DXmlPresentationPart::ClearSlideEntries() { Clear(&slides, &slideCount); }
void DXmlPresentationPart::ClearMasterEntries() { Clear(&masters, &masterCount); }

void DXmlPresentationPart::ClearNotesMasterEntry() {
  std::free(notesMasterId);
  notesMasterId = nullptr;
  notesMasterPresent = 0;
}

BrmResult DXmlPresentationPart::SlideIndexToId(uint32_t index, uint32_t* id) const {
  if (id == nullptr) return ssdmErrNULLPointer;
  if (index >= slideCount) return ssdmErrInvalidSlideIndex;
  *id = slides[index].id;
  return NO_ERROR;
}

BrmResult DXmlPresentationPart::SlideIdToIndex(uint32_t id, uint32_t* index) const {
  if (index == nullptr) return ssdmErrNULLPointer;
  for (uint32_t k = 0; k < slideCount; ++k) {
    if (slides[k].id != id) continue;
    *index = k;
    return NO_ERROR;
  }
  return ssdmErrSlideNotFound;
}

BrmResult DXmlPresentationPart::ResolvePath(const char* relationshipId, char** path) const {
  if (relationships == nullptr) return ssdmErrXmlRelationshipNotFound;
  *path = nullptr;
  // GetRelationshipPath succeeds without touching *path when it does not hold the id. Setting
  // *path to null beforehand makes that case visible, so it can be turned into an error here.
  const BrmResult result = relationships->GetRelationshipPath(relationshipId, path, true);
  if (result == NO_ERROR && *path == nullptr) return ssdmErrXmlRelationshipNotFound;
  return result;
}

BrmResult DXmlPresentationPart::GetSlidePath(uint32_t id, char** path) const {
  if (path == nullptr) return ssdmErrNULLPointer;
  uint32_t index = 0;
  const BrmResult result = SlideIdToIndex(id, &index);
  return result != NO_ERROR ? result : ResolvePath(slides[index].relationshipId, path);
}

BrmResult DXmlPresentationPart::GetMasterPath(uint32_t id, char** path) const {
  if (path == nullptr) return ssdmErrNULLPointer;
  for (uint32_t k = 0; k < masterCount; ++k)
    if (masters[k].id == id) return ResolvePath(masters[k].relationshipId, path);
  return ssdmErrSlideNotFound;
}

// Each master's relationship is resolved to a full part name and compared whole. A master whose
// relationship is missing is passed over; any other failure ends the search as
// ssdmErrSlideNotFound.
BrmResult DXmlPresentationPart::GetMasterId(const char* partName, uint32_t* id) const {
  if (partName == nullptr || id == nullptr) return ssdmErrNULLPointer;
  for (uint32_t k = 0; k < masterCount; ++k) {
    char* path = nullptr;
    const BrmResult result = ResolvePath(masters[k].relationshipId, &path);
    if (result == ssdmErrXmlRelationshipNotFound) continue;
    if (result != NO_ERROR) return ssdmErrSlideNotFound;
    const bool same = std::strcmp(path, partName) == 0;
    std::free(path);
    if (!same) continue;
    *id = masters[k].id;
    return NO_ERROR;
  }
  return ssdmErrSlideNotFound;
}

BrmResult DXmlPresentationPart::GetNotesMasterPath(char** path) const {
  if (path == nullptr) return ssdmErrNULLPointer;
  // An entry without a relationship id counts as present but has no path, hence the second test.
  if (notesMasterPresent == 0 || notesMasterId == nullptr) return ssdmErrNotesMasterDoesNotExist;
  return ResolvePath(notesMasterId, path);
}

BrmResult DXmlPresentationPart::GetViewPropsPath(char** path) const {
  if (path == nullptr) return ssdmErrNULLPointer;
  if (relationships == nullptr) return ssdmErrXmlRelationshipNotFound;
  return relationships->GetRelationshipPathByType(kViewPropsType, path, true);
}

BrmResult DXmlPresentationPart::GetPresPropsPath(char** path) const {
  if (path == nullptr) return ssdmErrNULLPointer;
  if (relationships == nullptr) return ssdmErrXmlRelationshipNotFound;
  return relationships->GetRelationshipPathByType(kPresPropsType, path, true);
}

BrmResult DXmlPresentationPart::UpdateCachedOffsets(uint32_t position, int32_t delta) {
  // An offset equal to the position stays; those beyond it move. After 80 bytes inserted at 500, a
  // slide list at 400 stays and a text style at 2000 moves to 2080. A negative delta works through
  // unsigned wraparound: 2000 with -80 gives 1920. Lists not found hold 0 and so never move.
  for (uint32_t* offset : {&masterListOffset, &masterListEnd, &notesMasterListOffset, &slideListOffset,
                           &defaultTextStyleOffset, &customShowListOffset})
    if (*offset != kNone && *offset > position) *offset = static_cast<uint32_t>(*offset + delta);
  return NO_ERROR;
}

// *reported is set even when the replay failed. After a successful change the lists and offsets
// are rebuilt from the text and the old entries are freed, so references from GetSlideEntry or
// GetMasterEntry taken earlier must not be used afterwards.
BrmResult DXmlPresentationPart::Reparse(BrmResult replayed, bool changed, bool* reported) {
  if (reported != nullptr) *reported = changed;
  if (replayed != NO_ERROR || !changed) return replayed;
  return ParsePresentation();
}

BrmResult DXmlPresentationPart::Undo(bool* changed) {
  bool local = false;
  const BrmResult result = DXmlDataObject::Undo(&local);
  return Reparse(result, local, changed);
}

BrmResult DXmlPresentationPart::Redo(bool* changed) {
  bool local = false;
  const BrmResult result = DXmlDataObject::Redo(&local);
  return Reparse(result, local, changed);
}

BrmResult DXmlPresentationPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lanternarium
