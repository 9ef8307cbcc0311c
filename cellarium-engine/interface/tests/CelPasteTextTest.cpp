// Pasting text from outside the workbook (another program's, taken from the system clipboard into a
// file): each field typed at its cell keeping the cell's format, refusals that change nothing, undo
// and redo, a journal replayed after suspend and resume, and the saved workbook as python3-xlrd
// (.xls) or python3-openpyxl (.xlsx) reads it. On the entry-point workbook and its .xlsx twin.
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"

namespace {

using namespace entry_test;

constexpr cel_result kNothingToPaste = 0x07371712;
constexpr cel_result kBeyondSheet = 0x07371713;
constexpr cel_result kDamaged = 0x073700FF;

class PasteText : public BothFixturesTest {
 protected:
  void SetUp() override {
    BothFixturesTest::SetUp();
    clip = docs + "/clipboard.txt";
    clip_path = Wide(clip);
  }

  // Writes the text as the program writes the system clipboard's text, then pastes it at the cell.
  cel_result Paste(int32_t sheet, int32_t column, int32_t row, const std::u16string& text) {
    WriteClip(text);
    return PasteAt(sheet, column, row);
  }
  void WriteClip(const std::u16string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    ASSERT_TRUE(officina::test::WriteFileBytes(clip, std::vector<uint8_t>(bytes, bytes + text.size() * 2)));
  }
  cel_result PasteAt(int32_t sheet, int32_t column, int32_t row) {
    EXPECT_EQ(0u, cel_set_active_sheet(file, sheet));
    const cel_cell_reference at{column, row};
    EXPECT_EQ(0u, cel_select_area(file, &at, &at));
    const cel_copy_target target{1, U16(clip_path)};
    return cel_paste(file, &target.kind);
  }

  // A cell of the Data sheet as the user sees it.
  std::string At(int32_t column, int32_t row) {
    EXPECT_EQ(0u, cel_set_active_sheet(file, kData));
    return ShownCell(file, column, row);
  }
  uint32_t JournalEnd() { return xls_get_eof_pos(file->cmd->log); }

  std::string clip;
  std::u16string clip_path;
};

// The block pasted at H10 in BlockIsTypedCellByCell, as the cells read afterwards.
struct PasteTextExpected {
  int32_t column, row;
  const char* before;
  const char* after;
};

const PasteTextExpected kBlock[] = {
    {7, 9, "|", "1.5|1.5"},
    {8, 9, "|", "word|word"},
    {7, 10, "|", "=$A$1*10|10"},
    {8, 10, "|", "'007|007"},
    {7, 11, "|", "two\tparts|two\tparts"},
    {8, 11, "|", "'=SUM(|=SUM("},
    {9, 11, "|", "|"},
};

const char16_t kBlockText[] =
    u"1.5\tword\r\n=$A$1*10\t'007\n\"two\tparts\"\t=SUM(\t\n";

TEST_P(PasteText, BlockIsTypedCellByCell) {
  for (const PasteTextExpected& e : kBlock) ASSERT_EQ(e.before, At(e.column, e.row));
  ASSERT_EQ(0u, Paste(kData, 7, 9, kBlockText));
  for (const PasteTextExpected& e : kBlock) EXPECT_EQ(e.after, At(e.column, e.row)) << e.column << "," << e.row;
  ASSERT_EQ(0u, cel_undo(file));
  for (const PasteTextExpected& e : kBlock) EXPECT_EQ(e.before, At(e.column, e.row)) << "undone " << e.column << "," << e.row;
  ASSERT_EQ(0u, cel_redo(file));
  for (const PasteTextExpected& e : kBlock) EXPECT_EQ(e.after, At(e.column, e.row)) << "redone " << e.column << "," << e.row;
}

// Cells keep their formats: D3 shows two decimals; an empty field empties A1, which D2 adds up; a
// percentage pasted into a General cell shows as one, as typing it there does.
TEST_P(PasteText, CellsKeepTheirFormatsAndEmptyFieldsEmptyThem) {
  const struct {
    int32_t column, row;
    const char16_t* text;
    std::vector<PasteTextExpected> cells;
  } cases[] = {
      {3, 2, u"7", {{3, 2, "1.5|1.50", "7|7.00"}}},
      {3, 2, u"2.25\n", {{3, 2, "1.5|1.50", "2.25|2.25"}}},
      {0, 0, u"\t9", {{0, 0, "1|1", "|"}, {1, 0, "2|2", "9|9"}, {3, 1, "=A1+B1|3", "=A1+B1|9"}}},
      {0, 1, u"\"quoted \"\"word\"\"\"", {{0, 1, "|", "quoted \"word\"|quoted \"word\""}}},
      {0, 1, u"\"not closed", {{0, 1, "|", "\"not closed|\"not closed"}}},
      {0, 1, u"\xFEFF" u"12%", {{0, 1, "|", "12%|12%"}}},
  };
  for (const auto& c : cases) {
    for (const PasteTextExpected& e : c.cells) ASSERT_EQ(e.before, At(e.column, e.row));
    ASSERT_EQ(0u, Paste(kData, c.column, c.row, c.text));
    for (const PasteTextExpected& e : c.cells) EXPECT_EQ(e.after, At(e.column, e.row)) << e.column << "," << e.row;
    ASSERT_EQ(0u, cel_undo(file));
    for (const PasteTextExpected& e : c.cells) EXPECT_EQ(e.before, At(e.column, e.row)) << "undone " << e.column << "," << e.row;
  }
}

TEST_P(PasteText, RefusalsChangeNothing) {
  const cel_result missing = [&] {
    clip = docs + "/missing.txt";
    clip_path = Wide(clip);
    return PasteAt(kData, 7, 9);
  }();
  EXPECT_NE(0u, missing) << "a missing file";
  clip = docs + "/clipboard.txt";
  clip_path = Wide(clip);
  const struct {
    const char* name;
    int32_t sheet, column, row;
    std::u16string text;
    cel_result expected;
  } cases[] = {
      {"nothing", kData, 7, 9, u"", kNothingToPaste},
      {"only a byte-order mark", kData, 7, 9, u"\xFEFF", kNothingToPaste},
      {"beyond the last column", kData, 255, 0, u"a\tb", kBeyondSheet},
      {"beyond the last row", kData, 0, 65535, u"a\nb", kBeyondSheet},
      {"wider than the sheet", kData, 0, 0, std::u16string(256, u'\t') + u"x", kBeyondSheet},
      {"onto a merged range", kMerged, 0, 0, u"a\tb\nc\td", kMergedRange},
      {"onto a locked cell", kProtected, 0, 0, u"5", kLockedCell},
  };
  for (const auto& c : cases) {
    const uint32_t end = JournalEnd();
    EXPECT_EQ(c.expected, Paste(c.sheet, c.column, c.row, c.text)) << c.name;
    EXPECT_EQ(end, JournalEnd()) << c.name << ": recorded";
  }
  // Half a character: not text of the program's.
  ASSERT_TRUE(officina::test::WriteFileBytes(clip, {'a', 0, 'b'}));
  EXPECT_EQ(kDamaged, PasteAt(kData, 7, 9));
  const cel_copy_target without{1, nullptr};
  EXPECT_EQ(kInvalid, cel_paste(file, &without.kind));
  EXPECT_EQ("|", At(7, 9));
  // The protected sheet's unlocked cell takes a paste.
  EXPECT_EQ(0u, Paste(kProtected, 1, 1, u"6"));
}

// B1's field reads B1 itself: its write is refused as circular after A1 was written. The paste is
// taken back whole and recorded nowhere.
TEST_P(PasteText, APasteThatFailsPartWayIsTakenBack) {
  const uint32_t end = JournalEnd();
  EXPECT_EQ(0x07371717u, Paste(kData, 0, 0, u"5\t=B1"));
  EXPECT_EQ(end, JournalEnd());
  EXPECT_EQ("1|1", At(0, 0));
  EXPECT_EQ("2|2", At(1, 0));
  EXPECT_EQ("=A1+B1|3", At(3, 1));
  EXPECT_EQ(0x0737171Bu, cel_undo(file)) << "nothing was recorded";
}

TEST_P(PasteText, AFieldLongerThanACellHoldsIsCut) {
  ASSERT_EQ(0u, Paste(kData, 7, 9, std::u16string(40000, u'a') + u"\tb"));
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  const cel_cell_reference h10{7, 9};
  ASSERT_EQ(0u, cel_select_cell(file, &h10));
  std::vector<uint16_t> contents(60000, 0);
  uint16_t capacity = 60000;
  ASSERT_EQ(0u, cel_get_cell_contents(file, contents.data(), &capacity));
  const std::u16string kept(reinterpret_cast<const char16_t*>(contents.data()));
  EXPECT_EQ(32767u, kept.size());
  EXPECT_EQ(std::u16string::npos, kept.find_first_not_of(u'a'));
  EXPECT_EQ("b|b", At(8, 9));
}

// The journal of a paste from outside brings it back after suspend and resume; undo then still
// takes it back; the saved workbook reads the pasted values.
TEST_P(PasteText, ReplayedUndoneAndSaved) {
  cel_close_file(file);
  uint32_t signature[2] = {};
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  ASSERT_EQ(0u, Paste(kData, 7, 9, kBlockText));
  ASSERT_EQ(0u, Paste(kData, 3, 2, u"4"));
  ASSERT_EQ(0u, cel_file_suspend_file(file));
  const std::u16string name = Wide(path);
  ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(name), uint32_t(name.size()), nullptr, 0, signature));
  for (const PasteTextExpected& e : kBlock) EXPECT_EQ(e.after, At(e.column, e.row)) << "resumed " << e.column << "," << e.row;
  EXPECT_EQ("4|4.00", At(3, 2));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("1.5|1.50", At(3, 2));
  EXPECT_EQ("1.5|1.5", At(7, 9));
  ASSERT_EQ(0u, cel_save_file(file, signature));

  const char* read = GetParam() == CEL_FORMAT_XLS
                         ? "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "s = b.sheet_by_name('Data')\n"
                           "for r in range(2, 12):\n"
                           "    for c in (3, 7, 8):\n"
                           "        if r < s.nrows and c < s.ncols and s.cell_type(r, c) != 0:\n"
                           "            f = b.format_map[b.xf_list[s.cell_xf_index(r, c)].format_key].format_str\n"
                           "            print(r, c, repr(s.cell_value(r, c)), f)\n"
                         : "import sys, warnings, openpyxl\n"
                           "warnings.simplefilter('ignore')\n"
                           "s = openpyxl.load_workbook(sys.argv[1])['Data']\n"
                           "for r in range(2, 12):\n"
                           "    for c in (3, 7, 8):\n"
                           "        v = s.cell(r + 1, c + 1)\n"
                           "        if v.value is not None:\n"
                           "            x = float(v.value) if isinstance(v.value, (int, float)) else v.value\n"
                           "            print(r, c, repr(x), v.number_format)\n";
  const bool xls = GetParam() == CEL_FORMAT_XLS;
  if (!officina::test::PythonHasModules({xls ? "xlrd" : "openpyxl"})) GTEST_SKIP() << "no python3 oracle: skipped";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", read, path}, &out)) << out;
  // xlrd reads the formula's stored result, openpyxl its text.
  std::ostringstream expected;
  expected << "2 3 1.5 0.00\n"
           << "9 7 1.5 General\n9 8 'word' General\n"
           << "10 7 " << (xls ? "10.0" : "'=$A$1*10'") << " General\n10 8 '007' General\n"
           << "11 7 'two\\tparts' General\n11 8 '=SUM(' General\n";
  EXPECT_EQ(expected.str(), out);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PasteText, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

}  // namespace
