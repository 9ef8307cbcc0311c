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

BrmResult DHdd::GetUnmodifiedRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end) const {
  return DRangePlex::GetRangeByIndex(index, first, end, nullptr);
}

}  // namespace lettrino
