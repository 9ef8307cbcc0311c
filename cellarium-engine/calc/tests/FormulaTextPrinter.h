// A test-only printer of formula trees in the text form of the .xlsx files (no leading '='), so that
// trees read from tokens can be compared with what openpyxl reads from the same workbook converted.
// It adds the parentheses that operator precedence needs and no others.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FunctionTable.h"

namespace calc_test {

// Printing is one recursion: Node chooses the form by operator, Wrapped descends into operands,
// and Level decides where parentheses go. Nothing changes after construction, so one printer can
// print several trees against the same base cell.
class FormulaTextPrinter {
 public:
  using SheetName = std::function<std::string(xls_sheet_t*)>;

  FormulaTextPrinter(cell_t base, SheetName sheet_name) : base_(base), sheet_name_(std::move(sheet_name)) {}

  // An expression without a root prints as empty text. Shared formulas re-enter here, because
  // their nodes belong to another packed expression than the referring node.
  std::string Print(const xls_packed_expr_t* packed) const {
    const xls_expr_t* root = expr_root_expr(packed);
    return root == nullptr ? std::string() : Node(packed, root);
  }

 private:
  // A higher level binds tighter. Negation (7) stands above power (5), so a power whose base is
  // negated prints as -A1^2, while a negated power prints as -(A1^2). Leaves and calls get 10 and
  // are not wrapped.
  static int Level(const xls_expr_t* node) {
    switch (node->op) {
      case EXPR_OP_EQ: case EXPR_OP_GT: case EXPR_OP_LT: case EXPR_OP_GE: case EXPR_OP_LE: case EXPR_OP_NE:
        return 1;
      case EXPR_OP_CONCAT: return 2;
      case EXPR_OP_ADD: case EXPR_OP_SUB: return 3;
      case EXPR_OP_MUL: case EXPR_OP_DIV: return 4;
      case EXPR_OP_POW: return 5;
      case EXPR_OP_PERCENT: return 6;
      case EXPR_OP_NEGATE: case EXPR_OP_PLUS: return 7;
      case EXPR_OP_INTERSECT: return 8;
      case EXPR_OP_RANGE: return 9;
      default: return 10;
    }
  }

  // The table is indexed by the operator's value, so its order must follow the EXPR_OP numbers up
  // to EXPR_OP_CONCAT.
  static const char* Symbol(uint32_t op) {
    static const char* const kSymbols[] = {"=", ">", "<", ">=", "<=", "<>", "+", "-", "*", "/", "^", "&"};
    if (op <= EXPR_OP_CONCAT) return kSymbols[op];
    return op == EXPR_OP_RANGE ? ":" : " ";
  }

  std::string Wrapped(const xls_packed_expr_t* packed, const xls_expr_t* node, bool parens) const {
    const std::string text = Node(packed, node);
    return parens ? "(" + text + ")" : text;
  }

  std::string Node(const xls_packed_expr_t* packed, const xls_expr_t* node) const {
    // A broken link shows up in the compared text instead of crashing the test.
    if (node == nullptr) return "<null>";
    const int level = Level(node);
    if (expr_is_binary_op(node->op)) {
      const xls_expr_t* left = expr_binary_left(packed, node);
      const xls_expr_t* right = expr_binary_right(packed, node);
      // Operators group to the left, so a right operand of equal level needs parentheses and a
      // left one does not: the tree for 1-(2-3) keeps them, the one for (1-2)-3 prints as 1-2-3.
      return Wrapped(packed, left, left != nullptr && Level(left) < level) + Symbol(node->op) +
             Wrapped(packed, right, right != nullptr && Level(right) <= level);
    }
    if (expr_is_unary_op(node->op)) {
      const xls_expr_t* operand = expr_unary(packed, node);
      // Percent (6) over a negation (7) needs no parentheses and prints as -A1%; the opposite
      // nesting gives -(A1%).
      const std::string text = Wrapped(packed, operand, operand != nullptr && Level(operand) < level);
      if (node->op == EXPR_OP_PERCENT) return text + "%";
      return (node->op == EXPR_OP_NEGATE ? "-" : "+") + text;
    }
    switch (node->op) {
      case EXPR_OP_FUNC: {
        const unsigned short* name = expr_func_name(node);
        // A function without a name prints as FUNC and its number, so a mismatch still tells which
        // one was read.
        std::string text = (name == nullptr ? std::string("FUNC") + std::to_string(node->func.number) : Utf8(name)) + "(";
        for (int32_t i = 0; i < expr_func_param_count(node); ++i) {
          text += (i > 0 ? "," : "") + Node(packed, expr_func_param(packed, node, i));
        }
        return text + ")";
      }
      case EXPR_OP_NAME:
        return node->name.named == nullptr ? "<name>" : Utf8(node->name.named->text);
      case EXPR_OP_EXTERN_NAME:
        return node->extern_name.named == nullptr ? "<name>" : Utf8(node->extern_name.named->text);
      case EXPR_OP_CONSTANT:
        return Constant(node->constant);
      case EXPR_OP_CELLREF:
        // A single cell has one sheet; passing it as both ends makes SheetPrefix print one name.
        return SheetPrefix(node->cellref.sheet, node->cellref.sheet) + Ref(node->cellref);
      case EXPR_OP_MISSING_ARG:
        // The comma comes from the call's loop, so an omitted argument still holds its place, as
        // in IF(A1,,2).
        return "";
      case EXPR_OP_SHARED:
        // The shared tree is printed against this printer's base, so one tree gives different
        // references for different cells.
        return Print(expr_shared_expr(node));
      case EXPR_OP_REF3D_UNRESOLVED:
      case EXPR_OP_DELETED_AREA:
      case EXPR_OP_DELETED_AREA_3D:
        return "#REF!";
      default:
        return "<op " + std::to_string(node->op) + ">";
    }
  }

  std::string Constant(const xls_value_t& value) const {
    if (value.kind == XLS_KIND_RANGE) {
      const xls_range_ref_t& r = *value.range;
      return SheetPrefix(r.first.sheet, r.second.sheet) + Ref(r.first) + ":" + Ref(r.second);
    }
    if (value.kind != XLS_KIND_CONSTANT) return "<formula>";
    return Basic(value.constant);
  }

  static std::string Basic(const xls_basic_value_t& basic) {
    switch (basic.type) {
      case XLS_VALUE_INTEGER:
        return std::to_string(basic.integer);
      case XLS_VALUE_NUMBER: {
        char buffer[64];
        // to_chars gives the shortest text that reads back as the same double and writes no
        // terminator, hence the length taken from result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), basic.number);
        return std::string(buffer, result.ptr);
      }
      case XLS_VALUE_TEXT: {
        std::string text = "\"";
        for (char c : Utf8(basic.text)) {
          text += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        return text + "\"";
      }
      case XLS_VALUE_BOOLEAN:
        return basic.boolean != 0 ? "TRUE" : "FALSE";
      case XLS_VALUE_ERROR:
        return Error(basic.error);
      case XLS_VALUE_ARRAY: {
        std::string text = "{";
        for (int32_t r = 0; r < basic.array->rows; ++r) {
          for (int32_t c = 0; c < basic.array->columns; ++c) {
            // A semicolon opens each row after the first and a comma each later column:
            // {1,"a";TRUE,#N/A}.
            text += c > 0 ? "," : (r > 0 ? ";" : "");
            text += Basic(basic.array->elements[static_cast<size_t>(r) * basic.array->columns + c]);
          }
        }
        return text + "}";
      }
      default:
        return "";
    }
  }

  static std::string Error(uint32_t error) {
    switch (error) {
      case BIFF_ERR_NULL: return "#NULL!";
      case BIFF_ERR_DIV0: return "#DIV/0!";
      case BIFF_ERR_VALUE: return "#VALUE!";
      case BIFF_ERR_REF: return "#REF!";
      case BIFF_ERR_NAME: return "#NAME?";
      case BIFF_ERR_NUM: return "#NUM!";
      case BIFF_ERR_NA: return "#N/A";
      default: return "#ERR" + std::to_string(error);
    }
  }

  // No sheet at either end means a reference without a prefix; if one end is null, the other names
  // the sheet.
  std::string SheetPrefix(xls_sheet_t* first, xls_sheet_t* last) const {
    if (first == nullptr && last == nullptr) return "";
    std::string text = Quoted(sheet_name_(first != nullptr ? first : last));
    if (first != nullptr && last != nullptr && first != last) {
      // The pair is quoted as a whole, so Q1 and Q 2 give 'Q1:Q 2'!.
      text = Quoted(sheet_name_(first) + ":" + sheet_name_(last));
    }
    return text + "!";
  }

  static std::string Quoted(const std::string& name) {
    for (char c : name) {
      // The cast matters: isalnum is undefined for negative char values, which UTF-8 bytes can
      // have. The colon is accepted so that Sheet1:Sheet2 stays bare.
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':')) {
        return "'" + name + "'";
      }
    }
    return name;
  }

  std::string Ref(const xls_cell_ref_t& ref) const {
    cell_t cell{};
    // Relative parts are resolved against base_ here; the flags in ref then decide about the
    // dollar signs.
    expr_abs_pos(&cell, &ref, &base_);
    std::string column;
    // Letters count from 1 with no zero digit: column 255 gives c = 256, then V, then c = 9, then
    // I, so IV.
    for (int32_t c = cell.column + 1; c > 0; c = (c - 1) / 26) {
      column.insert(column.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return (ref.column_relative ? "" : "$") + column + (ref.row_relative ? "" : "$") + std::to_string(cell.row + 1);
  }

  // Null gives empty text. Each 16-bit unit is encoded separately: 0x2010 becomes E2 80 90.
  static std::string Utf8(const unsigned short* text) {
    std::string out;
    for (const unsigned short* p = text; p != nullptr && *p != 0; ++p) {
      const unsigned c = *p;
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  // Zero-based position of the cell whose formula is printed.
  cell_t base_;
  SheetName sheet_name_;
};

}  // namespace calc_test
