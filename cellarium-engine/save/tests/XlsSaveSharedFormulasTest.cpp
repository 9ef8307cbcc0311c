// Shared formulas carried by a cell other than the first of their ranges, as some writers store them:
// the cell whose FORMULA record the SHRFMLA follows names the formula, its cells refer to it by that
// cell, and an unchanged save writes the SHRFMLA back after the same cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/save/tests/SavedFormulas.h"
#include "testsupport/TestText.h"

namespace {

using save_test::Book;

// Every formula cell of every worksheet as "<sheet> <row> <column>" -> "<text> | <result>".
std::map<std::string, std::string> OurFormulas(Book* book) {
  std::map<std::string, std::string> out;
  current_wb_scope scope(book->wb);
  uint32_t worksheet = 0;
  for (uint32_t s = 0; s < book->wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = book->wb->sheets[s];
    if (sheet->type != 0) continue;
    open_test::ForEachCell(&sheet->cells, [&](const xls_cell_t& cell) {
      if (cell.value.kind != XLS_KIND_FORMULA) return;
      uint16_t* text = nullptr;
      std::string printed = "(no text)";
      if (xls_expr_to_input_str(sheet, int32_t(cell.row), int32_t(cell.column), &cell.value.formula.expr, &text,
                                nullptr) == NO_ERROR) {
        printed = officina::test::Narrow(text);
      }
      std::free(text);
      out[std::to_string(worksheet) + " " + std::to_string(cell.row) + " " + std::to_string(cell.column)] =
          printed + " | " + open_test::OracleForm(cell.value);
    });
    ++worksheet;
  }
  return out;
}

// The oracle's answer for one file: SHRFMLA count, the cells naming a shared formula with the cell
// they name and whether it carries one over them, and xlrd's values of those cells.
struct Shared {
  int count = -1;
  std::vector<std::string> named;            // "<sheet> <row> <column> <named row> <named column> <carried>"
  std::map<std::string, std::string> values;  // "<sheet> <row> <column>" -> xlrd's repr
};

std::map<std::string, Shared> Oracle(const std::vector<std::string>& files) {
  std::string out;
  EXPECT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/save/tests/shared_formulas_oracle.py", files, &out),
            0)
      << out;
  std::map<std::string, Shared> answers;
  std::istringstream in(out);
  Shared* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2) continue;
    const std::string rest = line.substr(2);
    if (line[0] == 'F') current = &answers[rest];
    if (current == nullptr) continue;
    if (line[0] == 'S') current->count = std::atoi(rest.c_str());
    if (line[0] == 'E') current->named.push_back(rest);
    if (line[0] == 'V') {
      std::istringstream fields(rest);
      std::string sheet, row, column, value;
      fields >> sheet >> row >> column >> value;
      current->values[sheet + " " + row + " " + column] = value;
    }
  }
  return answers;
}

// Our result of a formula cell and xlrd's value agree: numbers to about 15 digits.
bool SameNumber(const std::string& ours, const std::string& xlrd) {
  const size_t bar = ours.rfind(" | N ");
  if (bar == std::string::npos) return false;
  const double a = std::strtod(ours.c_str() + bar + 5, nullptr), b = std::strtod(xlrd.c_str(), nullptr);
  return a == b || std::abs(a - b) <= 1e-13 * std::max(std::abs(a), std::abs(b));
}

struct SharedCase {
  const char* file;  // in the fixtures folder, or the corpus's with corpus set
  bool corpus;
  int shared_formulas;
  // Some cells of the shared formulas: "<sheet> <row> <column>" and the text and result we read.
  std::vector<std::pair<const char*, const char*>> cells;
};

const SharedCase kSharedCases[] = {
    // C1:C8 =A1*3 carried by C1 over A1:D8; D1:D8 =A1+100 carried by D1 over B1:D8, inside C's range.
    {"shared_hosts.xls", false, 2,
     {{"0 0 2", "=A1*3 | N 3"}, {"0 7 2", "=A8*3 | N 24"}, {"0 0 3", "=A1+100 | N 101"},
      {"0 4 3", "=A5+100 | N 105"}, {"0 7 3", "=A8+100 | N 108"}}},
    // A shared formula over rows 36 to 41 carried by the last cell of its range, its only cell.
    {"57925.xls", true, 2, {}},
    // Four of 41 carried by a cell that is not the first of their ranges, two of them overlapping.
    {"54686_fraction_formats.xls", true, 41, {}},
};

// Opens each case, checks the cells we read, saves it unchanged and reopens the copy: the copy has as
// many SHRFMLA records, each cell names the same cell, which carries a shared formula over it, and we
// read the same formulas and results from the copy; python3-xlrd reads our results in both files, and
// LibreOffice reads the same formulas and results from the fixture and from its copy.
TEST(XlsSaveSharedFormulas, CarriedByALaterCellTheyComeBackAsRead) {
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<const SharedCase*> cases;
  std::vector<std::map<std::string, std::string>> before, after;
  for (const SharedCase& c : kSharedCases) {
    const std::string path = c.corpus ? save_test::Corpus(c.file) : save_test::Fixture(c.file);
    if (c.corpus && !save_test::HaveCorpus(c.file)) continue;
    SCOPED_TRACE(c.file);
    Book book;
    ASSERT_EQ(book.Open(path), NO_ERROR);
    ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
    const auto ours = OurFormulas(&book);
    for (const auto& [cell, expected] : c.cells) {
      const auto it = ours.find(cell);
      EXPECT_EQ(it != ours.end() ? it->second : "(no formula)", expected) << cell;
    }
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(false, &saved), NO_ERROR);
    const std::string copy = dir + "/saved-" + c.file;
    ASSERT_TRUE(officina::test::WriteFileBytes(copy, saved));
    Book reopened;
    ASSERT_EQ(reopened.Open(copy), NO_ERROR);
    files.push_back(path);
    files.push_back(copy);
    cases.push_back(&c);
    before.push_back(ours);
    after.push_back(OurFormulas(&reopened));
  }
  if (cases.empty()) GTEST_SKIP() << "no workbook";
  const auto answers = Oracle(files);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k]->file);
    EXPECT_EQ(after[k], before[k]) << "our formulas and results, original and copy";
    const auto original = answers.find(files[2 * k]), copy = answers.find(files[2 * k + 1]);
    ASSERT_TRUE(original != answers.end() && copy != answers.end());
    EXPECT_EQ(original->second.count, cases[k]->shared_formulas);
    EXPECT_EQ(copy->second.count, cases[k]->shared_formulas);
    EXPECT_EQ(copy->second.named, original->second.named);
    size_t carried = 0;
    for (const std::string& line : copy->second.named) carried += line.back() == '1' ? 1 : 0;
    EXPECT_EQ(carried, copy->second.named.size()) << "cells whose named cell carries no shared formula over them";
    for (const auto* answer : {&original->second, &copy->second}) {
      for (const auto& [cell, value] : answer->values) {
        const auto it = before[k].find(cell);
        ASSERT_NE(it, before[k].end()) << cell;
        EXPECT_TRUE(SameNumber(it->second, value)) << cell << ": ours " << it->second << ", xlrd " << value;
      }
    }
  }
  // LibreOffice reads the fixture and its copy alike: every formula and its result.
  const std::string office = save_test::OfficeFormulaCells({files[0], files[1]});
  if (office.empty()) GTEST_SKIP() << "LibreOffice absent: the fixture's copy was not read back by it";
  const std::string name = std::string(kSharedCases[0].file);
  const std::string stem = name.substr(0, name.rfind('.'));
  const auto read = save_test::OfficeLines(office, stem + ".xlsx");
  const auto saved = save_test::OfficeLines(office, "saved-" + stem + ".xlsx");
  EXPECT_EQ(read.size(), 16u) << office;
  EXPECT_EQ(saved, read);
  EXPECT_NE(std::find(saved.begin(), saved.end(), "D5 =A5+100 | 105"), saved.end()) << office;
}

}  // namespace
