// The pieces an edit of a part is journalled in: at most one diff buffer each, so that a tracker's
// diff buffer never overflows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace xml_diff {

// Calls record(offset, piece) for the pieces of at most pieceSize bytes of a span of length bytes,
// offsets counted from the span's start: first to last, or with lastFirst last to first (removals: an
// undo hands a change's diffs out backwards and so re-inserts the first piece first). The first
// failure ends the walk and is returned.
template <class Record>
BrmResult ForEachPiece(uint32_t length, uint32_t pieceSize, bool lastFirst, Record record) {
  for (uint32_t done = 0; done < length;) {
    const uint32_t piece = std::min(pieceSize, length - done);
    const BrmResult result = record(lastFirst ? length - done - piece : done, piece);
    if (result != NO_ERROR) return result;
    done += piece;
  }
  return NO_ERROR;
}

}  // namespace xml_diff
