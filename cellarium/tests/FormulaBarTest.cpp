// The formula bar over the fake engine: its navigation modes, pointing references, accept and
// cancel, the error span, the buttons' state, the expanded editor and the function catalogue.
#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <set>

#include "cellarium/CELExpandFormulaBar.h"
#include "cellarium/CELExpandFormulaBarDialog.h"
#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/CELFunctionList.h"
#include "cellarium/CELInsertFunctionDialog.h"
#include "cellarium/CELLabel.h"
#include "cellarium/CELShowFilteredFunctionsDialog.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/FunctionCatalogue.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::MakeDocument;
using cellarium::test::FakeWindowTest;

// The tests send keystrokes, grid selections and toolbar calls into a window over the fake engine,
// then read back the bar's text, caret and mode and what the engine recorded. The fake engine is
// shared state: contents, failures and selection put there are what the window works from, and its
// call counts show whether a store took place. The helpers type and pick stand for the two sources
// of input, the bar and the grid. Later tests pass through modal dialogs, whose answer has to be
// queued before the call that opens them. The catalogue test needs no window.
class FormulaBarTest : public FakeWindowTest {
 protected:
  void openWindow() { FakeWindowTest::openWindow("Bar.xls", true); }
  // Looked up on each call, so it follows the window when a test destroys it and opens another.
  CELFormulaBar* bar() { return window->formulaEditor(); }
  // The user starts typing text into the active cell.
  void type(const QString& text) {
    // The mode change comes first, so that the keys reach a bar that is already being edited.
    window->changeNavMode(FormulaBarMode);
    QTest::keyClicks(bar(), text);
  }
  // A selection made in the grid, as a tap (append) or any other way.
  void pick(int column, int row, bool append) {
    // Start and end are the same cell, so one cell is picked; the indices count from zero, column
    // first, so (1, 1) is B2.
    grid()->doChangeCellSelection(cel_cell_reference{column, row}, cel_cell_reference{column, row}, append, false);
  }
  // Indexing the map adds an empty entry for a cell that has none, so checks that nothing was
  // stored use count instead.
  QString stored(int column, int row) { return fake::engine().contents[{column, row}]; }
  QString selectedText() { return bar()->textCursor().selectedText(); }
};

TEST_F(FormulaBarTest, TheBarAndLabelFollowTheSelectionWithThePlainContents) {
  fake::engine().contents[{1, 2}] = "<b>x</b>";
  openWindow();
  // The bar shows the first cell of the area, here {1, 2}, while the label names the whole area:
  // {1, 2} is B3 and {3, 4} is D5.
  grid()->doChangeCellSelection(cel_cell_reference{1, 2}, cel_cell_reference{3, 4});
  EXPECT_EQ("<b>x</b>", bar()->toPlainText());
  EXPECT_EQ("B3:D5", window->cellReferenceLabel()->text());
  // Accepted unchanged, the markup is stored back as the characters it is.
  bar()->acceptEdit();
  EXPECT_EQ("<b>x</b>", stored(1, 2));
}

// The read is capped at 65534 characters: a text of 65535 comes back one shorter, and the call
// still returns 0.
TEST_F(FormulaBarTest, TheContentsReadAreWhatTheEngineCopied) {
  openWindow();
  struct Case {
    int length;
    int read;
  } cases[] = {{0, 0}, {1, 1}, {300, 300}, {65534, 65534}, {65535, 65534}};
  for (const Case& c : cases) {
    fake::engine().contents[{0, 0}] = QString(c.length, QChar('x'));
    // A text that is not empty to begin with shows that reading an empty cell clears it.
    QString text = "unchanged";
    ASSERT_EQ(0u, window->bridge()->cellContents(&text));
    EXPECT_EQ(c.read, text.size()) << c.length;
  }
  // Failures are keyed by the engine function's name. With the read failing, a selection change
  // must leave the bar's text alone instead of blanking it.
  fake::engine().failures["cel_get_cell_contents"] = 0x07370004;
  bar()->setPlainText("kept");
  bar()->onChangeCellSelectionByInput(false);
  EXPECT_EQ("kept", bar()->toPlainText());
}

TEST_F(FormulaBarTest, ReturnStoresAndMovesDownShiftReturnUp) {
  openWindow();
  // Set straight in the engine: column 2, row 5. Return stores there and goes to row 6;
  // Shift+Return then stores in row 6 and goes back to 5.
  fake::engine().selectionStart = fake::engine().selectionEnd = cel_cell_reference{2, 5};
  type("12");
  QTest::keyClick(bar(), Qt::Key_Return);
  EXPECT_EQ("12", stored(2, 5));
  EXPECT_EQ(6, fake::engine().selectionStart.row);
  EXPECT_EQ(CellNavigationMode, grid()->navigationMode());
  EXPECT_TRUE(grid()->hasFocus());
  // The first Return left the grid with the focus in cell navigation mode, so editing has to be
  // started anew.
  type("x");
  QTest::keyClick(bar(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ("x", stored(2, 6));
  EXPECT_EQ(5, fake::engine().selectionStart.row);
}

TEST_F(FormulaBarTest, TheModeTable) {
  // From formula-bar mode, Up or Down with a formula points references; with any other text it
  // stores and returns to the grid without moving; a failed store keeps mode and text.
  struct Case {
    QString text;
    int key;
    uint32_t storeFailure;
    // The mode expected of the bar itself, which stays FormulaBarMode even when the key returns
    // the user to the grid.
    NavModes barMode;
    bool storedHere;
  } cases[] = {
      {"=1+", Qt::Key_Up, 0, PointReferenceMode, false},
      {"=A1", Qt::Key_Down, 0, PointReferenceMode, false},
      {"text", Qt::Key_Down, 0, FormulaBarMode, true},
      {"", Qt::Key_Up, 0, FormulaBarMode, true},
      {"text", Qt::Key_Up, 0x07371719, FormulaBarMode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Each case starts from a fresh engine, so that contents or an injected failure cannot carry
    // over from the case before.
    fake::reset();
    openWindow();
    fake::engine().selectionStart = fake::engine().selectionEnd = cel_cell_reference{1, 1};
    if (c.storeFailure != 0) fake::engine().failures["cel_set_cell_contents"] = c.storeFailure;
    type(c.text);
    QTest::keyClick(bar(), static_cast<Qt::Key>(c.key));
    EXPECT_EQ(c.barMode, bar()->navigationMode());
    // Counting entries tells an empty text that was stored from no store at all, which the case
    // with "" depends on.
    EXPECT_EQ(c.storedHere ? 1 : 0, static_cast<int>(fake::engine().contents.count({1, 1})));
    EXPECT_EQ(1, fake::engine().selectionStart.row) << "the active cell does not move";
    EXPECT_EQ(c.text, bar()->toPlainText());
    if (c.barMode == PointReferenceMode) {
      EXPECT_EQ(PointReferenceMode, grid()->navigationMode());
    }
    // The window goes before the next round resets the engine it works on.
    window.reset();
  }
}

TEST_F(FormulaBarTest, PointingWritesReferencesWithTheSeparatorRule) {
  // Fixes the C locale, so that the expected texts do not depend on the machine's settings.
  setlocale(LC_ALL, "C");
  openWindow();
  fake::engine().selectionStart = fake::engine().selectionEnd = cel_cell_reference{0, 0};
  type("=");
  QTest::keyClick(bar(), Qt::Key_Up);
  ASSERT_EQ(PointReferenceMode, bar()->navigationMode());
  // Directly after "=" a reference needs no separator. It is left selected, which is how the next
  // pick knows what to follow or replace.
  pick(1, 1, true);  // a tap on B2
  EXPECT_EQ("=B2", bar()->toPlainText());
  EXPECT_EQ("B2", selectedText());
  pick(2, 2, true);  // a tap on C3 appends
  EXPECT_EQ("=B2+C3", bar()->toPlainText());
  // With append false the selected C3 gives way to D4, and the "+" before it stays.
  pick(3, 3, false);  // a move replaces the selected reference
  EXPECT_EQ("=B2+D4", bar()->toPlainText());

  bar()->setPlainText("=SUM(");
  // setPlainText leaves the caret at the start; without this move the reference would not be
  // written after the parenthesis.
  bar()->moveCursor(QTextCursor::End);
  pick(0, 4, true);
  EXPECT_EQ("=SUM(A5", bar()->toPlainText());
  // Inside the open parenthesis the next reference is joined by a comma, where outside a function
  // it was a plus.
  pick(1, 4, true);
  EXPECT_EQ("=SUM(A5,B5", bar()->toPlainText());
}

TEST_F(FormulaBarTest, AnOperatorTypedOnTheGridWhilePointingFollowsTheReference) {
  openWindow();
  type("=");
  QTest::keyClick(bar(), Qt::Key_Down);
  pick(1, 1, true);
  ASSERT_TRUE(grid()->hasFocus());
  QTest::keyClick(grid(), Qt::Key_Plus, Qt::NoModifier);
  // The text is polled for up to two seconds, as the key goes to the grid and its character may
  // reach the bar only after events have run.
  ASSERT_TRUE(officina::test::WaitUntil([&] { return bar()->toPlainText() == "=B2+"; }, 2000))
      << bar()->toPlainText().toStdString();
  // The typed "+" already separates the references, so no second one is added.
  pick(2, 2, true);
  EXPECT_EQ("=B2+C3", bar()->toPlainText());
}

TEST_F(FormulaBarTest, AcceptAfterPointingStoresIntoTheEditedCell) {
  openWindow();
  fake::engine().selectionStart = fake::engine().selectionEnd = cel_cell_reference{4, 4};
  type("=");
  QTest::keyClick(bar(), Qt::Key_Down);
  pick(1, 1, true);
  // Return on the grid hands the caret back to the bar, still pointing.
  QTest::keyClick(grid(), Qt::Key_Return);
  EXPECT_TRUE(bar()->hasFocus());
  EXPECT_EQ(PointReferenceMode, bar()->navigationMode());
  EXPECT_FALSE(bar()->textCursor().hasSelection());
  // Pointing again after the hand-back keeps the cell being edited.
  QTest::keyClick(bar(), Qt::Key_Down);
  pick(2, 2, true);
  // The bar remembers the cell being edited apart from what is picked: after B2 and C3 it is still
  // (4, 4), and accepting stores there.
  EXPECT_EQ(4, bar()->editedStart().column);
  EXPECT_EQ(4, bar()->editedStart().row);
  window->formulaToolbar()->acceptClicked(false);
  EXPECT_EQ("=B2+C3", stored(4, 4));
  // C3 was the last cell pointed at; it must not receive the formula.
  EXPECT_EQ(0u, fake::engine().contents.count({2, 2}));
  EXPECT_EQ(4, fake::engine().selectionStart.column);
  EXPECT_EQ(FormulaBarMode, bar()->navigationMode());
}

TEST_F(FormulaBarTest, CancelWhilePointingRestoresTheEditedCellAndItsContents) {
  fake::engine().contents[{3, 3}] = "=1";
  openWindow();
  fake::engine().selectionStart = fake::engine().selectionEnd = cel_cell_reference{3, 3};
  // Selecting through the grid makes the bar load "=1", the text that cancelling has to bring
  // back.
  grid()->doChangeCellSelection(cel_cell_reference{3, 3}, cel_cell_reference{3, 3});
  type("=");
  QTest::keyClick(bar(), Qt::Key_Up);
  pick(0, 0, true);
  window->formulaToolbar()->cancelClicked(false);
  EXPECT_EQ("=1", bar()->toPlainText());
  EXPECT_EQ(3, fake::engine().selectionStart.column);
  // Cancelling restores the display without writing anything to the engine.
  EXPECT_EQ(0, fake::engine().called("cel_set_cell_contents"));
  EXPECT_EQ(CellNavigationMode, grid()->navigationMode());
}

TEST_F(FormulaBarTest, ASelectedReferenceSelectsItsAreaWhenPointingStarts) {
  openWindow();
  bar()->setFocus();
  bar()->setPlainText("=B2:C4");
  QTextCursor cursor(bar()->document());
  cursor.setPosition(1);
  // Positions 1 to 6 cover "B2:C4" without the equals sign. Pointing then selects columns 1 to 2
  // and rows 1 to 3, and the text stays as it was.
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  bar()->setTextCursor(cursor);
  QTest::keyClick(bar(), Qt::Key_Down);
  EXPECT_EQ(1, fake::engine().selectionStart.column);
  EXPECT_EQ(1, fake::engine().selectionStart.row);
  EXPECT_EQ(2, fake::engine().selectionEnd.column);
  EXPECT_EQ(3, fake::engine().selectionEnd.row);
  EXPECT_EQ("=B2:C4", bar()->toPlainText());
}

TEST_F(FormulaBarTest, ARejectedFormulaKeepsTheTextAndSelectsTheReportedSpan) {
  openWindow();
  fake::engine().failures["cel_set_cell_contents"] = 0x07371745;
  fake::engine().errorSpan[0] = 4;
  // The end lies beyond the text on purpose: "=SUM(1" has 6 characters, so a span of 4 to 7 is
  // selected as 4 to 6.
  fake::engine().errorSpan[1] = 7;
  type("=SUM(1");
  QTest::keyClick(bar(), Qt::Key_Return);
  int boxes = 0;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) {
      boxes += box->text().contains("A closing parenthesis is missing.") ? 1 : 0;
      // Removes the box once counted, so that it does not linger among the application's widgets.
      box->deleteLater();
    }
  }
  EXPECT_EQ(1, boxes);
  EXPECT_EQ("=SUM(1", bar()->toPlainText());
  // The span is held to the text.
  EXPECT_EQ(4, bar()->textCursor().selectionStart());
  EXPECT_EQ(6, bar()->textCursor().selectionEnd());
  EXPECT_EQ(0, fake::engine().selectionStart.row) << "the active cell stays";
}

TEST_F(FormulaBarTest, AcceptAndCancelAreEnabledWhileTheBarHasTheFocusOrPoints) {
  openWindow();
  CELFormulaBarToolbar* toolbar = window->formulaToolbar();
  EXPECT_FALSE(toolbar->acceptEnabled());
  window->changeNavMode(FormulaBarMode);
  EXPECT_TRUE(toolbar->acceptEnabled());
  // Losing the focus to the grid disables the buttons in ordinary editing; while pointing, the
  // grid has the focus too, yet they stay enabled.
  grid()->setFocus();
  EXPECT_FALSE(toolbar->acceptEnabled());
  type("=");
  QTest::keyClick(bar(), Qt::Key_Up);
  EXPECT_TRUE(grid()->hasFocus());
  EXPECT_TRUE(toolbar->acceptEnabled());
}

TEST_F(FormulaBarTest, AChartSheetShowsOnlyTheLegendButton) {
  fake::engine().sheetCount = 2;
  // Sheets count from zero, so the second of the two is the chart. Going back to sheet 0 must show
  // the bar again.
  fake::engine().chartSheets = {1};
  openWindow();
  window->bridge()->setActiveSheet(1);
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_FALSE(window->cellReferenceLabel()->isVisible());
  window->bridge()->setActiveSheet(0);
  EXPECT_TRUE(bar()->isVisible());
}

TEST_F(FormulaBarTest, InsertingAFunctionReplacesTheTextAndPutsTheCaretInside) {
  openWindow();
  // Each pair is a catalogue entry and the text it yields: the argument names are dropped and the
  // parentheses kept, even for a function without arguments.
  for (auto [syntax, text] : {std::pair<QString, QString>{"SUM(number1,number2,...)", "=SUM()"},
                              {"PI()", "=PI()"},
                              {"ERROR.TYPE(error_val)", "=ERROR.TYPE()"}}) {
    bar()->setPlainText("=A1+");
    bar()->insertFunction(syntax);
    EXPECT_EQ(text, bar()->toPlainText());
    // One before the end is between the parentheses: position 5 of the 6 characters in "=SUM()".
    EXPECT_EQ(text.size() - 1, bar()->textCursor().position());
    EXPECT_FALSE(bar()->textCursor().hasSelection());
  }
}

TEST_F(FormulaBarTest, TheExpandedEditorHandsItsTextBackAndStoresNothing) {
  openWindow();
  for (bool byReturn : {true, false}) {
    bar()->setPlainText("=1");
    AnswerNextModal([byReturn](QWidget* modal) {
      auto* dialog = qobject_cast<CELExpandFormulaBarDialog*>(modal);
      ASSERT_NE(nullptr, dialog);
      // The text arrives selected, so typing replaces "=1" instead of adding to it.
      EXPECT_TRUE(dialog->editorWidget()->textCursor().hasSelection());
      QTest::keyClicks(dialog->editorWidget(), "=2+3");
      if (byReturn) {
        QTest::keyClick(dialog->editorWidget(), Qt::Key_Return);
      } else {
        // Rejecting the dialog hands the text back just as Return does; neither way discards it.
        dialog->reject();
      }
    });
    window->formulaToolbar()->expandClicked(false);
    EXPECT_EQ("=2+3", bar()->toPlainText()) << byReturn;
    EXPECT_EQ("=2+3", selectedText());
    EXPECT_EQ(bar(), window->focusWidget());
  }
  EXPECT_EQ(0, fake::engine().called("cel_set_cell_contents"));
}

TEST(FunctionCatalogueTest, EveryCategoryHoldsItsOwnEntries) {
  // Index 0 is the whole catalogue and 1 to 9 are its categories, whose sizes add up to 111. A new
  // function changes its category's number and the total.
  const int sizes[] = {111, 10, 11, 27, 11, 7, 12, 16, 6, 11};
  QStringList all = functionCatalogue(0);
  EXPECT_EQ(111, all.size());
  EXPECT_EQ(111u, std::set<QString>(all.begin(), all.end()).size());
  EXPECT_EQ((QStringList{"ABS(number)", "ACOS(number)", "AND(logical1,logical2,...)"}), all.mid(0, 3));
  QStringList merged;
  for (int category = 1; category <= 9; ++category) {
    QStringList entries = functionCatalogue(category);
    EXPECT_EQ(sizes[category], entries.size()) << category;
    QStringList sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, entries) << category;
    merged << entries;
  }
  std::sort(merged.begin(), merged.end());
  // Equality with the sorted merge also proves that the full list is sorted and that no entry
  // lacks a category.
  EXPECT_EQ(all, merged) << "no entry is in two categories";
  EXPECT_TRUE(functionCatalogue(10).isEmpty());
  EXPECT_TRUE(functionCatalogue(-1).isEmpty());
  EXPECT_TRUE(functionCatalogue(3).contains("SUMIF(range,criteria,sum_range)"));
  EXPECT_TRUE(functionCatalogue(9).contains("ERROR.TYPE(error_val)"));
}

TEST_F(FormulaBarTest, ChoosingSumFromTheDialogsLeavesEmptyParentheses) {
  openWindow();
  bar()->setPlainText("=A1*");
  AnswerNextModal([](QWidget* modal) {
    auto* categories = qobject_cast<CELInsertFunctionDialog*>(modal);
    ASSERT_NE(nullptr, categories);
    // Qt reads a single ampersand in a button's text as a shortcut mark, so the label holds it
    // doubled; it is folded back before comparing.
    EXPECT_EQ("Math & Trig", categories->categoryButton(3)->text().replace("&&", "&"));
    // Queued from inside the first answer, because the click below opens the second dialog while
    // the first is still running.
    AnswerNextModal([](QWidget* listModal) {
      auto* list = qobject_cast<CELShowFilteredFunctionsDialog*>(listModal);
      ASSERT_NE(nullptr, list);
      QAbstractItemModel* model = list->list()->model();
      ASSERT_EQ(27, model->rowCount());
      int sum = functionCatalogue(3).indexOf("SUM(number1,number2,...)");
      // Return released on the highlighted entry chooses it.
      list->list()->setCurrentIndex(model->index(sum, 0));
      QTest::keyRelease(list->list(), Qt::Key_Return);
    });
    categories->categoryButton(3)->click();
  });
  window->formulaToolbar()->functionClicked(false);
  EXPECT_EQ("=SUM()", bar()->toPlainText());
  EXPECT_EQ(5, bar()->textCursor().position());
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST_F(FormulaBarTest, ClosingTheListWithoutAChoiceClosesBothAndChangesNothing) {
  openWindow();
  bar()->setPlainText("=A1");
  AnswerNextModal([](QWidget* modal) {
    // Only the list is rejected here. The category dialog gets no answer of its own, so the check
    // for a remaining modal widget shows that it closed along with the list.
    AnswerNextModal([](QWidget* list) { qobject_cast<QDialog*>(list)->reject(); });
    qobject_cast<CELInsertFunctionDialog*>(modal)->categoryButton(0)->click();
  });
  window->formulaToolbar()->functionClicked(false);
  EXPECT_EQ("=A1", bar()->toPlainText());
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

}  // namespace
