/*
 * Keeps a sorted table of line starts and heights in step with layout and editing. Layout enters
 * lines through AddLineHeight, edits shift or drop them through ApplyCharacterDelta and
 * InvalidateLines, and look-ups narrow their binary search with the line found last. Ends are not
 * stored but derived from the next start, so removing a line silently extends the one before it.
 * Starts must therefore stay strictly rising, and the cached position has to be reset or renewed
 * after a change to the table.
 */
#include "lettrino-engine/layout/DLineManager.h"

#include <limits>

#include "lettrino-engine/layout/SuspendReading.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace linemanager {

// Height changes are summed in 64 bits and narrowed here at the end, so a long run of removed
// lines saturates instead of wrapping.
int32_t Clamp32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace linemanager

// Heights play no part in the order, so a key made of an offset and height 0 finds the line
// starting there.
int DLineManager::CompareLineData(const LineData& a, const LineData& b) {
  if (a.start < b.start) return -1;
  return a.start == b.start ? 0 : 1;
}

BrmResult DLineManager::SetNumChars(uint32_t count) {
  numChars = count;
  return NO_ERROR;
}

// Start 0 with index 0 is a valid hint even for a fresh table: as starts rise strictly, offset 0
// always belongs to the first line.
void DLineManager::ResetCache() {
  cachedStart = 0;
  cachedIndex = 0;
}

uint32_t DLineManager::LineEnd(uint32_t index) const {
  return index + 1 < lines.GetCount() ? lines[index + 1].start : numChars;
}

// The height is read before the item goes, and the change is lowered only when the deletion
// succeeded.
BrmResult DLineManager::RemoveLine(uint32_t index, int64_t* change) {
  const int32_t height = lines[index].height;
  const BrmResult result = lines.DeleteItem(index);
  if (result == NO_ERROR) *change -= height;
  return result;
}

BrmResult DLineManager::GetLineInfo(uint32_t offset, DLineInfo* info, uint32_t* index) {
  const uint32_t count = lines.GetCount();
  if (count == 0) return generalErrIndexOutOfRange;
  uint32_t found = cachedIndex;
  // The cached line answers directly only for its own start. An index past the end, left by
  // removed lines, forces a search of the whole table.
  if (offset != cachedStart || cachedIndex >= count) {
    const LineData key{offset, 0};
    // Searches only the side of the cached line that can hold the offset. With starts 0, 10, 25,
    // 40 and the line at 10 cached, offset 30 searches indexes 1 to 3, misses at position 3 and so
    // belongs to index 2, the line at 25.
    const bool above = offset > cachedStart && cachedIndex < count;
    const uint32_t first = above ? cachedIndex : 0;
    const uint32_t last = above ? count : (cachedIndex < count ? cachedIndex : count);
    uint32_t position = first;
    const bool exact = lines.BinarySearch(CompareLineData, key, first, last, &position);
    // The range is empty when the offset lies below a cached first line; the position is then set
    // here rather than taken from the search.
    if (first >= last) position = first;
    found = exact ? position : (position == 0 ? 0 : position - 1);
  }
  if (found >= count) return generalErrIndexOutOfRange;
  cachedStart = lines[found].start;
  cachedIndex = found;
  if (info != nullptr) *info = DLineInfo{lines[found].start, LineEnd(found), lines[found].height};
  if (index != nullptr) *index = found;
  return NO_ERROR;
}

BrmResult DLineManager::GetLineInfoByIdx(uint32_t index, DLineInfo* info) {
  if (info == nullptr) return generalErrInvalidParameter;
  if (index >= lines.GetCount()) return generalErrIndexOutOfRange;
  *info = DLineInfo{lines[index].start, LineEnd(index), lines[index].height};
  cachedStart = lines[index].start;
  cachedIndex = index;
  return NO_ERROR;
}

// With lines of height 20 at 0, 10 and 15, entering 0 to 20 with height 30 replaces the first,
// removes the other two and gives a change of 30 - 20 - 40 = -30.
BrmResult DLineManager::AddLineHeight(uint32_t start, uint32_t end, int32_t height, int32_t* change) {
  const uint32_t count = lines.GetCount();
  uint32_t position = count;
  bool exact = false;
  // A line behind the last one is appended without a search, the usual case when layout runs
  // forwards.
  if (count != 0 && lines[count - 1].start >= start) {
    position = 0;
    exact = lines.BinarySearch(CompareLineData, LineData{start, 0}, &position);
  }
  int64_t delta = height;
  if (exact) {
    delta -= lines[position].height;
    lines[position].height = height;
  } else {
    const BrmResult result = lines.InsertItem(position, LineData{start, height});
    if (result != NO_ERROR) return result;
  }
  // Each removal moves the following lines down, so the next candidate is again at position + 1.
  while (position + 1 < lines.GetCount() && lines[position + 1].start < end) {
    const BrmResult result = RemoveLine(position + 1, &delta);
    if (result != NO_ERROR) return result;
  }
  cachedStart = start;
  cachedIndex = position;
  if (change != nullptr) *change = linemanager::Clamp32(delta);
  return NO_ERROR;
}

// The start argument is ignored: the line keeps the start it has, and only its height and the
// lines it swallows up to end change.
BrmResult DLineManager::SetLineInfoByIdx(uint32_t index, uint32_t, uint32_t end, int32_t height, int32_t* change) {
  if (change == nullptr) return generalErrInvalidParameter;
  *change = 0;
  if (index >= lines.GetCount()) return generalErrIndexOutOfRange;
  int64_t delta = static_cast<int64_t>(height) - lines[index].height;
  lines[index].height = height;
  BrmResult result = NO_ERROR;
  while (result == NO_ERROR && index + 1 < lines.GetCount() && lines[index + 1].start < end) {
    result = RemoveLine(index + 1, &delta);
  }
  *change = linemanager::Clamp32(delta);
  return result;
}

// With starts 0, 10, 20, 30 and 40 characters, deleting 15 at offset 5 would move the lines at 10
// and 20 to -5 and 5. Both are removed, since the line at 0 now covers that text; the line at 30
// moves to 15 and 25 characters remain.
BrmResult DLineManager::ApplyCharacterDelta(uint32_t offset, int32_t delta, int32_t* change) {
  if (change == nullptr) return generalErrInvalidParameter;
  *change = 0;
  if (offset > numChars) return generalErrIndexOutOfRange;
  // A deletion cannot reach past the story's end.
  if (delta < 0 && static_cast<int64_t>(numChars) - offset < -static_cast<int64_t>(delta))
    return generalErrIndexOutOfRange;
  // The new count must still fit 32 bits, so the sum is formed in 64.
  if (delta > 0 && static_cast<uint64_t>(numChars) + static_cast<uint32_t>(delta) > 0xffffffffull)
    return generalErrIndexOutOfRange;
  int64_t removed = 0;
  BrmResult result = NO_ERROR;
  if (lines.GetCount() != 0) {
    uint32_t holder = 0;
    result = GetLineInfo(offset, nullptr, &holder);
    if (result != NO_ERROR) return result;
    // Before every line the first line moves too, and one landing on the offset is kept.
    const bool beforeLines = lines[holder].start > offset;
    // The line holding the offset never moves, so text inserted exactly at a line's start makes
    // that line longer.
    const uint32_t next = beforeLines ? holder : holder + 1;
    const int64_t floor = beforeLines ? static_cast<int64_t>(offset) - 1 : static_cast<int64_t>(offset);
    while (result == NO_ERROR && next < lines.GetCount() && static_cast<int64_t>(lines[next].start) + delta <= floor) {
      result = RemoveLine(next, &removed);
    }
    for (uint32_t i = next; i < lines.GetCount(); ++i) {
      lines[i].start = static_cast<uint32_t>(static_cast<int64_t>(lines[i].start) + delta);
    }
  }
  numChars = static_cast<uint32_t>(static_cast<int64_t>(numChars) + delta);
  // The line holding offset 0 survives the loop above, but a story without characters keeps no
  // line.
  if (result == NO_ERROR && numChars == 0 && lines.GetCount() != 0) result = RemoveLine(0, &removed);
  ResetCache();
  *change = linemanager::Clamp32(removed);
  return result;
}

// Unlike ApplyCharacterDelta this checks no range and reports no height: a line starting at offset
// stays, those behind it move, and the count is clamped to 32 bits. With starts 0, 10, 12, offset
// 10 and delta -3, the last line would land on 9, not behind 10, and is removed.
BrmResult DLineManager::InvalidateLines(uint32_t offset, int32_t delta) {
  uint32_t position = 0;
  const bool exact = lines.BinarySearch(CompareLineData, LineData{offset, 0}, &position);
  uint32_t first = exact ? position + 1 : position;
  if (lines.GetCount() == 0) first = 0;
  int64_t ignored = 0;
  while (first < lines.GetCount()) {
    const int64_t moved = static_cast<int64_t>(lines[first].start) + delta;
    // The first line may move down to 0 but not below it; any other must stay behind its
    // predecessor.
    const int64_t floor = first == 0 ? -1 : static_cast<int64_t>(lines[first - 1].start);
    if (moved > floor) break;
    RemoveLine(first, &ignored);
  }
  for (uint32_t i = first; i < lines.GetCount(); ++i) {
    lines[i].start = static_cast<uint32_t>(static_cast<int64_t>(lines[i].start) + delta);
  }
  const int64_t chars = static_cast<int64_t>(numChars) + delta;
  numChars = chars < 0 ? 0 : static_cast<uint32_t>(chars > 0xffffffffll ? 0xffffffffll : chars);
  ResetCache();
  return NO_ERROR;
}

BrmResult DLineManager::DestroyFillerCharacter(uint32_t index) {
  const uint32_t count = lines.GetCount();
  if (index >= count) return generalErrIndexOutOfRange;
  if (index + 1 == count) return InvalidateLines(lines[index].start, -1);
  // Read beforehand because the call below may remove that line. If the filler stands alone at 10
  // and the next line starts at 11, that line would land on 10 and goes; the entry at 10 then
  // covers its text and takes over its height.
  const int32_t nextHeight = lines[index + 1].height;
  const BrmResult result = InvalidateLines(lines[index].start, -1);
  if (result == NO_ERROR && nextHeight != -1 && index < lines.GetCount()) lines[index].height = nextHeight;
  return result;
}

BrmResult DLineManager::Reset() {
  numChars = 0;
  ResetCache();
  lines.Reset();
  return NO_ERROR;
}

// The record is the character count, the line count, then 8 bytes a line. The cached position is
// not part of it.
BrmResult DLineManager::SerializeOut(VFile* file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = file->WriteUInt32(numChars);
  if (result == NO_ERROR) result = file->WriteUInt32(lines.GetCount());
  for (uint32_t i = 0; result == NO_ERROR && i < lines.GetCount(); ++i) {
    result = file->WriteUInt32(lines[i].start);
    if (result == NO_ERROR) result = file->WriteInt32(lines[i].height);
  }
  return result;
}

BrmResult DLineManager::SerializeIn(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  uint32_t chars = 0, count = 0;
  BrmResult result = file->ReadUInt32(&chars);
  if (result == NO_ERROR) result = file->ReadUInt32(&count);
  if (result != NO_ERROR) return result;
  uint32_t left = 0;
  result = suspend::BytesLeft(file, &left);
  if (result != NO_ERROR) return result;
  // A line takes 8 bytes, so 40 bytes left allow at most 5 lines; a larger count is refused before
  // anything is read for it.
  if (count > left / 8) return wpViewErrInvalidParam;
  const uint32_t kept = lines.GetCount();
  // The lines read must continue behind those already held. With an empty table, -1 lets the first
  // one start at 0.
  const int64_t previous = kept == 0 ? -1 : static_cast<int64_t>(lines[kept - 1].start);
  if (previous >= static_cast<int64_t>(chars) && count != 0) return wpViewErrInvalidParam;
  // Lines are gathered aside first, so a bad entry halfway leaves the table as it was.
  DVector<LineData> read;
  int64_t last = previous;
  for (uint32_t i = 0; i < count; ++i) {
    LineData line{0, 0};
    result = file->ReadUInt32(&line.start);
    if (result == NO_ERROR) result = file->ReadInt32(&line.height);
    if (result != NO_ERROR) return result;
    if (static_cast<int64_t>(line.start) <= last || line.start > chars || line.height < 0) return wpViewErrInvalidParam;
    last = line.start;
    result = read.AddItem(line);
    if (result != NO_ERROR) return result;
  }
  // Adding can still fail, in which case the lines appended so far are taken off again.
  for (uint32_t i = 0; i < read.GetCount(); ++i) {
    result = lines.AddItem(read[i]);
    if (result != NO_ERROR) {
      while (lines.GetCount() > kept) lines.DeleteItem(lines.GetCount() - 1);
      return result;
    }
  }
  numChars = chars;
  ResetCache();
  return NO_ERROR;
}

}  // namespace lettrino
