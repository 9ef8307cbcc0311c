#include "cellarium-engine/biff/TableLayout.h"

#include <algorithm>

#include "cellarium-engine/biff/RowBlocks.h"

namespace cell_table {

namespace {

void PutTableLayout16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}

void AddLayoutRun(Rebuilt* out, uint32_t offset, uint32_t length) {
  out->pieces.push_back(Piece{offset, length, false});
  out->size += length;
}

// Records the rebuilder refuses, or leaves out of the table.
bool BreaksLayout(uint16_t opcode) {
  return opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF || IsDropped(opcode);
}

}  // namespace

void TableLayout::See(uint16_t opcode, uint32_t position, uint16_t length, const uint8_t* body) {
  switch (state_) {
    case State::kDone:
    case State::kOutOfOrder: return;
    case State::kBeforeDimensions:
      // The INDEX step looks for the first DIMENSIONS (or WINDOW2, where it makes one) after BOF.
      if (opcode == BIFF_DIMENSIONS) state_ = State::kBeforeTable;
      else if (opcode == BIFF_WINDOW2 || opcode == BIFF_BOF) state_ = State::kOutOfOrder;
      return;
    default: InTable(opcode, position, length, body);
  }
}

void TableLayout::Skipped() {
  if (state_ != State::kDone) state_ = State::kOutOfOrder;
}

void TableLayout::InTable(uint16_t opcode, uint32_t position, uint16_t length, const uint8_t* body) {
  // ROW and cell records first: nearly every record is one, and none ends the table or is left out.
  const bool row_record = opcode == BIFF_ROW;
  if (row_record || biff_is_cell_record(opcode)) {
    if (length < 2 || state_ == State::kTail) {
      state_ = State::kOutOfOrder;
      return;
    }
    const uint16_t row = static_cast<uint16_t>(body[0] | body[1] << 8);
    if (state_ == State::kBeforeTable) {
      start_ = group_start_ = position;
      lowest_ = highest_ = row;
      state_ = State::kRows;
    }
    highest_ = std::max<uint32_t>(highest_, row);
    if (row_record) Row(position, length, row, body);
    else Cell(row);
    return;
  }
  if (EndsTable(opcode)) {
    if (state_ == State::kRows) {
      state_ = State::kOutOfOrder;
      return;
    }
    if (state_ == State::kCells) CloseGroup(position);
    end_ = position;
    state_ = state_ == State::kBeforeTable ? State::kOutOfOrder : State::kDone;
    return;
  }
  if (IsDropped(opcode) && state_ == State::kCells) {
    holes_.push_back(Hole{position, kBiffHeaderSize + uint32_t{length}});
    return;
  }
  if (BreaksLayout(opcode)) {
    state_ = State::kOutOfOrder;
    return;
  }
  if (state_ == State::kBeforeTable) return;
  // A string result stays with its formula; any other record ends the groups: the rebuilder puts
  // what follows the last cell after the last DBCELL.
  if (state_ == State::kCells && (opcode == BIFF_STRING || opcode == BIFF_CONTINUE)) return;
  if (state_ == State::kRows) {
    state_ = State::kOutOfOrder;
    return;
  }
  if (state_ == State::kCells) CloseGroup(position);
  state_ = State::kTail;
}

void TableLayout::Row(uint32_t position, uint16_t length, uint16_t row, const uint8_t* body) {
  if (length != 16) {
    state_ = State::kOutOfOrder;
    return;
  }
  NoteHeight(row, body);
  if (state_ == State::kCells) {
    CloseGroup(position);
    group_start_ = position;
    state_ = State::kRows;
  }
  ++group_rows_;
  lowest_ = std::min<uint32_t>(lowest_, row);
  const bool first_group = groups_.empty();
  if (group_rows_ > 32 || (!first_group && !InBlock(row))) state_ = State::kOutOfOrder;
}

void TableLayout::Cell(uint16_t row) {
  if (state_ == State::kRows && groups_.empty() && group_rows_ > 0) {
    // The first cell fixes the first row, as the INDEX step finds it; the rows before it must fit.
    first_row_ = std::min<uint32_t>(lowest_, row);
    if (highest_ >= first_row_ + 32) {
      state_ = State::kOutOfOrder;
      return;
    }
  }
  if ((state_ == State::kRows && group_rows_ == 0) || !InBlock(row)) {
    state_ = State::kOutOfOrder;
    return;
  }
  state_ = State::kCells;
}

// As xls_read_height_grid takes a ROW record: hidden gives 0, the default flag the default height.
void TableLayout::NoteHeight(uint16_t row, const uint8_t* body) {
  if (rows_seen_++ > 0 && row <= last_row_seen_) rows_ascend_ = false;
  last_row_seen_ = row;
  // The grid's last entry ends at row 65534.
  if (row >= kRowsPerSheet - 1) return;
  const uint16_t height = static_cast<uint16_t>(body[6] | body[7] << 8);
  const uint16_t options = static_cast<uint16_t>(body[12] | body[13] << 8);
  if (!(options & kRowHidden) && (height & kRowDefaultHeight)) return;
  own_heights_[row / 256] += (options & kRowHidden) ? 0 : height;
  ++own_rows_[row / 256];
}

bool TableLayout::HeightGrid(uint16_t default_height, uint32_t grid[kHeightGridEntries]) const {
  if (state_ != State::kDone || groups_.empty() || !rows_ascend_) return false;
  uint32_t sum = 0;
  for (uint32_t k = 0; k < kHeightGridEntries; ++k) {
    const uint32_t rows = k + 1 < kHeightGridEntries ? 256 : 255;
    sum += own_heights_[k] + (rows - own_rows_[k]) * uint32_t{default_height};
    grid[k] = sum;
  }
  return true;
}

void TableLayout::CloseGroup(uint32_t position) {
  groups_.push_back(Group{position - group_start_, group_rows_});
  group_rows_ = 0;
}

bool TableLayout::InBlock(uint32_t row) const {
  const uint32_t first = first_row_ + 32 * static_cast<uint32_t>(groups_.size());
  return row >= first && row < first + 32;
}

bool TableLayout::Build(brm_io* io, uint32_t start, uint32_t first_row, Rebuilt* out) const {
  if (state_ != State::kDone || groups_.empty() || first_row != first_row_) return false;
  const uint32_t old_size = end_ - start_;
  if (UINT32_MAX - start < old_size) return false;
  // The table found now must be the one read: a ROW record where it starts, its end where it ended.
  uint16_t opcode = 0, length = 0;
  if (cel_read_header(io, start, &opcode, &length) != NO_ERROR || opcode != BIFF_ROW) return false;
  if (cel_read_header(io, start + old_size, &opcode, &length) != NO_ERROR || !EndsTable(opcode)) return false;
  *out = Rebuilt{};
  out->start = start;
  out->end = start + old_size;
  uint32_t at = start;
  size_t hole = 0;
  for (const Group& g : groups_) {
    // The group's records without the holes in it, each stretch between them a run of its own.
    const uint32_t group_end = at + g.length;
    const uint32_t size_before = out->size;
    for (; hole < holes_.size() && holes_[hole].position - start_ < group_end - start; ++hole) {
      const uint32_t hole_at = start + (holes_[hole].position - start_);
      if (hole_at > at) AddLayoutRun(out, at, hole_at - at);
      at = hole_at + holes_[hole].length;
    }
    if (group_end > at) AddLayoutRun(out, at, group_end - at);
    at = group_end;
    const uint32_t kept = out->size - size_before;
    // The DBCELL the rebuilder closes a block with: back to the block's first ROW record, then the
    // first cell's distance from the second ROW record, then zeros.
    const uint32_t offset = static_cast<uint32_t>(out->added.size());
    std::vector<uint8_t>& b = out->added;
    PutTableLayout16(&b, BIFF_DBCELL);
    PutTableLayout16(&b, 4 + 2 * g.rows);
    PutTableLayout16(&b, kept);
    PutTableLayout16(&b, kept >> 16);
    PutTableLayout16(&b, 20 * (g.rows - 1));
    for (uint32_t k = 1; k < g.rows; ++k) PutTableLayout16(&b, 0);
    const uint32_t dbcell_length = static_cast<uint32_t>(b.size()) - offset;
    out->dbcells.push_back(start + out->size);
    out->pieces.push_back(Piece{offset, dbcell_length, true});
    out->size += dbcell_length;
  }
  if (at < out->end) AddLayoutRun(out, at, out->end - at);
  out->after_last = highest_ + 1;
  return true;
}

}  // namespace cell_table
