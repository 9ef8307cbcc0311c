// One selection or insertion point of the current story, and a plain character range. Positions are
// story character positions; a selection made backwards has its end before its start.
#pragma once

#include <cstdint>

namespace lettrino {

struct DSelection {
  uint32_t start;
  uint32_t end;

  bool IsInsertionPoint() const { return start == end; }
  // The same range with start at or before end.
  DSelection Ordered() const { return start <= end ? DSelection{start, end} : DSelection{end, start}; }
};

struct DRange {
  uint32_t start;
  uint32_t end;
};

// Not set, for a position, an identifier or a timer.
constexpr uint32_t kPositionNotSet = 0x7FFE7FFE;
// No limit (an open end of a visible window), or the current change number where one is expected.
constexpr uint32_t kNoLimit = 0x7FFF7FFF;

}  // namespace lettrino
