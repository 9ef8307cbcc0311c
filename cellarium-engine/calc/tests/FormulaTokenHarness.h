// Test-only scaffolding around the formula token reader and writer: a workbook of named sheets, defined
// names, EXTERNSHEET entries and shared formulas behind the lookup table, and a reader that keeps its
// scratch builder and operand stack between reads the way the workbook does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/ParserWorkbook.h"
#include "cellarium-engine/calc/tests/FormulaTextPrinter.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/Ucs2.h"

namespace calc_test {

struct ExternEntry {
  bool internal;
  uint16_t first;  // sheet index, or 0xFFFE for the workbook level
  uint16_t last;
};

class FakeBook {
 public:
  FakeBook() {
    links_.context = this;
    links_.named_get_by_index = [](void* c, uint16_t i) { return static_cast<FakeBook*>(c)->Named(i); };
    links_.externsheet_readref = [](void* c, uint16_t e, xls_sheet_t** f, xls_sheet_t** l) {
      return static_cast<FakeBook*>(c)->ReadRef(e, f, l);
    };
    links_.externsheet_refindex = [](void* c, xls_sheet_t* f, xls_sheet_t* l, uint16_t* e) {
      return static_cast<FakeBook*>(c)->RefIndex(f, l, e);
    };
    links_.shared_expr_get = [](void* c, const xls_apos_sheet* a) { return static_cast<FakeBook*>(c)->Shared(a); };
  }
  ~FakeBook() {
    for (auto& n : names_) {
      std::free(n.text);
      expr_free(&n.expr, 1);
    }
    for (auto& s : shared_) expr_free(&s.first.expr, 1);
    for (auto& sheet : sheets_) std::free(sheet.name);
  }
  FakeBook(const FakeBook&) = delete;
  FakeBook& operator=(const FakeBook&) = delete;

  const xls_formula_links* links() const { return &links_; }

  // Sheets are real sheet records holding only their names (UTF-8 given), as the printer reads them.
  xls_sheet_t* AddSheet(const std::string& name) {
    sheet_names_.push_back(name);
    sheets_.emplace_back();
    sheets_.back().name = dup2ucs2(name.c_str());
    return SheetAt(sheet_names_.size() - 1);
  }
  xls_sheet_t* SheetAt(size_t i) const { return const_cast<xls_sheet_t*>(&sheets_[i]); }
  size_t SheetCount() const { return sheets_.size(); }

  // What the formula parser resolves through: these sheets and names.
  xls_parser_workbook ParserView() const {
    xls_parser_workbook view{};
    view.context = const_cast<FakeBook*>(this);
    view.sheet_index = [](void* c, const uint16_t* name, uint32_t length) {
      const FakeBook* book = static_cast<FakeBook*>(c);
      for (size_t i = 0; i < book->sheets_.size(); ++i) {
        const uint16_t* own = book->sheets_[i].name;
        if (own != nullptr && ucs2_len(own) == length && ucs2_ncmpi(own, name, length) == 0) {
          return static_cast<int32_t>(i);
        }
      }
      return int32_t{-1};
    };
    view.sheet_at = [](void* c, int32_t index) { return static_cast<FakeBook*>(c)->SheetAt(static_cast<size_t>(index)); };
    // The sheet's own name before the workbook's; names of other sheets are not seen.
    view.find_name = [](void* c, xls_sheet_t* sheet, const uint16_t* text, uint16_t* index) -> xls_expr_named_t* {
      auto& names = static_cast<FakeBook*>(c)->names_;
      xls_expr_named_t* found = nullptr;
      for (size_t i = 0; i < names.size(); ++i) {
        xls_expr_named_t& named = names[i];
        if (named.text == nullptr || (named.sheet != nullptr && named.sheet != sheet)) continue;
        if (ucs2_cmpi(named.text, text) != 0 || (found != nullptr && named.sheet == nullptr)) continue;
        found = &named;
        *index = static_cast<uint16_t>(i + 1);
        if (named.sheet != nullptr) break;
      }
      return found;
    };
    return view;
  }
  std::string SheetName(xls_sheet_t* sheet) const {
    for (size_t i = 0; i < sheet_names_.size(); ++i) {
      if (SheetAt(i) == sheet) return sheet_names_[i];
    }
    return sheet == XLS_SHEET_DELETED ? "#deleted" : "#sheet?";
  }
  // sheet: the sheet that owns the name, null for the workbook's.
  void AddName(const std::string& text, xls_sheet_t* sheet = nullptr) {
    xls_expr_named_t named{};
    named.text = dup2ucs2(text.c_str());
    named.sheet = sheet;
    names_.push_back(named);
  }
  void AddExtern(ExternEntry entry) { externs_.push_back(entry); }
  // Takes over expr.
  xls_shared_expr* AddShared(xls_sheet_t* sheet, uint16_t row, uint8_t column, bool array, xls_packed_expr_t expr) {
    xls_shared_expr shared{};
    shared.flags = array ? XLS_SHARED_IS_ARRAY : 0;
    shared.expr = expr;
    shared.array_anchor = {row, column};
    shared.shared_anchor = {row, column};
    shared_.push_back({shared, sheet});
    return &shared_.back().first;
  }

  FormulaTextPrinter Printer(cell_t base) const {
    return FormulaTextPrinter(base, [this](xls_sheet_t* s) { return SheetName(s); });
  }

 private:
  xls_expr_named_t* Named(uint16_t index) {
    return index >= 1 && index <= names_.size() ? &names_[index - 1] : nullptr;
  }
  xls_sheet_t* SheetOf(uint16_t word) const {
    if (word == 0xFFFE) return XLS_SHEET_WORKBOOK;
    return word < sheet_names_.size() ? SheetAt(word) : XLS_SHEET_DELETED;
  }
  BrmResult ReadRef(uint16_t entry, xls_sheet_t** first, xls_sheet_t** last) const {
    if (entry >= externs_.size()) return generalErrUnknownError;
    if (!externs_[entry].internal) return 0x07371711;
    *first = SheetOf(externs_[entry].first);
    *last = SheetOf(externs_[entry].last);
    return NO_ERROR;
  }
  BrmResult RefIndex(xls_sheet_t* first, xls_sheet_t* last, uint16_t* entry) const {
    for (size_t i = 0; i < externs_.size(); ++i) {
      if (externs_[i].internal && SheetOf(externs_[i].first) == first && SheetOf(externs_[i].last) == last) {
        *entry = static_cast<uint16_t>(i);
        return NO_ERROR;
      }
    }
    return generalErrUnknownError;
  }
  xls_shared_expr* Shared(const xls_apos_sheet* at) {
    for (auto& [shared, sheet] : shared_) {
      const xls_apos& anchor = (shared.flags & XLS_SHARED_IS_ARRAY) != 0 ? shared.array_anchor : shared.shared_anchor;
      if (sheet == at->sheet && anchor.row == at->pos.row && anchor.column == at->pos.column) return &shared;
    }
    return nullptr;
  }

  xls_formula_links links_{};
  std::deque<xls_sheet_t> sheets_;
  std::vector<std::string> sheet_names_;
  std::deque<xls_expr_named_t> names_;
  std::vector<ExternEntry> externs_;
  std::deque<std::pair<xls_shared_expr, xls_sheet_t*>> shared_;
};

// The reader's state kept between reads, as the workbook keeps it.
class TokenReading {
 public:
  TokenReading() {
    expr_d_init(&scratch_, 0);
    stack_.element_size = sizeof(uint16_t);
  }
  ~TokenReading() {
    expr_d_destroy(&scratch_);
    std::free(stack_.data);
  }
  TokenReading(const TokenReading&) = delete;
  TokenReading& operator=(const TokenReading&) = delete;

  // Reads bytes[0, token_length) as tokens, the rest as extra data. cell null: no formula cell.
  BrmResult Read(const FakeBook& book, xls_sheet_t* sheet, const std::vector<uint8_t>& bytes, uint32_t token_length,
                 const biff_formula* cell, xls_packed_expr_t* packed, int* unsupported = nullptr) {
    int flag = 0;
    const BrmResult rc = expr_read_formula(book.links(), sheet, bytes.data(), token_length,
                                           static_cast<uint32_t>(bytes.size()), cell, &scratch_, nullptr, packed, &stack_, &flag);
    if (unsupported != nullptr) *unsupported = flag;
    return rc;
  }
  BrmResult Read(const FakeBook& book, const std::vector<uint8_t>& tokens, const biff_formula* cell,
                 xls_packed_expr_t* packed) {
    return Read(book, nullptr, tokens, static_cast<uint32_t>(tokens.size()), cell, packed);
  }

  dynamic_expr_t& scratch() { return scratch_; }
  xls_array_info& stack() { return stack_; }

 private:
  dynamic_expr_t scratch_{};
  xls_array_info stack_{};
};

struct PackedTree {
  xls_packed_expr_t expr{};
  PackedTree() = default;
  PackedTree(const PackedTree&) = delete;
  PackedTree& operator=(const PackedTree&) = delete;
  ~PackedTree() { expr_free(&expr, 1); }
};

inline biff_formula FormulaAt(int32_t row, int32_t column) {
  biff_formula cell{};
  cell.row = row;
  cell.column = column;
  return cell;
}

// A zeroed buffer of capacity bytes for one formula write, the same one each time: a fresh vector of a
// record's size per formula costs the sanitized allocator's filling and its quarantine's fresh pages,
// most of a corpus walk's time.
inline uint8_t* ZeroedWriteBuffer(uint32_t capacity) {
  thread_local std::vector<uint8_t> buffer;
  buffer.assign(capacity, 0);
  return buffer.data();
}

// Writes packed; the bytes written (tokens and extra data) and the token length.
inline BrmResult WriteTokens(const FakeBook& book, xls_sheet_t* sheet, int32_t row, int32_t column,
                             const xls_packed_expr_t* packed, uint32_t context, int chart_flag,
                             std::vector<uint8_t>* out, uint32_t* token_length, uint32_t capacity = 8224) {
  uint8_t* buffer = ZeroedWriteBuffer(capacity);
  uint32_t total = 0;
  const BrmResult rc = expr_write_formula(book.links(), buffer, capacity, token_length, &total, sheet, row, column,
                                          packed, context, chart_flag);
  out->assign(buffer, buffer + std::min(total, capacity));
  out->resize(total);
  return rc;
}

}  // namespace calc_test
