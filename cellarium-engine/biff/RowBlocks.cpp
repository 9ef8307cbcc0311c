/*
 * Reads, writes, inserts and deletes the ROW records of a worksheet, which stand in blocks of 32
 * row numbers, each closed by a DBCELL record whose position INDEX lists. An operation loads INDEX
 * into an Index, finds a row's block as (row - first_row) / 32 and walks or edits the records
 * there. Helpers add size changes to one delta and keep the block positions current. INDEX is
 * written after the table, because it stores those positions, and the caller's shift callback then
 * gets the total once. xls_verify_INDEX supplies a missing or inconsistent INDEX, which the other
 * operations rely on.
 */
#include "cellarium-engine/biff/RowBlocks.h"

#include <algorithm>
#include <new>
#include <vector>

#include "cellarium-engine/biff/CellTable.h"
#include "cellarium-engine/biff/TableLayout.h"

using cell_table::Dbcell;
using cell_table::Index;
using cell_table::Rebuilt;

namespace {

// A 4-byte record header and a 16-byte body. Walks over a block step by this size, so its ROW
// records must stand back to back.
constexpr uint32_t kRowRecordSize = 20;

// Passes the size change to the caller's callback, whose result becomes the operation's result;
// without a callback the operation succeeds. It is called after the last stream edit, with the
// position of INDEX.
BrmResult Report(xls_shift_callback shift, void* context, uint32_t position, int32_t delta) {
  return shift ? shift(context, position, delta) : NO_ERROR;
}

// A 20-byte ROW record.
std::vector<uint8_t> RowRecord(const biff_row_v2& r) {
  uint8_t b[kRowRecordSize];
  BiffWriter w(b, sizeof b);
  w.U16(BIFF_ROW);
  w.U16(16);
  w.U16(r.row);
  w.U16(r.first_column);
  w.U16(r.after_last_column);
  w.U16(r.height);
  // ReadRowAt skips these four bytes, and overwriting an existing record leaves them alone, so the
  // zeros reach new records only.
  w.U32(0);
  w.U16(r.options);
  w.U16(r.xf);
  return std::vector<uint8_t>(b, b + sizeof b);
}

// The row as it reads without a ROW record: an empty column span (0 to 0), default height and
// options, and the xf the caller chooses.
biff_row_v2 DefaultRow(uint16_t row, uint16_t xf) {
  return biff_row_v2{row, 0, 0, kRowDefaultHeight, kRowDefaultOptions, xf};
}

// Reads the header first and the body only for a ROW record. Another opcode is no error: row stays
// as it was, and the caller must look at opcode. A ROW whose body is not 16 bytes counts as
// damaged.
BrmResult ReadRowAt(brm_io* io, uint32_t position, uint16_t* opcode, biff_row_v2* row) {
  uint8_t b[kRowRecordSize];
  BrmResult rc = io_read_exact(io, b, kBiffHeaderSize, position);
  if (rc != NO_ERROR) return rc;
  BiffCursor h(b, kBiffHeaderSize);
  *opcode = h.U16();
  uint16_t length = h.U16();
  if (*opcode != BIFF_ROW) return NO_ERROR;
  if (length != 16) return kBiffErrDamaged;
  if ((rc = io_read_exact(io, b + kBiffHeaderSize, 16, position + kBiffHeaderSize)) != NO_ERROR) return rc;
  BiffCursor c(b + kBiffHeaderSize, 16);
  row->row = c.U16();
  row->first_column = c.U16();
  row->after_last_column = c.U16();
  row->height = c.U16();
  c.Skip(4);
  row->options = c.U16();
  row->xf = c.U16();
  return NO_ERROR;
}

// Walks the block's ROW records (those before its DBCELL) in order, calling visit(position, row)
// until it returns false.
template <typename Visit>
BrmResult WalkBlockRows(brm_io* io, uint32_t dbcell_position, const Dbcell& dbcell, Visit visit) {
  // The bound asks for room for a full ROW in front of the DBCELL, so a block that starts at its
  // DBCELL gives no visit. A record of another kind ends the walk too, because the cells follow
  // the ROW records.
  for (uint32_t p = dbcell.block_start; p + kRowRecordSize <= dbcell_position; p += kRowRecordSize) {
    uint16_t opcode = 0;
    biff_row_v2 row{};
    BrmResult rc = ReadRowAt(io, p, &opcode, &row);
    if (rc != NO_ERROR) return rc;
    if (opcode != BIFF_ROW || !visit(p, row)) break;
  }
  return NO_ERROR;
}

// Walks from the position to DIMENSIONS; reports the position of DIMENSIONS, or, when WINDOW2 comes
// first, where the missing DIMENSIONS belongs: in front of the first ROW or cell record met (some
// writers leave DIMENSIONS out of a sheet with cells), else at WINDOW2.
BrmResult FindDimensions(brm_io* io, uint32_t from, uint32_t* position, uint16_t* found) {
  uint32_t pos = from;
  bool rows = false;
  uint32_t first_row_record = 0;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    // A BOF counts as damage, so the walk has to start behind the sheet's own BOF.
    if (opcode == BIFF_BOF || opcode == BIFF_EOF) return kBiffErrDamaged;
    if (opcode == BIFF_DIMENSIONS || opcode == BIFF_WINDOW2) {
      *position = opcode == BIFF_WINDOW2 && rows ? first_row_record : pos;
      *found = opcode;
      return NO_ERROR;
    }
    if (!rows && (opcode == BIFF_ROW || biff_is_cell_record(opcode))) {
      rows = true;
      first_row_record = pos;
    }
    // Refuses a step that would wrap the 32-bit position and send the walk back towards the front
    // of the stream.
    if (UINT32_MAX - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  }
}

// The position right behind a record. The result means nothing when the header cannot be read, so
// callers test rc before using it.
uint32_t RecordEnd(brm_io* io, uint32_t position, BrmResult* rc) {
  uint16_t length = 0;
  *rc = cel_read_header(io, position, nullptr, &length);
  return position + kBiffHeaderSize + length;
}

// The first record of block 0 of a sheet with rows.
BrmResult TableStart(brm_io* io, const Index& index, uint32_t block, uint32_t* start) {
  // Works for every block INDEX lists, not just block 0: callers pass a later one to begin a scan
  // or a rebuild there.
  Dbcell dbcell;
  BrmResult rc = cell_table::BlockDbcell(io, index, block, &dbcell);
  if (rc == NO_ERROR) *start = dbcell.block_start;
  return rc;
}

// Rebuilds the blocks from block k, which starts at the position; the index keeps the blocks before
// k and takes the new ones.
BrmResult RebuildFrom(brm_io* io, const brm_mem* mem, Index* index, uint32_t k, uint32_t start, uint32_t first_row,
                      int32_t* delta) {
  Rebuilt rebuilt;
  // The grid of 32-row blocks hangs on first_row: with first_row 10 and k = 2 the rebuilt part
  // begins at row 74. Callers that renumber rows do so before coming here.
  uint32_t block_first = first_row + 32 * k;
  BrmResult rc = cell_table::Rebuild(io, mem, start, block_first, block_first, &rebuilt);
  if (rc != NO_ERROR) return rc;
  if ((rc = cell_table::ReplaceTable(io, rebuilt, delta)) != NO_ERROR) return rc;
  // Drops the positions from block k on, which belong to the table just replaced, and takes the
  // new ones. The blocks before k lie in front of the change, so their positions still hold.
  index->dbcells.resize(k);
  index->dbcells.insert(index->dbcells.end(), rebuilt.dbcells.begin(), rebuilt.dbcells.end());
  index->first_row = first_row;
  index->after_last = rebuilt.after_last;
  // IndexIsValid accepts an INDEX without blocks only when first_row is not below after_last; 0
  // and 0 meet that.
  if (index->dbcells.empty()) index->first_row = index->after_last = 0;
  return NO_ERROR;
}

// Rewrites the two row fields in place, behind the first four body bytes. This is enough when all
// rows move by the same count: the block grid moves along with first_row and the DBCELL positions
// stay right.
BrmResult WriteIndexFields(brm_io* io, uint32_t index_position, const Index& index) {
  BrmResult rc = io_write_le32(io, index_position + kBiffHeaderSize + 4, index.first_row);
  if (rc == NO_ERROR) rc = io_write_le32(io, index_position + kBiffHeaderSize + 8, index.after_last);
  return rc;
}

// Deletes rows without reporting; the change is added to delta. acted (may be null) tells whether
// there was anything to do.
BrmResult DeleteRows(brm_io* io, const brm_mem* mem, uint32_t index_position, uint32_t first, uint32_t count, int32_t* delta,
                     bool* acted) {
  Index index;
  BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
  if (rc != NO_ERROR) return rc;
  uint32_t f = index.first_row, l = index.after_last;
  // A run behind the last used row has nothing to remove or renumber; acted stays untouched and
  // the caller then reports nothing.
  if (count == 0 || index.dbcells.empty() || first >= l) return NO_ERROR;
  if (acted) *acted = true;
  uint32_t start = 0;
  if ((rc = TableStart(io, index, 0, &start)) != NO_ERROR) return rc;
  // The deleted run lies wholly above the table, so the rows are just renumbered. With first_row
  // 100, deleting 20 rows at 10 gives 100 >= 30 and first_row becomes 80; delta does not change.
  if (f >= first + count) {
    if ((rc = cell_table::ShiftRows(io, mem, start, first, -int32_t(count))) != NO_ERROR) return rc;
    index.first_row -= count;
    index.after_last -= count;
    return WriteIndexFields(io, index_position, index);
  }
  // Remove the rows' ROW and cell records with the STRING and CONTINUE records behind a cell.
  uint32_t from_block = (std::max(first, f) - f) / 32;
  // Blocks before from_block hold only rows in front of the deleted run and are not scanned: with
  // f = 10 and first = 80, 70 / 32 = 2 skips rows 10 to 73.
  uint32_t pos = 0;
  if ((rc = TableStart(io, index, from_block, &pos)) != NO_ERROR) return rc;
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  bool removing_followers = false;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    if ((rc = cel_read_header(io, pos, &opcode, &length)) != NO_ERROR) return rc;
    if (cell_table::EndsTable(opcode)) break;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF) return kBiffErrDamaged;
    uint32_t size = kBiffHeaderSize + length;
    bool cell = biff_is_cell_record(opcode);
    bool remove = false;
    if ((cell || opcode == BIFF_ROW) && length >= 2) {
      uint16_t row = 0;
      if ((rc = io_read_le16(io, pos + kBiffHeaderSize, &row)) != NO_ERROR) return rc;
      // Cells are ordered by row, so the first cell behind the run ends the scan. A ROW record
      // behind the run must not end it: it stands in front of its block's cells, which may still
      // belong to deleted rows.
      if (cell && row >= first + count) break;
      remove = row >= first && row < first + count;
      // Remembers whether the STRING and CONTINUE records that follow go with this cell. A ROW
      // record, or a record of another kind, clears it.
      removing_followers = cell && remove;
    } else if (opcode == BIFF_STRING || opcode == BIFF_CONTINUE) {
      remove = removing_followers;
    } else {
      removing_followers = false;
    }
    // After a removal pos stays where it is, because the next record has moved up to it.
    if (remove) {
      if ((rc = remove_bytes(diff, pos, size)) != NO_ERROR) return rc;
      *delta -= int32_t(size);
    } else {
      pos += size;
    }
  }
  // Rows behind the gap get their new numbers before the rebuild groups them. Deleting 10 rows at
  // 5 from a table that began at row 10 turns row 15 into row 5, so the new grid starts at min(10,
  // 5) = 5.
  if ((rc = cell_table::ShiftRows(io, mem, start, first + count, -int32_t(count))) != NO_ERROR) return rc;
  if ((rc = RebuildFrom(io, mem, &index, 0, start, std::min(f, first), delta)) != NO_ERROR) return rc;
  return cell_table::WriteIndex(io, index_position, &index, delta);
}

}  // namespace

BrmResult xls_read_ROW_v2(const xls_pool*, brm_io* io, uint32_t index_position, uint16_t row, biff_row_v2* out,
                          int* missing) {
  if (!io || !out) return generalErrNULLPointer;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    if (rc != NO_ERROR) return rc;
    // The xf the caller put into out becomes the format of a row without a ROW record. Working on
    // a copy leaves out unchanged when a read fails.
    biff_row_v2 result = DefaultRow(row, out->xf);
    bool found = false;
    if (row >= index.first_row && row < index.after_last) {
      // With first_row 10, row 50 lies in block (50 - 10) / 32 = 1, which covers rows 42 to 73.
      uint32_t k = (row - index.first_row) / 32;
      Dbcell dbcell;
      if ((rc = cell_table::BlockDbcell(io, index, k, &dbcell)) != NO_ERROR) return rc;
      rc = WalkBlockRows(io, index.dbcells[k], dbcell, [&](uint32_t, const biff_row_v2& r) {
        if (r.row == row) {
          result = r;
          found = true;
        }
        // The ROW records of a block ascend, so the walk can stop at the first one not below the
        // wanted row.
        return r.row < row;
      });
      if (rc != NO_ERROR) return rc;
    }
    *out = result;
    if (missing) *missing = found ? 0 : 1;
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_read_ROW_range(brm_io* io, uint32_t index_position, uint32_t first, uint32_t last,
                             std::vector<biff_row_v2>* out) {
  if (!io || !out) return generalErrNULLPointer;
  out->clear();
  // No INDEX, or bounds the wrong way round, gives an empty list and no error.
  if (!index_position || first > last) return NO_ERROR;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    if (rc != NO_ERROR || last < index.first_row || first >= index.after_last) return rc;
    const uint32_t from = first > index.first_row ? (first - index.first_row) / 32 : 0;
    // Both bounds are inclusive. Block k starts at row first_row + 32 * k, so with first_row 10
    // and last 80 the blocks up to 2 (from row 74) are read, and the walk leaves the last one at
    // the first row beyond 80.
    for (size_t k = from; k < index.dbcells.size() && index.first_row + k * 32 <= last; ++k) {
      Dbcell dbcell;
      if ((rc = cell_table::BlockDbcell(io, index, uint32_t(k), &dbcell)) != NO_ERROR) return rc;
      rc = WalkBlockRows(io, index.dbcells[k], dbcell, [&](uint32_t, const biff_row_v2& r) {
        if (r.row >= first && r.row <= last) out->push_back(r);
        return r.row <= last;
      });
      // Rows gathered before a failure stay in out, so the list is complete only with NO_ERROR.
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

// Fills grid with running totals: an entry i before the last is the height of all rows up to row
// 256 * i + 255. Rows without a ROW record count with default_height. With 255 for every row,
// grid[0] is 65,280 and grid[1] is 130,560.
BrmResult xls_read_height_grid(const xls_pool*, brm_io* io, uint8_t*, uint32_t index_position,
                               uint16_t default_height, uint32_t grid[kHeightGridEntries]) {
  if (!io || !grid) return generalErrNULLPointer;
  try {
    std::vector<uint16_t> heights(kRowsPerSheet, default_height);
    if (index_position) {
      Index index;
      BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
      if (rc != NO_ERROR) return rc;
      for (uint32_t p : index.dbcells) {
        Dbcell dbcell;
        if ((rc = cell_table::ReadDbcell(io, p, &dbcell)) != NO_ERROR) return rc;
        rc = WalkBlockRows(io, p, dbcell, [&](uint32_t, const biff_row_v2& r) {
          // A hidden row adds nothing, whatever its height. A height with bit 0x8000 set is not
          // taken, and the row keeps the default already in the list.
          if (r.options & kRowHidden) heights[r.row] = 0;
          else if (!(r.height & 0x8000)) heights[r.row] = r.height;
          return true;
        });
        if (rc != NO_ERROR) return rc;
      }
    }
    uint32_t sum = 0;
    // Stops one row short of the sheet, so the sheet's last row is in no total; the last entry is
    // set after the loop.
    for (uint32_t r = 0; r < kRowsPerSheet - 1; ++r) {
      sum += heights[r];
      if ((r + 1) % 256 == 0) grid[r / 256] = sum;
    }
    grid[kHeightGridEntries - 1] = sum;
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

namespace {

// Inserts empty DBCELL records (8 bytes each) at the position; returns their positions.
BrmResult InsertEmptyDbcells(io_diff* diff, uint32_t position, uint32_t count, std::vector<uint32_t>* positions,
                             int32_t* delta) {
  // A 4-byte body with a back distance of 0 is the form IndexIsValid accepts as an empty block.
  uint8_t record[8] = {0xD7, 0x00, 4, 0, 0, 0, 0, 0};
  uint32_t cursor = position;
  for (uint32_t k = 0; k < count; ++k) {
    // The cursor stands where the next record goes in, and the insertion moves it on, so the
    // positions come out ascending as the index needs them.
    positions->push_back(cursor);
    BrmResult rc = insert_at_cursor(diff, record, sizeof record, &cursor);
    if (rc != NO_ERROR) return rc;
    *delta += 8;
  }
  return NO_ERROR;
}

// Makes sure the block of row exists, growing the index at either end.
BrmResult EnsureBlock(brm_io* io, const brm_mem* mem, io_diff* diff, uint32_t index_position, Index* index, uint16_t row,
                      int32_t* delta) {
  BrmResult rc = NO_ERROR;
  // A sheet without blocks gets its first DBCELL right behind DIMENSIONS, and its grid starts at
  // the row itself. DIMENSIONS must be there; xls_verify_INDEX adds one when it builds a new
  // INDEX.
  if (index->dbcells.empty()) {
    uint32_t dims = 0;
    uint16_t found = 0;
    if ((rc = FindDimensions(io, index_position, &dims, &found)) != NO_ERROR) return rc;
    if (found != BIFF_DIMENSIONS) return kBiffErrDamaged;
    uint32_t after = RecordEnd(io, dims, &rc);
    if (rc != NO_ERROR) return rc;
    if ((rc = InsertEmptyDbcells(diff, after, 1, &index->dbcells, delta)) != NO_ERROR) return rc;
    index->first_row = row;
    index->after_last = row + 1u;
    return NO_ERROR;
  }
  if (row < index->first_row) {
    uint32_t gap = index->first_row - row;
    uint32_t start = 0;
    if ((rc = TableStart(io, *index, 0, &start)) != NO_ERROR) return rc;
    // The existing blocks can stay only if they fit the grid that starts at the new row. With
    // first_row 40, row 8 leaves a gap of 32 and one empty DBCELL goes in front; row 10 leaves a
    // gap of 30, and the whole table is regrouped from row 10.
    if (gap % 32 != 0) return RebuildFrom(io, mem, index, 0, start, row, delta);
    std::vector<uint32_t> added;
    if ((rc = InsertEmptyDbcells(diff, start, gap / 32, &added, delta)) != NO_ERROR) return rc;
    // Each old block now lies 8 bytes further on for every DBCELL put in front of it.
    for (uint32_t& p : index->dbcells) p += 8 * (gap / 32);
    index->dbcells.insert(index->dbcells.begin(), added.begin(), added.end());
    index->first_row = row;
    return NO_ERROR;
  }
  // The blocks can span more rows than after_last says. With first_row 10, two blocks and
  // after_last 50, span_end is 74: row 60 just raises after_last to 61, while row 80 needs 70 / 32
  // + 1 = 3 blocks and gets one more.
  uint32_t span_end = index->first_row + 32 * uint32_t(index->dbcells.size());
  if (row >= index->after_last && row < span_end) {
    index->after_last = row + 1u;
  } else if (row >= span_end) {
    uint32_t last = index->dbcells.back();
    uint16_t opcode = 0;
    // The new records go behind the last DBCELL, so the position from INDEX must really hold one;
    // otherwise they would land among other records.
    if ((rc = cel_read_header(io, last, &opcode, nullptr)) != NO_ERROR) return rc;
    if (opcode != BIFF_DBCELL) return kBiffErrDamaged;
    uint32_t after = RecordEnd(io, last, &rc);
    if (rc != NO_ERROR) return rc;
    uint32_t wanted = (row - index->first_row) / 32 + 1;
    rc = InsertEmptyDbcells(diff, after, wanted - uint32_t(index->dbcells.size()), &index->dbcells, delta);
    if (rc != NO_ERROR) return rc;
    index->after_last = row + 1u;
  }
  return NO_ERROR;
}

// Inserts or overwrites the row's ROW record in its block.
BrmResult PutRow(brm_io* io, io_diff* diff, Index* index, uint16_t row, const biff_row_v2* data, int32_t* delta) {
  // EnsureBlock must have run for this row, so that dbcells[k] exists and row is not below
  // first_row.
  uint32_t k = (row - index->first_row) / 32;
  Dbcell dbcell;
  BrmResult rc = cell_table::BlockDbcell(io, *index, k, &dbcell);
  if (rc != NO_ERROR) return rc;
  uint32_t dbcell_position = index->dbcells[k];
  // A block covers 32 rows, so its DBCELL can hold at most 32 two-byte values behind the 4-byte
  // distance.
  if (dbcell.length > 4 + 2 * 32) return kBiffErrDamaged;
  // Starts at the front of the block; each ROW with a smaller number moves the place behind
  // itself, which keeps the records ascending.
  uint32_t insert_at = dbcell.block_start;
  uint32_t existing = 0;
  rc = WalkBlockRows(io, dbcell_position, dbcell, [&](uint32_t p, const biff_row_v2& r) {
    if (r.row == row) existing = p;
    if (r.row > row) return false;
    insert_at = p + kRowRecordSize;
    return r.row != row;
  });
  if (rc != NO_ERROR) return rc;
  // 0 can stand for not found, since the table lies behind INDEX. Null data only asks that the row
  // exist, so a record already there is left alone.
  if (existing) {
    if (!data) return NO_ERROR;
    biff_row_v2 r = *data;
    r.row = row;
    std::vector<uint8_t> record = RowRecord(r);
    // Overwrites the column span and height, then the options and xf. The row number and the four
    // bytes in between keep their content, and as the size stays the same, neither the DBCELL nor
    // a position needs a change.
    rc = io_write_exact(io, record.data() + kBiffHeaderSize + 2, 6, existing + kBiffHeaderSize + 2);
    if (rc == NO_ERROR) rc = io_write_exact(io, record.data() + kBiffHeaderSize + 12, 4, existing + kBiffHeaderSize + 12);
    return rc;
  }
  // Count every ROW record of the block, not only those before the row.
  uint32_t total = 0;
  rc = WalkBlockRows(io, dbcell_position, dbcell, [&](uint32_t, const biff_row_v2&) {
    ++total;
    return true;
  });
  if (rc != NO_ERROR) return rc;
  if (total > 32) return kBiffErrDamaged;
  biff_row_v2 r = data ? *data : DefaultRow(row, kRowDefaultXf);
  r.row = row;
  std::vector<uint8_t> record = RowRecord(r);
  uint32_t cursor = insert_at;
  if ((rc = insert_at_cursor(diff, record.data(), kRowRecordSize, &cursor)) != NO_ERROR) return rc;
  *delta += kRowRecordSize;
  // The ROW went in before the DBCELL, which now stands 20 bytes further on.
  dbcell_position += kRowRecordSize;
  // The DBCELL of the block now lists one more ROW record.
  uint8_t buffer[kBiffRecordBufferSize];
  BiffWriter w(buffer, sizeof buffer);
  // One value for each ROW, the new one included. With two ROW records before, values is 3, the
  // body has 4 + 2 * 3 = 10 bytes and the first value is 40, which passes the test in
  // IndexIsValid: 40 / 20 * 2 + 6 = 10.
  uint16_t values = static_cast<uint16_t>(total + 1);
  w.U16(BIFF_DBCELL);
  w.U16(static_cast<uint16_t>(4 + 2 * values));
  // The distance back to the start of the block grows by the inserted record; for an empty block
  // it goes from 0 to 20.
  w.U32(dbcell.back + kRowRecordSize);
  w.U16(static_cast<uint16_t>(20 * total));
  for (uint32_t v = 1; v < values; ++v) w.U16(0);
  int32_t grown = 0;
  if ((rc = replace_record(io, dbcell_position, buffer, dbcell.length, &grown)) != NO_ERROR) return rc;
  *delta += grown;
  // This block's DBCELL moved by the new ROW alone; the later ones also moved by what this DBCELL
  // itself grew.
  index->dbcells[k] += kRowRecordSize;
  for (size_t later = k + 1; later < index->dbcells.size(); ++later) index->dbcells[later] += kRowRecordSize + grown;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_write_ROW_v2(const xls_pool* pool, uint8_t*, uint8_t*, brm_io* io, uint32_t index_position, uint16_t row,
                           const biff_row_v2* data, xls_shift_callback shift, void* context) {
  if (!pool || !io) return generalErrNULLPointer;
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    if (rc != NO_ERROR) return rc;
    int32_t delta = 0;
    // The order matters: PutRow needs the block that EnsureBlock provides, and WriteIndex stores
    // the positions both have changed. With null data the row gets a default ROW record unless it
    // already has one.
    if ((rc = EnsureBlock(io, &pool->mem, diff, index_position, &index, row, &delta)) != NO_ERROR) return rc;
    if ((rc = PutRow(io, diff, &index, row, data, &delta)) != NO_ERROR) return rc;
    if ((rc = cell_table::WriteIndex(io, index_position, &index, &delta)) != NO_ERROR) return rc;
    return Report(shift, context, index_position, delta);
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_insert_ROW_v2(const xls_pool* pool, brm_io* io, uint8_t*, uint8_t*, uint32_t index_position,
                            uint32_t first_row, uint32_t count, xls_shift_callback shift, void* context) {
  if (!pool || !io) return generalErrNULLPointer;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    if (rc != NO_ERROR) return rc;
    // Inserting behind the last used row moves nothing, so the stream stays as it is and the
    // callback is not called.
    if (count == 0 || index.dbcells.empty() || first_row >= index.after_last) return NO_ERROR;
    if (count >= kRowsPerSheet) return kBiffErrDamaged;
    int32_t delta = 0;
    // Makes room at the sheet's end before rows move down. On a sheet of 65,536 rows, inserting 10
    // with after_last 65,530 deletes the 4 rows from 65,526 on.
    if (index.after_last + count > kRowsPerSheet) {
      uint32_t from = kRowsPerSheet - count;
      if ((rc = DeleteRows(io, &pool->mem, index_position, from, index.after_last - from, &delta, nullptr)) != NO_ERROR)
        return rc;
      // DeleteRows worked on an Index of its own and rewrote the record, so the copy here is out
      // of date.
      if ((rc = cell_table::ReadIndex(io, index_position, &index)) != NO_ERROR) return rc;
      if (index.after_last + count > kRowsPerSheet) return kBiffErrDamaged;
    }
    // Tested again because the deletion may have left no row at or behind first_row.
    if (!index.dbcells.empty() && first_row < index.after_last) {
      if (index.first_row < first_row) {
        // Blocks in front of the one holding first_row keep their rows. With a table from row 10
        // and an insertion at row 80, k is 2, and blocks 0 and 1 (rows 10 to 73) stay as they are.
        uint32_t k = (first_row - index.first_row) / 32;
        uint32_t start = 0;
        if ((rc = TableStart(io, index, k, &start)) != NO_ERROR) return rc;
        if ((rc = cell_table::ShiftRows(io, &pool->mem, start, first_row, int32_t(count))) != NO_ERROR) return rc;
        if ((rc = RebuildFrom(io, &pool->mem, &index, k, start, index.first_row, &delta)) != NO_ERROR) return rc;
        if ((rc = cell_table::WriteIndex(io, index_position, &index, &delta)) != NO_ERROR) return rc;
      } else {
        // Here every row of the table moves, so each block keeps its rows and only the row fields
        // of INDEX need writing.
        uint32_t start = 0;
        if ((rc = TableStart(io, index, 0, &start)) != NO_ERROR) return rc;
        if ((rc = cell_table::ShiftRows(io, &pool->mem, start, 0, int32_t(count))) != NO_ERROR) return rc;
        index.first_row += count;
        index.after_last += count;
        if ((rc = WriteIndexFields(io, index_position, index)) != NO_ERROR) return rc;
      }
    }
    return Report(shift, context, index_position, delta);
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_delete_ROW_v2(const xls_pool* pool, brm_io* io, uint8_t*, uint8_t*, uint32_t index_position,
                            uint32_t first_row, uint32_t count, xls_shift_callback shift, void* context) {
  if (!pool || !io) return generalErrNULLPointer;
  try {
    int32_t delta = 0;
    bool acted = false;
    BrmResult rc = DeleteRows(io, &pool->mem, index_position, first_row, count, &delta, &acted);
    if (rc != NO_ERROR) return rc;
    // A deletion above the table renumbers rows with a delta of 0 and is still reported; acted
    // tells it from a call that had nothing to do.
    return acted ? Report(shift, context, index_position, delta) : NO_ERROR;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_move_ROW_columns(const xls_pool* pool, brm_io* io, uint32_t index_position, uint32_t first,
                               int32_t delta) {
  if (!pool || !io) return generalErrNULLPointer;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    // delta counts columns here, not bytes. INDEX only serves to find the start of the table and
    // is not written back, and there is no callback to tell.
    if (rc != NO_ERROR || index.dbcells.empty() || delta == 0) return rc;
    uint32_t start = 0;
    if ((rc = TableStart(io, index, 0, &start)) != NO_ERROR) return rc;
    return cell_table::ShiftRowSpans(io, &pool->mem, start, first, delta);
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

namespace {

// The first ROW or cell record after DIMENSIONS and the smallest row before the first cell.
BrmResult FindFirstRow(brm_io* io, uint32_t from, uint32_t* start, uint32_t* first_row, bool* any) {
  *any = false;
  uint32_t pos = from;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (cell_table::EndsTable(opcode)) return NO_ERROR;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF) return kBiffErrDamaged;
    bool cell = biff_is_cell_record(opcode);
    if ((cell || opcode == BIFF_ROW) && length >= 2) {
      uint16_t row = 0;
      if ((rc = io_read_le16(io, pos + kBiffHeaderSize, &row)) != NO_ERROR) return rc;
      // start is the first ROW or cell record whatever its row, while first_row is the smallest
      // number up to the first cell. ROW 7, ROW 5 and a cell in row 5 give the position of ROW 7
      // and the row 5. Without such a record both stay unset.
      if (!*any) *start = pos;
      *first_row = *any ? std::min<uint32_t>(*first_row, row) : row;
      *any = true;
      if (cell) return NO_ERROR;
    }
    if (UINT32_MAX - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  }
}

// Whether ROW or cell records follow the DIMENSIONS after INDEX: some writers leave INDEX empty (no
// rows, no blocks) in front of a whole table. A table that cannot be walked counts as empty, as
// before.
BrmResult TableHoldsRows(brm_io* io, uint32_t index_position, bool* holds) {
  *holds = false;
  uint32_t dims = 0;
  uint16_t found = 0;
  BrmResult rc = FindDimensions(io, index_position, &dims, &found);
  if (rc == kBiffErrDamaged) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  // Without DIMENSIONS the table starts where it belongs.
  const uint32_t table = found == BIFF_DIMENSIONS ? RecordEnd(io, dims, &rc) : dims;
  if (rc != NO_ERROR) return rc;
  uint32_t start = 0, first_row = 0;
  rc = FindFirstRow(io, table, &start, &first_row, holds);
  if (rc == kBiffErrDamaged || rc == vfileErrEOF) {
    *holds = false;
    return NO_ERROR;
  }
  return rc;
}

// True when every block INDEX lists is a DBCELL that is empty or consistent with its ROW records,
// and an INDEX listing no block stands before a table without rows.
BrmResult IndexIsValid(brm_io* io, uint32_t index_position, const Index& index, bool* valid) {
  *valid = false;
  if (index.dbcells.empty() && index.first_row >= index.after_last) {
    bool holds = false;
    BrmResult rc = TableHoldsRows(io, index_position, &holds);
    *valid = rc == NO_ERROR && !holds;
    return rc;
  }
  // A block count that does not fit the rows leaves valid false with NO_ERROR: an unusable INDEX
  // is no failure but the caller's cue to build a new one. Damaged or cut-off DBCELL records below
  // are treated alike.
  if (index.dbcells.size() != cell_table::BlocksFor(index.first_row, index.after_last)) return NO_ERROR;
  for (uint32_t p : index.dbcells) {
    if (p == 0) return NO_ERROR;
    Dbcell dbcell;
    BrmResult rc = cell_table::ReadDbcell(io, p, &dbcell);
    if (rc == kBiffErrDamaged || rc == vfileErrEOF) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    bool empty = dbcell.back == 0 && dbcell.length == 4;
    // For three ROW records the first value is 40, the two records behind the first; the body then
    // has 40 / 20 * 2 + 6 = 10 bytes, and the block must reach back at least those 40 bytes.
    bool consistent = dbcell.length >= 6 && dbcell.first_value % 20 == 0 &&
                      dbcell.length == (dbcell.first_value / 20) * 2 + 6 && dbcell.back >= dbcell.first_value;
    if (!empty && !consistent) return NO_ERROR;
  }
  *valid = true;
  return NO_ERROR;
}

// Where a missing INDEX goes: after BOF, or after UNCALCED when it follows BOF.
BrmResult NewIndexPosition(brm_io* io, uint32_t bof_position, uint32_t* position) {
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, bof_position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_BOF) return kBiffErrDamaged;
  uint32_t pos = bof_position + kBiffHeaderSize + length;
  if ((rc = cel_read_header(io, pos, &opcode, &length)) != NO_ERROR) return rc;
  if (opcode == BIFF_UNCALCED) pos += kBiffHeaderSize + length;
  *position = pos;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_verify_INDEX(const xls_pool* pool, brm_io* io, uint8_t*, uint8_t*, uint32_t bof_position,
                           uint32_t* index_position, xls_shift_callback shift, void* context) {
  return xls_verify_INDEX_seen(pool, io, bof_position, index_position, shift, context, nullptr);
}

BrmResult xls_verify_INDEX_seen(const xls_pool* pool, brm_io* io, uint32_t bof_position, uint32_t* index_position,
                                xls_shift_callback shift, void* context, const cell_table::TableLayout* layout,
                                bool* from_layout) {
  if (!pool || !io || !index_position) return generalErrNULLPointer;
  if (from_layout) *from_layout = false;
  // May be null: a valid INDEX needs no edit and returns before the stream is changed. The paths
  // that do change it test for null first.
  io_diff* diff = biff_stream_diff(io);
  try {
    int32_t delta = 0;
    uint32_t position = *index_position;
    // What the read saw holds only for a table it met without INDEX and DBCELL records.
    const bool read_without_index = position == 0;
    BrmResult rc = NO_ERROR;
    if (position) {
      Index index;
      rc = cell_table::ReadIndex(io, position, &index);
      // A damaged INDEX is not the end: if the header still says INDEX, the record is removed
      // below and a new one built.
      if (rc != NO_ERROR && rc != kBiffErrDamaged) return rc;
      bool valid = false;
      if (rc == NO_ERROR && (rc = IndexIsValid(io, position, index, &valid)) != NO_ERROR) return rc;
      if (valid) return NO_ERROR;
      uint16_t opcode = 0, length = 0;
      if ((rc = cel_read_header(io, position, &opcode, &length)) != NO_ERROR) return rc;
      if (opcode != BIFF_INDEX) return kBiffErrDamaged;
      if (!diff) return generalErrInvalidParameter;
      // With the old INDEX gone, the next record stands at position, which is both where the
      // search goes on and where the new INDEX goes in.
      if ((rc = remove_bytes(diff, position, kBiffHeaderSize + length)) != NO_ERROR) return rc;
      delta -= int32_t(kBiffHeaderSize + length);
    } else {
      if (!diff) return generalErrInvalidParameter;
      if ((rc = NewIndexPosition(io, bof_position, &position)) != NO_ERROR) return rc;
    }
    uint32_t dims = 0;
    uint16_t found = 0;
    if ((rc = FindDimensions(io, position, &dims, &found)) != NO_ERROR) return rc;
    if (found == BIFF_WINDOW2) {
      // A DIMENSIONS header with 14 zero bytes as its body. It goes in at dims, so RecordEnd below
      // steps over it as it would over one that was found.
      uint8_t empty[kBiffHeaderSize + 14] = {0x00, 0x02, 14, 0};
      uint32_t cursor = dims;
      if ((rc = insert_at_cursor(diff, empty, sizeof empty, &cursor)) != NO_ERROR) return rc;
      delta += int32_t(sizeof empty);
    }
    uint32_t after_dims = RecordEnd(io, dims, &rc);
    if (rc != NO_ERROR) return rc;
    uint32_t start = 0, first_row = 0;
    bool any = false;
    if ((rc = FindFirstRow(io, after_dims, &start, &first_row, &any)) != NO_ERROR) return rc;
    Index index;
    index.body_length = 16;
    if (any) {
      Rebuilt rebuilt;
      // When the layout does not apply or cannot build the table, the records are walked instead.
      const bool seen = read_without_index && layout && layout->Build(io, start, first_row, &rebuilt);
      if (!seen && (rc = cell_table::Rebuild(io, &pool->mem, start, first_row, first_row, &rebuilt)) != NO_ERROR)
        return rc;
      // The table is rewritten before INDEX goes in, so the positions in rebuilt are those of a
      // stream without it.
      if ((rc = cell_table::ReplaceTable(io, rebuilt, &delta)) != NO_ERROR) return rc;
      if (from_layout) *from_layout = seen;
      index.first_row = first_row;
      index.after_last = rebuilt.after_last;
      index.dbcells = rebuilt.dbcells;
    }
    // The first pass serves for the size alone. INDEX goes in front of the table, so every DBCELL
    // moves by that size; two blocks make 4 + 16 + 2 * 4 = 28 bytes. The second pass stores the
    // moved positions and has the same size, as the number of blocks is the same.
    std::vector<uint8_t> record = cell_table::IndexRecord(index);
    if (record.size() > kBiffRecordBufferSize) return kBiffErrDamaged;
    for (uint32_t& p : index.dbcells) p += static_cast<uint32_t>(record.size());
    record = cell_table::IndexRecord(index);
    uint32_t cursor = position;
    if ((rc = insert_at_cursor(diff, record.data(), static_cast<unsigned>(record.size()), &cursor)) != NO_ERROR)
      return rc;
    delta += int32_t(record.size());
    *index_position = position;
    return Report(shift, context, position, delta);
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult xls_write_COLINFO(const xls_pool*, const biff_colinfo* colinfo, uint8_t* buffer, brm_io* io,
                            uint32_t* position) {
  if (!colinfo || !buffer || !position) return generalErrNULLPointer;
  // buffer must have room for kBiffRecordBufferSize bytes. The record takes 16 of them, a 4-byte
  // header and a 12-byte body, and position moves on by as much only when the write succeeds. A
  // last column of 255 is stored as 256.
  BiffWriter w(buffer, kBiffRecordBufferSize);
  w.U16(BIFF_COLINFO);
  w.U16(12);
  w.U16(colinfo->first_column);
  w.U16(colinfo->last_column == 255 ? 256 : colinfo->last_column);
  w.U16(colinfo->width);
  w.U16(colinfo->xf);
  w.U16(colinfo->options);
  w.U16(colinfo->reserved);
  BrmResult rc = cel_write_record(io, *position, buffer);
  if (rc == NO_ERROR) *position += 16;
  return rc;
}

BrmResult find_cell_table_end(brm_io* io, uint32_t index_position, uint32_t* position) {
  if (!io || !position) return generalErrNULLPointer;
  try {
    Index index;
    BrmResult rc = cell_table::ReadIndex(io, index_position, &index);
    if (rc != NO_ERROR) return rc;
    // Gives the start of the last DBCELL, not the byte behind it, so a walk from there meets that
    // record first. Without blocks there is nothing to skip, and the walk has to start at INDEX
    // itself.
    bool names_blocks = index.first_row < index.after_last && !index.dbcells.empty();
    *position = names_blocks ? index.dbcells.back() : index_position;
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}
