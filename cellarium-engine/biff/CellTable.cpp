#include "cellarium-engine/biff/CellTable.h"

#include <algorithm>
#include <memory>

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

// A ROW or cell record of the table, or another record kept in it.
struct RecordRef {
  uint16_t opcode;
  uint32_t offset;  // stream position
  uint32_t size;    // header included
  uint16_t row;     // ROW and cell records: the row their body starts with
};

}  // namespace

bool IsDropped(uint16_t opcode) {
  return opcode == BIFF_DBCELL || opcode == BIFF_ARRAY || opcode == BIFF_SHRFMLA || opcode == BIFF_TABLE;
}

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

namespace {

// Lays out one block after another as the walk over the old table goes on. Records of the old table
// become runs of it, one run for records that stay neighbours; the added DBCELL records are the only
// bytes written.
class BlockWriter {
 public:
  BlockWriter(uint32_t first_row, Rebuilt* out) : first_row_(first_row), out_(out) {}

  uint32_t current_first() const { return first_row_ + 32 * block_; }
  uint32_t block() const { return block_; }
  bool pending() const { return !kept_.empty() || cells_at_ >= 0; }

  void KeepRow(const RecordRef& r) { kept_.push_back(r); }
  // A record that is neither ROW nor a cell waits: a later cell of the block finds it in place in front
  // of itself, else it follows the block's DBCELL, which comes right after the last cell. A STRING or
  // CONTINUE record stays with the record in front of it.
  void Append(const RecordRef& r) {
    if (waiting_.empty() && (r.opcode == BIFF_STRING || r.opcode == BIFF_CONTINUE)) {
      AddRun(r.offset, r.size, true);
      return;
    }
    waiting_.push_back(r);
  }
  // The records still waiting, at the end of the table.
  void Flush() {
    for (const RecordRef& r : waiting_) AddRun(r.offset, r.size, true);
    waiting_.clear();
  }
  // The block's ROW records go in front of its first cell: that cell starts a run of its own.
  void AppendCell(const RecordRef& r) {
    Flush();
    const bool first = cells_at_ < 0;
    if (first) {
      cells_at_ = out_->size;
      cells_piece_ = out_->pieces.size();
    }
    AddRun(r.offset, r.size, !first);
  }
  uint32_t HighestKept() const {
    uint32_t high = 0;
    for (const RecordRef& r : kept_) high = std::max<uint32_t>(high, r.row);
    return high;
  }

  // Puts the block's ROW records in front of its first cell and its DBCELL after the last one.
  BrmResult Close() {
    uint32_t end_row = current_first() + 32;
    std::vector<Piece> rows;
    uint32_t rows_size = 0;
    unsigned count = 0;
    std::vector<RecordRef> later;
    for (const RecordRef& r : kept_) {
      if (r.row < end_row) {
        if (!rows.empty() && rows.back().offset + rows.back().length == r.offset) rows.back().length += r.size;
        else rows.push_back(Piece{r.offset, r.size, false});
        rows_size += r.size;
        ++count;
      } else {
        later.push_back(r);
      }
    }
    if (count > 32) return kBiffErrDamaged;
    kept_.swap(later);
    const bool has_cells = cells_at_ >= 0;
    const uint32_t at = has_cells ? static_cast<uint32_t>(cells_at_) : out_->size;
    const size_t at_piece = has_cells ? cells_piece_ : out_->pieces.size();
    if (!rows.empty()) {
      out_->pieces.insert(out_->pieces.begin() + at_piece, rows.begin(), rows.end());
      out_->size += rows_size;
      JoinAt(at_piece + rows.size());
    }
    JoinAt(at_piece);
    uint32_t dbcell = out_->size;
    std::vector<uint8_t> record;
    Put16(&record, BIFF_DBCELL);
    if (count) {
      Put16(&record, static_cast<uint16_t>(4 + 2 * count));
      Put32(&record, dbcell - at);
      Put16(&record, static_cast<uint16_t>(20 * (count - 1)));
      for (unsigned k = 1; k < count; ++k) Put16(&record, 0);
    } else if (has_cells) {
      Put16(&record, 6);
      Put32(&record, dbcell - at);
      Put16(&record, 0);
    } else {
      Put16(&record, 4);
      Put32(&record, 0);
    }
    AddBytes(record);
    out_->dbcells.push_back(dbcell);
    cells_at_ = -1;
    ++block_;
    Flush();
    return NO_ERROR;
  }

 private:
  // A run of the old table at the end of the new one, joined to the run before it when the two are
  // neighbours in the old table and join is allowed.
  void AddRun(uint32_t offset, uint32_t size, bool join) {
    std::vector<Piece>& pieces = out_->pieces;
    if (join && !pieces.empty() && !pieces.back().is_added && pieces.back().offset + pieces.back().length == offset) {
      pieces.back().length += size;
    } else {
      pieces.push_back(Piece{offset, size, false});
    }
    out_->size += size;
  }
  void AddBytes(const std::vector<uint8_t>& bytes) {
    const uint32_t offset = static_cast<uint32_t>(out_->added.size());
    out_->added.insert(out_->added.end(), bytes.begin(), bytes.end());
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::vector<Piece>& pieces = out_->pieces;
    if (!pieces.empty() && pieces.back().is_added && pieces.back().offset + pieces.back().length == offset) {
      pieces.back().length += length;
    } else {
      pieces.push_back(Piece{offset, length, true});
    }
    out_->size += length;
  }
  // Joins the piece at k to the one before it when both are runs of the old table that touch there.
  void JoinAt(size_t k) {
    std::vector<Piece>& pieces = out_->pieces;
    if (k == 0 || k >= pieces.size()) return;
    Piece& before = pieces[k - 1];
    const Piece& piece = pieces[k];
    if (before.is_added || piece.is_added || before.offset + before.length != piece.offset) return;
    before.length += piece.length;
    pieces.erase(pieces.begin() + k);
  }

  uint32_t first_row_;
  Rebuilt* out_;
  uint32_t block_ = 0;
  std::vector<RecordRef> kept_;
  std::vector<RecordRef> waiting_;
  int64_t cells_at_ = -1;  // where the block's first cell went in the new table
  size_t cells_piece_ = 0;  // and the piece it starts
};

// The records of the cell table from a position, read through a view of the stream; the walk stops
// at the record that ends the table.
class TableRecords {
 public:
  explicit TableRecords(uint32_t start) : pos_(start) {}
  BrmResult Open(brm_io* io, const brm_mem* mem) { return view_.Open(io, mem); }

  // The next record into r; false at the end of the table (end() is then its position) or with a
  // code in *rc for damage or a failing read.
  bool Next(RecordRef* r, BrmResult* rc) {
    uint16_t opcode = 0, length = 0;
    if (const uint8_t* head = ior_peek(view_.view(), kBiffHeaderSize, pos_)) {
      BiffCursor c(head, kBiffHeaderSize);
      opcode = c.U16();
      length = c.U16();
    } else if ((*rc = cel_read_header(view_.io(), pos_, &opcode, &length)) != NO_ERROR) {
      return false;
    }
    if (EndsTable(opcode)) return false;
    if (opcode == BIFF_BOF || opcode == BIFF_SELECTION || opcode == BIFF_EOF || length > kBiffMaxBody ||
        UINT32_MAX - pos_ < kBiffHeaderSize + length) {
      *rc = kBiffErrDamaged;
      return false;
    }
    *r = RecordRef{opcode, pos_, kBiffHeaderSize + uint32_t{length}, 0};
    if ((opcode == BIFF_ROW || biff_is_cell_record(opcode)) && length >= 2 && !ReadRow(r, rc)) return false;
    pos_ += r->size;
    return true;
  }
  uint32_t end() const { return pos_; }

 private:
  bool ReadRow(RecordRef* r, BrmResult* rc) {
    if (const uint8_t* body = ior_peek(view_.view(), 2, pos_ + kBiffHeaderSize)) {
      r->row = static_cast<uint16_t>(body[0] | body[1] << 8);
      return true;
    }
    return (*rc = io_read_le16(view_.io(), pos_ + kBiffHeaderSize, &r->row)) == NO_ERROR;
  }

  auto_readahead_t view_;
  uint32_t pos_;
};

}  // namespace

BrmResult Rebuild(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t first_row, uint32_t after_last,
                  Rebuilt* out) {
  *out = Rebuilt{};
  out->start = start;
  TableRecords records(start);
  BrmResult rc = records.Open(io, mem);
  if (rc != NO_ERROR) return rc;
  BlockWriter blocks(first_row, out);
  RecordRef r{};
  while (records.Next(&r, &rc)) {
    if (IsDropped(r.opcode)) continue;
    bool row_record = r.opcode == BIFF_ROW;
    if (row_record && r.size != kBiffHeaderSize + 16) return kBiffErrDamaged;
    if (!row_record && !biff_is_cell_record(r.opcode)) {
      blocks.Append(r);
      continue;
    }
    if (r.size < kBiffHeaderSize + 2) return kBiffErrDamaged;
    after_last = std::max<uint32_t>(after_last, r.row + 1u);
    if (row_record) {
      blocks.KeepRow(r);
      while (blocks.HighestKept() >= blocks.current_first() + 64) {
        if ((rc = blocks.Close()) != NO_ERROR) return rc;
      }
      continue;
    }
    uint32_t block = r.row >= first_row ? (r.row - first_row) / 32 : 0;
    while (block > blocks.block()) {
      if ((rc = blocks.Close()) != NO_ERROR) return rc;
    }
    blocks.AppendCell(r);
  }
  if (rc != NO_ERROR) return rc;
  out->end = records.end();
  while (blocks.pending()) {
    if ((rc = blocks.Close()) != NO_ERROR) return rc;
  }
  // Blocks up to the row after the last, even those without rows or cells.
  while (blocks.block() < BlocksFor(first_row, after_last)) {
    if ((rc = blocks.Close()) != NO_ERROR) return rc;
  }
  blocks.Flush();
  for (uint32_t& p : out->dbcells) p += start;
  out->after_last = after_last;
  return NO_ERROR;
}

BrmResult ReplaceTable(brm_io* io, const Rebuilt& rebuilt, int32_t* delta) {
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  const uint32_t old_size = rebuilt.end - rebuilt.start;
  const std::vector<Piece>& pieces = rebuilt.pieces;
  const bool unchanged = pieces.empty() ? old_size == 0
                                        : pieces.size() == 1 && !pieces[0].is_added &&
                                              pieces[0].offset == rebuilt.start && pieces[0].length == old_size;
  if (unchanged) return NO_ERROR;
  std::vector<iod_piece> runs;
  runs.reserve(pieces.size());
  for (const Piece& p : pieces) {
    runs.push_back(iod_piece{p.is_added ? 0 : p.offset, p.length, p.is_added ? rebuilt.added.data() + p.offset : nullptr});
  }
  BrmResult rc = iod_rearrange(diff, rebuilt.start, old_size, runs.data(), static_cast<unsigned>(runs.size()));
  if (rc != NO_ERROR) return rc;
  *delta += int32_t(rebuilt.size) - int32_t(old_size);
  return NO_ERROR;
}

// The rows are changed in a copy of the stretch that holds them, written back at once: writing
// record by record would split the stream's runs at every record of a large table.
BrmResult ShiftRows(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t row, int32_t delta) {
  TableRecords records(start);
  BrmResult rc = records.Open(io, mem);
  if (rc != NO_ERROR) return rc;
  std::vector<uint32_t> fields;  // stream positions of the rows that move
  RecordRef r{};
  while (records.Next(&r, &rc)) {
    if ((r.opcode != BIFF_ROW && !biff_is_cell_record(r.opcode)) || r.size < kBiffHeaderSize + 2 || r.row < row) continue;
    const int32_t moved = int32_t(r.row) + delta;
    if (moved < 0 || moved > 0xFFFF) return kBiffErrDamaged;
    fields.push_back(r.offset + kBiffHeaderSize);
  }
  if (rc != NO_ERROR) return rc;
  if (fields.empty()) return NO_ERROR;
  const uint32_t from = fields.front();
  const uint32_t length = fields.back() + 2 - from;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
  if ((rc = io_read_exact(io, bytes.get(), length, from)) != NO_ERROR) return rc;
  for (uint32_t at : fields) {
    uint8_t* field = bytes.get() + (at - from);
    const uint16_t moved = static_cast<uint16_t>((field[0] | field[1] << 8) + delta);
    field[0] = static_cast<uint8_t>(moved);
    field[1] = static_cast<uint8_t>(moved >> 8);
  }
  return io_write_exact(io, bytes.get(), length, from);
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

BrmResult ShiftRowSpans(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t first, int32_t delta) {
  if (delta == 0) return NO_ERROR;
  TableRecords records(start);
  BrmResult rc = records.Open(io, mem);
  if (rc != NO_ERROR) return rc;
  std::vector<uint32_t> rows;  // stream positions of the ROW records
  RecordRef r{};
  while (records.Next(&r, &rc)) {
    if (r.opcode == BIFF_ROW && r.size >= kBiffHeaderSize + 6) rows.push_back(r.offset);
  }
  if (rc != NO_ERROR) return rc;
  if (rows.empty()) return NO_ERROR;
  // As for rows, the spans change in one copy of the stretch that holds them.
  const uint32_t from = rows.front();
  const uint32_t length = rows.back() + kBiffHeaderSize + 6 - from;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
  if ((rc = io_read_exact(io, bytes.get(), length, from)) != NO_ERROR) return rc;
  uint32_t low = length, high = 0;  // the changed part of the copy
  for (uint32_t at : rows) {
    uint8_t* span = bytes.get() + (at - from) + kBiffHeaderSize + 2;
    const uint16_t old_from = static_cast<uint16_t>(span[0] | span[1] << 8);
    const uint16_t old_after = static_cast<uint16_t>(span[2] | span[3] << 8);
    uint32_t new_from = MovedColumn(old_from, false, first, delta);
    uint32_t new_after = MovedColumn(old_after, true, first, delta);
    if (new_from >= new_after) new_from = new_after = 0;
    if (new_from == old_from && new_after == old_after) continue;
    const uint8_t moved[4] = {uint8_t(new_from), uint8_t(new_from >> 8), uint8_t(new_after), uint8_t(new_after >> 8)};
    std::copy(moved, moved + 4, span);
    low = std::min<uint32_t>(low, uint32_t(span - bytes.get()));
    high = std::max<uint32_t>(high, uint32_t(span - bytes.get()) + 4);
  }
  if (high == 0) return NO_ERROR;
  return io_write_exact(io, bytes.get() + low, high - low, from + low);
}

}  // namespace cell_table
