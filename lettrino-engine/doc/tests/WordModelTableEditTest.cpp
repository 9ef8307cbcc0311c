// Tables and rows inserted into edits.doc (made by fixtures/make_edit_doc.py): a table of cases (a
// table at a caret in a paragraph, mid-paragraph, inside a cell, rows above and below one and two
// rows, tab in the last cell), each checked after the edit, after undo and after redo, then saved:
// the copies reopened by the model and read by antiword and LibreOffice (rows, cells and texts).
// Also the column commands, which change nothing, and row formats rewritten (widths, height,
// alignment, cell descriptors) with the same checks and LibreOffice's geometry of the copies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/RecordingResourceManager.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace table_edit_tests {

// Main text of edits.doc, | for paragraph marks and # for cell and row marks.
const std::string kOriginal = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";
constexpr unsigned kGamma = 19, kA1 = 25, kA2 = 32, kB2 = 35;
// LibreOffice's reading of the fixture's table.
const char* const kTable = "W 1 2,2 A1;B1/A2;B2";

struct TableDocument {
  explicit TableDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    extender.SetAppState(&state);
    extender.SetResourceManager(&resources);
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  ~TableDocument() { model.CloseFile(); }

  BrmResult Select(const std::vector<DSelection>& selections) {
    return model.GetSelectionChanger()->SetSelection(kDomainMain, static_cast<unsigned>(selections.size()),
                                                     selections.data(), kSelectionSourceModel, kNoLimit, kNoLimit);
  }
  std::vector<DSelection> Selections() {
    unsigned count = 0;
    const DSelection* selections = nullptr;
    EXPECT_EQ(model.GetSelection(kDomainMain, &count, &selections), NO_ERROR);
    return std::vector<DSelection>(selections, selections + count);
  }
  std::string Text() { return StoryText(model, kDomainMain); }
  // The letters and digits of the main text outside field codes, as antiword gives them.
  std::string Letters() {
    unsigned end = 0;
    VString text;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    EXPECT_EQ(model.GetText(kDomainMain, 0, end, &text), NO_ERROR);
    std::u16string units;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) units.push_back(static_cast<char16_t>(text.GetUCharAt(i)));
    return LettersOutsideFieldCodes(units);
  }
  unsigned Depth(unsigned cp) {
    wdSmallPAP pap;
    EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
    return pap.fInTable != 0 ? (pap.itap > 0 ? static_cast<unsigned>(pap.itap) : 1u) : 0u;
  }
  // The row around a main-story position at a depth.
  wdSmallTAP Row(unsigned cp, unsigned depth) {
    wdSmallTAP tap;
    unsigned start = 0, end = 0;
    EXPECT_EQ(model.GetRowFormat(kDomainMain, cp, depth, &start, &end, &tap), NO_ERROR) << cp;
    return tap;
  }

  std::string folder;
  FakeExtender extender;
  DAppState state;
  RecordingResourceManager resources;
  VFile file;
  DWordModel model;
  BrmResult opened = NO_ERROR;
};

std::string FixturePath() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc"; }

struct TableCase {
  const char* name;
  std::vector<DSelection> selections;
  std::function<BrmResult(TableDocument&)> edit;
  unsigned at;                          // every case inserts marks only: where, and which
  std::string inserted;
  std::vector<DSelection> after;        // the selections afterwards
  std::vector<std::string> office;      // LibreOffice's tables of the saved copy
  std::function<void(TableDocument&)> check;  // what else holds (may be null)

  std::string Expected(const std::string& original) const { return std::string(original).insert(at, inserted); }
};

BrmResult Tab(TableDocument& d) {
  VString tab;
  const unsigned short unit = '\t';
  tab.SetString(&unit, 1, VString::kEncodingUTF16LE);
  return d.model.SetText(&tab, 0x20);
}

const std::vector<TableCase>& Cases() {
  static const std::vector<TableCase> cases = {
      {"table of two rows and three columns at a paragraph's start", {{kGamma, kGamma}},
       [](TableDocument& d) { return d.model.InsertTable(2, 3); }, kGamma, "########", {{kGamma, kGamma}},
       {"W 1 3,3 ;;/;;", kTable},
       [](TableDocument& d) {
         EXPECT_EQ(d.Depth(kGamma), 1u);
         EXPECT_EQ(d.Depth(kGamma + 8), 0u);
         const wdSmallTAP row = d.Row(kGamma + 4, 1);
         EXPECT_EQ(row.itcMac, 3);
         EXPECT_LT(row.rgdxaCenter[0], row.rgdxaCenter[1]);
         EXPECT_LT(row.rgdxaCenter[2], row.rgdxaCenter[3]);
       }},
      // A row of 63 cells is too long for a property page: its definition goes to the Data stream, which
      // edits.doc gets made for it.
      {"no rows and a hundred columns inside a paragraph: one row of 63 cells after a split", {{2, 2}}, [](TableDocument& d) { return d.model.InsertTable(0, 100); }, 2, "|" + std::string(64, '#'),
       {{3, 3}}, {"W 1 63 " + std::string(62, ';'), kTable},
       [](TableDocument& d) {
         EXPECT_EQ(d.Depth(0), 0u);
         EXPECT_EQ(d.Row(3, 1).itcMac, 63);
       }},
      {"table inside a cell is nested and fits the cell", {{kA1, kA1}},
       [](TableDocument& d) { return d.model.InsertTable(1, 2); }, kA1, "|||", {{kA1, kA1}},
       // LibreOffice reads an empty paragraph before a table nested at a cell's start.
       {"W 1 2,2 |A1;B1/A2;B2", "W 2 2 ;"},
       [](TableDocument& d) {
         EXPECT_EQ(d.Depth(kA1), 2u);
         EXPECT_EQ(d.Depth(kA1 + 3), 1u);
         const wdSmallTAP outer = d.Row(kA1 + 3, 1);
         const wdSmallTAP inner = d.Row(kA1, 2);
         EXPECT_EQ(inner.itcMac, 2);
         EXPECT_LE(inner.rgdxaCenter[2] - inner.rgdxaCenter[0], outer.rgdxaCenter[1] - outer.rgdxaCenter[0]);
       }},
      {"a row above one row", {{kA2 + 1, kA2 + 1}},
       [](TableDocument& d) { return d.model.InsertRows(LTN_INSERT_BEFORE); }, kA2, "###", {{kA2, kA2 + 2}},
       {"W 1 2,2,2 A1;B1/;/A2;B2"}, [](TableDocument& d) { EXPECT_EQ(d.Row(kA2, 1).itcMac, 2); }},
      {"a row below one row", {{kA1, kA1}},
       [](TableDocument& d) { return d.model.InsertRows(LTN_INSERT_AFTER); }, kA2, "###", {{kA2, kA2 + 2}},
       {"W 1 2,2,2 A1;B1/;/A2;B2"},
       [](TableDocument& d) {
         // The copy has its template's row definition.
         const wdSmallTAP copy = d.Row(kA2, 1), original = d.Row(kA1, 1);
         EXPECT_EQ(copy.itcMac, original.itcMac);
         for (int i = 0; i <= copy.itcMac; ++i) EXPECT_EQ(copy.rgdxaCenter[i], original.rgdxaCenter[i]) << i;
       }},
      {"two rows below two selected rows", {{kA1 + 1, kB2}},
       [](TableDocument& d) { return d.model.InsertRows(LTN_INSERT_AFTER); }, 39, "######", {{39, 41}, {42, 44}},
       {"W 1 2,2,2,2 A1;B1/A2;B2/;/;"}, nullptr},
      {"two rows above two selected rows", {{kA1, kB2 + 1}},
       [](TableDocument& d) { return d.model.InsertRows(LTN_INSERT_BEFORE); }, kA1, "######",
       {{kA1, kA1 + 2}, {kA1 + 3, kA1 + 5}}, {"W 1 2,2,2,2 ;/;/A1;B1/A2;B2"}, nullptr},
      {"tab in the last cell adds a row and goes into it", {{kB2, kB2}},
       [](TableDocument& d) {
         d.state.SetAppEditMode(DAppState::kEditModeNormal);
         return Tab(d);
       },
       39, "###", {{39, 39}},
       {"W 1 2,2,2 A1;B1/A2;B2/;"}, nullptr},
  };
  return cases;
}

void ExpectSelections(TableDocument& d, const std::vector<DSelection>& expected) {
  const std::vector<DSelection> got = d.Selections();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].start, expected[i].start) << i;
    EXPECT_EQ(got[i].end, expected[i].end) << i;
  }
}

struct SavedCopy {
  std::string path;
  std::string text;
  const TableCase* c;
  bool edited;  // else undone
};

// Every case edited, undone and redone; the undone and redone documents saved as copies.
std::vector<SavedCopy> RunCases(const std::string& out) {
  std::vector<SavedCopy> saved;
  for (const TableCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TableDocument d(FixturePath());
    EXPECT_EQ(d.opened, NO_ERROR);
    if (d.opened != NO_ERROR) continue;
    const std::string original = d.Text();
    const std::string expected = c.Expected(original);
    EXPECT_EQ(d.Select(c.selections), NO_ERROR);
    EXPECT_EQ(c.edit(d), NO_ERROR);
    EXPECT_EQ(d.Text(), expected);
    ExpectSelections(d, c.after);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    if (c.check) c.check(d);
    auto save = [&](const std::string& text, bool edited) {
      const std::string path = out + "/table" + std::to_string(saved.size()) + ".doc";
      VFile copy;
      EXPECT_EQ(copy.Init(path.c_str()), NO_ERROR);
      EXPECT_EQ(d.model.CopyFileAs(&copy), NO_ERROR);
      saved.push_back({path, text, &c, edited});
    };
    EXPECT_EQ(d.model.Undo(), NO_ERROR);
    EXPECT_EQ(d.Text(), original);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    save(original, false);
    EXPECT_EQ(d.model.Redo(), NO_ERROR);
    EXPECT_EQ(d.Text(), expected);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    if (c.check) c.check(d);
    save(expected, true);
  }
  return saved;
}

TEST(WordModelTableEdit, InsertionsReadBackUndoRedoAndSave) {
  // One folder for every run, so that LibreOffice's answer is kept while the copies stay the same.
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_table_edit_copies";
  ::mkdir(out.c_str(), 0700);
  const std::vector<SavedCopy> saved = RunCases(out);
  ASSERT_EQ(saved.size(), 2 * Cases().size());
  std::vector<std::string> files;
  for (const SavedCopy& s : saved) files.push_back(s.path);
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  for (const SavedCopy& s : saved) {
    SCOPED_TRACE(s.path + " of " + s.c->name + (s.edited ? "" : " undone"));
    TableDocument reopened(s.path);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    auto found = antiword.find(s.path);
    ASSERT_NE(found, antiword.end());
    EXPECT_EQ(found->second, reopened.Letters());
    EXPECT_EQ(reopened.Text(), s.text);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    if (s.edited && s.c->check) s.c->check(reopened);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> args = {"--tables"};
  args.insert(args.end(), files.begin(), files.end());
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", args, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  for (const SavedCopy& s : saved) {
    SCOPED_TRACE(s.path + " of " + s.c->name + (s.edited ? "" : " undone"));
    EXPECT_EQ(lines[s.path], s.edited ? s.c->office : std::vector<std::string>{kTable});
  }
}

// Outside a table there are no rows to copy, and in a table no table goes over a selection; tab in
// the last cell outside the normal edit mode adds nothing.
TEST(WordModelTableEdit, RefusedInsertionsChangeNothing) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  ASSERT_EQ(d.Select({{3, 3}}), NO_ERROR);
  EXPECT_EQ(d.model.InsertRows(LTN_INSERT_AFTER), NO_ERROR);
  ASSERT_EQ(d.Select({{kA1, kA1 + 1}}), NO_ERROR);
  EXPECT_EQ(d.model.InsertTable(2, 2), NO_ERROR);
  EXPECT_EQ(d.model.InsertRows(static_cast<ltn_insertion_location_type>(7)), generalErrInvalidParameter);
  d.state.SetAppEditMode(DAppState::kEditModeCaretOnly);
  ASSERT_EQ(d.Select({{kB2, kB2}}), NO_ERROR);
  EXPECT_EQ(Tab(d), NO_ERROR);
  EXPECT_EQ(d.Text(), kOriginal);
  bool undo = true;
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_FALSE(undo);
}

// The non-empty lines of a text, blank runs shortened to one and trimmed, each as "0 line <text>\n".
std::string TableEditShownLines(const std::string& text) {
  std::string lines, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    std::string shown;
    for (const char c : line) {
      const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
      if (!blank) {
        shown += c;
      } else if (!shown.empty() && shown.back() != ' ') {
        shown += ' ';
      }
    }
    if (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (!shown.empty()) lines += "0 line " + shown + "\n";
  }
  return lines;
}

// antiword matches the rows it finds in the paragraph runs, in file order, one after the other against
// the text, each from the file position of its first cell's run: a table inserted after every other
// table (at Omega) is read as rows once those runs start where the row's text starts, the texts typed
// into its second cells on their rows. (Text typed into a row's first cell later lies before the row's
// start in the file, and antiword shows it above the row; a table inserted before another one comes
// after it in the file, and antiword reads no rows there at all.)
TEST(WordModelTableEdit, ATableInsertedAfterTheOthersIsReadAsRowsByAntiword) {
  const std::string copy = officina::test::MakeTempDir() + "/table_at_end.doc";
  {
    TableDocument d(FixturePath());
    ASSERT_EQ(d.opened, NO_ERROR);
    constexpr unsigned kOmega = 39;
    ASSERT_EQ(d.Select({{kOmega, kOmega}}), NO_ERROR);
    ASSERT_EQ(d.model.InsertTable(2, 2), NO_ERROR);
    for (const auto& [at, text] : {std::pair<unsigned, const char*>{kOmega + 4, "Y2"}, {kOmega + 1, "Y1"}}) {
      ASSERT_EQ(d.Select({{at, at}}), NO_ERROR);
      VString typed;
      typed.Copy(text, VString::kEncodingWindows1252);
      ASSERT_EQ(d.model.SetText(&typed, 0), NO_ERROR);
    }
    EXPECT_EQ(d.Text(), "Alpha one|Beta two|Gamma|A1#B1##A2#B2###Y1###Y2##Omega|");
    VFile file;
    ASSERT_EQ(file.Init(copy.c_str()), NO_ERROR);
    ASSERT_EQ(d.model.CopyFileAs(&file), NO_ERROR);
  }
  std::string answer;
  ASSERT_EQ(officina::test::RunCommand({"/usr/bin/antiword", "-w", "0", copy}, &answer), 0) << answer;
  EXPECT_EQ(TableEditShownLines(answer),
            "0 line Alpha one\n0 line Beta two\n0 line Gamma\n0 line |A1 |B1 |\n0 line |A2 |B2 |\n"
            "0 line | |Y1 |\n0 line | |Y2 |\n0 line Omega\n");
}

TEST(WordModelTableEdit, ColumnCommandsShowTheUnavailableMessage) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  ASSERT_EQ(d.Select({{kA1, kA1}}), NO_ERROR);
  EXPECT_EQ(d.model.InsertColumns(LTN_INSERT_AFTER), NO_ERROR);
  EXPECT_EQ(d.model.DeleteColumns(), NO_ERROR);
  EXPECT_EQ(d.resources.customMessages, 2u);
  EXPECT_EQ(d.Text(), kOriginal);
  bool undo = true;
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_FALSE(undo);
}

// A row end whose properties claim no cells, or more cells than they hold: a table nested in its
// cell gets a result code and nothing changes.
TEST(WordModelTableEdit, DamagedRowPropertiesGetAResultCode) {
  for (uint8_t claimed : {uint8_t(0), uint8_t(200)}) {
    SCOPED_TRACE(static_cast<int>(claimed));
    TableDocument d(FixturePath());
    ASSERT_EQ(d.opened, NO_ERROR);
    // istd 0, in table, row end, a row definition of `claimed` cells with one boundary.
    const uint8_t grpprl[] = {0, 0, 0x16, 0x24, 1, 0x17, 0x24, 1, 0x08, 0xD6, 4, 0, claimed, 0, 0};
    bool applied = false;
    ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, true), NO_ERROR);
    ASSERT_EQ(d.model.ApplyPapxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, kA1 + 6, kA1 + 7, grpprl,
                                                    sizeof grpprl, &applied),
              NO_ERROR);
    ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
    ASSERT_EQ(d.Select({{kA1, kA1}}), NO_ERROR);
    EXPECT_EQ(d.model.InsertTable(1, 2), wdmErrEntryIndexOutOfRange);
    EXPECT_EQ(d.Text(), kOriginal);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  }
}

// Kind 2 at a caret in a cell (a nested table may go there) but not over a selection in it.
TEST(WordModelTableEdit, InsertTableIsPossibleAtACaretInACell) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  bool possible = false;
  ASSERT_EQ(d.Select({{kA2, kA2}}), NO_ERROR);
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_TABLE, &possible), NO_ERROR);
  EXPECT_TRUE(possible);
  ASSERT_EQ(d.Select({{kA2, kA2 + 1}}), NO_ERROR);
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_TABLE, &possible), NO_ERROR);
  EXPECT_FALSE(possible);
  ASSERT_EQ(d.Select({{kA1, kB2}}), NO_ERROR);
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_INSERT_TABLE, &possible), NO_ERROR);
  EXPECT_FALSE(possible);
}

// Row formats of edits.doc: each rewrites one row from its record, which is then read back after the
// edit, after undo (the original's) and redo, in the reopened copies, and by LibreOffice ("G" lines:
// alignment, cell widths in thousandths of the table, row heights).
struct RowFormatCase {
  const char* name;
  unsigned row;                                   // a position in the row
  std::function<void(wdSmallTAP&)> change;        // of the row's record
  bool descriptorsOnly;                           // UpdateRowFormat, else SetRowFormat
  std::vector<std::string> office;                // LibreOffice's W and G lines of the edited copy
};

const std::vector<RowFormatCase>& RowFormatCases() {
  static const std::vector<RowFormatCase> cases = {
      {"first row's cells a quarter and three quarters wide", kA1,
       [](wdSmallTAP& t) { t.rgdxaCenter[1] = int16_t(t.rgdxaCenter[0] + (t.rgdxaCenter[2] - t.rgdxaCenter[0]) / 4); },
       false, {kTable, "G left 250,750/500,500 -,-"}},
      {"second row's cells half as wide", kA2,
       [](wdSmallTAP& t) {
         for (int i = 1; i <= 2; ++i) t.rgdxaCenter[i] = int16_t(t.rgdxaCenter[0] + (t.rgdxaCenter[i] - t.rgdxaCenter[0]) / 2);
       },
       // LibreOffice fills the narrower row up with a cell of its own.
       false, {"W 1 2,3 A1;B1/A2;B2;", "G left 500,500/250,250,500 -,-"}},
      {"second row at least half an inch high", kA2, [](wdSmallTAP& t) { t.dyaRowHeight = 720; }, false,
       {kTable, "G left 500,500/500,500 -,720"}},
      {"first row centred", kA1, [](wdSmallTAP& t) { t.jc = 1; }, false, {kTable, "G center 500,500/500,500 -,-"}},
      {"first row's cells merged by their descriptors", kA1,
       [](wdSmallTAP& t) {
         t.rgtc[0].words[0] = uint16_t(t.rgtc[0].words[0] | 1);
         t.rgtc[1].words[0] = uint16_t(t.rgtc[1].words[0] | 2);
       },
       // LibreOffice keeps the first merged cell's text only.
       true, {"W 1 1,2 A1/A2;B2", "G left 1000/500,500 -,-"}},
  };
  return cases;
}

void ExpectSameRow(const wdSmallTAP& got, const wdSmallTAP& expected) {
  EXPECT_EQ(got.itcMac, expected.itcMac);
  EXPECT_EQ(got.jc, expected.jc);
  EXPECT_EQ(got.dyaRowHeight, expected.dyaRowHeight);
  for (int i = 0; i <= got.itcMac && i <= int(kMaxTableCells); ++i)
    EXPECT_EQ(got.rgdxaCenter[i], expected.rgdxaCenter[i]) << i;
  for (int i = 0; i < got.itcMac && i < int(kMaxTableCells); ++i) EXPECT_EQ(got.rgtc[i].rgf(), expected.rgtc[i].rgf()) << i;
}

BrmResult FormatRow(TableDocument& d, const RowFormatCase& c, wdSmallTAP row) {
  BrmResult rc = d.model.StartLinkedChange(kChangeFormat, true);
  if (rc == NO_ERROR) rc = c.descriptorsOnly ? d.model.UpdateRowFormat(&row, c.row, 1) : d.model.SetRowFormat(&row, c.row, 1);
  const BrmResult ended = d.model.EndLinkedChange();
  return rc != NO_ERROR ? rc : ended;
}

TEST(WordModelTableEdit, RowFormatsReadBackUndoRedoAndSave) {
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_row_format_copies";
  ::mkdir(out.c_str(), 0700);
  struct Copy {
    std::string path;
    const RowFormatCase* c;
    wdSmallTAP row;  // as the case leaves it, or the original when undone
    bool edited;
  };
  std::vector<Copy> copies;
  for (const RowFormatCase& c : RowFormatCases()) {
    SCOPED_TRACE(c.name);
    TableDocument d(FixturePath());
    ASSERT_EQ(d.opened, NO_ERROR);
    const wdSmallTAP original = d.Row(c.row, 1);
    const wdSmallTAP other = d.Row(c.row == kA1 ? kA2 : kA1, 1);
    wdSmallTAP changed = original;
    c.change(changed);
    ASSERT_EQ(FormatRow(d, c, changed), NO_ERROR);
    ExpectSameRow(d.Row(c.row, 1), changed);
    ExpectSameRow(d.Row(c.row == kA1 ? kA2 : kA1, 1), other);
    EXPECT_EQ(d.Text(), kOriginal);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    auto save = [&](const wdSmallTAP& row, bool edited) {
      const std::string path = out + "/row" + std::to_string(copies.size()) + ".doc";
      VFile copy;
      EXPECT_EQ(copy.Init(path.c_str()), NO_ERROR);
      EXPECT_EQ(d.model.CopyFileAs(&copy), NO_ERROR);
      copies.push_back({path, &c, row, edited});
    };
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    ExpectSameRow(d.Row(c.row, 1), original);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    save(original, false);
    ASSERT_EQ(d.model.Redo(), NO_ERROR);
    ExpectSameRow(d.Row(c.row, 1), changed);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    save(changed, true);
  }
  std::vector<std::string> files = {"--geometry"};
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.path + " of " + copy.c->name + (copy.edited ? "" : " undone"));
    TableDocument reopened(copy.path);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(reopened.Text(), kOriginal);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    ExpectSameRow(reopened.Row(copy.c->row, 1), copy.row);
    files.push_back(copy.path);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", files, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  const std::vector<std::string> unchanged = {kTable, "G left 500,500/500,500 -,-"};
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.path + " of " + copy.c->name + (copy.edited ? "" : " undone"));
    EXPECT_EQ(lines[copy.path], copy.edited ? copy.c->office : unchanged);
  }
}

// Records no row can have, rows whose properties are damaged and positions outside tables get a
// result code and change nothing.
TEST(WordModelTableEdit, RowFormatsRefusedChangeNothing) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  const wdSmallTAP original = d.Row(kA1, 1);
  wdSmallTAP none = original, tooMany = original, backwards = original;
  none.itcMac = 0;
  tooMany.itcMac = 64;
  backwards.rgdxaCenter[1] = int16_t(backwards.rgdxaCenter[2] + 10);
  for (wdSmallTAP* row : {&none, &tooMany, &backwards}) {
    EXPECT_EQ(d.model.SetRowFormat(row, kA1, 1), generalErrInvalidParameter);
    EXPECT_EQ(d.model.UpdateRowFormat(row, kA1, 1), generalErrInvalidParameter);
  }
  wdSmallTAP row = original;
  EXPECT_EQ(d.model.SetRowFormat(nullptr, kA1, 1), generalErrNULLPointer);
  EXPECT_EQ(d.model.SetRowFormat(&row, 3, 1), generalErrInvalidParameter) << "outside the table";
  EXPECT_EQ(d.model.UpdateRowFormat(&row, kA1, 2), generalErrInvalidParameter) << "no row that deep";
  ExpectSameRow(d.Row(kA1, 1), original);
  bool undo = true;
  EXPECT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_FALSE(undo);
  for (uint8_t claimed : {uint8_t(0), uint8_t(200)}) {
    SCOPED_TRACE(static_cast<int>(claimed));
    TableDocument damaged(FixturePath());
    ASSERT_EQ(damaged.opened, NO_ERROR);
    const uint8_t grpprl[] = {0, 0, 0x16, 0x24, 1, 0x17, 0x24, 1, 0x08, 0xD6, 4, 0, claimed, 0, 0};
    bool applied = false;
    ASSERT_EQ(damaged.model.StartLinkedChange(kChangeFormat, true), NO_ERROR);
    ASSERT_EQ(damaged.model.ApplyPapxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, kA1 + 6, kA1 + 7, grpprl,
                                                          sizeof grpprl, &applied),
              NO_ERROR);
    ASSERT_EQ(damaged.model.EndLinkedChange(), NO_ERROR);
    EXPECT_EQ(damaged.model.SetRowFormat(&row, kA1, 1), wdmErrEntryIndexOutOfRange);
    EXPECT_EQ(damaged.model.UpdateRowFormat(&row, kA1, 1), wdmErrEntryIndexOutOfRange);
    EXPECT_EQ(damaged.model.VerifyData(), NO_ERROR);
  }
}

// The span of the selected cells: from the first selected cell's left edge to the right edge of the
// last cell the selection reaches, in the row of the earlier selection; nothing outside tables.
TEST(WordModelTableEdit, ColumnSpanOfTheSelectedCells) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  const wdSmallTAP first = d.Row(kA1, 1), second = d.Row(kA2, 1);
  struct SpanCase {
    std::vector<DSelection> selections;
    int left, right;
    unsigned tableStart;
  };
  const SpanCase cases[] = {
      {{{kA1, kA1}}, first.rgdxaCenter[0], first.rgdxaCenter[1], kA1},
      {{{kA1, kA1 + 4}}, first.rgdxaCenter[0], first.rgdxaCenter[2], kA1},
      {{{kB2 + 1, kA1 + 1}}, first.rgdxaCenter[0], first.rgdxaCenter[2], kA1},
      {{{kB2, kB2}, {kA2, kA2}}, second.rgdxaCenter[0], second.rgdxaCenter[1], kA1},
      {{{kB2, kB2}}, second.rgdxaCenter[1], second.rgdxaCenter[2], kA1},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.selections.front().start);
    ASSERT_EQ(d.Select(c.selections), NO_ERROR);
    unsigned tableStart = 0, depth = 0;
    int left = 0, right = 0;
    ASSERT_EQ(d.model.DropColumnLines(&tableStart, &depth, &left, &right), NO_ERROR);
    EXPECT_EQ(tableStart, c.tableStart);
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
  ASSERT_EQ(d.Select({{3, 3}}), NO_ERROR);
  unsigned tableStart = 0, depth = 0;
  int left = 0, right = 0;
  EXPECT_EQ(d.model.DropColumnLines(&tableStart, &depth, &left, &right), generalErrInvalidParameter);
  EXPECT_EQ(d.model.DropColumnLines(nullptr, &depth, &left, &right), generalErrNULLPointer);
}

// A column edit opens an undo record of its own, or links on to the open one.
TEST(WordModelTableEdit, ColumnChangesJoinOneUndoRecord) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  bool undo = true;
  ASSERT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_FALSE(undo);
  ASSERT_EQ(d.model.LinkColumnChange(kChangeTableColumns, kA1, kA1 + 7), NO_ERROR);
  ASSERT_EQ(d.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, &undo), NO_ERROR);
  EXPECT_TRUE(undo);
  wdSmallTAP row = d.Row(kA1, 1);
  row.rgdxaCenter[1] = int16_t(row.rgdxaCenter[1] - 100);
  ASSERT_EQ(d.model.SetRowFormat(&row, kA1, 1), NO_ERROR);
  ASSERT_EQ(d.model.LinkColumnChange(kChangeTableColumns, kA1, kA1 + 7), NO_ERROR);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  EXPECT_EQ(d.Row(kA1, 1).rgdxaCenter[1], row.rgdxaCenter[1]);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_NE(d.Row(kA1, 1).rgdxaCenter[1], row.rgdxaCenter[1]);
  EXPECT_EQ(d.Text(), kOriginal);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
}

// A row of 30 cells keeps its definition in the Data stream: its cell descriptors, and then the
// whole record (widths, alignment, height), are rewritten there (new records, the old ones kept for
// undo); undone and redone, saved, reopened and read by LibreOffice.
TEST(WordModelTableEdit, RowFormatsOfARowInTheDataStream) {
  TableDocument d(FixturePath());
  ASSERT_EQ(d.opened, NO_ERROR);
  ASSERT_EQ(d.Select({{kGamma, kGamma}}), NO_ERROR);
  ASSERT_EQ(d.model.InsertTable(1, 30), NO_ERROR);
  const wdSmallTAP original = d.Row(kGamma, 1);
  ASSERT_EQ(original.itcMac, 30);
  wdSmallTAP merged = original;
  merged.rgtc[4].words[0] = uint16_t(merged.rgtc[4].words[0] | 1);
  merged.rgtc[5].words[0] = uint16_t(merged.rgtc[5].words[0] | 2);
  ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, true), NO_ERROR);
  ASSERT_EQ(d.model.UpdateRowFormat(&merged, kGamma, 1), NO_ERROR);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), merged);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), original);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), merged);
  // The whole record rewritten: the last cell narrower, the row centred and higher.
  wdSmallTAP narrower = merged;
  narrower.rgdxaCenter[30] = int16_t(narrower.rgdxaCenter[30] - 10);
  narrower.jc = 1;
  narrower.dyaRowHeight = 500;
  ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, true), NO_ERROR);
  ASSERT_EQ(d.model.SetRowFormat(&narrower, kGamma, 1), NO_ERROR);
  ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), narrower);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), merged);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  ExpectSameRow(d.Row(kGamma, 1), narrower);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  // Copies saved after redo and after undo, reopened and read by LibreOffice.
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_data_row_copies";
  ::mkdir(out.c_str(), 0700);
  const std::string edited = out + "/edited.doc", undone = out + "/undone.doc";
  for (const std::string* path : {&edited, &undone}) {
    VFile copy;
    ASSERT_EQ(copy.Init(path->c_str()), NO_ERROR);
    ASSERT_EQ(d.model.CopyFileAs(&copy), NO_ERROR);
    if (path == &edited) ASSERT_EQ(d.model.Undo(), NO_ERROR);
  }
  for (const std::string* path : {&edited, &undone}) {
    SCOPED_TRACE(*path);
    TableDocument reopened(*path);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    ExpectSameRow(reopened.Row(kGamma, 1), path == &edited ? narrower : merged);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py",
                                            {"--geometry", edited, undone}, &answer),
            0)
      << answer;
  // LibreOffice joins the two merged cells (29 cells, the fifth twice as wide); the edited row is
  // centred, 500 twips high, and its last cell a little narrower.
  auto row = [](const char* alignment, const char* last, const char* height) {
    std::string widths = "33,33,33,33,67";
    for (int i = 0; i < 23; ++i) widths += ",33";
    return "W 1 29 " + std::string(28, ';') + "\nG " + alignment + " " + widths + "," + last + " " + height +
           "\n" + kTable + "\nG left 500,500/500,500 -,-\n";
  };
  EXPECT_EQ(answer, "F " + edited + "\n" + row("center", "33", "500") + "F " + undone + "\n" + row("left", "34", "-"));
}

// A1 starts a vertical merge that A2 continues. A deletion that leaves one of the two rows mends the
// row left: without the second row A1 starts nothing, without the first (rows removed whole) A2
// continues nothing. Undo gives back the merge and the text; redo the mended row.
TEST(WordModelTableEdit, DeletionsMendVerticalMergesOfTheRowLeft) {
  struct Case {
    const char* name;
    DSelection range;
    unsigned flags;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the second row and the text after the table", {kA2, kA2 + 10}, 0, "Alpha one|Beta two|Gamma|A1#B1##ga|"},
      {"the first row as whole rows", {kA1, kA2}, DWordModelBase::kEditTableOverride,
       "Alpha one|Beta two|Gamma|A2#B2##Omega|"},
  };
  auto mergeFlags = [](const wdSmallTAP& row) { return row.rgtc[0].rgf() & (kTcVertMerge | kTcVertRestart); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableDocument d(FixturePath());
    ASSERT_EQ(d.opened, NO_ERROR);
    wdSmallTAP first = d.Row(kA1, 1), second = d.Row(kA2, 1);
    first.rgtc[0].words[0] = uint16_t(first.rgtc[0].words[0] | kTcVertMerge | kTcVertRestart);
    second.rgtc[0].words[0] = uint16_t((second.rgtc[0].words[0] & ~kTcVertRestart) | kTcVertMerge);
    ASSERT_EQ(d.model.StartLinkedChange(kChangeFormat, true), NO_ERROR);
    ASSERT_EQ(d.model.UpdateRowFormat(&first, kA1, 1), NO_ERROR);
    ASSERT_EQ(d.model.UpdateRowFormat(&second, kA2, 1), NO_ERROR);
    ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
    DSelection document = c.range, story = c.range;
    ASSERT_EQ(d.model.StartLinkedChange(kChangeText, true), NO_ERROR);
    ASSERT_EQ(d.model.EditText(&document, &story, nullptr, d.model.GetDataChangeMessage(), c.flags), NO_ERROR);
    ASSERT_EQ(d.model.EndLinkedChange(), NO_ERROR);
    EXPECT_EQ(d.Text(), c.text);
    EXPECT_EQ(mergeFlags(d.Row(kA1, 1)), 0);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    EXPECT_EQ(d.Text(), kOriginal);
    EXPECT_EQ(mergeFlags(d.Row(kA1, 1)), kTcVertMerge | kTcVertRestart);
    EXPECT_EQ(mergeFlags(d.Row(kA2, 1)), kTcVertMerge);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(d.model.Redo(), NO_ERROR);
    EXPECT_EQ(d.Text(), c.text);
    EXPECT_EQ(mergeFlags(d.Row(kA1, 1)), 0);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  }
}

}  // namespace table_edit_tests
}  // namespace lettrino::test
