#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/TableLayout.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/model/XlsSharedStrings.h"

namespace {

constexpr uint16_t kSheetTypeWorksheet = 0;
constexpr uint8_t kMaxPane = 3;

class SheetReader {
 public:
  SheetReader(xls_file* wb, xls_sheet_t* sheet, auto_readahead_t* view, cell_table::TableLayout* layout)
      : wb_(wb), sheet_(sheet), view_(view->view()), io_(view->io()), record_(wb->record1), layout_(layout),
        links_(xls_file_formula_links(wb)) {}

  BrmResult Run() {
    BrmResult rc = ReadBof();
    if (rc != NO_ERROR) return rc;
    rc = FindLastCell();
    if (rc != NO_ERROR) return rc;
    position_ = sheet_->bof_offset + 20;
    for (;;) {
      uint16_t opcode = 0, length = 0;
      rc = cel_read_header(view_, position_, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kXlsErrBadSubstream;
      if (opcode == BIFF_EOF) return NO_ERROR;
      rc = cel_read_body(view_, position_, opcode, length, record_);
      if (rc != NO_ERROR) return rc;
      if (layout_) layout_->See(opcode, position_, length, record_ + kBiffHeaderSize);
      const uint32_t after = position_ + kBiffHeaderSize + length;
      uint32_t next = after;
      rc = Record(opcode, &next);
      if (rc != NO_ERROR) return rc;
      if (layout_ && next != after) NoteSkipped(after, next);
      position_ = next;
    }
  }

 private:
  // The layout sees the shared part a formula read past; any other skip leaves the layout unknown.
  void NoteSkipped(uint32_t from, uint32_t to) {
    uint16_t opcode = 0, length = 0;
    const bool shared_part = cel_read_header(view_, from, &opcode, &length) == NO_ERROR &&
                             (opcode == BIFF_SHRFMLA || opcode == BIFF_ARRAY) && to - from == kBiffHeaderSize + length;
    if (shared_part) layout_->See(opcode, from, length, nullptr);
    else layout_->Skipped();
  }

  BiffCursor Body() const { return biff_record_body(record_); }
  uint32_t BodyLength() const { return biff_record_length(record_); }

  BrmResult ReadBof() { return xls_read_bof(io_, sheet_->bof_offset, record_, &sheet_->bof); }

  BrmResult Record(uint16_t opcode, uint32_t* next) {
    BiffCursor c = Body();
    switch (opcode) {
      case BIFF_INDEX: sheet_->index_offset = position_; return NO_ERROR;
      case BIFF_DEFAULTROWHEIGHT:
        sheet_->default_row_options = c.U16();
        sheet_->default_row_height = c.U16();
        return NO_ERROR;
      case BIFF_DEFCOLWIDTH: sheet_->default_column_width = static_cast<uint16_t>(c.U16() * 256); return NO_ERROR;
      case BIFF_STANDARDWIDTH: sheet_->default_column_width = c.U16(); return NO_ERROR;
      case BIFF_COLINFO: return Colinfo();
      case BIFF_PROTECT: sheet_->protect = c.U16(); return NO_ERROR;
      case BIFF_SCENPROTECT: sheet_->scenprotect = c.U16(); return NO_ERROR;
      case BIFF_OBJPROTECT: sheet_->objprotect = c.U16(); return NO_ERROR;
      case BIFF_SHEETPROTECTION:
        c.Skip(19);
        sheet_->sheet_protection = c.U16();
        sheet_->sheet_protection_present = 1;
        return NO_ERROR;
      case BIFF_WINDOW2: return Window2();
      case BIFF_MERGEDCELLS:
        if (sheet_->window2_offset == 0) sheet_->merged_before_window2 = 1;
        return NO_ERROR;
      case BIFF_PANE:
        for (uint16_t& word : sheet_->pane) word = c.U16();
        return NO_ERROR;
      case BIFF_SELECTION: return Selection();
      case BIFF_NOTE:
        if (sheet_->note_offset == 0) sheet_->note_offset = position_;
        return NO_ERROR;
      case BIFF_DIMENSIONS: return Dimensions();
      case BIFF_MSODRAWING: return Drawing();
      case BIFF_USERSVIEWBEGIN: return SkipUserView(next);
      case BIFF_BOF: return Embedded(next);
      default: return sheet_->type == kSheetTypeWorksheet ? Cell(opcode, next) : NO_ERROR;
    }
  }

  BrmResult Colinfo() {
    BiffCursor c = Body();
    uint16_t first = c.U16(), last = c.U16(), width = c.U16(), xf = c.U16(), options = c.U16();
    if (!c.ok()) return generalErrUnknownError;
    if (last == 256) last = 255;
    if (first > last || first >= 256) return NO_ERROR;
    for (uint32_t col = first; col <= last && col < 256; ++col) sheet_->columns[col] = {width, xf, options, 1};
    return NO_ERROR;
  }

  BrmResult Window2() {
    BiffCursor c = Body();
    sheet_->window2_offset = position_;
    for (uint16_t& word : sheet_->window2) word = c.U16();
    sheet_->window2_extra = c.U32();
    return NO_ERROR;
  }

  BrmResult Selection() {
    uint8_t pane = Body().U8();
    if (pane > kMaxPane) return NO_ERROR;
    return xls_read_SELECTION(&wb_->pool, record_, &sheet_->selections[pane]);
  }

  BrmResult Dimensions() {
    BiffCursor c = Body();
    uint32_t first_row = c.U32(), last_row = c.U32();
    uint16_t first_column = c.U16(), last_column = c.U16();
    if (!c.ok()) return generalErrUnknownError;
    if (first_row < last_row && first_column < last_column) {
      sheet_->first_row = static_cast<int32_t>(first_row);
      sheet_->last_row_plus_one = static_cast<int32_t>(last_row);
      sheet_->first_column = first_column;
      sheet_->last_column_plus_one = last_column;
    }
    return NO_ERROR;
  }

  BrmResult Drawing() {
    cel_shape_info_t shape{};
    uint32_t budget = BodyLength();
    BrmResult rc = cel_xls_parse_drawing_layer(&wb_->pool, io_, 0, position_ + kBiffHeaderSize, BodyLength(),
                                               &budget, &shape);
    if (rc != NO_ERROR) return rc;
    return xls_array_push(&sheet_->shape_info, reinterpret_cast<void**>(&sheet_->shapes), &shape);
  }

  BrmResult SkipUserView(uint32_t* next) {
    for (;;) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(io_, *next, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      if (opcode == BIFF_EOF) return NO_ERROR;  // the main loop ends on it
      *next += kBiffHeaderSize + length;
      if (opcode == BIFF_USERSVIEWEND) return NO_ERROR;
    }
  }

  BrmResult Embedded(uint32_t* next) {
    BiffCursor c = Body();
    c.U16();
    uint16_t type = c.U16();
    if (type == kBofChart) {
      BrmResult rc = xls_array_push(&sheet_->chart_info, reinterpret_cast<void**>(&sheet_->charts), &position_);
      if (rc != NO_ERROR) return rc;
    }
    uint32_t length = 0;
    BrmResult rc = skip_substream(io_, position_, kBiffHeaderSize + BodyLength(), &length);
    if (rc != NO_ERROR) return rc;
    *next = position_ + length;
    return NO_ERROR;
  }

  // --- cells ---

  // The key of the cache's last cell: files store cells in order, so most go after it without a search.
  BrmResult FindLastCell() {
    cel_cell_cache_t* cache = &sheet_->cells;
    uint32_t count = cel_cell_cache_count(cache);
    if (count == 0) return NO_ERROR;
    BrmResult rc = NO_ERROR;
    xls_cell_t* last = cel_cell_cache_access(cache, count - 1, &rc);
    if (last == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    last_row_ = last->row;
    last_column_ = last->column;
    have_last_ = true;
    cel_cell_cache_release(last);
    return NO_ERROR;
  }

  bool AfterLast(uint32_t row, uint32_t column) const {
    return !have_last_ || row > last_row_ || (row == last_row_ && column > last_column_);
  }

  BrmResult Put(uint32_t row, uint32_t column, uint16_t xf, xls_value_t* value, uint8_t flags) {
    xls_cell_t cell{};
    cell.row = row;
    cell.column = column;
    cell.xf = xf;
    cell.flags = flags;
    cell.value = *value;
    std::memset(value, 0, sizeof(*value));
    cel_cell_cache_t* cache = &sheet_->cells;
    BrmResult rc = NO_ERROR;
    const bool append = AfterLast(row, column);
    uint32_t at = append ? cel_cell_cache_count(cache) : cel_cell_cache_find_pos(cache, column, row, &rc);
    if (rc == NO_ERROR && !append) {
      xls_cell_t* old = cel_cell_cache_access(cache, at, &rc);
      bool same = old != nullptr && old->row == row && old->column == column;
      cel_cell_cache_release(old);
      if (same) rc = cel_cell_cache_remove(cache, at);
    }
    if (rc == NO_ERROR) rc = cel_cell_cache_insert(cache, at, &cell);
    if (rc != NO_ERROR) {
      xls_free_value(&cell.value);
      return rc;
    }
    if (append) {
      last_row_ = row;
      last_column_ = column;
      have_last_ = true;
    }
    return NO_ERROR;
  }

  BrmResult Cell(uint16_t opcode, uint32_t* next) {
    BiffCursor c = Body();
    uint16_t row = c.U16(), column = c.U16();
    xls_value_t value{};
    switch (opcode) {
      case BIFF_BLANK: {
        uint16_t xf = c.U16();
        return c.ok() ? Put(row, column, xf, &value, 0) : NO_ERROR;
      }
      case BIFF_MULBLANK: {
        size_t n = c.left() >= 2 ? (c.left() - 2) / 2 : 0;
        for (size_t i = 0; i < n && column + i < 256; ++i) {
          BrmResult rc = Put(row, uint32_t(column + i), c.U16(), &value, 0);
          if (rc != NO_ERROR) return rc;
        }
        return NO_ERROR;
      }
      case BIFF_NUMBER: {
        uint16_t xf = c.U16();
        double number = c.F64();
        if (!c.ok()) return NO_ERROR;
        xls_value_double(&value, number);
        return Put(row, column, xf, &value, 0);
      }
      case BIFF_RK: {
        uint16_t xf = c.U16();
        uint32_t rk = c.U32();
        if (!c.ok()) return NO_ERROR;
        cel_xls_value_from_rk(rk, &value);
        return Put(row, column, xf, &value, 0);
      }
      case BIFF_MULRK: {
        size_t n = c.left() >= 2 ? (c.left() - 2) / 6 : 0;
        for (size_t i = 0; i < n && column + i < 256; ++i) {
          uint16_t xf = c.U16();
          cel_xls_value_from_rk(c.U32(), &value);
          BrmResult rc = Put(row, uint32_t(column + i), xf, &value, 0);
          if (rc != NO_ERROR) return rc;
        }
        return NO_ERROR;
      }
      case BIFF_LABELSST: {
        uint16_t xf = c.U16();
        uint32_t index = c.U32();
        if (!c.ok()) return NO_ERROR;
        // The cell points at the table's text, which the table keeps; an index beyond the table
        // gives the cell an empty text of its own.
        const bool in_table = index < wb_->sst_count;
        xls_value_string(&value, in_table ? wb_->sst[index] : nullptr);
        if (!in_table) return Put(row, column, xf, &value, XLS_CELL_OWN_VALUE);
        return Put(row, column, xf, &value, xls_sst_is_rich(wb_, index) ? XLS_CELL_SST_RICH : 0);
      }
      case BIFF_LABEL:
      case BIFF_RSTRING: {
        uint16_t xf = c.U16();
        if (!c.ok()) return NO_ERROR;
        uint16_t* text = nullptr;
        if (xls_STRING_dup(&wb_->pool, c.data() + c.pos(), c.left(), false, &text) != NO_ERROR) return NO_ERROR;
        xls_value_string(&value, text);
        return Put(row, column, xf, &value, XLS_CELL_OWN_VALUE);
      }
      case BIFF_BOOLERR: {
        uint16_t xf = c.U16();
        uint8_t v = c.U8(), is_error = c.U8();
        if (!c.ok()) return NO_ERROR;
        if (is_error) xls_value_error(&value, static_cast<biff_error_t>(v));
        else xls_value_bool(&value, v);
        return Put(row, column, xf, &value, 0);
      }
      case BIFF_FORMULA:
      case BIFF_FORMULA_V3:
      case BIFF_FORMULA_V4: return Formula(row, column, next);
      case BIFF_SHRFMLA:
      case BIFF_ARRAY: return Shared(opcode, *next - kBiffHeaderSize - BodyLength(), nullptr, nullptr);
      default: return NO_ERROR;
    }
  }

  // The cached result of a FORMULA; a string result is in the STRING record that follows.
  BrmResult Cached(const uint8_t cached[8], uint32_t after, xls_basic_value_t* out) {
    std::memset(out, 0, sizeof(*out));
    if (cached[6] != 0xFF || cached[7] != 0xFF) {
      out->type = XLS_VALUE_NUMBER;
      std::memcpy(&out->number, cached, 8);
      return NO_ERROR;
    }
    switch (cached[0]) {
      case 1: out->type = XLS_VALUE_BOOLEAN; out->boolean = cached[2]; return NO_ERROR;
      case 2: out->type = XLS_VALUE_ERROR; out->error = static_cast<biff_error_t>(cached[2]); return NO_ERROR;
      case 0: return CachedString(after, out);
      case 3: out->type = XLS_VALUE_TEXT; return NO_ERROR;  // the empty text, which formulas pass on as text
      default: return NO_ERROR;
    }
  }

  BrmResult CachedString(uint32_t position, xls_basic_value_t* out) {
    for (int k = 0; k < 3; ++k) {
      uint16_t opcode = 0, length = 0;
      if (cel_read_header(view_, position, &opcode, &length) != NO_ERROR) return NO_ERROR;
      if (opcode == BIFF_STRING) {
        // A long result goes on in CONTINUE records.
        uint32_t at = position + kBiffHeaderSize;
        uint32_t left = length;
        biff_string string{};
        if (xls_read_string(&wb_->pool, io_, &at, &left, nullptr, wb_->record2, &string, kBiffKeepCharacters) !=
            NO_ERROR) {
          return NO_ERROR;
        }
        out->type = XLS_VALUE_TEXT;
        out->text = string.characters;
        return NO_ERROR;
      }
      if (opcode != BIFF_SHRFMLA && opcode != BIFF_ARRAY && opcode != BIFF_TABLE) return NO_ERROR;
      position += kBiffHeaderSize + length;
    }
    return NO_ERROR;
  }

  BrmResult Formula(uint16_t row, uint16_t column, uint32_t* next) {
    BiffCursor c = Body();
    c.Skip(4);
    biff_formula f{};
    f.row = row;
    f.column = column;
    f.xf = c.U16();
    c.Bytes(f.cached, 8);
    f.flags = c.U16();
    c.U32();
    uint16_t token_length = c.U16();
    if (!c.ok()) return NO_ERROR;
    // A shared or array formula follows the first cell that uses it: take it in before the cell.
    uint16_t opcode = 0, length = 0;
    bool damaged = false;
    if (cel_read_header(view_, *next, &opcode, &length) == NO_ERROR && (opcode == BIFF_SHRFMLA || opcode == BIFF_ARRAY)) {
      BrmResult rc = Shared(opcode, *next, &f, &damaged);
      if (rc != NO_ERROR) return rc;
      rc = cel_read_record(io_, position_, record_, kBiffWholeBody);
      if (rc != NO_ERROR) return rc;
      *next += kBiffHeaderSize + length;
      c = Body();
      c.Skip(22);
    }
    xls_basic_value_t cached{};
    BrmResult rc = Cached(f.cached, *next, &cached);
    if (rc != NO_ERROR) return rc;
    xls_packed_expr_t packed{};
    int unsupported = 0;
    rc = expr_read_formula(&links_, sheet_, c.data() + c.pos(), token_length, static_cast<uint32_t>(c.left()), &f,
                           &wb_->formula_scratch, &wb_->formula_blocks, &packed, &wb_->token_scratch, &unsupported);
    xls_value_t value{};
    if (rc == generalErrMemoryError) {
      xls_free_basic_value(&cached);
      return rc;
    }
    if (rc == NO_ERROR) {
      damaged = damaged || OutsideItsArray(packed, row, column);
      xls_create_expr_value(&value, &packed, &cached);
    } else {
      // A formula the engine cannot represent shows the result its writer stored.
      expr_free(&packed, 1);
      value.kind = XLS_KIND_CONSTANT;
      value.constant = cached;
    }
    // A formula the engine cannot represent or compute keeps its records only while the file is
    // saved unchanged: the cell is listed, which keeps the workbook from being edited and saved anew.
    // So is a cell whose array formula is damaged, which a save could not write back as one range.
    if (rc != NO_ERROR || unsupported || damaged) {
      const xls_apos_sheet at{sheet_, {row, static_cast<uint8_t>(column)}};
      BrmResult listed = xls_add_unsupported_cell(wb_, &at);
      if (listed != NO_ERROR) {
        xls_free_value(&value);
        return listed;
      }
    }
    return Put(row, column, f.xf, &value, XLS_CELL_OWN_VALUE);
  }

  // Whether a cell reading an array formula lies outside the array's range: the save writes the
  // range as one array with its first cell, so a member elsewhere would be written apart from it.
  bool OutsideItsArray(const xls_packed_expr_t& packed, uint16_t row, uint16_t column) const {
    if (!xls_is_parsed_expr(&packed) || packed.count != 1 || packed.nodes[0].op != EXPR_OP_SHARED) return false;
    const xls_shared_expr* shared = packed.nodes[0].shared;
    if (shared == nullptr || (shared->flags & XLS_SHARED_IS_ARRAY) == 0) return false;
    for (uint32_t i = 0; i < sheet_->shared_info.count; ++i) {
      const xls_shared_formula_t& f = sheet_->shared_formulas[i];
      if (f.shared != shared) continue;
      return row < f.first_row || row > f.last_row || column < f.first_column || column > f.last_column;
    }
    return true;
  }

  // An ARRAY record is sound when it follows the first cell of its range, its range runs forwards
  // and no other array already starts there (its cells could then name either).
  bool SoundArray(const xls_shared_formula_t& entry, const biff_formula& host) const {
    if (entry.first_row > entry.last_row || entry.first_column > entry.last_column) return false;
    if (host.row != entry.first_row || host.column != entry.first_column) return false;
    for (uint32_t i = 0; i < sheet_->shared_info.count; ++i) {
      const xls_shared_formula_t& f = sheet_->shared_formulas[i];
      if (f.first_row == entry.first_row && f.first_column == entry.first_column) return false;
    }
    return true;
  }

  // SHRFMLA or ARRAY at position; anchor is the formula cell it follows (null when met on its own,
  // which only happens when its formula was damaged: it is then passed over). A damaged ARRAY record
  // is passed over and sets damaged, so that the cell it follows is listed.
  BrmResult Shared(uint16_t opcode, uint32_t position, const biff_formula* anchor, bool* damaged) {
    if (anchor == nullptr) return NO_ERROR;
    BrmResult rc = cel_read_record(io_, position, wb_->record2, kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    BiffCursor c = biff_record_body(wb_->record2);
    xls_shared_formula_t entry{};
    entry.first_row = c.U16();
    entry.last_row = c.U16();
    entry.first_column = c.U8();
    entry.last_column = c.U8();
    uint16_t token_length = 0;
    if (opcode == BIFF_SHRFMLA) {
      c.U16();
    } else {
      entry.options = c.U16();
      c.U32();
    }
    token_length = c.U16();
    if (!c.ok()) return NO_ERROR;
    if (opcode == BIFF_ARRAY && !SoundArray(entry, *anchor)) {
      *damaged = true;
      return NO_ERROR;
    }
    auto* shared = static_cast<xls_shared_expr*>(std::calloc(1, sizeof(xls_shared_expr)));
    if (shared == nullptr) return generalErrMemoryError;
    shared->flags = opcode == BIFF_ARRAY ? XLS_SHARED_IS_ARRAY : 0;
    // Cells name a shared formula by the cell whose record it follows. Most writers put it after the
    // first cell of its range, but some after a later one; the formula is known, and written back, by
    // that cell. An array follows its first cell (SoundArray).
    const xls_apos host{static_cast<uint16_t>(anchor->row), static_cast<uint8_t>(anchor->column)};
    shared->array_anchor = host;
    shared->shared_anchor = host;
    int unsupported = 0;
    biff_formula base = *anchor;
    rc = expr_read_formula(&links_, sheet_, c.data() + c.pos(), token_length, static_cast<uint32_t>(c.left()), &base,
                           &wb_->formula_scratch, &wb_->formula_blocks, &shared->expr, &wb_->token_scratch, &unsupported);
    // The engine never computes an array formula, so a function it cannot compute may stand in one.
    if (opcode == BIFF_ARRAY) unsupported = 0;
    if (rc != NO_ERROR || unsupported) {
      expr_free(&shared->expr, 1);
      std::free(shared);
      return rc == generalErrMemoryError ? rc : NO_ERROR;
    }
    entry.shared = shared;
    if (opcode == BIFF_ARRAY) rc = KeepTokens(c.data() + c.pos(), token_length, static_cast<uint32_t>(c.left()), &entry);
    if (rc == NO_ERROR) {
      rc = xls_array_push(&sheet_->shared_info, reinterpret_cast<void**>(&sheet_->shared_formulas), &entry);
    }
    if (rc != NO_ERROR) {
      expr_free(&shared->expr, 1);
      std::free(shared);
      std::free(entry.as_read);
    }
    return rc;
  }

  // Keeps an array formula's tokens as read beside those the engine writes for them; a formula the
  // engine cannot write keeps none (the save then fails as it would have).
  BrmResult KeepTokens(const uint8_t* tokens, uint32_t cce, uint32_t available, xls_shared_formula_t* entry) {
    std::vector<uint8_t> written(kBiffMaxBody);
    uint32_t written_cce = 0, written_total = 0;
    const xls_apos& anchor = entry->shared->array_anchor;
    if (expr_write_formula(&links_, written.data(), kBiffMaxBody - 22, &written_cce, &written_total, sheet_, anchor.row,
                           anchor.column, &entry->shared->expr, XLS_WRITE_ARRAY, 0) != NO_ERROR) {
      return NO_ERROR;
    }
    auto* kept = static_cast<xls_array_tokens*>(std::malloc(sizeof(xls_array_tokens) + available + written_total));
    if (kept == nullptr) return generalErrMemoryError;
    *kept = xls_array_tokens{cce, available, written_cce, written_total};
    std::memcpy(xls_array_token_bytes(kept), tokens, available);
    std::memcpy(xls_array_token_bytes(kept) + available, written.data(), written_total);
    entry->as_read = kept;
    return NO_ERROR;
  }

  xls_file* wb_;
  xls_sheet_t* sheet_;
  io_readahead* view_;
  brm_io* io_;
  uint8_t* record_;
  cell_table::TableLayout* layout_;  // null where no one needs the table's layout
  xls_formula_links links_;
  uint32_t position_ = 0;
  bool have_last_ = false;  // the cache's last cell, kept as cells go in
  uint32_t last_row_ = 0;
  uint32_t last_column_ = 0;
};

}  // namespace

namespace {

BrmResult ReadSheetSeen(xls_file* wb, xls_sheet_t* sheet, cell_table::TableLayout* layout) {
  if (wb == nullptr || sheet == nullptr || wb->stream == nullptr) return generalErrNULLPointer;
  if (sheet->type != kSheetTypeWorksheet && sheet->type != kSheetKindChart) return NO_ERROR;
  if (wb->formula_scratch.info.data == nullptr) {
    BrmResult rc = expr_d_init(&wb->formula_scratch, kExprScratchNodes);
    if (rc != NO_ERROR) return rc;
  }
  current_wb_scope scope(wb);
  auto_readahead_t view;
  BrmResult rc = view.Open(wb->stream, &wb->pool.mem);
  if (rc != NO_ERROR) return rc;
  return SheetReader(wb, sheet, &view, layout).Run();
}

}  // namespace

BrmResult xls_read_sheet(xls_file* wb, xls_sheet_t* sheet) { return ReadSheetSeen(wb, sheet, nullptr); }

BrmResult xls_read_sheets(xls_file* wb) { return xls_read_sheets_seen(wb, nullptr); }

BrmResult xls_read_sheets_seen(xls_file* wb, cell_table::TableLayout* layouts) {
  if (wb == nullptr) return generalErrNULLPointer;
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    BrmResult rc = ReadSheetSeen(wb, wb->sheets[i], layouts ? &layouts[i] : nullptr);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}
