// Formulas written by LibreOffice and by xlwt: their tokens read into trees that print as openpyxl reads
// the same workbook converted to .xlsx by LibreOffice, and the tokens written back from those trees equal
// the ones in the rewritten workbook that LibreOffice recalculated to the same results
// (fixtures/make_formula_fixtures.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/tests/FormulaRecordScan.h"
#include "cellarium-engine/calc/tests/FormulaTokenHarness.h"
#include "testsupport/TestSupport.h"

namespace {

using calc_test::FakeBook;
using calc_test::FormulaAt;
using calc_test::FormulaKind;
using calc_test::PackedTree;
using calc_test::ScannedBook;
using calc_test::ScannedFormula;
using calc_test::TokenReading;
using Key = std::tuple<int, int, int, int>;  // kind, sheet, row, column

std::string FixturePath(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/calc/tests/fixtures/" + name;
}

// The kind is part of the key because a shared or array formula and the cell at its anchor can
// have the same position.
Key KeyOf(const ScannedFormula& f) {
  return {static_cast<int>(f.kind), f.sheet, f.row, f.column};
}

// The writer has to be told the kind, since the same tree gets other token classes in an array
// formula and offsets in a shared one.
uint32_t ContextOf(FormulaKind kind) {
  return kind == FormulaKind::kShared ? XLS_WRITE_SHARED : (kind == FormulaKind::kArray ? XLS_WRITE_ARRAY : XLS_WRITE_CELL);
}

// A scanned workbook behind the lookup table, with its shared and array formulas read.
class LoadedBook {
 public:
  // Sheets come first because names and formulas refer to them by pointer, and names keep their
  // scanned order because tokens refer to them by position. Ordinary cells are left for the tests,
  // which read them once the shared and array formulas are registered.
  explicit LoadedBook(const std::vector<uint8_t>& stream) : scan_(calc_test::ScanWorkbookStream(stream)) {
    for (const std::string& name : scan_.sheets) book_.AddSheet(name);
    for (const calc_test::ScannedName& name : scan_.names) book_.AddName(name.text, Sheet(name.sheet));
    for (const auto& entry : scan_.externs) book_.AddExtern(entry);
    for (const ScannedFormula& f : scan_.formulas) {
      if (f.kind == FormulaKind::kCell) continue;
      PackedTree tree;
      // A body that cannot be read is left out; cells referring to it then find no shared formula.
      if (Read(f, &tree.expr) != NO_ERROR) continue;
      book_.AddShared(Sheet(f.sheet), f.row, f.column, f.kind == FormulaKind::kArray, tree.expr);
      // The book now owns the tree; without this reset PackedTree would free it a second time.
      tree.expr = {};
    }
  }

  // Gives null for an index outside the scanned sheets, which also serves as the owner of
  // workbook-level names.
  xls_sheet_t* Sheet(int index) const {
    return index >= 0 && static_cast<size_t>(index) < scan_.sheets.size() ? book_.SheetAt(index) : nullptr;
  }

  // Shared formulas are read without a cell: their references are offsets.
  BrmResult Read(const ScannedFormula& f, xls_packed_expr_t* packed, int* unsupported = nullptr) {
    const biff_formula cell = FormulaAt(f.row, f.column);
    return reading_.Read(book_, Sheet(f.sheet), f.bytes, f.token_length,
                         f.kind == FormulaKind::kShared ? nullptr : &cell, packed, unsupported);
  }
  BrmResult ReadBytes(const ScannedFormula& f, const std::vector<uint8_t>& bytes, uint32_t token_length,
                      xls_packed_expr_t* packed) {
    // Keeping the kind, sheet and position makes the new bytes read under the same conditions as
    // the original ones, so both trees can be compared as text.
    ScannedFormula copy = f;
    copy.bytes = bytes;
    copy.token_length = static_cast<uint16_t>(token_length);
    return Read(copy, packed);
  }

  std::string Print(const ScannedFormula& f, const xls_packed_expr_t* packed) const {
    return book_.Printer({f.row, f.column}).Print(packed);
  }

  const ScannedBook& scan() const { return scan_; }
  const FakeBook& book() const { return book_; }

 private:
  ScannedBook scan_;
  FakeBook book_;
  TokenReading reading_;
};

std::vector<uint8_t> LoadFixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  // This failure does not stop the test; the caller goes on with an empty stream.
  EXPECT_TRUE(officina::test::ReadFileBytes(FixturePath(name), &bytes)) << name;
  return bytes;
}

// Each line holds sheet, row, column and the formula text. A missing file gives an empty map,
// which the caller's size check catches.
std::map<Key, std::string> ExpectedTexts(const std::string& set) {
  std::map<Key, std::string> out;
  std::ifstream in(FixturePath(set + "_expected.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int sheet = 0;
    int row = 0;
    int column = 0;
    std::string text;
    fields >> sheet >> row >> column;
    // Skips the one separator after the column, so the rest of the line is the exact text,
    // including spaces that may be intersection operators.
    fields.get();
    std::getline(fields, text);
    out[{static_cast<int>(FormulaKind::kCell), sheet, row, column}] = text;
  }
  return out;
}

// The fixture sets: the workbook LibreOffice wrote, and the one xlwt wrote.
class FormulaTokenSets : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Writers, FormulaTokenSets, ::testing::Values("formulas", "xlwt_formulas"));

TEST_P(FormulaTokenSets, FormulasReadAsOpenpyxlReadsThem) {
  const std::string set = GetParam();
  LoadedBook loaded(LoadFixture(set + ".workbook"));
  const std::map<Key, std::string> expected = ExpectedTexts(set);
  ASSERT_GE(expected.size(), 25u);
  size_t compared = 0;
  for (const ScannedFormula& f : loaded.scan().formulas) {
    if (f.kind != FormulaKind::kCell) continue;
    PackedTree tree;
    int unsupported = 0;
    ASSERT_EQ(loaded.Read(f, &tree.expr, &unsupported), NO_ERROR) << f.sheet << " " << f.row << " " << int{f.column};
    // F1 on the first sheet of the LibreOffice set must not be flagged as unsupported.
    const bool array_formula = set == "formulas" && f.sheet == 0 && f.row == 0 && f.column == 5;
    if (array_formula) EXPECT_EQ(unsupported, 0);
    const auto it = expected.find(KeyOf(f));
    ASSERT_NE(it, expected.end()) << f.sheet << " " << f.row << " " << int{f.column};
    EXPECT_EQ(loaded.Print(f, &tree.expr), it->second) << f.sheet << " " << f.row << " " << int{f.column};
    ++compared;
  }
  // Each formula found its entry above, so equal counts also show that no expected entry lacks a
  // formula.
  EXPECT_EQ(compared, expected.size());
}

// CELLARIUM_TOKEN_DUMP names a folder to receive what the writer produced, for the fixture script.
TEST_P(FormulaTokenSets, WrittenBackAsTheRecalculatedWorkbookHoldsThem) {
  const std::string set = GetParam();
  LoadedBook loaded(LoadFixture(set + ".workbook"));
  const char* dump_dir = std::getenv("CELLARIUM_TOKEN_DUMP");
  std::ofstream dump;
  if (dump_dir != nullptr) dump.open(std::string(dump_dir) + "/" + set + ".tsv");
  ScannedBook rewritten;
  // When dumping, this stays empty, so the rewritten workbook need not exist yet. If the dump file
  // cannot be opened, the normal comparison runs.
  if (!dump.is_open()) rewritten = calc_test::ScanWorkbookStream(LoadFixture(set + "_rewritten.workbook"));
  std::map<Key, const ScannedFormula*> verified;
  // The map points into rewritten.formulas, which must therefore stay unchanged while the map is
  // used.
  for (const ScannedFormula& f : rewritten.formulas) verified[KeyOf(f)] = &f;
  // Indexed by the value of FormulaKind, so the order must match that enum.
  static const char* const kKindNames[] = {"cell", "shared", "array"};

  for (const ScannedFormula& f : loaded.scan().formulas) {
    const std::string where = std::string(kKindNames[static_cast<int>(f.kind)]) + " " + std::to_string(f.sheet) + " " +
                              std::to_string(f.row) + " " + std::to_string(f.column);
    PackedTree tree;
    ASSERT_EQ(loaded.Read(f, &tree.expr), NO_ERROR) << where;
    std::vector<uint8_t> bytes;
    uint32_t token_length = 0;
    ASSERT_EQ(calc_test::WriteTokens(loaded.book(), loaded.Sheet(f.sheet), f.row, f.column, &tree.expr,
                                     ContextOf(f.kind), 0, &bytes, &token_length),
              NO_ERROR)
        << where;
    if (dump.is_open()) {
      dump << where << " " << token_length << " ";
      // Two hex digits a byte, high half first: 0x1E becomes 1e.
      for (uint8_t b : bytes) dump << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
      dump << "\n";
    }
    PackedTree again;
    // This check also runs while dumping, so a dump is not made from bytes that fail to read back
    // unnoticed.
    ASSERT_EQ(loaded.ReadBytes(f, bytes, token_length, &again.expr), NO_ERROR) << where;
    EXPECT_EQ(loaded.Print(f, &again.expr), loaded.Print(f, &tree.expr)) << where;

    if (dump.is_open()) continue;  // making the fixture: nothing to compare with yet
    const auto it = verified.find(KeyOf(f));
    ASSERT_NE(it, verified.end()) << where;
    // Compared apart from the bytes, because a wrong boundary between tokens and extra data could
    // leave the bytes equal.
    EXPECT_EQ(it->second->token_length, token_length) << where;
    EXPECT_EQ(it->second->bytes, bytes) << where;
  }
}

// Real workbooks of many programs: every formula record reads to a tree or to a result code, and every
// tree written back reads again and writes the same bytes a second time.
TEST(FormulaTokenFixtures, CorpusFormulasReadAndWriteBackSafely) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "shared corpus folder absent";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile missing";
  const std::string dir = officina::test::MakeTempDir();
  // The script takes the output folder first, then the workbooks.
  std::vector<std::string> args{dir};
  args.insert(args.end(), files.begin(), files.end());
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/calc/tests/extract_workbook_streams.py", args, &listing),
            0);
  std::istringstream lines(listing);
  std::string line;
  std::map<BrmResult, size_t> results;
  size_t rewritten = 0;
  size_t damaged_records = 0;
  while (std::getline(lines, line)) {
    // Each listing line is an index, a tab and the workbook's name; the index also names the
    // extracted stream, for example 3.bin.
    const std::string index = line.substr(0, line.find('\t'));
    const std::string name = line.substr(line.find('\t') + 1);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(officina::test::ReadFileBytes(dir + "/" + index + ".bin", &stream)) << name;
    LoadedBook loaded(stream);
    damaged_records += loaded.scan().damaged_records;
    for (const ScannedFormula& f : loaded.scan().formulas) {
      PackedTree tree;
      const BrmResult rc = loaded.Read(f, &tree.expr);
      ++results[rc];
      // Damaged and unsupported formulas are accepted in real files, but no other result code is.
      ASSERT_TRUE(rc == NO_ERROR || rc == generalErrUnknownError || rc == kExprErrUnsupportedFormula) << name << " " << rc;
      if (rc != NO_ERROR) continue;
      std::vector<uint8_t> bytes;
      uint32_t length = 0;
      const BrmResult written = calc_test::WriteTokens(loaded.book(), loaded.Sheet(f.sheet), f.row, f.column,
                                                       &tree.expr, ContextOf(f.kind), 0, &bytes, &length);
      ASSERT_TRUE(written == NO_ERROR || written == generalErrUnknownError) << name << " " << written;
      // A tree the writer refuses is not counted as rewritten.
      if (written != NO_ERROR) continue;
      PackedTree again;
      // From here on nothing may fail, since the input is the writer's own output.
      ASSERT_EQ(loaded.ReadBytes(f, bytes, length, &again.expr), NO_ERROR) << name;
      std::vector<uint8_t> second;
      uint32_t second_length = 0;
      ASSERT_EQ(calc_test::WriteTokens(loaded.book(), loaded.Sheet(f.sheet), f.row, f.column, &again.expr,
                                       ContextOf(f.kind), 0, &second, &second_length),
                NO_ERROR)
          << name;
      // The second write is compared with the first, not with the file: the writer may normalize
      // what it read, for instance turning a sum attribute into a SUM call.
      EXPECT_EQ(second, bytes) << name;
      ++rewritten;
    }
  }
  for (const auto& [rc, count] : results) std::printf("result %08x: %zu formulas\n", rc, count);
  std::printf("%zu formulas written back; %zu records with a token length beyond them\n", rewritten, damaged_records);
  // Guards against a run that passes because hardly anything could be read.
  EXPECT_GT(results[NO_ERROR], 1000u);
}

}  // namespace
