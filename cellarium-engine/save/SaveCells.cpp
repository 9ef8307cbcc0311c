// Writing a sheet's cells back into its row blocks before the stream is copied: each block keeps its
// ROW records, gets the records of the cache's cells in its 32 rows and a new DBCELL, and INDEX is
// pointed at the moved DBCELL records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "cellarium-engine/biff/CellTable.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/ReferenceTokens.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/save/SaveState.h"

namespace {

constexpr uint32_t kRowsPerBlock = 32;
// An entry of the string index list with this value means that the cell at that cache position has
// no shared string; Cell reports a damaged file when a text cell meets it.
constexpr uint32_t kNoString = UINT32_MAX;
constexpr int32_t kRkLimit = 1 << 29;  // RK holds 30-bit signed integers
// Locate refuses ROW records whose body is not 16 bytes, which is what lets CoverCells step
// through a block's rows by this fixed size.
constexpr size_t kRowRecordSize = kBiffHeaderSize + 16;

// The length is cut to 16 bits, so callers have to keep a body within kBiffMaxBody: StringRecord
// splits long text, and Tokens limits the room for formula tokens.
void Header(std::vector<uint8_t>* out, uint16_t opcode, size_t length) {
  save_put16(out, opcode);
  save_put16(out, static_cast<uint16_t>(length));
}

// The length is that of the whole body, including the six bytes of row, column and format index
// written here. The caller must append exactly length - 6 more bytes, such as 4 for the 10 of
// BIFF_RK or 8 for the 14 of BIFF_NUMBER, or a reader looks for the next header in the wrong
// place.
void CellStart(std::vector<uint8_t>* out, uint16_t opcode, size_t length, const xls_cell_t& cell) {
  Header(out, opcode, length);
  save_put16(out, static_cast<uint16_t>(cell.row));
  save_put16(out, static_cast<uint16_t>(cell.column));
  save_put16(out, cell.xf);
}

void PutDouble(std::vector<uint8_t>* out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  save_put32(out, static_cast<uint32_t>(bits));
  save_put32(out, static_cast<uint32_t>(bits >> 32));
}

// Whole numbers that fit 30 signed bits take the shorter RK record, other values a full double.
// Infinities fail the range test and NaN fails the floor comparison. Negative zero also goes to
// NUMBER, because an integer would lose its sign.
void Number(std::vector<uint8_t>* out, const xls_cell_t& cell, double value) {
  if (std::floor(value) == value && value >= -kRkLimit && value < kRkLimit && !(value == 0 && std::signbit(value))) {
    CellStart(out, BIFF_RK, 10, cell);
    // Bit 1 marks an integer, and the value sits in the 30 bits above the two flag bits: 5 gives 5
    // * 4 | 2 = 22, and -1 gives 0xFFFFFFFE. The range test keeps the product inside int32_t, as
    // -2^29 * 4 is exactly -2^31.
    save_put32(out, static_cast<uint32_t>(static_cast<int32_t>(value) * 4) | 2u);
    return;
  }
  CellStart(out, BIFF_NUMBER, 14, cell);
  PutDouble(out, value);
}

// The 8 bytes of a formula's stored result.
void Cached(std::vector<uint8_t>* out, const xls_basic_value_t& value) {
  // The closing 0xFF pair tells a reader that this is not a number, and the first byte then names
  // the type. It starts as 3, an empty string, which types without a case below keep. TRUE comes
  // out as 1, 0, 1, 0, 0, 0, 0xFF, 0xFF.
  uint8_t special[8] = {3, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  switch (value.type) {
    case XLS_VALUE_INTEGER: return PutDouble(out, value.integer);
    case XLS_VALUE_NUMBER: return PutDouble(out, value.number);
    case XLS_VALUE_TEXT: special[0] = 0; break;
    case XLS_VALUE_ERROR: special[0] = 2; special[2] = static_cast<uint8_t>(value.error); break;
    case XLS_VALUE_BOOLEAN: special[0] = 1; special[2] = value.boolean; break;
    default: break;
  }
  out->insert(out->end(), special, special + 8);
}

// A STRING record, going on in CONTINUE records when long.
void StringRecord(std::vector<uint8_t>* out, const uint16_t* text) {
  // A null text counts as an empty one.
  size_t count = 0;
  while (text != nullptr && text[count] != 0) ++count;
  bool wide = false;
  // One character above 0xFF makes the whole string two bytes per character, in the CONTINUE
  // records too.
  for (size_t k = 0; k < count; ++k) wide = wide || text[k] > 0xFF;
  const size_t unit = wide ? 2 : 1;
  size_t done = 0;
  bool first = true;
  // The body runs once even for a count of 0, so a formula whose result is empty text still gets
  // the STRING record that its cached type 0 announces.
  do {
    // The first record spends three bytes on the character count and the width flag; a CONTINUE
    // record repeats just the flag.
    const size_t fixed = first ? 3 : 1;
    // The division rounds down to whole characters, so a two-byte character is not split between
    // two records.
    size_t n = (kBiffMaxBody - fixed) / unit;
    if (n > count - done) n = count - done;
    Header(out, first ? BIFF_STRING : BIFF_CONTINUE, fixed + n * unit);
    if (first) save_put16(out, static_cast<uint16_t>(count));
    out->push_back(wide ? 1 : 0);
    for (size_t k = 0; k < n; ++k) {
      out->push_back(static_cast<uint8_t>(text[done + k]));
      if (wide) out->push_back(static_cast<uint8_t>(text[done + k] >> 8));
    }
    done += n;
    first = false;
  } while (done < count);
}

// Per row of a block, the first column and the column after the last of its cells.
using Spans = std::map<uint32_t, std::pair<uint16_t, uint16_t>>;

// Rebuilds one sheet's cell records in two phases: the new bytes of the blocks are first collected
// in memory, and only then are the blocks in the stream replaced. Most damage is thus reported
// before a block has been spliced. An object serves a single Run, and the string list passed in
// has to outlive it.
class CellWriter {
 public:
  CellWriter(xls_file* wb, xls_sheet_t* sheet, const std::vector<uint32_t>& strings)
      : wb_(wb), sheet_(sheet), strings_(strings), links_(xls_file_formula_links(wb)),
        tokens_(new uint8_t[kBiffMaxBody]) {}

  BrmResult Run() {
    brm_io* io = wb_->stream;
    uint32_t index_at = sheet_->index_offset;
    // The check may hand back another INDEX position, so the sheet's offset is updated from
    // index_at before the record is read.
    BrmResult rc = xls_verify_INDEX(&wb_->pool, io, wb_->record1, wb_->record2, sheet_->bof_offset, &index_at,
                                    xls_shift_stream_positions, wb_);
    if (rc != NO_ERROR) return rc;
    sheet_->index_offset = index_at;
    cell_table::Index index;
    if ((rc = cell_table::ReadIndex(io, index_at, &index)) != NO_ERROR) return rc;
    // An empty row range gives no blocks. If the cache still holds cells then, the test of next
    // against count below fails the save instead of dropping them.
    const uint32_t blocks = index.first_row < index.after_last ? cell_table::BlocksFor(index.first_row, index.after_last) : 0;
    if (blocks > index.dbcells.size()) return kBiffErrDamaged;
    // The new cell records of every block, in cache order.
    std::vector<std::vector<uint8_t>> cells(blocks);
    std::vector<Spans> spans(blocks);
    const uint32_t count = cel_cell_cache_count(&sheet_->cells);
    // Shared by the Block calls: each goes on at the cell where the one before stopped, so the
    // cache has to be ordered by row.
    uint32_t next = 0;
    for (uint32_t k = 0; k < blocks; ++k) {
      // The first row after block k. With first_row 10, block 0 takes cells up to row 41 and block
      // 1 those up to row 73.
      const uint32_t limit = index.first_row + kRowsPerBlock * (k + 1);
      if ((rc = Block(limit, count, &next, &cells[k], &spans[k])) != NO_ERROR) return rc;
    }
    if (next < count) return kBiffErrDamaged;  // cells outside every row block
    // Last block first, so that the positions of the earlier ones stay as read.
    std::vector<uint32_t> cells_start(blocks);
    std::vector<cell_table::Dbcell> dbcells(blocks);
    {
      // The blocks' old records are read front to back through a read-ahead view; the few span
      // writes go through it too, which empties its window.
      auto_readahead_t view;
      if ((rc = view.Open(io, &wb_->pool.mem)) != NO_ERROR) return rc;
      brm_io* old_records = view.io();
      // The positions of the blocks are gathered before anything is inserted or deleted.
      // CoverCells changes two fields of a ROW record in place, which moves nothing, so the
      // positions found for later blocks hold.
      for (uint32_t k = 0; k < blocks; ++k) {
        if ((rc = Locate(old_records, index, k, &dbcells[k], &cells_start[k])) != NO_ERROR) return rc;
        if ((rc = CoverCells(old_records, dbcells[k].block_start, cells_start[k], spans[k])) != NO_ERROR) return rc;
        if ((rc = KeepOthers(old_records, cells_start[k], index.dbcells[k], &cells[k])) != NO_ERROR) return rc;
      }
    }
    // The splices need the stream's difference layer; without one the save stops here. The
    // read-ahead view has gone out of scope by now, so it is not used across the edits.
    io_diff* diff = biff_stream_diff(io);
    if (diff == nullptr) return generalErrInvalidParameter;
    std::vector<int32_t> delta(blocks);
    for (uint32_t k = blocks; k-- > 0;) {
      const cell_table::Dbcell& d = dbcells[k];
      const uint32_t dbcell_at = index.dbcells[k];
      // The replaced range runs from the first cell record to the end of the old DBCELL. The ROW
      // records before it stay where they are.
      const uint32_t end = dbcell_at + kBiffHeaderSize + d.length;
      std::vector<uint8_t>& bytes = cells[k];
      // Taken before the DBCELL header is appended, while bytes holds nothing but cell records and
      // kept records. The distance to block_start stored below stays right when earlier blocks
      // change size, since both ends then move together.
      const uint32_t new_dbcell = cells_start[k] + static_cast<uint32_t>(bytes.size());
      Header(&bytes, BIFF_DBCELL, d.length);
      save_put32(&bytes, new_dbcell - d.block_start);
      for (uint32_t at = 4; at + 2 <= d.length; at += 2) save_put16(&bytes, at == 4 ? d.first_value : 0);
      // The size is turned into a signed 32-bit difference below, so it must stay under half the
      // unsigned range.
      if (bytes.size() > UINT32_MAX / 2) return kBiffErrDamaged;
      if ((rc = iod_delete(diff, cells_start[k], end - cells_start[k])) != NO_ERROR) return rc;
      BrmResult insert_rc = NO_ERROR;
      if (iod_insert(diff, bytes.data(), static_cast<unsigned>(bytes.size()), cells_start[k], &insert_rc) !=
          bytes.size()) {
        return insert_rc != NO_ERROR ? insert_rc : generalErrMemoryError;
      }
      // A block whose 100 old bytes are replaced by 140 has a delta of 40; a block that shrinks
      // has a negative one.
      delta[k] = static_cast<int32_t>(bytes.size()) - static_cast<int32_t>(end - cells_start[k]);
      // Positions kept in the workbook must follow the stream before the next block is handled.
      // The INDEX offset is not among those that move, because Locate has checked that the blocks
      // lie after it.
      if ((rc = xls_shift_stream_positions(wb_, cells_start[k] + 1, delta[k])) != NO_ERROR) return rc;
    }
    // The sum of the deltas of the blocks already passed. cells_start still holds positions from
    // before the splices, so this pass runs front to back, unlike the one above.
    int64_t moved = 0;
    for (uint32_t k = 0; k < blocks; ++k) {
      // Block size now includes the DBCELL, so its header and body are taken off to reach its
      // start. Take starts 1000 and 3000, sizes 540 and 300, DBCELL bodies of 8 and a first delta
      // of 40: the positions are 1000 + 540 - 12 = 1528 and 3040 + 300 - 12 = 3328.
      const uint32_t written = static_cast<uint32_t>(cells_start[k] + moved) +
                               static_cast<uint32_t>(cells[k].size()) - kBiffHeaderSize - dbcells[k].length;
      // The DBCELL positions follow 16 fixed bytes in the INDEX body, four bytes apart.
      rc = io_write_le32(io, sheet_->index_offset + kBiffHeaderSize + 16 + 4 * k, written);
      if (rc != NO_ERROR) return rc;
      moved += delta[k];
    }
    return NO_ERROR;
  }

 private:
  // The DBCELL of block k and where its cell records start, after the ROW records.
  BrmResult Locate(brm_io* io, const cell_table::Index& index, uint32_t k, cell_table::Dbcell* dbcell,
                   uint32_t* cells_start) {
    BrmResult rc = cell_table::BlockDbcell(io, index, k, dbcell);
    if (rc != NO_ERROR) return rc;
    const uint32_t dbcell_at = index.dbcells[k];
    // Everything spliced must lie behind the INDEX record, or Run's last loop would write through
    // an offset that has moved.
    if (dbcell_at <= sheet_->index_offset || dbcell->block_start <= sheet_->index_offset ||
        dbcell->block_start > dbcell_at) {
      return kBiffErrDamaged;
    }
    uint32_t at = dbcell->block_start;
    for (;;) {
      uint16_t opcode = 0, length = 0;
      if ((rc = cel_read_header(io, at, &opcode, &length)) != NO_ERROR) return rc;
      if (opcode != BIFF_ROW) {
        // A block without cells ends its ROW records right at the DBCELL. Otherwise the record
        // after them has to be a cell record.
        if (at != dbcell_at && !biff_is_cell_record(opcode)) return kBiffErrDamaged;
        *cells_start = at;
        return NO_ERROR;
      }
      if (length != 16 || at + kRowRecordSize > dbcell_at) return kBiffErrDamaged;
      at += kRowRecordSize;
    }
  }

  // A ROW record's span covers its row's cells: a cell written beyond the span widens it, as readers
  // take the span for the columns the row holds.
  static BrmResult CoverCells(brm_io* io, uint32_t from, uint32_t to, const Spans& spans) {
    for (uint32_t at = from; at + kRowRecordSize <= to; at += kRowRecordSize) {
      uint16_t row = 0, first = 0, after = 0;
      BrmResult rc = io_read_le16(io, at + kBiffHeaderSize, &row);
      if (rc == NO_ERROR) rc = io_read_le16(io, at + kBiffHeaderSize + 2, &first);
      if (rc == NO_ERROR) rc = io_read_le16(io, at + kBiffHeaderSize + 4, &after);
      if (rc != NO_ERROR) return rc;
      // Rows that got no cell record keep the span they have. Spans are widened but not narrowed,
      // so removing cells leaves them as they were.
      const auto span = spans.find(row);
      if (span == spans.end()) continue;
      // An empty span such as 0, 0 is replaced, not merged: with cells in columns 2 to 4 it
      // becomes 2, 5, where a minimum with 0 would wrongly start it at column 0. A span of 3, 6
      // with cells in columns 1 to 7 becomes 1, 8.
      const bool empty = first >= after;
      const uint16_t new_first = empty ? span->second.first : std::min(first, span->second.first);
      const uint16_t new_after = empty ? span->second.second : std::max(after, span->second.second);
      if (new_first != first && (rc = io_write_le16(io, at + kBiffHeaderSize + 2, new_first)) != NO_ERROR) return rc;
      if (new_after != after && (rc = io_write_le16(io, at + kBiffHeaderSize + 4, new_after)) != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // Records among the cells that are no cell's own (objects some writers put there) stay, after the cells.
  static BrmResult KeepOthers(brm_io* io, uint32_t from, uint32_t to, std::vector<uint8_t>* out) {
    // Decides whom a CONTINUE belongs to. After a STRING it is dropped with it, and so is a
    // further CONTINUE; after an object record it is kept along with the object.
    bool after_cell = false;
    std::vector<uint8_t> record(kBiffRecordBufferSize);
    for (uint32_t at = from; at < to;) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(io, at, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      // The loop condition keeps to - at above zero, so the subtraction cannot wrap; a record
      // reaching past the DBCELL's start is refused.
      if (length > kBiffMaxBody || to - at < kBiffHeaderSize + length) return kBiffErrDamaged;
      const bool cell_part = biff_is_cell_record(opcode) || opcode == BIFF_ARRAY || opcode == BIFF_SHRFMLA ||
                             opcode == BIFF_STRING || opcode == BIFF_TABLE || (opcode == BIFF_CONTINUE && after_cell);
      if (!cell_part) {
        if ((rc = cel_read_body(io, at, opcode, length, record.data())) != NO_ERROR) return rc;
        out->insert(out->end(), record.begin(), record.begin() + kBiffHeaderSize + length);
      }
      after_cell = cell_part;
      at += kBiffHeaderSize + length;
    }
    return NO_ERROR;
  }

  // Appends the records of the cells below limit and leaves next at the first cell that belongs to
  // a later block. That cell is released here and fetched again by the next call. Once a cell has
  // been obtained, it is released on each way out.
  BrmResult Block(uint32_t limit, uint32_t count, uint32_t* next, std::vector<uint8_t>* out, Spans* spans) {
    for (; *next < count; ++*next) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet_->cells, *next, &rc);
      if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
      if (cell->row >= limit) {
        cel_cell_cache_release(cell);
        return NO_ERROR;
      }
      // A cell that adds no bytes must not widen its row's span, so the size before the call is
      // compared with the one after.
      const size_t before = out->size();
      rc = Cell(*cell, *next, out);
      if (rc == NO_ERROR && out->size() != before) {
        const uint16_t column = static_cast<uint16_t>(cell->column);  // Cell refused columns beyond 255
        // The first cell of a row creates the entry, later ones find it and stretch it: columns 4
        // and then 7 give 4, 5 and then 4, 8.
        auto span = spans->emplace(cell->row, std::make_pair(column, static_cast<uint16_t>(column + 1))).first;
        span->second.first = std::min(span->second.first, column);
        span->second.second = std::max(span->second.second, static_cast<uint16_t>(column + 1));
      }
      cel_cell_cache_release(cell);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // Rows above 65535 and columns above 255 do not fit the format and are refused, not cut. Kinds
  // other than formula and constant write nothing and still succeed.
  BrmResult Cell(const xls_cell_t& cell, uint32_t position, std::vector<uint8_t>* out) {
    if (cell.row > 0xFFFF || cell.column > 0xFF) return kBiffErrDamaged;
    const xls_value_t& value = cell.value;
    if (value.kind == XLS_KIND_FORMULA) return Formula(cell, out);
    if (value.kind != XLS_KIND_CONSTANT) return NO_ERROR;
    const xls_basic_value_t& c = value.constant;
    switch (c.type) {
      // An empty constant still carries a format, which a BLANK record preserves.
      case XLS_VALUE_EMPTY: CellStart(out, BIFF_BLANK, 6, cell); return NO_ERROR;
      case XLS_VALUE_INTEGER: Number(out, cell, c.integer); return NO_ERROR;
      case XLS_VALUE_NUMBER: Number(out, cell, c.number); return NO_ERROR;
      case XLS_VALUE_TEXT: {
        // The list is indexed by the cell's position in the cache, not by its text, so the cache
        // must not change between building the list and this pass.
        const uint32_t index = position < strings_.size() ? strings_[position] : kNoString;
        if (index == kNoString) return kBiffErrDamaged;
        CellStart(out, BIFF_LABELSST, 10, cell);
        save_put32(out, index);
        return NO_ERROR;
      }
      case XLS_VALUE_ERROR:
      case XLS_VALUE_BOOLEAN:
        CellStart(out, BIFF_BOOLERR, 8, cell);
        // The second byte tells the two apart: TRUE is 1, 0, while an error is its code followed
        // by 1.
        out->push_back(c.type == XLS_VALUE_ERROR ? static_cast<uint8_t>(c.error) : c.boolean);
        out->push_back(c.type == XLS_VALUE_ERROR ? 1 : 0);
        return NO_ERROR;
      default: return NO_ERROR;
    }
  }

  // Encodes into the shared buffer tokens_, overwriting the formula before it. The 22 bytes held
  // back are the fixed part of a FORMULA record. cce is the length stated in the record, total the
  // number of bytes to copy, which can include data after the tokens.
  BrmResult Tokens(const xls_packed_expr_t* expr, int32_t row, int32_t column, uint32_t context, uint32_t* cce,
                   uint32_t* total) {
    return expr_write_formula(&links_, tokens_.get(), kBiffMaxBody - 22, cce, total, sheet_, row, column, expr, context,
                              0);
  }

  BrmResult Formula(const xls_cell_t& cell, std::vector<uint8_t>* out) {
    const xls_packed_expr_t* expr = &cell.value.formula.expr;
    uint32_t cce = 0, total = 0;
    BrmResult rc = Tokens(expr, static_cast<int32_t>(cell.row), static_cast<int32_t>(cell.column), XLS_WRITE_CELL,
                          &cce, &total);
    if (rc != NO_ERROR) return rc;
    CellStart(out, BIFF_FORMULA, 22 + total, cell);
    Cached(out, cell.value.formula.cached);
    save_put16(out, SharesAFormula(expr) ? kFormulaSharedFlag : 0);
    save_put32(out, 0);
    save_put16(out, static_cast<uint16_t>(cce));
    // Copied out at this point because Anchored may encode the shared expression into the same
    // buffer.
    out->insert(out->end(), tokens_.get(), tokens_.get() + total);
    // The order matters to readers: FORMULA first, then its SHRFMLA or ARRAY, then the STRING with
    // the text result.
    if ((rc = Anchored(cell, expr, out)) != NO_ERROR) return rc;
    if (cell.value.formula.cached.type == XLS_VALUE_TEXT) StringRecord(out, cell.value.formula.cached.text);
    return NO_ERROR;
  }

  // A cell of a shared formula group says so in its flags: other readers take a reference without the
  // flag for an array's and, finding no array there, drop the cell.
  static constexpr uint16_t kFormulaSharedFlag = 0x0008;
  // True for an expression that is nothing but a reference to a shared formula, not for a member
  // of an array.
  static bool SharesAFormula(const xls_packed_expr_t* expr) {
    if (!xls_is_parsed_expr(expr) || expr->count != 1 || expr->nodes[0].op != EXPR_OP_SHARED) return false;
    const xls_shared_expr* shared = expr->nodes[0].shared;
    return shared != nullptr && (shared->flags & XLS_SHARED_IS_ARRAY) == 0;
  }

  // The SHRFMLA or ARRAY record that follows the cell its shared or array formula is anchored at.
  BrmResult Anchored(const xls_cell_t& cell, const xls_packed_expr_t* expr, std::vector<uint8_t>* out) {
    if (!xls_is_parsed_expr(expr) || expr->count != 1 || expr->nodes[0].op != EXPR_OP_SHARED) return NO_ERROR;
    const xls_shared_expr* shared = expr->nodes[0].shared;
    if (shared == nullptr) return NO_ERROR;
    const bool array = (shared->flags & XLS_SHARED_IS_ARRAY) != 0;
    const xls_apos& anchor = array ? shared->array_anchor : shared->shared_anchor;
    // The other members of the group refer to the anchor and get no record of their own.
    if (anchor.row != cell.row || anchor.column != cell.column) return NO_ERROR;
    const xls_shared_formula_t* entry = nullptr;
    // The table entry is found by the identity of the shared expression; it supplies the range and
    // the tokens as read.
    for (uint32_t i = 0; i < sheet_->shared_info.count && entry == nullptr; ++i) {
      if (sheet_->shared_formulas[i].shared == shared) entry = &sheet_->shared_formulas[i];
    }
    if (entry == nullptr) return kBiffErrDamaged;
    uint32_t cce = 0, total = 0;
    BrmResult rc = Tokens(&shared->expr, anchor.row, anchor.column, array ? XLS_WRITE_ARRAY : XLS_WRITE_SHARED, &cce,
                          &total);
    if (rc != NO_ERROR) return rc;
    // May replace both lengths along with the tokens, so the header below has to be written after
    // it.
    const uint8_t* tokens = AsRead(entry->as_read, &cce, &total);
    Header(out, array ? BIFF_ARRAY : BIFF_SHRFMLA, (array ? 14 : 10) + total);
    save_put16(out, entry->first_row);
    save_put16(out, entry->last_row);
    out->push_back(entry->first_column);
    out->push_back(entry->last_column);
    if (array) {
      save_put16(out, entry->options);
      save_put32(out, 0);
    } else {
      // The count has one byte and stops at 255: 10 rows by 3 columns give 30, 300 rows by 1
      // column give 255.
      const uint32_t cells = (uint32_t(entry->last_row) - entry->first_row + 1) *
                             (uint32_t(entry->last_column) - entry->first_column + 1);
      out->push_back(0);
      out->push_back(static_cast<uint8_t>(cells > 0xFF ? 0xFF : cells));
    }
    save_put16(out, static_cast<uint16_t>(cce));
    out->insert(out->end(), tokens, tokens + total);
    return NO_ERROR;
  }

  // The tokens an array formula was read with while it still writes as it did then (no edit moved
  // its references, no sheet or name changed its index); where only its references changed, those
  // tokens with the changed references carried in, each keeping the class it was read with; else
  // those just written.
  const uint8_t* AsRead(xls_array_tokens* kept, uint32_t* cce, uint32_t* total) {
    if (kept == nullptr) return tokens_.get();
    const uint8_t* bytes = xls_array_token_bytes(kept);
    const expr_token_bytes read{bytes, kept->read_cce, kept->read_total};
    // One allocation holds both forms: the tokens as read, then those this writer produced for
    // them at that time.
    const expr_token_bytes before{bytes + kept->read_total, kept->written_cce, kept->written_total};
    const expr_token_bytes now{tokens_.get(), *cce, *total};
    const bool unchanged = before.cce == now.cce && before.total == now.total &&
                           std::memcmp(before.bytes, now.bytes, now.total) == 0;
    const uint8_t* chosen = bytes;
    if (!unchanged) {
      carried_.resize(read.total);
      // When the changes cannot be carried over, cce and total are left alone, as they already
      // describe the fresh tokens returned.
      if (!expr_carry_reference_changes(read, before, now, carried_.data())) return tokens_.get();
      chosen = carried_.data();
    }
    *cce = read.cce;
    *total = read.total;
    return chosen;
  }

  xls_file* wb_;
  xls_sheet_t* sheet_;
  const std::vector<uint32_t>& strings_;
  xls_formula_links links_;
  // Holds one formula at a time; its content is good until the next Tokens call.
  std::unique_ptr<uint8_t[]> tokens_;
  std::vector<uint8_t> carried_;  // tokens as read with moved references, while one record is written
};

}  // namespace

// The list gives shared string indices by cache position, so it must match the present order of
// the sheet's cells.
BrmResult xls_write_cells(xls_file* wb, xls_sheet_t* sheet, const std::vector<uint32_t>& string_index) {
  return CellWriter(wb, sheet, string_index).Run();
}
