// Editing through the window's input over the real engine: typing on the grid, Return, copy to the
// system clipboard, undo and redo keys, pointing references (also under a German locale built by the
// test), and every catalogue function accepted by the engine; results read back by python3-xlrd.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>

#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/FunctionCatalogue.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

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

}  // namespace
