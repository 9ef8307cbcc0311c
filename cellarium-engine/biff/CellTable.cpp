#include "cellarium-engine/biff/CellTable.h"

#include <algorithm>

#include "cellarium-engine/biff/RowBlocks.h"

namespace cell_table {

namespace {

void Put16(std::vector<uint8_t>* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

struct RecordRef {
  uint16_t opcode;
  uint32_t offset;  // in the table bytes
  uint32_t size;    // header included
};

// The next whole record of the table at the cursor; false at the end or at a cut-off record.
bool NextRecord(BiffCursor* c, RecordRef* r) {
  if (c->left() < kBiffHeaderSize) return false;
  const uint32_t at = static_cast<uint32_t>(c->pos());
  const uint16_t opcode = c->U16();
  const uint16_t length = c->U16();
  if (!c->Skip(length)) return false;
  *r = {opcode, at, kBiffHeaderSize + uint32_t{length}};
  return true;
}

// The row a ROW or cell record names in its first body field; 0 when the body is too short.
uint16_t RowOf(const std::vector<uint8_t>& bytes, const RecordRef& r) {
  BiffCursor c(bytes.data() + r.offset, r.size);
  c.Skip(kBiffHeaderSize);
  return c.U16();
}

bool IsDropped(uint16_t opcode) {
  return opcode == BIFF_DBCELL || opcode == BIFF_ARRAY || opcode == BIFF_SHRFMLA || opcode == BIFF_TABLE;
}

}  // namespace

uint32_t BlocksFor(uint32_t first_row, uint32_t after_last) {
  return after_last > first_row ? (after_last - first_row + 31) / 32 : 0;
}

BrmResult ReadIndex(brm_io* io, uint32_t position, Index* index) {
  uint8_t record[kBiffRecordBufferSize];
  BrmResult rc = cel_read_record(io, position, record, kBiffWholeBody);
  if (rc != NO_ERROR) return rc;
  uint16_t length = biff_record_length(record);
  if (biff_record_opcode(record) != BIFF_INDEX || length < 16 || (length - 16) % 4) return kBiffErrDamaged;
  BiffCursor c = biff_record_body(record);
  c.Skip(4);
  index->first_row = c.U32();
  index->after_last = c.U32();
  c.Skip(4);
  index->dbcells.clear();
  while (c.left() >= 4) index->dbcells.push_back(c.U32());
  index->body_length = length;
  return c.ok() ? NO_ERROR : kBiffErrDamaged;
}

std::vector<uint8_t> IndexRecord(const Index& index) {
  std::vector<uint8_t> r;
  Put16(&r, BIFF_INDEX);
  Put16(&r, static_cast<uint16_t>(16 + 4 * index.dbcells.size()));
  Put32(&r, 0);
  Put32(&r, index.first_row);
  Put32(&r, index.after_last);
  Put32(&r, 0);
  for (uint32_t p : index.dbcells) Put32(&r, p);
  return r;
}

BrmResult WriteIndex(brm_io* io, uint32_t position, Index* index, int32_t* delta) {
  if (index->dbcells.size() > (kBiffMaxBody - 16) / 4) return kBiffErrDamaged;
  uint16_t old_length = index->body_length;
  int32_t change = int32_t(16 + 4 * index->dbcells.size()) - int32_t(old_length);
  for (uint32_t& p : index->dbcells) p += change;
  std::vector<uint8_t> record = IndexRecord(*index);
  record.resize(kBiffRecordBufferSize);
  int32_t d = 0;
  BrmResult rc = replace_record(io, position, record.data(), old_length, &d);
  if (rc != NO_ERROR) return rc;
  index->body_length = static_cast<uint16_t>(16 + 4 * index->dbcells.size());
  *delta += d;
  return NO_ERROR;
}

BrmResult ReadDbcell(brm_io* io, uint32_t position, Dbcell* dbcell) {
  uint8_t head[10];
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_DBCELL || length < 4) return kBiffErrDamaged;
  unsigned n = std::min<unsigned>(length, 6);
  if ((rc = io_read_exact(io, head, n, position + kBiffHeaderSize)) != NO_ERROR) return rc;
  BiffCursor c(head, n);
  dbcell->back = c.U32();
  dbcell->first_value = n >= 6 ? c.U16() : 0;
  dbcell->length = length;
  if (dbcell->back > position) return kBiffErrDamaged;
  dbcell->block_start = position - dbcell->back;
  return NO_ERROR;
}

BrmResult BlockDbcell(brm_io* io, const Index& index, uint32_t k, Dbcell* dbcell) {
  if (k >= index.dbcells.size()) return kBiffErrDamaged;
  return ReadDbcell(io, index.dbcells[k], dbcell);
}

bool EndsTable(uint16_t opcode) {
  return opcode == BIFF_MSODRAWING || opcode == BIFF_WINDOW2 || opcode == BIFF_SXVIEW || opcode == BIFF_SXVD ||
         opcode == BIFF_SXVD_EX || opcode == BIFF_DCON;
}

// The table is found by its record headers first and then read in one piece: a sheet of many rows
// would otherwise grow its buffer record by record, copying it again at every growth.
BrmResult ReadTable(brm_io* io, uint32_t start, Table* table) {
  table->start = start;
  table->bytes.clear();
  uint32_t pos = start;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (EndsTable(opcode)) break;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF || length > kBiffMaxBody)
      return kBiffErrDamaged;
    if (UINT32_MAX - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  }
  table->end = pos;
  table->bytes.resize(pos - start);
  return table->bytes.empty() ? NO_ERROR : io_read_exact(io, table->bytes.data(), pos - start, start);
}

namespace {

// Lays out one block after another as the walk over the old table goes on.
class BlockWriter {
 public:
  BlockWriter(const Table& table, uint32_t first_row, Rebuilt* out)
      : table_(table), first_row_(first_row), out_(out) {}

  uint32_t current_first() const { return first_row_ + 32 * block_; }
  uint32_t block() const { return block_; }
  bool pending() const { return !kept_.empty() || cells_at_ >= 0; }

  void KeepRow(const RecordRef& r) { kept_.push_back(r); }
  void Append(const RecordRef& r) {
    const uint8_t* p = table_.bytes.data() + r.offset;
    out_->bytes.insert(out_->bytes.end(), p, p + r.size);
  }
  void AppendCell(const RecordRef& r) {
    if (cells_at_ < 0) cells_at_ = static_cast<int64_t>(out_->bytes.size());
    Append(r);
  }
  uint32_t HighestKept() const {
    uint32_t high = 0;
    for (const RecordRef& r : kept_) high = std::max<uint32_t>(high, RowOf(table_.bytes, r));
    return high;
  }

  // Puts the block's ROW records in front of its first cell and its DBCELL after the last one.
  BrmResult Close() {
    uint32_t end_row = current_first() + 32;
    std::vector<uint8_t> rows;
    unsigned count = 0;
    std::vector<RecordRef> later;
    for (const RecordRef& r : kept_) {
      if (RowOf(table_.bytes, r) < end_row) {
        const uint8_t* p = table_.bytes.data() + r.offset;
        rows.insert(rows.end(), p, p + r.size);
        ++count;
      } else {
        later.push_back(r);
      }
    }
    if (count > 32) return kBiffErrDamaged;
    kept_.swap(later);
    size_t at = cells_at_ >= 0 ? size_t(cells_at_) : out_->bytes.size();
    out_->bytes.insert(out_->bytes.begin() + at, rows.begin(), rows.end());
    uint32_t dbcell = static_cast<uint32_t>(out_->bytes.size());
    bool has_cells = cells_at_ >= 0;
    std::vector<uint8_t> record;
    Put16(&record, BIFF_DBCELL);
    if (count) {
      Put16(&record, static_cast<uint16_t>(4 + 2 * count));
      Put32(&record, dbcell - static_cast<uint32_t>(at));
      Put16(&record, static_cast<uint16_t>(20 * (count - 1)));
      for (unsigned k = 1; k < count; ++k) Put16(&record, 0);
    } else if (has_cells) {
      Put16(&record, 6);
      Put32(&record, dbcell - static_cast<uint32_t>(at));
      Put16(&record, 0);
    } else {
      Put16(&record, 4);
      Put32(&record, 0);
    }
    out_->bytes.insert(out_->bytes.end(), record.begin(), record.end());
    out_->dbcells.push_back(dbcell);
    cells_at_ = -1;
    ++block_;
    return NO_ERROR;
  }

 private:
  const Table& table_;
  uint32_t first_row_;
  Rebuilt* out_;
  uint32_t block_ = 0;
  std::vector<RecordRef> kept_;
  int64_t cells_at_ = -1;
};

}  // namespace

BrmResult Rebuild(const Table& table, uint32_t first_row, uint32_t after_last, Rebuilt* out) {
  out->bytes.clear();
  out->dbcells.clear();
  // The table grows by a DBCELL of at most 70 bytes for each of at most 2,048 blocks.
  out->bytes.reserve(table.bytes.size() + 70 * 2048);
  BlockWriter blocks(table, first_row, out);
  BiffCursor records(table.bytes.data(), table.bytes.size());
  RecordRef r{};
  while (NextRecord(&records, &r)) {
    if (IsDropped(r.opcode)) continue;
    bool row_record = r.opcode == BIFF_ROW;
    if (row_record && r.size != kBiffHeaderSize + 16) return kBiffErrDamaged;
    if (!row_record && !biff_is_cell_record(r.opcode)) {
      blocks.Append(r);
      continue;
    }
    if (r.size < kBiffHeaderSize + 2) return kBiffErrDamaged;
    uint32_t row = RowOf(table.bytes, r);
    after_last = std::max(after_last, row + 1);
    if (row_record) {
      blocks.KeepRow(r);
      while (blocks.HighestKept() >= blocks.current_first() + 64) {
        BrmResult rc = blocks.Close();
        if (rc != NO_ERROR) return rc;
      }
      continue;
    }
    uint32_t block = row >= first_row ? (row - first_row) / 32 : 0;
    while (block > blocks.block()) {
      BrmResult rc = blocks.Close();
      if (rc != NO_ERROR) return rc;
    }
    blocks.AppendCell(r);
  }
  while (blocks.pending()) {
    BrmResult rc = blocks.Close();
    if (rc != NO_ERROR) return rc;
  }
  // Blocks up to the row after the last, even those without rows or cells.
  while (blocks.block() < BlocksFor(first_row, after_last)) {
    BrmResult rc = blocks.Close();
    if (rc != NO_ERROR) return rc;
  }
  for (uint32_t& p : out->dbcells) p += table.start;
  out->after_last = after_last;
  return NO_ERROR;
}

BrmResult ReplaceTable(brm_io* io, const Table& table, const std::vector<uint8_t>& bytes, int32_t* delta) {
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  uint32_t old_size = table.end - table.start;
  if (bytes.size() == old_size) {
    if (old_size == 0) return NO_ERROR;
    return io_write_exact(io, bytes.data(), old_size, table.start);
  }
  BrmResult rc = remove_bytes(diff, table.start, old_size);
  if (rc != NO_ERROR) return rc;
  uint32_t cursor = table.start;
  if (!bytes.empty() && (rc = insert_at_cursor(diff, bytes.data(), static_cast<unsigned>(bytes.size()), &cursor)) != NO_ERROR)
    return rc;
  *delta += int32_t(bytes.size()) - int32_t(old_size);
  return NO_ERROR;
}

BrmResult ShiftRows(brm_io* io, uint32_t start, uint32_t row, int32_t delta) {
  uint32_t pos = start;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (EndsTable(opcode)) return NO_ERROR;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF) return kBiffErrDamaged;
    if ((opcode == BIFF_ROW || biff_is_cell_record(opcode)) && length >= 2) {
      uint16_t value = 0;
      if ((rc = io_read_le16(io, pos + kBiffHeaderSize, &value)) != NO_ERROR) return rc;
      if (value >= row) {
        int32_t moved = int32_t(value) + delta;
        if (moved < 0 || moved > 0xFFFF) return kBiffErrDamaged;
        if ((rc = io_write_le16(io, pos + kBiffHeaderSize, static_cast<uint16_t>(moved))) != NO_ERROR) return rc;
      }
    }
    if (UINT32_MAX - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  }
}

namespace {

constexpr uint32_t kColumns = 256;

// Where a column (first_column) or the column after a span (after_last) lands after the edit.
uint32_t MovedColumn(uint32_t column, bool span_end, uint32_t first, int32_t delta) {
  if (delta > 0) {
    const bool moves = span_end ? column > first : column >= first;
    return std::min<uint32_t>(moves ? column + uint32_t(delta) : column, kColumns);
  }
  const uint32_t count = uint32_t(-int64_t(delta));
  if (column <= first) return column;
  return column >= first + count ? column - count : first;
}

}  // namespace

BrmResult ShiftRowSpans(brm_io* io, uint32_t start, uint32_t first, int32_t delta) {
  if (delta == 0) return NO_ERROR;
  for (uint32_t pos = start;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (EndsTable(opcode)) return NO_ERROR;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF) return kBiffErrDamaged;
    if (opcode == BIFF_ROW && length >= 6) {
      uint16_t from = 0, after = 0;
      if ((rc = io_read_le16(io, pos + kBiffHeaderSize + 2, &from)) != NO_ERROR) return rc;
      if ((rc = io_read_le16(io, pos + kBiffHeaderSize + 4, &after)) != NO_ERROR) return rc;
      uint32_t new_from = MovedColumn(from, false, first, delta);
      uint32_t new_after = MovedColumn(after, true, first, delta);
      if (new_from >= new_after) new_from = new_after = 0;
      if (new_from != from && (rc = io_write_le16(io, pos + kBiffHeaderSize + 2, uint16_t(new_from))) != NO_ERROR) {
        return rc;
      }
      if (new_after != after && (rc = io_write_le16(io, pos + kBiffHeaderSize + 4, uint16_t(new_after))) != NO_ERROR) {
        return rc;
      }
    }
    if (UINT32_MAX - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  }
}

}  // namespace cell_table
