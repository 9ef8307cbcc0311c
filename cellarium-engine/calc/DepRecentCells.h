// The keys of the cells a walk over one sheet in cache order passed last. A formula mostly refers to
// cells just before it on its own sheet (the cells to its left, the rows above), and the walk that
// lists the formulas has just passed them: their positions come from here instead of a search of the
// sheet's cells.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"

class dep_recent_cells {
 public:
  enum class Answer { kUnknown, kFound, kMissing };

  // Forgets every key: the walk goes on over sheet.
  void Start(xls_sheet_t* sheet);
  // The walk passed the cell at position. A position that does not follow the last one, or a key
  // that does not come after the last one, starts the keys afresh, so the keys kept are always the
  // cells of consecutive positions in ascending order.
  void Push(uint32_t position, int32_t row, int32_t column);
  // Where the cell lies when its key falls among the keys kept: kFound with its position, or
  // kMissing when the sheet holds no such cell. kUnknown for another sheet or a key outside them.
  Answer Find(const xls_sheet_t* sheet, int32_t row, int32_t column, uint32_t* position) const;

 private:
  // Keys kept at least, as many again before the oldest are dropped in one move.
  static constexpr uint32_t kKept = 128;

  struct Key {
    int32_t row;
    int32_t column;
  };

  xls_sheet_t* sheet_ = nullptr;
  uint32_t first_position_ = 0;  // of keys_[0]
  uint32_t count_ = 0;
  Key keys_[2 * kKept] = {};
};
