// A small sheet for the worksheet-function tests: cells given as A1 text, formulas typed as a user
// types them, evaluated in the order they are put.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"

namespace function_test {

using eval_test::CellStore;
using eval_test::Sheet;
using eval_test::Show;

// Column and row of an A1 reference such as "B7".
inline void Position(const std::string& a1, int32_t* row, int32_t* column) {
  *column = 0;
  size_t i = 0;
  while (i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z') {
    *column = *column * 26 + (a1[i] - 'A' + 1);
    ++i;
  }
  *column -= 1;
  *row = std::stoi(a1.substr(i)) - 1;
}

class FunctionSheet {
 public:
  void Number(const std::string& a1, double v) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    store_.PutNumber(Sheet(0), row, column, v);
  }
  void Text(const std::string& a1, const char* text) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    store_.PutText(Sheet(0), row, column, text);
  }
  void Bool(const std::string& a1, bool v) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    xls_value_bool(store_.Put(Sheet(0), row, column), v ? 1 : 0);
  }
  void Error(const std::string& a1, biff_error_t e) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    xls_value_error(store_.Put(Sheet(0), row, column), e);
  }
  void Empty(const std::string& a1) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    store_.Put(Sheet(0), row, column);
  }
  // Puts the formula (without the equals sign) in the cell and returns its result as Show gives it;
  // a formula that does not parse gives "parse error".
  std::string Formula(const std::string& a1, const std::string& text) {
    int32_t row = 0;
    int32_t column = 0;
    Position(a1, &row, &column);
    const std::vector<unsigned short> wide = calc_test::Wide(text.c_str());
    xls_parser_error_t error{};
    xls_packed_expr_t packed{};
    if (xls_parser(wide.data(), nullptr, nullptr, Sheet(0), column, row, &error, &packed) != NO_ERROR ||
        error.code != XLS_PARSE_OK) {
      return "parse error";
    }
    xls_value_t* cell = store_.Put(Sheet(0), row, column);
    xls_create_expr_value(cell, &packed, nullptr);
    xls_recalc_env env = store_.Env(Sheet(0), row, column);
    env.is_1904 = date1904 ? [](void*) { return true; } : nullptr;
    EXPECT_EQ(expr_recalc(&env, cell), NO_ERROR);
    suggested = env.suggested_format;
    return Show(*cell);
  }
  // Evaluates the formula in a cell of its own, far from the data.
  std::string Eval(const std::string& text) { return Formula("Z100", text); }

  bool date1904 = false;
  unsigned short* suggested = nullptr;

 private:
  CellStore store_;
};

}  // namespace function_test
