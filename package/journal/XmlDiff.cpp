/*
 * Grows a pending diff by neighbouring edits. Continues has to say yes before Merge is called,
 * since Merge checks neither kind, position nor room. Set starts a diff from one edit, and Empty
 * clears it.
 */
#include "package/journal/XmlDiff.h"

#include <cstring>

namespace xml_diff {

bool Continues(const DXmlDiff& diff, uint8_t kind, uint32_t position, uint32_t length, uint32_t limit) {
  // The sum is taken in 64 bits so that large lengths cannot wrap and slip under the limit.
  if (diff.kind != kind || static_cast<uint64_t>(diff.length) + length >= limit) return false;
  if (kind == kInserted) return static_cast<uint64_t>(diff.position) + diff.length == position;
  return kind == kDeleted && static_cast<uint64_t>(position) + length == diff.position;
}

void Merge(DXmlDiff* diff, uint32_t position, uint32_t length, const void* bytes) {
  if (diff->kind == kInserted) {
    std::memcpy(diff->data + diff->length, bytes, length);
  } else {
    // The new bytes lie before the earlier ones, which move up first, possibly over themselves,
    // hence memmove. With 'c' deleted at 2 and then 'b' at 1, the data becomes "bc" at position 1.
    std::memmove(diff->data + length, diff->data, diff->length);
    std::memcpy(diff->data, bytes, length);
    diff->position = position;
  }
  diff->length += length;
}

void Set(DXmlDiff* diff, uint8_t kind, uint32_t position, uint32_t length, const void* bytes) {
  diff->kind = kind;
  diff->position = position;
  diff->length = length;
  if (length > 0) std::memcpy(diff->data, bytes, length);
}

void Empty(DXmlDiff* diff, uint32_t capacity) {
  diff->kind = 0;
  diff->position = kNoPosition;
  diff->length = 0;
  if (diff->data != nullptr) std::memset(diff->data, 0, capacity);
}

}  // namespace xml_diff
