#include "cellarium-engine/calc/DepRecentCells.h"

#include <cstring>

namespace {

template <typename K>
bool RecentKeyBefore(const K& a, int32_t row, int32_t column) {
  return a.row < row || (a.row == row && a.column < column);
}

}  // namespace

void dep_recent_cells::Start(xls_sheet_t* sheet) {
  sheet_ = sheet;
  count_ = 0;
}

void dep_recent_cells::Push(uint32_t position, int32_t row, int32_t column) {
  if (count_ == 2 * kKept) {
    std::memmove(keys_, keys_ + kKept, kKept * sizeof(Key));
    first_position_ += kKept;
    count_ = kKept;
  }
  const bool follows = count_ > 0 && position == first_position_ + count_ &&
                       RecentKeyBefore(keys_[count_ - 1], row, column);
  if (!follows || row < 0 || column < 0) {
    count_ = 0;
    first_position_ = position;
  }
  if (row < 0 || column < 0) {
    return;  // no cell of a cache has such a key: nothing is kept
  }
  keys_[count_++] = Key{row, column};
}

dep_recent_cells::Answer dep_recent_cells::Find(const xls_sheet_t* sheet, int32_t row, int32_t column,
                                                uint32_t* position) const {
  if (sheet != sheet_ || count_ == 0 || RecentKeyBefore(Key{row, column}, keys_[0].row, keys_[0].column) ||
      RecentKeyBefore(keys_[count_ - 1], row, column)) {
    return Answer::kUnknown;
  }
  // Most references are to the cells passed last: the search gallops back from the newest key
  // until it has the key between two kept keys, then halves.
  uint32_t high = count_ - 1;  // keys_[low] <= key <= keys_[high] from here on
  uint32_t low = high;
  for (uint32_t step = 1; RecentKeyBefore(Key{row, column}, keys_[low].row, keys_[low].column); step *= 2) {
    high = low;
    low = low > step ? low - step : 0;
  }
  while (high - low > 1) {
    const uint32_t mid = low + (high - low) / 2;
    if (RecentKeyBefore(keys_[mid], row, column)) {
      low = mid;
    } else {
      high = mid;
    }
  }
  const uint32_t at = RecentKeyBefore(keys_[low], row, column) ? high : low;
  *position = first_position_ + at;
  return keys_[at].row == row && keys_[at].column == column ? Answer::kFound : Answer::kMissing;
}
