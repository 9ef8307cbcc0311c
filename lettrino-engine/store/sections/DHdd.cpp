#include "lettrino-engine/store/sections/DHdd.h"

#include "platform/core/ResultCodes.h"

namespace lettrino {

BrmResult DHdd::Load(const DataLoadParams* params, uint32_t kind) {
  const BrmResult result = DRangePlex::Load(params, kind);
  ComputeNumSections();
  return result;
}

bool DHdd::CheckSectionForData(uint32_t block) const {
  const uint64_t count = GetCount();
  return count != 0 && uint64_t{kStoriesPerSection} * block + 2 < count;
}

uint32_t DHdd::ComputeNumSections() {
  // The separator stories take the first six entries and the closing range the last.
  const uint32_t count = GetCount();
  sections = count > 7 ? (count - 7 + kStoriesPerSection - 1) / kStoriesPerSection : 0;
  return sections;
}

BrmResult DHdd::GetRangeForSection(uint32_t block, uint32_t* firstIndex, uint32_t* lastIndex, uint32_t* firstCp,
                                   uint32_t* lastCp) const {
  const uint64_t first = uint64_t{kStoriesPerSection} * block;
  const uint64_t last = first + kStoriesPerSection - 1;
  if (last >= GetCount()) return wdmErrEntryIndexOutOfRange;
  uint32_t start = 0, unused = 0, end = 0;
  BrmResult result = DRangePlex::GetRangeByIndex(static_cast<uint32_t>(first), &start, &unused, nullptr);
  if (result == NO_ERROR) result = DRangePlex::GetRangeByIndex(static_cast<uint32_t>(last), &unused, &end, nullptr);
  if (result != NO_ERROR) return result;
  if (firstIndex != nullptr) *firstIndex = static_cast<uint32_t>(first);
  if (lastIndex != nullptr) *lastIndex = static_cast<uint32_t>(last);
  if (firstCp != nullptr) *firstCp = start;
  if (lastCp != nullptr) *lastCp = end;
  return NO_ERROR;
}

BrmResult DHdd::GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const {
  uint32_t start = 0, stop = 0;
  const BrmResult result = DRangePlex::GetRangeByIndex(index, &start, &stop, entry);
  if (result != NO_ERROR) return result;
  if (first != nullptr) *first = start;
  if (end != nullptr) *end = stop > start ? stop - 1 : stop;
  return NO_ERROR;
}

// The batch is framed by two data changes of the first removed entry (the plex has no data, so they
// change nothing): one before the deletions, which redo meets before it applies the text's shift, and
// one after them, which undo meets first. Either tells the replay where the shift applies: the CPs
// from the first removed entry on, wherever a CP search would place the text's position among the
// empty ranges there.
BrmResult DHdd::RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed) {
  if (count == 0) return NO_ERROR;
  const uint64_t first = uint64_t{kStoriesPerSection} * block;
  const uint64_t last = first + uint64_t{kStoriesPerSection} * count - 1;
  if (block == 0 || last >= GetCount()) return wdmErrEntryIndexOutOfRange;
  ShiftOffsets();
  const auto start = static_cast<uint32_t>(first);
  BrmResult result = AddDataChange(start, nullptr, nullptr, false);
  for (auto index = static_cast<uint32_t>(last); result == NO_ERROR && index >= start; --index) {
    const uint32_t cp = Cp(index);
    result = DeleteAt(index);
    if (result == NO_ERROR) result = AddDeleteChange(index, cp, nullptr);
  }
  if (result == NO_ERROR) result = AddDataChange(start, nullptr, nullptr, true);
  if (result != NO_ERROR) return result;
  ComputeNumSections();
  StoreCpShift(start, -static_cast<int32_t>(removed));
  ShiftOffsets();
  return NO_ERROR;
}

BrmResult DHdd::Replay(bool undo) {
  replayedBlockStart = kNotSet;
  const BrmResult result = undo ? DRangePlex::Undo() : DRangePlex::Redo();
  replayedBlockStart = kNotSet;
  ComputeNumSections();
  return result;
}

BrmResult DHdd::Undo() { return Replay(true); }

BrmResult DHdd::Redo() { return Replay(false); }

// The plex's only data changes are the frames of a block removal.
BrmResult DHdd::UndoData(uint32_t index, const void* entry) {
  (void)entry;
  if (index > GetCount()) return wdmErrEntryIndexOutOfRange;
  replayedBlockStart = index;
  return NO_ERROR;
}

BrmResult DHdd::UndoShift(uint32_t cp, int32_t amount) {
  if (replayedBlockStart == kNotSet) return DRangePlex::UndoShift(cp, amount);
  if (replayedBlockStart > GetCount()) return wdmErrEntryIndexOutOfRange;
  ShiftOffsets();
  StoreCpShift(replayedBlockStart, amount);
  ShiftOffsets();
  return NO_ERROR;
}

BrmResult DHdd::GetUnmodifiedRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end) const {
  return DRangePlex::GetRangeByIndex(index, first, end, nullptr);
}

}  // namespace lettrino
