// One byte edit of an XML part as the engines' change trackers journal it, and the accumulation of a
// run of edits into one diff: typing is journalled as one insertion and backspacing as one deletion
// while the merged bytes stay below the trackers' diff buffer.
#pragma once

#include <cstdint>

struct DXmlDiff {
  uint8_t kind;  // 'I' bytes inserted, 'D' bytes deleted, 0 empty
  uint32_t position;
  uint32_t length;
  uint8_t* data;  // the inserted bytes, or the deleted bytes as they were
};

namespace xml_diff {

constexpr uint8_t kInserted = 'I';
constexpr uint8_t kDeleted = 'D';
constexpr uint32_t kNoPosition = 0x7FFF7FFF;

// Whether the edit continues the diff: an insertion right after its bytes, a deletion right before
// them, with fewer than limit bytes together.
bool Continues(const DXmlDiff& diff, uint8_t kind, uint32_t position, uint32_t length, uint32_t limit);
// Adds the bytes of an edit that continues the diff.
void Merge(DXmlDiff* diff, uint32_t position, uint32_t length, const void* bytes);
// The diff becomes the edit alone; its data holds at least length bytes.
void Set(DXmlDiff* diff, uint8_t kind, uint32_t position, uint32_t length, const void* bytes);
// Kind 0, no position, no bytes; the first capacity bytes of data zeroed.
void Empty(DXmlDiff* diff, uint32_t capacity);

}  // namespace xml_diff
