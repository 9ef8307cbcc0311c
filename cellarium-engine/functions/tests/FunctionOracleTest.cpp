// The worksheet functions against LibreOffice: a committed workbook of cases per family, recalculated
// and stored by LibreOffice (tests/fixtures/make_function_fixtures.py), opened here and recalculated by
// this engine; every case must give LibreOffice's cached result, read with python3-xlrd, or, where the
// case names the reason this engine departs on purpose, the engine's own answer stored beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "cellarium-engine/calc/tests/FormulaTextPrinter.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"

namespace {

using open_test::Document;

std::string FixturePath() {
  return officina::test::SourceDir() + "/cellarium-engine/functions/tests/fixtures/functions.xls";
}

// xlrd's forms by "sheet-name-hex row column".
std::map<std::string, std::string> OracleCells(const std::string& path) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/open/tests/xlrd_cells.py";
  EXPECT_EQ(officina::test::RunPython(script, {path}, &out), 0);
  std::map<std::string, std::string> cells;
  std::istringstream in(out);
  std::string line;
  std::string sheet;
  while (std::getline(in, line)) {
    if (line.rfind("S ", 0) == 0) {
      sheet = line.substr(2);
    } else if (line.rfind("C ", 0) == 0) {
      std::istringstream fields(line.substr(2));
      std::string row;
      std::string column;
      std::string kind;
      std::string value;
      fields >> row >> column >> kind;
      std::getline(fields, value);
      cells[sheet + " " + row + " " + column] = kind + (value.empty() ? " " : value);
    }
  }
  return cells;
}

std::string Decoded(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The engine's answer of a departing case: numbers and texts as stored; an error or a boolean is
// written as its word.
std::string EngineAnswer(const std::string& form) {
  if (form.rfind("T ", 0) != 0) {
    return form;
  }
  static const std::map<std::string, std::string> kWords = {
      {"#NULL!", "E 0"},  {"#DIV/0!", "E 7"}, {"#VALUE!", "E 15"}, {"#REF!", "E 23"}, {"#NAME?", "E 29"},
      {"#NUM!", "E 36"},  {"#N/A", "E 42"},   {"TRUE", "B 1"},     {"FALSE", "B 0"},
  };
  auto word = kWords.find(Decoded(form.substr(2)));
  return word == kWords.end() ? form : word->second;
}

// RATE and IRR agree to 1e-9, relative away from 0: the files' writers stop their solvers earlier.
bool CallsSolver(const xls_packed_expr_t* formula) {
  const xls_expr_t* root = expr_root_expr(formula);
  return root != nullptr && root->op == EXPR_OP_FUNC && (root->func.number == 60 || root->func.number == 62);
}

bool SolverAgrees(const std::string& ours, const std::string& theirs) {
  if (ours.rfind("N ", 0) != 0 || theirs.rfind("N ", 0) != 0) {
    return ours == theirs;
  }
  const double a = std::stod(ours.substr(2));
  const double b = std::stod(theirs.substr(2));
  return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fabs(b));
}

TEST(FunctionOracle, EveryFamilyAgreesWithLibreOfficeOrNamesItsReason) {
  Document document;
  ASSERT_TRUE(document.Load(FixturePath()));
  const std::map<std::string, std::string> oracle = OracleCells(FixturePath());
  ASSERT_FALSE(oracle.empty());
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr), NO_ERROR);
  // A formula the engine cannot represent would leave the whole workbook untracked, and its cases
  // unchecked: every case must be one it reads.
  ASSERT_FALSE(xls_has_unsupported_cells(wb));
  ASSERT_NE(xls_dep_global(wb), nullptr);
  size_t cases = 0;
  size_t departures = 0;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    const std::string name = open_test::Hex16(sheet->name);
    for (uint32_t i = 0; i < cel_cell_cache_count(&sheet->cells); ++i) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, i, &rc);
      ASSERT_NE(cell, nullptr);
      const bool is_case = cell->column == 0 && cell->value.kind == XLS_KIND_FORMULA;
      const std::string ours = open_test::OracleForm(cell->value);
      const uint32_t row = cell->row;
      const bool kept = is_case && xls_expr_keeps_stored_result(&cell->value.formula.expr);
      const bool solver = is_case && CallsSolver(&cell->value.formula.expr);
      const std::string text = !is_case ? std::string()
                                        : "=" + calc_test::FormulaTextPrinter(
                                                    cell_t{static_cast<int32_t>(cell->row), 0},
                                                    [](xls_sheet_t*) { return std::string("S"); })
                                                    .Print(&cell->value.formula.expr);
      cel_cell_cache_release(cell);
      if (!is_case) {
        continue;
      }
      ++cases;
      const std::string at = name + " " + std::to_string(row) + " ";
      const std::string where = Decoded(name) + " row " + std::to_string(row + 1) + " " + text;
      EXPECT_FALSE(kept) << where << " was not recomputed";
      auto reason = oracle.find(at + "1");
      auto theirs = oracle.find(at + "0");
      ASSERT_NE(theirs, oracle.end()) << where;
      if (reason == oracle.end()) {
        // The rounding family is compared to the last digit; the others to about 15 digits.
        const bool exact = Decoded(name) == "Rounding";
        EXPECT_TRUE(solver  ? SolverAgrees(ours, theirs->second)
                    : exact ? open_test::SameForm(ours, theirs->second)
                            : open_test::SameResult(ours, theirs->second))
            << where << ": ours '" << ours << "', LibreOffice '" << theirs->second << "'";
        continue;
      }
      ++departures;
      auto engine = oracle.find(at + "2");
      ASSERT_NE(engine, oracle.end()) << where;
      EXPECT_TRUE(open_test::SameResult(ours, EngineAnswer(engine->second)))
          << where << ": ours '" << ours << "', the engine's answer '" << EngineAnswer(engine->second) << "'";
      std::printf("  departure: %s: %s (LibreOffice '%s', ours '%s')\n", where.c_str(),
                  Decoded(reason->second.substr(2)).c_str(), theirs->second.c_str(), ours.c_str());
    }
  }
  std::printf("function oracle: %zu cases, %zu agree with LibreOffice, %zu departures with their reasons\n", cases,
              cases - departures, departures);
  EXPECT_GT(cases, 250u);
  xls_open_release(&wb);
}

}  // namespace
