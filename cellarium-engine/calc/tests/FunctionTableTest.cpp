/*
 * Checks the built-in function table against a tab-separated list of expected rows, then checks
 * that list for internal consistency. The two tests that use the list each load it afresh, and a
 * row's number in the list is its index in expr_func_desc. They complement each other: the
 * comparison visits just the numbers the list names, while the consistency test shows that none is
 * repeated. The remaining tests work on the engine alone, covering row lookup at its bounds, the
 * volatile functions and the error evaluator.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "testsupport/TestSupport.h"

namespace {

using calc_test::Narrow;

// One line of the expected table: number, name, minimum, maximum, flags, count, result class,
// argument classes ('-' for none), ignore for circular, and whether the function has an evaluator.
struct ExpectedRow {
  int number;
  std::string name;
  int min_args;
  int max_args;
  unsigned flags;
  int count;
  std::string result_class;
  std::string arg_classes;
  int circular;
  int evaluator;
};

// Blank lines and lines starting with '#' are skipped. A file that cannot be opened gives an empty
// vector, which the callers' size checks then report.
std::vector<ExpectedRow> LoadExpected() {
  std::ifstream in(officina::test::SourceDir() + "/cellarium-engine/calc/tests/data/function_table.tsv");
  std::vector<ExpectedRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    ExpectedRow row;
    std::string cell;
    std::getline(fields, cell, '\t');
    row.number = std::stoi(cell);
    // The name is read up to the tab, so it may contain spaces. The later columns are split on any
    // whitespace, so an empty one would shift those after it; hence the '-' placeholder.
    std::getline(fields, row.name, '\t');
    fields >> row.min_args >> row.max_args >> row.flags >> row.count >> row.result_class >> row.arg_classes >>
        row.circular >> row.evaluator;
    rows.push_back(row);
  }
  return rows;
}

TEST(FunctionTable, EveryRowMatchesTheExpectedTable) {
  const std::vector<ExpectedRow> expected = LoadExpected();
  ASSERT_EQ(expected.size(), 380u);
  ASSERT_EQ(expr_func_desc_count, 380);
  for (const ExpectedRow& want : expected) {
    SCOPED_TRACE("function " + std::to_string(want.number) + " " + want.name);
    // The number is about to index the table, so a bad one ends the test here, whereas the EXPECT
    // mismatches below let the remaining rows be compared.
    ASSERT_GE(want.number, 0);
    ASSERT_LT(want.number, 380);
    const expr_func_row_t& row = expr_func_desc[want.number];
    EXPECT_EQ(Narrow(row.name), want.name);
    EXPECT_EQ(row.min_args, want.min_args);
    EXPECT_EQ(row.max_args, want.max_args);
    EXPECT_EQ(row.flags, want.flags);
    EXPECT_EQ(row.count, want.count);
    if (want.result_class == "-") {
      EXPECT_EQ(row.result_class, 0u);
    } else {
      // The class is stored as a character code, so an expected "V" is compared as 86.
      EXPECT_EQ(row.result_class, static_cast<uint32_t>(want.result_class[0]));
    }
    if (want.arg_classes == "-") {
      EXPECT_EQ(row.arg_classes, nullptr);
    } else {
      // Building a std::string from a null pointer is undefined, so the test must stop first.
      ASSERT_NE(row.arg_classes, nullptr);
      EXPECT_EQ(std::string(row.arg_classes), want.arg_classes);
    }
    EXPECT_EQ(row.ignore_for_circular, want.circular);
    // Every row marked with an evaluator has one and no other row does, except COLUMN, which
    // computes as ROW's mirror.
    const bool mirror = want.name == "COLUMN";
    EXPECT_EQ(row.handler != nullptr, want.evaluator != 0 || mirror) << want.name;
  }
}

TEST(FunctionTable, ExpectedTableIsCompleteAndConsistent) {
  const std::vector<ExpectedRow> expected = LoadExpected();
  std::set<int> numbers;
  int evaluators = 0;
  for (const ExpectedRow& row : expected) {
    numbers.insert(row.number);
    // The sum is a count of evaluators as long as the column holds just 0 or 1.
    evaluators += row.evaluator;
    if ((row.flags & EXPR_FUNC_FIXED_ARGS) != 0) {
      EXPECT_EQ(row.min_args, row.max_args) << row.name;
      EXPECT_EQ(row.count, row.min_args) << row.name;
    }
    if ((row.flags & (EXPR_FUNC_MACRO_SHEET | EXPR_FUNC_UNASSIGNED | EXPR_FUNC_EXTENSION_SLOT)) != 0) {
      EXPECT_EQ(row.max_args, -1) << row.name;
    } else {
      EXPECT_LE(row.max_args, 30) << row.name;
    }
    if ((row.flags & EXPR_FUNC_UNASSIGNED) != 0) {
      // An unassigned row 200, for example, must be named EXCELFUNC200.
      EXPECT_EQ(row.name, "EXCELFUNC" + std::to_string(row.number));
    }
  }
  // The set drops duplicates, so a repeated number among 380 rows would leave fewer than 380
  // entries.
  EXPECT_EQ(numbers.size(), 380u);
  EXPECT_EQ(*numbers.rbegin(), 379);
  EXPECT_EQ(evaluators, 112);
}

TEST(FunctionTable, RowLookupStopsAtTheTableEnd) {
  EXPECT_EQ(expr_func_row(-1), nullptr);
  EXPECT_EQ(expr_func_row(380), nullptr);
  ASSERT_NE(expr_func_row(379), nullptr);
  EXPECT_EQ(Narrow(expr_func_row(4)->name), "SUM");
  // Equality, not a mask test: the extension row may carry no other flag.
  EXPECT_EQ(expr_func_row(EXPR_FUNC_EXTENSION_NUMBER)->flags, EXPR_FUNC_EXTENSION_SLOT);
}

TEST(FunctionTable, VolatileFunctions) {
  std::set<std::string> found;
  for (int i = 0; i < expr_func_desc_count; ++i) {
    if ((expr_func_desc[i].flags & EXPR_FUNC_VOLATILE) != 0) {
      found.insert(Narrow(expr_func_desc[i].name));
    }
  }
  // Comparing whole sets catches both a function that lost the flag and one that gained it.
  EXPECT_EQ(found, (std::set<std::string>{"RAND", "NOW", "TODAY", "INDEX", "CELL", "INDIRECT"}));
}

TEST(FunctionTable, MissingEvaluatorGivesTheEngineError) {
  xls_value_t result{};
  xls_value_t args[2]{};
  xls_value_long(&args[0], 1);
  xls_expr_func_error(&result, nullptr, args, 2);
  ASSERT_EQ(result.kind, XLS_KIND_CONSTANT);
  ASSERT_EQ(result.constant.type, XLS_VALUE_ERROR);
  EXPECT_EQ(result.constant.error, 0x103u);
  EXPECT_EQ(Narrow(xls_error_str(result.constant.error, nullptr)), "#ERR!");
  EXPECT_EQ(args[0].constant.integer, 1);  // the arguments stay the evaluator's
}

}  // namespace
