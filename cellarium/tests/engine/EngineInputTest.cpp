// Editing through the window's input over the real engine: typing on the grid, Return, copy to the
// system clipboard, undo and redo keys, pointing references (also under a German locale built by the
// test), and every catalogue function accepted by the engine; results read back by python3-xlrd.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>

#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/CELLabel.h"
#include "cellarium/CELToolBar.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/FunctionCatalogue.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/TestSupport.h"

// Cell formats come with a later engine; until then the font test is skipped.
#pragma weak cel_get_cell_format

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::EngineWindowTest;

// The value of a first-sheet cell as xlrd reads it: its type and repr.
QString xlrdCell(const QString& path, int row, int column) {
  std::string out;
  officina::test::RunPython("-c",
                            {"import sys,xlrd\n"
                             "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "r,c=int(sys.argv[2]),int(sys.argv[3])\n"
                             "print(s.cell_type(r,c) if r<s.nrows and c<s.ncols else 0, repr(s.cell_value(r,c)) "
                             "if r<s.nrows and c<s.ncols else '')\n",
                             path.toStdString(), std::to_string(row), std::to_string(column)},
                            &out);
  return QString::fromStdString(out).trimmed();
}

// The font flags of the first column's first rows as xlrd reads them with formatting_info: "b", "i"
// and "u" for bold, italic and underlined, "-" for none, one word per row.
QString xlrdFonts(const QString& path, int rows) {
  std::string out;
  officina::test::RunPython("-c",
                            {"import sys,xlrd\n"
                             "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
                             "s=b.sheet_by_index(0)\n"
                             "w=[]\n"
                             "for r in range(int(sys.argv[2])):\n"
                             "  f=b.font_list[b.xf_list[s.cell_xf_index(r,0)].font_index]\n"
                             "  t=('b' if f.bold else '')+('i' if f.italic else '')+('u' if f.underline_type else '')\n"
                             "  w.append(t or '-')\n"
                             "print(' '.join(w))\n",
                             path.toStdString(), std::to_string(rows)},
                            &out);
  return QString::fromStdString(out).trimmed();
}

class EngineInputTest : public EngineWindowTest {
 protected:
  void newWorkbook() {
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(0, window->NewFileSlot());
  }
  DCELScrollViewPane* grid() { return window->grid(); }
  CELFormulaBar* bar() { return window->formulaEditor(); }
  // Types on the grid: the first key starts the edit, the rest go to the bar.
  void typeOnGrid(const QString& text) {
    QTest::keyClicks(grid(), text.left(1));
    ASSERT_TRUE(officina::test::WaitUntil([&] { return bar()->toPlainText() == text.left(1); }, 3000));
    QTest::keyClicks(bar(), text.mid(1));
  }
  cel_cell_reference active() {
    cel_cell_reference first{};
    window->bridge()->selection(&first, nullptr);
    return first;
  }
  void tapCell(int column, int row) {
    int x = 0, y = 0, width = 0, height = 0;
    cel_cell_reference cell{column, row};
    window->bridge()->cellBounds(0, &cell, &x, &y, &width, &height);
    QPoint at(x + width / 2 - grid()->horizontalScrollBar()->value(),
              y + height / 2 - grid()->verticalScrollBar()->value());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void selectColumnRows(int first, int last) {
    cel_cell_reference start{0, first}, end{0, last};
    ASSERT_EQ(0u, grid()->doChangeCellSelection(start, end));
  }
  // Presses a button of the toolbar's bold popup: 0 bold, 1 italic, 2 underline.
  void pressInFontPopup(int button) {
    AnswerNextModal([button](QWidget* modal) { modal->findChildren<QPushButton*>().at(button)->click(); });
    emit window->mainToolBar()->biuSignal();
  }
  // Taps the cell and types text into it, ending with Return.
  void enterIn(int column, int row, const QString& text) {
    tapCell(column, row);
    typeOnGrid(text);
    QTest::keyClick(bar(), Qt::Key_Return);
  }
  // The cell's shown value, as Ctrl+C on it puts it on the system clipboard.
  QString shownValue(int column, int row) {
    tapCell(column, row);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text().trimmed();
  }
  // A1, C3, C4's formula and C4's stored value of the first sheet as openpyxl reads them.
  QString openpyxlCells(const QString& path) {
    std::string out;
    officina::test::RunPython("-c",
                              {"import sys,openpyxl\n"
                               "f=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                               "v=openpyxl.load_workbook(sys.argv[1],data_only=True).worksheets[0]\n"
                               "print(repr(f['A1'].value),f['C3'].value,repr(f['C4'].value),v['C4'].value)\n",
                               path.toStdString()},
                              &out);
    return QString::fromStdString(out).trimmed();
  }
  bool changed() {
    bool state = false;
    window->bridge()->isFileChanged(&state);
    return state;
  }
};

TEST_F(EngineInputTest, AFormulaTypedOnTheGridIsStoredCopiedSavedUndoneAndRedone) {
  newWorkbook();
  typeOnGrid("4");
  QTest::keyClick(bar(), Qt::Key_Return);
  EXPECT_EQ(1, active().row);
  typeOnGrid("=A1*2+3");
  QTest::keyClick(bar(), Qt::Key_Return);
  EXPECT_EQ(2, active().row) << "Return moves down";
  EXPECT_TRUE(grid()->hasFocus());
  QTest::keyClick(grid(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(1, active().row) << "Shift+Return moves up";
  EXPECT_EQ("=A1*2+3", bar()->toPlainText());

  QApplication::clipboard()->clear();
  QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ("11", QApplication::clipboard()->text().trimmed());

  QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ("", bar()->toPlainText()) << "the formula is undone";
  QTest::keyClick(grid(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ("=A1*2+3", bar()->toPlainText()) << "and redone";

  QString book = scratch + "/docs/Typed.xls";
  questions->fileNames = {book};
  ASSERT_EQ(0u, window->saveAsActionSlot());
  EXPECT_EQ("2 11.0", xlrdCell(book, 1, 0));
  EXPECT_FALSE(changed());

  // An edit after the save, undone: the document is as saved again.
  typeOnGrid("5");
  QTest::keyClick(bar(), Qt::Key_Return);
  EXPECT_TRUE(changed());
  QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(changed()) << "undone to the saved position";
  QTest::keyClick(grid(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(changed());
}

// What a user walks through most: a corpus workbook opened, a number and a formula typed, the
// number changed and the formula's shown value following it, the change undone, the workbook saved.
TEST_F(EngineInputTest, ACorpusWorkbookIsEditedRecalculatedUndoneAndSaved) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is absent";
  const QString book = corpus("SampleSS.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  const QString before = cellarium::test::xlrdCells(book);
  ASSERT_EQ(0, window->OpenFileSlot(book));
  QApplication::setActiveWindow(window.get());
  enterIn(2, 2, "42");
  enterIn(2, 3, "=C3*2");
  EXPECT_EQ("84", shownValue(2, 3));
  enterIn(2, 2, "5");
  EXPECT_EQ("10", shownValue(2, 3)) << "the formula follows its cell";

  tapCell(2, 3);
  QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(2, active().row) << "the undone cell is selected";
  EXPECT_EQ("C3", window->cellReferenceLabel()->text()) << "and the cell label shows it";
  EXPECT_EQ("42", bar()->toPlainText());
  EXPECT_EQ("84", shownValue(2, 3));

  QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(changed());
  EXPECT_EQ("2 42.0", xlrdCell(book, 2, 2));
  EXPECT_EQ("2 84.0", xlrdCell(book, 3, 2));
  EXPECT_EQ(before, cellarium::test::xlrdCells(book)) << "the texts are kept";
}

// The same road for an .xlsx: edited, saved as another .xlsx (the suffix added to the name typed),
// read back by openpyxl, opened again, edited and saved in place.
TEST_F(EngineInputTest, AnXlsxWorkbookIsSavedAsAnotherXlsxAndOpenedAgain) {
  if (!officina::test::PythonHasModules({"openpyxl"})) GTEST_SKIP() << "python3-openpyxl is absent";
  const QString book = corpus("SampleSS.xlsx");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  ASSERT_EQ(0, window->OpenFileSlot(book));
  QApplication::setActiveWindow(window.get());
  enterIn(2, 2, "7");
  enterIn(2, 3, "=C3+1");
  EXPECT_EQ("8", shownValue(2, 3));
  questions->fileNames = {scratch + "/docs/Walked"};
  ASSERT_EQ(0u, window->saveAsActionSlot());
  const QString saved = scratch + "/docs/Walked.xlsx";
  EXPECT_EQ(saved, window->bridge()->fileName());
  EXPECT_EQ("'Test spreadsheet' 7 '=C3+1' 8", openpyxlCells(saved));

  window->CloseFileSlot();
  ASSERT_EQ(0, window->OpenFileSlot(saved));
  EXPECT_EQ("8", shownValue(2, 3));
  enterIn(2, 2, "10");
  EXPECT_EQ("11", shownValue(2, 3));
  QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(changed());
  EXPECT_EQ("'Test spreadsheet' 10 '=C3+1' 11", openpyxlCells(saved));
}

TEST_F(EngineInputTest, PointingWritesTheTappedReferences) {
  setlocale(LC_ALL, "C");
  newWorkbook();
  typeOnGrid("=");
  QTest::keyClick(bar(), Qt::Key_Up);
  ASSERT_EQ(PointReferenceMode, bar()->navigationMode());
  tapCell(1, 1);
  tapCell(2, 2);
  EXPECT_EQ("=B2+C3", bar()->toPlainText());
  bar()->setPlainText("=SUM(");
  bar()->moveCursor(QTextCursor::End);
  tapCell(1, 3);
  EXPECT_EQ("=SUM(B4", bar()->toPlainText());
  tapCell(2, 3);
  EXPECT_EQ("=SUM(B4,C4", bar()->toPlainText());
  bar()->moveCursor(QTextCursor::End);
  bar()->insertPlainText(")");
  window->formulaToolbar()->acceptClicked(false);
  EXPECT_EQ(0, active().column) << "stored in the cell being edited";
  EXPECT_EQ(0, active().row);
  EXPECT_EQ("=SUM(B4,C4)", bar()->toPlainText());
}

TEST_F(EngineInputTest, UnderAGermanLocaleTheListSeparatorIsASemicolon) {
  QString folder = scratch + "/locales";
  QDir().mkpath(folder);
  int built = QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
  if (built != 0 && built != 1) GTEST_SKIP() << "localedef cannot build de_DE";
  setenv("LOCPATH", folder.toLocal8Bit().constData(), 1);
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "the built locale does not load";
  newWorkbook();
  typeOnGrid("=SUM(");
  QTest::keyClick(bar(), Qt::Key_Down);
  bar()->moveCursor(QTextCursor::End);
  tapCell(1, 1);
  tapCell(1, 2);
  EXPECT_EQ("=SUM(B2;B3", bar()->toPlainText());
  setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

TEST_F(EngineInputTest, EveryCatalogueFunctionIsAcceptedByTheEngine) {
  newWorkbook();
  // Entered into B2, so that A1 is no circular reference.
  cel_cell_reference cell{1, 1};
  ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
  QStringList refused;
  for (const QString& syntax : functionCatalogue(0)) {
    // Each named argument becomes A1: "SUM(number1,number2,...)" is entered as =SUM(A1,A1).
    int open = syntax.indexOf('(');
    QStringList arguments = syntax.mid(open + 1, syntax.size() - open - 2).split(',', Qt::SkipEmptyParts);
    arguments.removeAll("...");
    for (QString& argument : arguments) argument = "A1";
    QString formula = "=" + syntax.left(open) + "(" + arguments.join(',') + ")";
    int errorSpan[2] = {0xFFFF, 0xFFFF};
    if (window->bridge()->setCellContents(formula, errorSpan) != 0) refused << formula;
  }
  EXPECT_TRUE(refused.isEmpty()) << refused.join(' ').toStdString();
}


TEST_F(EngineInputTest, BoldItalicAndUnderlineFromThePopupReachTheSavedCells) {
  if (cel_get_cell_format == nullptr) GTEST_SKIP() << "the engine has no cell formats yet";
  newWorkbook();
  for (int row = 0; row < 4; ++row) {
    selectColumnRows(row, row);
    ASSERT_EQ(0u, window->bridge()->setCellContents("1", nullptr));
  }
  selectColumnRows(1, 1);
  pressInFontPopup(0);
  selectColumnRows(0, 2);  // mixed: bold goes on for all
  pressInFontPopup(0);
  QString book = scratch + "/docs/Fonts.xls";
  questions->fileNames = {book};
  ASSERT_EQ(0u, window->saveAsActionSlot());
  EXPECT_EQ("b b b -", xlrdFonts(book, 4));

  pressInFontPopup(0);  // and off for all
  selectColumnRows(0, 1);
  pressInFontPopup(1);
  selectColumnRows(1, 2);
  pressInFontPopup(2);
  window->saveActionSlot();
  EXPECT_EQ("i iu u -", xlrdFonts(book, 4));
}

}  // namespace
