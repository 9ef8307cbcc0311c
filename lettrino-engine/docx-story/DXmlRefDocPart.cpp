/*
 * Brings the notes of a part into reference order and scans their texts into one story.
 * SortFileByIDs cuts the part into chunks, one for each note and one for each stretch between
 * notes, swaps the note chunks into place and rewrites the part only if something moved. ParseFile
 * can run that first, then walks the notes and appends one range for each text that yields
 * characters, followed by a closing range. The link between a note and its reference is purely
 * positional, which is why order and count matter throughout.
 */
#include "lettrino-engine/docx-story/DXmlRefDocPart.h"

#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/ResolveEntity.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace ref_doc_part {

// What distinguishes the three stories: the enclosing element, the element of one note, and the
// ids in reference order.
struct NoteNames {
  const char* list;
  const char* entry;
  const std::vector<char*>* ids;
};

// Separator notes hold the rule drawn above the notes, not text that a reference mark points to,
// so both sorting and scanning pass over them.
bool IsSeparator(const DXMLTokenizerItem& item) {
  const DXMLTokenizerAttribute* type = FindXmlAttribute(item, "w:type");
  return XmlAttributeValueIs(type, "separator") || XmlAttributeValueIs(type, "continuationSeparator");
}

bool Listed(const std::vector<char*>& ids, const DXMLTokenizerAttribute* id) {
  if (id == nullptr) return false;
  for (const char* known : ids)
    if (XmlAttributeValueIs(id, known)) return true;
  return false;
}

// Needs a non-empty first argument, since strcmp relies on the NUL stored in it; stretches must be
// sorted out before the call.
bool SameId(const std::vector<char>& a, const char* b) { return std::strcmp(a.data(), b) == 0; }

// A comment's reference record: at most the first nine characters of its w:initials (entities
// resolved; a sequence cut by the value's end or malformed ends them) and the comment's index.
wdATRD CommentRecord(const DXMLTokenizerAttribute* initials, uint32_t index) {
  constexpr uint16_t kMaxInitials = 9;
  wdATRD record;
  record.lTagBkmk = static_cast<int32_t>(index);
  const char* value = initials != nullptr ? initials->value : nullptr;
  const unsigned length = value != nullptr ? initials->valueLength : 0;
  uint16_t count = 0;
  for (unsigned i = 0; i < length && count < kMaxInitials;) {
    uint16_t unit = 0;
    unsigned used = 0;
    if (value[i] == '&') {
      used = ResolveEntity(value + i, length - i, &unit);
    } else {
      const int size = VString::GetUTF8CharSize(value + i);
      // A character that needs three bytes with only two left gives 0, which ends the loop before
      // any byte past the value is decoded.
      used = size > 0 && static_cast<unsigned>(size) <= length - i ? static_cast<unsigned>(size) : 0;
      if (used > 0) unit = VString::DecodeUTF8Char(value + i);
    }
    if (used == 0) break;
    // Slot 0 is reserved for the count, so the units start at 1. "J&amp;K" fills slots 1 to 3 with
    // J, & and K and leaves 3 in slot 0.
    record.initials[1 + count++] = unit;
    i += used;
  }
  record.initials[0] = count;
  return record;
}

}  // namespace ref_doc_part

using namespace ref_doc_part;

BrmResult DXmlRefDocPart::CutIntoChunks(const char* name, std::vector<Chunk>* chunks, uint32_t* dataEnd) {
  BrmResult result = Restart(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item;
  for (;;) {
    result = ReadItem(&item);
    if (result == xmlTokenizerEndOfInput) return NO_ERROR;
    if (result != NO_ERROR) return result;
    *dataEnd = item.endOffset;
    const DXMLTokenizerAttribute* id = FindXmlAttribute(item, "w:id");
    if (item.type == xmlItemStartTag && XmlItemIs(item, name) && id != nullptr && !IsSeparator(item)) {
      Chunk chunk;
      chunk.ownId.assign(id->value, id->value + id->valueLength);
      // The NUL keeps even a blank id from being an empty vector, which would mark the chunk as a
      // stretch.
      chunk.ownId.push_back('\0');
      chunk.offset = item.startOffset;
      unsigned start = 0, end = 0;
      // The whole element is skipped at once, so that nothing inside the note starts a chunk of
      // its own.
      result = tokenizer.SkipElement(&start, &end);
      if (result != NO_ERROR) return result;
      chunk.length = end - item.startOffset;
      *dataEnd = end;
      chunks->push_back(std::move(chunk));
      continue;
    }
    // A new stretch begins only at the start of the part or after a note; otherwise the item
    // lengthens the current one. The prologue, the list's tags and separator notes all end up in
    // stretches.
    if (chunks->empty() || !chunks->back().ownId.empty()) {
      Chunk stretch;
      stretch.offset = item.startOffset;
      chunks->push_back(std::move(stretch));
    }
    chunks->back().length = item.endOffset - chunks->back().offset;
  }
}

BrmResult DXmlRefDocPart::WriteChunks(const std::vector<Chunk>& chunks, uint32_t dataEnd) {
  DStreamBuffer* buffer = GetStreamBuffer();
  uint32_t written = 0;
  for (const Chunk& chunk : chunks) {
    BrmResult result = buffer->SetPosition(0, chunk.offset);
    // The chunks are copied behind the old data in their new order, so sources stay intact until
    // the old data is removed. With dataEnd 1000 and 200 bytes written, a chunk at 300 is copied
    // over a distance of 900, to 1200.
    if (result == NO_ERROR)
      result = buffer->CopyData(static_cast<int32_t>(dataEnd + written - chunk.offset), chunk.length);
    if (result != NO_ERROR) return result;
    written += chunk.length;
  }
  BrmResult result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = buffer->RemoveData(dataEnd);
  if (result == NO_ERROR) result = buffer->Flush();
  return result;
}

BrmResult DXmlRefDocPart::SortFileByIDs(const std::vector<char*>& ids, const char* name) {
  if (name == nullptr || GetStreamBuffer() == nullptr) return generalErrInvalidParameter;
  std::vector<Chunk> chunks;
  uint32_t dataEnd = 0;
  try {
    const BrmResult result = CutIntoChunks(name, &chunks, &dataEnd);
    if (result != NO_ERROR) return result;
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  bool changed = false;
  size_t p = 0;
  // Chunks before p are settled. For ids 1, 2 and notes 3, 1, 2, the first pass swaps 3 with 1,
  // giving 1, 3, 2, and the second swaps 3 with 2. Stretches keep their places, and an id without
  // a note moves nothing.
  for (const char* id : ids) {
    size_t other = chunks.size();
    for (size_t k = p; k < chunks.size(); ++k) {
      if (chunks[k].ownId.empty()) continue;
      if (!SameId(chunks[k].ownId, id)) {
        if (other == chunks.size()) other = k;
        continue;
      }
      if (other != chunks.size()) {
        std::swap(chunks[other], chunks[k]);
        changed = true;
        p = other + 1;
      } else {
        p = k + 1;
      }
      break;
    }
  }
  if (!changed) return NO_ERROR;
  const BrmResult result = WriteChunks(chunks, dataEnd);
  // The cache goes even when writing failed, because the bytes may already have moved.
  ClearCache();
  return result;
}

BrmResult DXmlRefDocPart::ParseFile(ParseDataObjects* objects, DomainType story, DPlex* references,
                                    DRangePlex* texts, bool sort) {
  if (objects == nullptr || references == nullptr || texts == nullptr) return generalErrInvalidParameter;
  NoteNames names{};
  if (story == kDomainFootnote) names = {"w:footnotes", "w:footnote", &objects->footnoteIds};
  else if (story == kDomainEndnote) names = {"w:endnotes", "w:endnote", &objects->endnoteIds};
  else if (story == kDomainComment) names = {"w:comments", "w:comment", &objects->commentIds};
  else return generalErrInvalidParameter;
  ClearCache();
  ResetStoryProgress();
  BrmResult result = NO_ERROR;
  if (sort) result = SortFileByIDs(*names.ids, names.entry);
  if (result == NO_ERROR) result = Restart(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item;
  for (;;) {
    result = ReadItem(&item);
    if (result == xmlTokenizerEndOfInput) return kNotesMissing;
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemStartTag && XmlItemIs(item, names.list)) break;
  }
  uint32_t base = 0;  // the part offset of the tokenizer's position 0
  const bool comments = story == kDomainComment;
  while (texts->GetCount() < references->GetCount()) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemEndTag && XmlItemIs(item, names.list)) break;
    if (item.type != xmlItemStartTag || !XmlItemIs(item, names.entry)) continue;
    // Footnotes and endnotes that no reference names are passed over, or the later ranges would
    // shift against their references. Comments are taken as they come, without this test.
    if (!comments && (IsSeparator(item) || !Listed(*names.ids, FindXmlAttribute(item, "w:id")))) continue;
    if (comments) {
      // The initials go to the reference this comment's text belongs to.
      auto* commentReferences = dynamic_cast<DAndRef*>(references);
      const uint32_t index = texts->GetCount();
      const wdATRD record = CommentRecord(FindXmlAttribute(item, "w:initials"), index);
      // The index equals the number of ranges so far, which is the ordinal the range of this
      // comment will get.
      if (commentReferences != nullptr) result = commentReferences->SetPointByIndex(index, nullptr, &record);
      if (result != NO_ERROR) return result;
    }
    const uint32_t before = StoryProgress();
    const uint32_t origin = base + item.endOffset;
    result = ParseDomain(story, origin, 0, names.entry, objects, nullptr, nullptr);
    if (result != NO_ERROR) return result;
    // The next item's offsets count from where this note's scan began. If the first tag ends at
    // 120 and the next at 80 after that, the second origin is 200.
    base = origin;
    if (StoryProgress() > before) {
      const uint32_t cps[2] = {before, StoryProgress()};
      result = texts->AppendRawData(1, cps, nullptr);
      if (result != NO_ERROR) return result;
    }
  }
  const uint32_t closing[2] = {StoryProgress(), StoryProgress() + 1};
  result = texts->AppendRawData(1, closing, nullptr);
  if (result != NO_ERROR) return result;
  // One range for each reference plus the closing one; fewer means that a referenced note was
  // absent or had no text.
  return texts->GetCount() == references->GetCount() + 1 ? NO_ERROR : kNotesMissing;
}

}  // namespace lettrino
