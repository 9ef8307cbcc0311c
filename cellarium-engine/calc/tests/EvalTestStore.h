// Hand-built formula trees and a small in-memory cell store behind the evaluator's read_cell, for the
// evaluation and recalculation tests.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"

namespace eval_test {

// Distinct sheet addresses; the calculation only compares and passes them on.
inline xls_sheet_t* Sheet(int n) {
  // Each n from 0 to 7 picks its own element, and because the array is static a repeated call
  // returns the same pointer, so sheets can be compared and used as map keys. Nothing here reads
  // through the pointer; n must stay below 8.
  static char sheets[8];
  return reinterpret_cast<xls_sheet_t*>(&sheets[n]);
}

// Builds one formula tree as a growing list of nodes that refer to their operands by index.
// Operands are added before the node that uses them, so the node added last is the root, which
// EvaluateAsArray relies on.
class TreeBuilder {
 public:
  TreeBuilder() { expr_d_init(&dynamic_, 0); }
  ~TreeBuilder() { expr_d_destroy(&dynamic_); }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  // A failed creation is reported but does not stop the test; the index returned is then still 0.
  uint16_t Add(uint32_t op) {
    uint16_t index = 0;
    EXPECT_EQ(expr_d_create(&dynamic_, op, &index), NO_ERROR);
    return index;
  }
  // Callers look the node up by index after their Add calls, so no node pointer is held while the
  // tree grows.
  xls_expr_t* Node(uint16_t i) { return expr_d_from_idx(&dynamic_, i); }
  uint16_t Number(double v) {
    const uint16_t i = Add(EXPR_OP_CONSTANT);
    expr_set_ptg_num(Node(i), v);
    return i;
  }
  uint16_t Text(const char* text) {
    const uint16_t i = Add(EXPR_OP_CONSTANT);
    expr_set_ptg_string(Node(i), calc_test::HeapWide(text));
    return i;
  }
  // A constant node that no value is written to; arithmetic takes it as 0, as in Empty()-A1 with
  // A1 = 3, which gives -3.
  uint16_t Empty() { return Add(EXPR_OP_CONSTANT); }
  // An absolute reference; sheet null is the formula's own sheet.
  uint16_t Ref(int32_t row, int32_t column, xls_sheet_t* sheet = nullptr) {
    const uint16_t i = Add(EXPR_OP_CELLREF);
    const xls_cell_ref_t ref{sheet, row, column, 0, 0};
    expr_set_ref_family(Node(i), &ref);
    return i;
  }
  // The two flags set to 1 make row and column offsets from the formula's cell: RelRef(-1, 0) in a
  // formula at row 5, column 2 reads row 4, column 2.
  uint16_t RelRef(int32_t row_offset, int32_t column_offset) {
    const uint16_t i = Add(EXPR_OP_CELLREF);
    const xls_cell_ref_t ref{nullptr, row_offset, column_offset, 1, 1};
    expr_set_ref_family(Node(i), &ref);
    return i;
  }
  // Both corners are absolute. Passing only first puts the whole range on that sheet; passing both
  // makes a range that runs from one sheet to the other.
  uint16_t Area(int32_t r1, int32_t c1, int32_t r2, int32_t c2, xls_sheet_t* first = nullptr,
                xls_sheet_t* last = nullptr) {
    const uint16_t i = Add(EXPR_OP_CONSTANT);
    xls_range_ref_t range{};
    range.first = {first, r1, c1, 0, 0};
    range.second = {last, r2, c2, 0, 0};
    EXPECT_EQ(expr_set_area_family(Node(i), &range), NO_ERROR);
    return i;
  }
  uint16_t Binary(uint32_t op, uint16_t left, uint16_t right) {
    const uint16_t i = Add(op);
    expr_set_ptg_binary_family(Node(i), op, left, right);
    return i;
  }
  uint16_t Unary(uint32_t op, uint16_t operand) {
    const uint16_t i = Add(op);
    expr_set_ptg_unary_family(Node(i), op, operand);
    return i;
  }
  uint16_t Func(int32_t number, const std::vector<uint16_t>& params) {
    const uint16_t i = Add(EXPR_OP_FUNC);
    // One element more than needed keeps the request above zero bytes for a call without
    // arguments.
    auto* list = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (params.size() + 1)));
    if (!params.empty()) {
      std::memcpy(list, params.data(), sizeof(uint16_t) * params.size());
    }
    // The list goes in by address, so the free below releases whatever pointer the call leaves
    // there; free does nothing with null.
    expr_set_func_family(Node(i), number, &list, static_cast<int32_t>(params.size()));
    std::free(list);
    return i;
  }
  // Takes a pointer, so the name's own tree may be packed later; that is how a name can be made to
  // refer to itself.
  uint16_t Name(xls_expr_named_t* named) {
    const uint16_t i = Add(EXPR_OP_NAME);
    expr_set_name(Node(i), 1, named);
    return i;
  }
  // Packs into out (which takes the nodes) and starts a new tree.
  void Pack(xls_packed_expr_t* out) {
    EXPECT_EQ(expr_d_to_packed_expr(out, &dynamic_), NO_ERROR);
    // Starting afresh lets one builder make several trees in turn, as the tests with two names do.
    expr_d_destroy(&dynamic_);
    expr_d_init(&dynamic_, 0);
  }

 private:
  dynamic_expr_t dynamic_;
};

// Cells by sheet, row and column; owns their values.
class CellStore {
 public:
  using Key = std::tuple<xls_sheet_t*, int32_t, int32_t>;

  CellStore() = default;
  ~CellStore() {
    for (auto& entry : cells_) {
      xls_free_value(&entry.second);
    }
  }
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;

  // Creates the cell or frees what it held, then returns the slot to be filled. Map entries do not
  // move, so the pointer stays good while other cells are added, until this cell is erased.
  xls_value_t* Put(xls_sheet_t* sheet, int32_t row, int32_t column) {
    xls_value_t& slot = cells_[Key{sheet, row, column}];
    xls_free_value(&slot);
    return &slot;
  }
  void PutNumber(xls_sheet_t* sheet, int32_t row, int32_t column, double v) { xls_value_double(Put(sheet, row, column), v); }
  void PutText(xls_sheet_t* sheet, int32_t row, int32_t column, const char* text) {
    xls_value_string(Put(sheet, row, column), calc_test::HeapWide(text));
  }
  // The cell's formula takes the tree built so far.
  xls_value_t* PutFormula(xls_sheet_t* sheet, int32_t row, int32_t column, TreeBuilder* tree) {
    // No stored result is supplied here; tests that need one write formula.cached on the value
    // returned.
    xls_packed_expr_t packed{};
    tree->Pack(&packed);
    xls_value_t* value = Put(sheet, row, column);
    xls_create_expr_value(value, &packed, nullptr);
    return value;
  }
  xls_value_t* Find(xls_sheet_t* sheet, int32_t row, int32_t column) {
    auto it = cells_.find(Key{sheet, row, column});
    return it == cells_.end() ? nullptr : &it->second;
  }
  void Erase(xls_sheet_t* sheet, int32_t row, int32_t column) {
    auto it = cells_.find(Key{sheet, row, column});
    if (it != cells_.end()) {
      xls_free_value(&it->second);
      cells_.erase(it);
    }
  }
  std::map<Key, xls_value_t>& cells() { return cells_; }
  // Counts every ReadCell call, those for missing cells too, so a test can show that an operand
  // was not read.
  int reads = 0;
  // The sheet order NextSheet walks; it decides which sheets lie between the two ends of a range.
  std::vector<xls_sheet_t*> order{Sheet(0), Sheet(1), Sheet(2)};

  // Sets out to empty first, so a missing cell is a successful read of nothing. A formula cell is
  // copied as it stands, not computed, so its reader sees the result stored so far.
  static BrmResult ReadCell(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, xls_value_t* out) {
    auto* store = static_cast<CellStore*>(context);
    ++store->reads;
    xls_value_empty(out);
    xls_value_t* value = store->Find(sheet, row, column);
    return value == nullptr ? NO_ERROR : xls_value_copy(out, value);
  }
  // Returns null for the last sheet and for one not in the order. Writing the bound as i + 1 <
  // size keeps an empty order from wrapping around below zero.
  static xls_sheet_t* NextSheet(void* context, xls_sheet_t* sheet) {
    auto* store = static_cast<CellStore*>(context);
    for (size_t i = 0; i + 1 < store->order.size(); ++i) {
      if (store->order[i] == sheet) {
        return store->order[i + 1];
      }
    }
    return nullptr;
  }
  // Starts zeroed, so both depth counters begin at 0. The position given is the one relative
  // references and single-cell picks count from; the store must outlive the result, which points
  // back at it.
  xls_recalc_env Env(xls_sheet_t* sheet, int32_t row, int32_t column) {
    xls_recalc_env env{};
    env.sheet = sheet;
    env.cell = {row, column};
    env.read_cell = ReadCell;
    env.read_cell_context = this;
    env.next_sheet = NextSheet;
    return env;
  }

 private:
  std::map<Key, xls_value_t> cells_;
};

// The cached result of a formula value, or the constant itself, as text for comparisons.
inline std::string Show(const xls_value_t& value) {
  // Ranges are answered before the basic value is asked for. The "i" prefix keeps integer 3 apart
  // from number 3, and quotes keep text "3" apart from both.
  const xls_basic_value_t* basic = nullptr;
  if (value.kind == XLS_KIND_RANGE) {
    return "range";
  }
  if (xls_basic_value(&value, &basic) != NO_ERROR) {
    return "?";
  }
  switch (basic->type) {
    case XLS_VALUE_EMPTY: return "empty";
    case XLS_VALUE_INTEGER: return "i" + std::to_string(basic->integer);
    case XLS_VALUE_NUMBER: {
      char buffer[64];
      // Gives the shortest digits that read back as the same double, so 5.0 shows as 5 and 2/3 as
      // 0.6666666666666666. No terminator is written, hence the end pointer below.
      const auto done = std::to_chars(buffer, buffer + sizeof(buffer), basic->number);
      return std::string(buffer, done.ptr);
    }
    case XLS_VALUE_TEXT: return "'" + calc_test::Narrow(basic->text) + "'";
    case XLS_VALUE_BOOLEAN: return basic->boolean != 0 ? "TRUE" : "FALSE";
    case XLS_VALUE_ERROR: return "err" + std::to_string(basic->error);
    case XLS_VALUE_ARRAY: {
      std::string out = "{";
      const size_t count = static_cast<size_t>(basic->array->rows) * basic->array->columns;
      for (size_t i = 0; i < count; ++i) {
        // A shallow view of an element the array still owns, so it is not freed here.
        xls_value_t element{};
        element.constant = basic->array->elements[i];
        out += (i == 0 ? "" : ",") + Show(element);
      }
      return out + "}";
    }
    default: return "?";
  }
}

}  // namespace eval_test
