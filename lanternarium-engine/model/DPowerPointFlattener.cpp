/*
 * Keeps the flat index as a list of character counts without stored start positions. Lookups in
 * both directions add up the counts from the head of the list, so the order in which entries are
 * appended is the order of the flow. An edit therefore changes one count, and the offsets of all
 * later entries shift by themselves at the next lookup.
 */
#include "lanternarium-engine/model/DPowerPointFlattener.h"

#include <new>

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

DPowerPointFlattener::~DPowerPointFlattener() { Reset(); }

// The list holds plain pointers that belong to the flattener, so the entries are deleted before
// the list is cleared.
void DPowerPointFlattener::Reset() {
  CharacterBlock* entry = nullptr;
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) {
    if (blocks.GetItem(i, &entry) == NO_ERROR) delete entry;
  }
  blocks.Clear();
}

BrmResult DPowerPointFlattener::AddToList(uint32_t slideId, uint16_t slideIndex, uint16_t textBlock, uint32_t column,
                                          uint32_t length) {
  // This length plus the separator would wrap to a count of 0, and no offset could ever fall into
  // the entry.
  if (length == UINT32_MAX) return generalErrInvalidParameter;
  auto* entry = new (std::nothrow) CharacterBlock{slideId, slideIndex, textBlock, column, length + 1};
  if (entry == nullptr) return generalErrMemoryError;
  // The list did not take the entry, so it is still owned here and has to be freed.
  if (blocks.AddItem(entry) != NO_ERROR) {
    delete entry;
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

// An entry covers its start up to, but not including, start + count. Texts of 5, 0 and 3
// characters have counts 6, 1 and 4: offset 6 finds the second entry with start 6, offset 7 the
// third with start 7, and offset 11 is past the end and fails. The outputs are written only on a
// hit.
BrmResult DPowerPointFlattener::FindOffset(uint32_t offset, CharacterBlock** found, uint32_t* start) const {
  // Summed in 64 bits so that large counts cannot wrap around and match a wrong entry.
  uint64_t position = 0;
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) {
    CharacterBlock* entry = nullptr;
    BrmResult result = blocks.GetItem(i, &entry);
    if (result != NO_ERROR) return result;
    if (offset < position + entry->characterCount) {
      *found = entry;
      *start = static_cast<uint32_t>(position);
      return NO_ERROR;
    }
    position += entry->characterCount;
  }
  return ssViewErrInvalidParam;
}

BrmResult DPowerPointFlattener::MapCharOffsetToSlideId(uint32_t offset, uint16_t* slideIndex, uint16_t* textBlock,
                                                       uint32_t* column) const {
  // The outputs are optional and get their "none" values first, so a failed lookup leaves no stale
  // indexes behind.
  if (slideIndex != nullptr) *slideIndex = kNoIndex;
  if (textBlock != nullptr) *textBlock = kNoIndex;
  if (column != nullptr) *column = kNoColumn;
  CharacterBlock* entry = nullptr;
  uint32_t start = 0;
  BrmResult result = FindOffset(offset, &entry, &start);
  if (result != NO_ERROR) return result;
  if (slideIndex != nullptr) *slideIndex = entry->slideIndex;
  if (textBlock != nullptr) *textBlock = entry->textBlock;
  if (column != nullptr) *column = entry->column;
  return NO_ERROR;
}

BrmResult DPowerPointFlattener::MapSlideIdToCharOffset(uint16_t slideIndex, uint16_t textBlock, uint32_t* start,
                                                       uint32_t* end) const {
  uint64_t position = 0;
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) {
    CharacterBlock* entry = nullptr;
    BrmResult result = blocks.GetItem(i, &entry);
    if (result != NO_ERROR) return result;
    // Relies on entries standing in ascending slide order: once a later slide appears, the block
    // cannot follow.
    if (entry->slideIndex > slideIndex) break;
    if (entry->slideIndex == slideIndex && entry->textBlock == textBlock) {
      if (start != nullptr) *start = static_cast<uint32_t>(position);
      if (end != nullptr) *end = static_cast<uint32_t>(position + entry->characterCount);
      return NO_ERROR;
    }
    position += entry->characterCount;
  }
  return ssViewErrInvalidParam;
}

BrmResult DPowerPointFlattener::MapSlideIdToCharOffset(uint16_t slideIndex, uint32_t* start, uint32_t* end) const {
  uint64_t position = 0;
  bool inSlide = false;
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) {
    CharacterBlock* entry = nullptr;
    BrmResult result = blocks.GetItem(i, &entry);
    if (result != NO_ERROR) return result;
    if (entry->slideIndex == slideIndex && !inSlide) {
      inSlide = true;
      if (start != nullptr) *start = static_cast<uint32_t>(position);
    } else if (inSlide && entry->slideIndex != slideIndex) {
      // A slide's entries stand together, so the first entry of another slide closes the range;
      // position is then the exclusive end, with the last separator included.
      break;
    }
    position += entry->characterCount;
  }
  if (!inSlide) return ssViewErrInvalidParam;
  if (end != nullptr) *end = static_cast<uint32_t>(position);
  return NO_ERROR;
}

BrmResult DPowerPointFlattener::GetEndCharOffset(uint32_t* end) const {
  if (end == nullptr) return generalErrNULLPointer;
  // An empty list is an error and not an end of 0.
  if (blocks.GetCount() == 0) return generalErrIndexOutOfRange;
  uint64_t position = 0;
  for (uint32_t i = 0; i < blocks.GetCount(); ++i) {
    CharacterBlock* entry = nullptr;
    BrmResult result = blocks.GetItem(i, &entry);
    if (result != NO_ERROR) return result;
    position += entry->characterCount;
  }
  *end = static_cast<uint32_t>(position);
  return NO_ERROR;
}

BrmResult DPowerPointFlattener::UpdateFromDataChange(IDataProvider* model, uint16_t slideIndex, uint16_t textBlock,
                                                     int32_t* delta) {
  if (model == nullptr || blocks.GetCount() == 0) return ssViewErrInvalidParam;
  CharacterBlock* entry = nullptr;
  // The first entry matching both slide and block is the one updated.
  for (uint32_t i = 0; i < blocks.GetCount() && entry == nullptr; ++i) {
    CharacterBlock* candidate = nullptr;
    BrmResult result = blocks.GetItem(i, &candidate);
    if (result != NO_ERROR) return result;
    if (candidate->slideIndex == slideIndex && candidate->textBlock == textBlock) entry = candidate;
  }
  if (entry == nullptr) return ssViewErrInvalidParam;
  ISlide* slide = nullptr;
  BrmResult result = model->GetSlide(entry->slideId, &slide);
  if (result != NO_ERROR) return result;
  if (slide == nullptr) return generalErrNULLPointer;
  uint32_t length = 0;
  // A title placeholder matches neither branch: it has no text to read, so its length stays 0 and
  // its count 1.
  if (textBlock == kNotesBlock) {
    bool has = false;
    result = slide->HasNote(&has);
    if (result == NO_ERROR && has) result = slide->GetNote(nullptr, &length);
  } else if (textBlock != kTitlePlaceholder) {
    result = slide->GetTextBlockText(textBlock, nullptr, &length);
  }
  slide->Release();
  if (result != NO_ERROR) return result;
  if (length == UINT32_MAX) return generalErrInvalidParameter;
  // Signed 64-bit arithmetic lets a shrinking text give a negative change: a text cut from 5 to 2
  // characters gives 2 + 1 - 6 = -3. The old count must be read before the next line overwrites
  // it.
  const int64_t change = static_cast<int64_t>(length) + 1 - entry->characterCount;
  entry->characterCount = length + 1;
  if (delta != nullptr) *delta = static_cast<int32_t>(change);
  return NO_ERROR;
}

}  // namespace lanternarium
