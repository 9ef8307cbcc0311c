// The find bar over the real engine, offscreen, on find.xls (made by fixtures/make_fixtures.py):
// Return walks the matches python3-xlrd finds, in order and across sheets; the end of the search
// and its new start; replace all counted against xlrd and checked cell by cell after saving.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELFindReplaceToolbar.h"
#include "cellarium/DCELFile.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/dialogs/EditComboBox.h"
#include "testsupport/TestSupport.h"

namespace {

using cellarium::test::EngineWindowTest;
using cellarium::test::RecordedFindMessages;
using cellarium::test::TakeInformationBoxes;

// The text cells holding argv[2] (case ignored) as "sheet row column" lines in sheet, row and column
// order; with argv[3], only those of that sheet.
const char kXlrdMatches[] =
    "import sys,xlrd\n"
    "b=xlrd.open_workbook(sys.argv[1])\n"
    "for i,s in enumerate(b.sheets()):\n"
    "  if len(sys.argv)>3 and i!=int(sys.argv[3]): continue\n"
    "  for r in range(s.nrows):\n"
    "    for c in range(s.ncols):\n"
    "      if s.cell_type(r,c)==xlrd.XL_CELL_TEXT and sys.argv[2].lower() in s.cell_value(r,c).lower():\n"
    "        print(i,r,c)\n";

// Every cell of the saved workbook (argv[2]) against the original (argv[1]) with argv[3] replaced by
// argv[4] in every text, case ignored (with argv[5], on that sheet only): the differing cells, one
// line each; nothing when all agree.
const char kXlrdReplaced[] =
    "import re,sys,xlrd\n"
    "a=xlrd.open_workbook(sys.argv[1]); b=xlrd.open_workbook(sys.argv[2])\n"
    "if a.sheet_names()!=b.sheet_names(): print('sheets',b.sheet_names())\n"
    "for i,(s,t) in enumerate(zip(a.sheets(),b.sheets())):\n"
    "  for r in range(max(s.nrows,t.nrows)):\n"
    "    for c in range(max(s.ncols,t.ncols)):\n"
    "      v=s.cell_value(r,c) if r<s.nrows and c<s.ncols else ''\n"
    "      w=t.cell_value(r,c) if r<t.nrows and c<t.ncols else ''\n"
    "      if isinstance(v,str) and (len(sys.argv)<6 or i==int(sys.argv[5])): v=re.sub(re.escape(sys.argv[3]),sys.argv[4],v,flags=re.I)\n"
    "      if v!=w: print(s.name,r,c,repr(v),repr(w))\n";

class EngineFindTest : public EngineWindowTest {
 protected:
  void SetUp() override {
    if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is absent";
    EngineWindowTest::SetUp();
    original = fixture("find.xls");
    book = scratch + "/docs/Find.xls";
    ASSERT_TRUE(QFile::copy(original, book));
    ASSERT_EQ(0, window->OpenFileSlot(book));
    auto recorded = std::make_unique<RecordedFindMessages>();
    messages = recorded.get();
    bar()->setMessages(std::move(recorded));
    window->findActionSlot();
  }
  void TearDown() override {
    if (window != nullptr) TakeInformationBoxes();
    EngineWindowTest::TearDown();
  }
  CELFindReplaceToolbar* bar() { return window->findToolbar(); }
  void findByKeys(const QString& text) {
    bar()->findComboBox()->setEditText(text);
    QTest::keyClick(bar()->findComboBox(), Qt::Key_Return);
  }
  // Where the window stands: "sheet row column" of the active sheet and the selection's start.
  QString shown() {
    int sheet = -1;
    cel_cell_reference start{-1, -1};
    window->bridge()->activeSheet(&sheet);
    window->bridge()->selection(&start, nullptr);
    return QString("%1 %2 %3").arg(sheet).arg(start.row).arg(start.column);
  }
  QStringList xlrdMatches(const QString& text, int sheet = -1) {
    std::vector<std::string> args = {kXlrdMatches, original.toStdString(), text.toStdString()};
    if (sheet >= 0) args.push_back(std::to_string(sheet));
    std::string out;
    EXPECT_EQ(0, officina::test::RunPython("-c", args, &out));
    return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
  }

  QString original;
  QString book;
  RecordedFindMessages* messages = nullptr;
};

TEST_F(EngineFindTest, ReturnWalksEveryMatchAcrossTheSheetsThenStartsAgainAtA1) {
  const QStringList expected = xlrdMatches("apple");
  ASSERT_EQ(6, expected.size()) << "the fixture's matches";
  bar()->setFindScope(CELFindReplaceToolbar::EntireWorkbook);
  for (const QString& match : expected) {
    findByKeys("apple");
    EXPECT_EQ(match, shown());
  }
  EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('|').toStdString();
  messages->answers = {QMessageBox::Yes};
  findByKeys("apple");
  EXPECT_EQ(QStringList{"Find completed"}, messages->shown);
  EXPECT_EQ(expected.first(), shown()) << "Yes starts again at A1 of the first sheet";
  findByKeys("apple");
  EXPECT_EQ(expected.at(1), shown());

  messages->shown.clear();
  messages->answers = {QMessageBox::Yes};
  findByKeys("zebra");
  EXPECT_EQ((QStringList{"Find completed", "Find: Find completed.  Text not found."}), messages->shown);
}

TEST_F(EngineFindTest, TheCurrentWorksheetScopeStaysOnItsSheet) {
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(1));
  const QStringList expected = xlrdMatches("apple", 1);
  ASSERT_EQ(2, expected.size());
  for (const QString& match : expected) {
    findByKeys("apple");
    EXPECT_EQ(match, shown());
  }
  messages->answers = {QMessageBox::Yes};
  findByKeys("apple");
  EXPECT_EQ(QStringList{"Find completed"}, messages->shown);
  EXPECT_EQ(expected.first(), shown());
}

TEST_F(EngineFindTest, ReplaceAllCountsTheCellsXlrdFindsAndChangesNothingElse) {
  // From the second sheet: the worksheet scope replaces its cells only, the entire workbook all
  // the others, and a third run finds nothing left.
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(1));
  const int onSecond = xlrdMatches("apple", 1).size();
  const int all = xlrdMatches("apple").size();
  ASSERT_GT(onSecond, 1);
  bar()->replaceAll("apple", "kiwi");
  bar()->setFindScope(CELFindReplaceToolbar::EntireWorkbook);
  bar()->replaceAll("apple", "kiwi");
  bar()->replaceAll("apple", "kiwi");
  EXPECT_EQ((QStringList{QString("Replace All: %1 occurrences were replaced.").arg(onSecond),
                         QString("Replace All: %1 occurrences were replaced.").arg(all - onSecond),
                         "Replace All: No text to replace"}),
            messages->shown);

  ASSERT_EQ(0u, window->bridge()->saveFile());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython(
                   "-c", {kXlrdReplaced, original.toStdString(), book.toStdString(), "apple", "kiwi"}, &out))
      << out;
  EXPECT_EQ("", out);
}

TEST_F(EngineFindTest, ReplaceChangesTheMatchAndMovesToTheNextUntilTheSheetsEnd) {
  const QStringList matches = xlrdMatches("apple", 0);
  ASSERT_EQ(4, matches.size());
  for (int i = 0; i < matches.size(); ++i) {
    bar()->replace("apple", "pear");
    if (i + 1 < matches.size()) {
      EXPECT_EQ(matches.at(i + 1), shown()) << "the match after the replaced one is selected";
    }
  }
  EXPECT_EQ(QStringList{"Replace: Replace completed."}, messages->shown);
  EXPECT_EQ(1, bar()->replaceComboBox()->count());
  EXPECT_EQ("pear", bar()->replaceComboBox()->itemText(0));

  ASSERT_EQ(0u, window->bridge()->saveFile());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython(
                   "-c", {kXlrdReplaced, original.toStdString(), book.toStdString(), "apple", "pear", "0"}, &out))
      << out;
  EXPECT_EQ("", out);
}

}  // namespace
