// Shared helpers of the workbook-model tests: memory with a byte budget, cell values of every kind,
// and a deep comparison of values.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/model/XlsCell.h"

namespace model_test {

// Refuses any allocation that would take the live bytes above the budget.
struct BudgetMem : officina::test::BudgetMem {
  // A starting budget of 15 million bytes, held in the base's available.
  BudgetMem() { available = 15000000; }
};

// Makes one 16-bit unit from each byte, so text outside ASCII and Latin-1 does not come out as its
// characters. The cast to unsigned char keeps a byte such as 0xE9 from becoming 0xFFE9. The block
// comes from malloc, and the tests release it through the value that holds it; "abc" takes 8 bytes
// with its end mark.
inline unsigned short* HeapText(const std::string& s) {
  auto* t = static_cast<unsigned short*>(std::malloc((s.size() + 1) * 2));
  for (size_t i = 0; i < s.size(); ++i) t[i] = static_cast<unsigned char>(s[i]);
  t[s.size()] = 0;
  return t;
}

// Null and the empty string count as equal. The loop stops at the end of a or at the first
// difference, so it never runs past the end of a shorter b: "ab" and "abc" stop at index 2, where
// 0 and c differ.
inline bool TextEq(const unsigned short* a, const unsigned short* b) {
  if (a == nullptr || b == nullptr) return (a == nullptr || a[0] == 0) && (b == nullptr || b[0] == 0);
  size_t i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// Declared ahead because the two comparisons call each other: a formula holds constants, and a
// constant node holds a value.
bool ValueEq(const xls_value_t& a, const xls_value_t& b);

inline bool BasicEq(const xls_basic_value_t& a, const xls_basic_value_t& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case XLS_VALUE_INTEGER: return a.integer == b.integer;
    // Compares bits, so a NaN equals the same NaN, and 0.0 differs from -0.0.
    case XLS_VALUE_NUMBER: return std::memcmp(&a.number, &b.number, 8) == 0;
    case XLS_VALUE_TEXT: return TextEq(a.text, b.text);
    case XLS_VALUE_ERROR: return a.error == b.error;
    case XLS_VALUE_BOOLEAN: return a.boolean == b.boolean;
    case XLS_VALUE_ARRAY: {
      // The shapes must match before the elements are walked, as the loop uses the size of a for
      // both arrays.
      if (a.array->rows != b.array->rows || a.array->columns != b.array->columns) return false;
      for (int i = 0; i < a.array->rows * a.array->columns; ++i) {
        if (!BasicEq(a.array->elements[i], b.array->elements[i])) return false;
      }
      return true;
    }
    default: return true;
  }
}

// Sheets are compared by address, so equal references must point at the very same sheet object.
inline bool RefEq(const xls_cell_ref_t& a, const xls_cell_ref_t& b) {
  return a.sheet == b.sheet && a.row == b.row && a.column == b.column && a.row_relative == b.row_relative &&
         a.column_relative == b.column_relative;
}

inline bool ExprEq(const xls_packed_expr_t& a, const xls_packed_expr_t& b) {
  if (a.flags != b.flags) return false;
  // Flags are equal by now, so both sides hold text and the nodes need no look.
  if (a.flags & EXPR_PACKED_UNPARSED_TEXT) return TextEq(a.text, b.text);
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const xls_expr_t& x = a.nodes[i];
    const xls_expr_t& y = b.nodes[i];
    if (x.op != y.op) return false;
    switch (x.op) {
      case EXPR_OP_FUNC: {
        if (x.func.number != y.func.number || x.func.count != y.func.count) return false;
        // Long argument lists are stored outside the node and short ones inside it. The counts
        // already match, so both sides use the same kind.
        const uint16_t* px = x.func.count > EXPR_FUNC_INLINE_PARAMS ? x.func.params : x.func.inline_params;
        const uint16_t* py = y.func.count > EXPR_FUNC_INLINE_PARAMS ? y.func.params : y.func.inline_params;
        if (std::memcmp(px, py, 2 * x.func.count) != 0) return false;
        break;
      }
      case EXPR_OP_CONSTANT:
        if (!ValueEq(x.constant, y.constant)) return false;
        break;
      case EXPR_OP_CELLREF:
        if (!RefEq(x.cellref, y.cellref)) return false;
        break;
      case EXPR_OP_NAME:
        if (x.name.index != y.name.index || x.name.named != y.name.named) return false;
        break;
      case EXPR_OP_SHARED:
        if (x.shared != y.shared) return false;
        break;
      default:
        // Operand positions are compared as numbers, so two trees with the same meaning but a
        // different node order are unequal. Other kinds without a case match on op alone.
        if (expr_is_binary_op(x.op) &&
            (x.binary.left != y.binary.left || x.binary.right != y.binary.right)) {
          return false;
        }
        break;
    }
  }
  return true;
}

inline bool ValueEq(const xls_value_t& a, const xls_value_t& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case XLS_KIND_CONSTANT: return BasicEq(a.constant, b.constant);
    case XLS_KIND_FORMULA: return ExprEq(a.formula.expr, b.formula.expr) && BasicEq(a.formula.cached, b.formula.cached);
    case XLS_KIND_RANGE: return RefEq(a.range->first, b.range->first) && RefEq(a.range->second, b.range->second);
    default: return true;
  }
}

// Of the flags only the link bits count, and refs is left out, so two cells can be equal while
// their reference counts differ.
inline bool CellEq(const xls_cell_t& a, const xls_cell_t& b) {
  return a.row == b.row && a.column == b.column && a.xf == b.xf &&
         (a.flags & XLS_CELL_LINK_BITS) == (b.flags & XLS_CELL_LINK_BITS) && a.dep_position == b.dep_position &&
         ValueEq(a.value, b.value);
}

}  // namespace model_test
