// One affected range of one story after an edit, undo or redo: where it lay before and lies after,
// how many characters it gained, and what the stored structures noticed about it.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DSelection.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

struct DataChange {
  enum Flag : uint32_t { kFootnoteReference = 0x1, kEndnoteReference = 0x2, kListParagraphs = 0x4 };

  explicit DataChange(uint32_t story = 0) : story(story) {}

  // Copies every field of another record.
  void Copy(const DataChange& other) { *this = other; }
  // Widens this record to cover another; records of different stories or text boxes are widened
  // all the same and reported with wpViewErrInvalidParam.
  BrmResult Union(const DataChange& other);

  uint32_t story;
  int32_t textboxId = static_cast<int32_t>(kPositionNotSet);
  uint32_t preStart = kPositionNotSet;
  uint32_t preEnd = kPositionNotSet;
  uint32_t postStart = kPositionNotSet;
  uint32_t postEnd = kPositionNotSet;
  int32_t delta = 0;
  uint32_t flags = 0;
  uint32_t lowestDepth = kPositionNotSet;
  uint32_t highestDepth = kPositionNotSet;
  uint32_t undoSpan = 0;
};

// Deltas and positions come from change files: they add with wrap-around, never overflow.
inline int32_t AddDelta(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Orders records by pre-edit start, then post-edit start: -1, 0 or 1.
int DDataChangeCompare(DataChange* const& a, DataChange* const& b);

}  // namespace lettrino
