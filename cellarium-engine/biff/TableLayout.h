// What the open's read of a worksheet saw of its cell table: whether the rows already come in groups
// of 32, each group's ROW records in front of its cells, as the block rebuilder lays them out. When
// they do, the blocks need only their DBCELL records, and no second walk of the table.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/biff/CellTable.h"
#include "cellarium-engine/biff/RowBlocks.h"

namespace cell_table {

class TableLayout {
 public:
  // Each record of the substream in order, from the one after BOF; body holds the whole body of a ROW
  // record and at least the first two bytes of a cell's when length is 2 or more (it may be null for
  // a record that is neither ROW nor a cell).
  void See(uint16_t opcode, uint32_t position, uint16_t length, const uint8_t* body);
  // The table found at start with first_row laid out again from the groups seen, as Rebuild would lay
  // it out; false (out untouched) when the groups were not in order or the table is not the one seen.
  bool Build(brm_io* io, uint32_t start, uint32_t first_row, Rebuilt* out) const;
  // The read went past records without showing them (a formula's shared part, a user view).
  void Skipped();
  // The row heights xls_read_height_grid finds in the blocks Build lays out, from the ROW records the
  // read saw: the first view needs them, and reading them back walks the whole stream again. False
  // when Build would refuse or a row came twice.
  bool HeightGrid(uint16_t default_height, uint32_t grid[kHeightGridEntries]) const;

 private:
  struct Group {
    uint32_t length;  // bytes of its ROW and cell records
    uint32_t rows;    // ROW records
  };
  // A record among a group's cells that the rebuilder leaves out (a formula's shared part).
  struct Hole {
    uint32_t position;
    uint32_t length;
  };
  enum class State { kBeforeDimensions, kBeforeTable, kRows, kCells, kTail, kDone, kOutOfOrder };

  void InTable(uint16_t opcode, uint32_t position, uint16_t length, const uint8_t* body);
  void Row(uint32_t position, uint16_t length, uint16_t row, const uint8_t* body);
  void NoteHeight(uint16_t row, const uint8_t* body);
  void Cell(uint16_t row);
  void CloseGroup(uint32_t position);
  bool InBlock(uint32_t row) const;

  State state_ = State::kBeforeDimensions;
  uint32_t start_ = 0;  // stream position of the table's first record when it was read
  uint32_t end_ = 0;    // and of the record that ends it
  uint32_t first_row_ = 0;
  uint32_t group_start_ = 0;
  uint32_t group_rows_ = 0;
  uint32_t lowest_ = 0;  // the first group's rows, before its first cell fixes the first row
  uint32_t highest_ = 0;
  // Per block of 256 rows: the heights of the rows with one of their own (0 for a hidden row), and
  // how many such rows; the others take the default height.
  uint32_t own_heights_[kHeightGridEntries] = {};
  uint16_t own_rows_[kHeightGridEntries] = {};
  uint32_t rows_seen_ = 0;  // ROW records so far; the last one's row is last_row_seen_
  uint32_t last_row_seen_ = 0;
  bool rows_ascend_ = true;
  std::vector<Group> groups_;
  std::vector<Hole> holes_;  // in stream order
};

}  // namespace cell_table

// xls_verify_INDEX for a sheet the open has just read: where its table has no INDEX and its rows
// already come in groups, the blocks are made from what the read saw instead of a second walk.
// from_layout (may be null) tells whether the blocks were made from the layout.
BrmResult xls_verify_INDEX_seen(const xls_pool* pool, brm_io* io, uint32_t bof_position, uint32_t* index_position,
                                xls_shift_callback shift, void* context, const cell_table::TableLayout* layout,
                                bool* from_layout = nullptr);
