// The find bar over the fake engine: its history rule, when it starts the engine's search over,
// how it reads a step's status, its messages, its settings dialog and its place in the window.
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "cellarium/CELFindReplaceToolbar.h"
#include "cellarium/CELFindSettingsDialog.h"
#include "cellarium/CELToolBar.h"
#include "cellarium/DCELFile.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/dialogs/EditComboBox.h"

namespace {

using cellarium::test::AnswerNextModal;
using RecordedMessages = cellarium::test::RecordedFindMessages;

// A match at (column, row) of sheet, located as the fake engine draws its cells at 100 %.
cel_cell_info matchAt(int sheet, int column, int row) {
  // Column comes before row in the position and in the last two fields. For example, matchAt(0, 2,
  // 3) lies at x = 2 * 128 + 5 = 261 and y = 3 * 40 + 5 = 125.
  return cel_cell_info{sheet, column * 128 + 5, row * 40 + 5, 128, 40, column, row};
}

class FindBarTest : public cellarium::test::FakeWindowTest {
 protected:
  // The base SetUp resets the engine, so the two sheets have to be set after it, and before a test
  // opens its window. Tests that reset the engine again inside a loop must repeat these lines.
  void SetUp() override {
    FakeWindowTest::SetUp();
    fake::engine().titles = {"First", "Second"};
    fake::engine().sheetCount = 2;
  }
  // Opens the window and starts find; the bar's messages are recorded.
  void openFind() {
    openWindow();
    // The bar takes ownership of the recorder, and messages only points at it. The pointer is good
    // for as long as the bar keeps the recorder, so after window.reset() it must not be used until
    // openFind has set it again.
    auto recorded = std::make_unique<RecordedMessages>();
    messages = recorded.get();
    bar()->setMessages(std::move(recorded));
    window->findActionSlot();
  }
  CELFindReplaceToolbar* bar() { return window->findToolbar(); }
  // Types text into the find box and presses Return.
  void findByKeys(const QString& text) {
    bar()->findComboBox()->setEditText(text);
    QTest::keyClick(bar()->findComboBox(), Qt::Key_Return);
  }
  QStringList items(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  // Needs at least one recorded start, since back() on an empty list is undefined. Tests call it
  // after openFind, which attaches the bar and starts a search.
  fake::Engine::FindStart lastStart() { return fake::engine().findStarts.back(); }

  RecordedMessages* messages = nullptr;
};

TEST_F(FindBarTest, TheListIgnoresCaseWhileTheSearchTextDoesNot) {
  openFind();
  struct Step {
    const char* typed;
    QStringList list;
    int parameterCalls;
  };
  // The steps build on each other, and parameterCalls is a running total. Typing "Total" again
  // leaves it at 1 because the text is the same, while "total" raises it to 2 although the list
  // keeps its single "Total" entry.
  const Step steps[] = {
      {"", {}, 0},
      {"Total", {"Total"}, 1},
      {"Total", {"Total"}, 1},
      {"total", {"Total"}, 2},
      {"TOTAL", {"Total"}, 3},
      {"Sum", {"Total", "Sum"}, 4},
  };
  for (const Step& step : steps) {
    findByKeys(step.typed);
    EXPECT_EQ(step.list, items(bar()->findComboBox())) << step.typed;
    EXPECT_EQ(step.parameterCalls, fake::engine().called("cel_find_set_find_replace_parameters")) << step.typed;
  }
  EXPECT_EQ("Sum", fake::engine().findText);
  // The empty text found nothing; every other Return took one step.
  EXPECT_EQ(5, fake::engine().called("cel_find_find_next"));
}

TEST_F(FindBarTest, TheSearchStartsOverAtTheSelectionOnAttachScopeAndSheetChanges) {
  // The selection is a (column, row) pair and is set before find opens, because attaching reads
  // it. So {3, 7} has to come back as row 7, column 3.
  fake::engine().selectionStart = {3, 7};
  openFind();
  ASSERT_EQ(1u, fake::engine().findStarts.size());
  EXPECT_EQ(0, lastStart().sheet);
  EXPECT_EQ(7, lastStart().row);
  EXPECT_EQ(3, lastStart().column);
  EXPECT_EQ(1u, lastStart().flags) << "the current worksheet is the first scope";

  // A new scope ends the running search and begins another, which shows as one end call and flags
  // going from 1 to 2.
  bar()->setFindScope(CELFindReplaceToolbar::EntireWorkbook);
  EXPECT_EQ(1, fake::engine().called("cel_find_end_find_replace"));
  EXPECT_EQ(2u, lastStart().flags);

  // The selection moves before the sheet changes, so the third start can only report row 2, column
  // 1 if it reads the selection afresh. The three starts come from attaching, the scope and the
  // sheet.
  fake::engine().selectionStart = {1, 2};
  window->bridge()->setActiveSheet(1);
  EXPECT_EQ(2, fake::engine().called("cel_find_end_find_replace"));
  ASSERT_EQ(3u, fake::engine().findStarts.size());
  EXPECT_EQ(1, lastStart().sheet);
  EXPECT_EQ(2, lastStart().row);
  EXPECT_EQ(1, lastStart().column);
}

TEST_F(FindBarTest, AMatchOnAnotherSheetMovesTheGridWithoutStartingTheSearchOver) {
  openFind();
  bar()->setFindScope(CELFindReplaceToolbar::EntireWorkbook);
  // Counted after the scope change, which starts a search itself, so that only starts caused by
  // the finds would show up below.
  const size_t starts = fake::engine().findStarts.size();
  fake::engine().findMatches = {matchAt(0, 2, 3), matchAt(1, 4, 5)};
  findByKeys("word");
  EXPECT_EQ(0, fake::engine().activeSheet);
  EXPECT_EQ(2, fake::engine().selectionStart.column);
  EXPECT_EQ(3, fake::engine().selectionStart.row);
  // The same text goes on from the first match to the next one, which lies on the second sheet.
  findByKeys("word");
  EXPECT_EQ(1, fake::engine().activeSheet);
  EXPECT_EQ(4, fake::engine().selectionStart.column);
  EXPECT_EQ(5, fake::engine().selectionStart.row);
  // Here the find switched the sheet itself. Were that treated like a sheet change from outside,
  // the search would start over and lose its place.
  EXPECT_EQ(starts, fake::engine().findStarts.size());
  EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(FindBarTest, AFailingStepCountsAsTheEndOfTheSearch) {
  struct Case {
    int scope;
    std::deque<QMessageBox::StandardButton> answers;
    QStringList shown;
    int steps;
    int activations;  // sheets made active after the find
  };
  // Each step fails. The first failure asks whether to go on: No stops after one step, Yes
  // restarts and takes a second. When that fails too, the bar reports that the text was not found
  // instead of asking again, so a lasting failure cannot loop. With sheet 1 active, only the
  // workbook scope has to activate another sheet, the first one.
  const Case cases[] = {
      {CELFindReplaceToolbar::CurrentWorksheet, {QMessageBox::No}, {"Find completed"}, 1, 0},
      {CELFindReplaceToolbar::CurrentWorksheet,
       {QMessageBox::Yes},
       {"Find completed", "Find: Find completed.  Text not found."},
       2,
       0},
      {CELFindReplaceToolbar::EntireWorkbook,
       {QMessageBox::Yes},
       {"Find completed", "Find: Find completed.  Text not found."},
       2,
       1},
  };
  for (const Case& c : cases) {
    // The reset also wipes the sheets given in SetUp, so each case sets them again before it opens
    // a window.
    fake::reset();
    fake::engine().titles = {"First", "Second"};
    fake::engine().sheetCount = 2;
    fake::engine().selectionStart = {5, 9};
    openFind();
    window->bridge()->setActiveSheet(1);
    bar()->setFindScope(c.scope);
    messages->answers = c.answers;
    fake::engine().failures["cel_find_find_next"] = 0x073700FF;
    // Taken after setActiveSheet(1) above, so the difference counts only the activations that the
    // find causes.
    const int activations = fake::engine().called("cel_set_active_sheet");
    findByKeys("word");
    EXPECT_EQ(c.shown, messages->shown) << c.scope;
    EXPECT_EQ(c.steps, fake::engine().called("cel_find_find_next")) << c.scope;
    EXPECT_EQ(c.activations, fake::engine().called("cel_set_active_sheet") - activations) << c.scope;
    if (c.steps == 2) {
      // Yes started again at A1, of the first sheet over the entire workbook.
      EXPECT_EQ(0, lastStart().row);
      EXPECT_EQ(0, lastStart().column);
      EXPECT_EQ(c.scope == CELFindReplaceToolbar::EntireWorkbook ? 0 : 1, lastStart().sheet);
      EXPECT_EQ(0, fake::engine().selectionStart.column);
      EXPECT_EQ(0, fake::engine().selectionStart.row);
      EXPECT_EQ("word", fake::engine().findText) << "the restart sets the kept text again";
    }
    // The window goes before the next turn resets the engine, so its closing cannot leave traces
    // in the next case. After the last turn, TearDown resets an already empty pointer, which does
    // nothing.
    window.reset();
  }
}

TEST_F(FindBarTest, StartingAgainFindsTheFirstMatchFromA1) {
  openFind();
  fake::engine().selectionStart = {6, 6};
  // Sheet -1 marks the end of a pass rather than a match. The first Return meets it, is answered
  // Yes, starts over and finds (1, 1), so only one message is shown. The second Return meets the
  // last entry and is answered No.
  const cel_cell_info passDone{-1, 0, 0, 0, 0, 0, 0};
  fake::engine().findMatches = {passDone, matchAt(0, 1, 1), passDone};
  messages->answers = {QMessageBox::Yes, QMessageBox::No};
  findByKeys("word");
  EXPECT_EQ(QStringList{"Find completed"}, messages->shown);
  EXPECT_EQ(1, fake::engine().selectionStart.column);
  EXPECT_EQ(1, fake::engine().selectionStart.row);
  // No leaves the search at its end.
  const size_t starts = fake::engine().findStarts.size();
  findByKeys("word");
  EXPECT_EQ((QStringList{"Find completed", "Find completed"}), messages->shown);
  EXPECT_EQ(starts, fake::engine().findStarts.size());
}

TEST_F(FindBarTest, ReplaceAllReportsTheCountAndSearchesTheWholeScope) {
  struct Case {
    int scope;
    uint32_t count;
    const char* failing;
    QStringList shown;
  };
  // The counts 0, 1 and 3 cover the three wordings of the report. In the last two cases an engine
  // call fails, and then no message is shown at all.
  const Case cases[] = {
      {CELFindReplaceToolbar::CurrentWorksheet, 0, "", {"Replace All: No text to replace"}},
      {CELFindReplaceToolbar::CurrentWorksheet, 1, "", {"Replace All: 1 occurrence was replaced."}},
      {CELFindReplaceToolbar::EntireWorkbook, 3, "", {"Replace All: 3 occurrences were replaced."}},
      {CELFindReplaceToolbar::EntireWorkbook, 3, "cel_find_do_replace_all", {}},
      {CELFindReplaceToolbar::EntireWorkbook, 3, "cel_find_initialize_find_replace", {}},
  };
  for (const Case& c : cases) {
    fake::reset();
    fake::engine().titles = {"First", "Second"};
    fake::engine().sheetCount = 2;
    fake::engine().selectionStart = {5, 9};
    openFind();
    window->bridge()->setActiveSheet(1);
    bar()->setFindScope(c.scope);
    fake::engine().replaceAllCount = c.count;
    // The failure is set only now because openFind and setFindScope start searches as well, and an
    // earlier failure of the initialize call would hit those instead.
    if (*c.failing != '\0') fake::engine().failures[c.failing] = 0x073700FF;
    const size_t starts = fake::engine().findStarts.size();
    bar()->replaceAll("old", "new");
    EXPECT_EQ(c.shown, messages->shown) << c.count << c.failing;
    // Checked for the failing cases too: both texts enter the lists even when the engine replaces
    // nothing.
    EXPECT_EQ((QStringList{"old"}), items(bar()->findComboBox()));
    EXPECT_EQ((QStringList{"new"}), items(bar()->replaceComboBox()));
    if (*c.failing == '\0') {
      ASSERT_EQ(starts + 1, fake::engine().findStarts.size());
      // Over the entire workbook every sheet is searched: the search begins on the first.
      EXPECT_EQ(c.scope == CELFindReplaceToolbar::EntireWorkbook ? 0 : 1, lastStart().sheet);
      EXPECT_EQ(0, lastStart().row);
      EXPECT_EQ(0, lastStart().column);
      EXPECT_EQ("new", fake::engine().replaceText);
      EXPECT_EQ("", bar()->searchText()) << "replace all keeps the find text of the last find";
      // A count of 0 must leave the document unmodified, and a count of 1 or 3 must mark it as
      // changed.
      EXPECT_EQ(c.count != 0, fake::engine().changed());
    }
    window.reset();
  }
}

TEST_F(FindBarTest, ReplaceGoesOnFromTheSearchAndReportsItsEnd) {
  openFind();
  // There is a single match, so the first replace uses it up and the second one reaches the end
  // and reports it.
  fake::engine().findMatches = {matchAt(0, 2, 2)};
  QSignalSpy state(window->bridge(), &DCELFile::fileChangedStateChangedSignal);
  bar()->replace("old", "");
  EXPECT_TRUE(messages->shown.isEmpty());
  EXPECT_EQ(2, fake::engine().selectionStart.column);
  EXPECT_EQ(1, state.count()) << "a replacement changes the document";
  bar()->replace("old", "");
  EXPECT_EQ(QStringList{"Replace: Replace completed."}, messages->shown);
  // The empty replacement is remembered once.
  EXPECT_EQ(QStringList{""}, items(bar()->replaceComboBox()));
  EXPECT_EQ(1u, fake::engine().findStarts.size()) << "replace never starts the search over";
  bar()->replace("", "x");
  // Three calls to replace leave two engine calls: the last one, which has no text to find, does
  // not reach the engine.
  EXPECT_EQ(2, fake::engine().called("cel_find_replace"));
}

TEST_F(FindBarTest, TheSettingsDialogChoosesTheScopeAndCancelClosesIt) {
  openFind();
  struct Case {
    const char* button;
    bool workbook;
    int scope;
  };
  // The cases run on one bar, so each starts from the scope the one before left. OK with the
  // workbook gives 0, Cancel with the worksheet button checked keeps that 0, and OK with the
  // worksheet gives 1.
  const Case cases[] = {{"OK", true, 0}, {"Cancel", false, 0}, {"OK", false, 1}};
  for (const Case& c : cases) {
    const size_t starts = fake::engine().findStarts.size();
    // Set up before settingsActionSlot, which runs the dialog modally and returns only once the
    // handler has closed it.
    AnswerNextModal([c](QWidget* modal) {
      auto* dialog = qobject_cast<CELFindSettingsDialog*>(modal);
      ASSERT_NE(nullptr, dialog);
      (c.workbook ? dialog->workbookButton() : dialog->worksheetButton())->setChecked(true);
      for (auto* button : dialog->findChildren<QPushButton*>()) {
        // text() returns a copy, so taking out the mnemonic mark for the comparison leaves the
        // button's own label alone.
        if (button->text().remove('&') == c.button) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << c.button;
      // Without a matching button nothing else would close the dialog, and the modal loop would
      // hang the test.
      dialog->done(QDialog::Rejected);
    });
    bar()->settingsActionSlot();
    EXPECT_EQ(c.scope, bar()->findScope()) << c.button;
    // Cancel counts here as well: closing the dialog starts the search over whether or not the
    // scope changed.
    EXPECT_EQ(starts + 1, fake::engine().findStarts.size()) << c.button;
    EXPECT_EQ(c.scope == 0 ? 2u : 1u, lastStart().flags) << c.button;
  }
}

TEST_F(FindBarTest, ScopeListsAndTextOutliveClosingTheBar) {
  openFind();
  bar()->setFindScope(CELFindReplaceToolbar::EntireWorkbook);
  findByKeys("Total");
  bar()->replace("Total", "Sum");
  QSignalSpy closing(bar(), &CELFindReplaceToolbar::closeToolbarSignal);
  for (auto* button : bar()->findChildren<QPushButton*>()) {
    if (button->text() == "Done") button->click();
  }
  ASSERT_EQ(1, closing.count());
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_TRUE(window->mainToolBar()->isVisible());
  EXPECT_FALSE(fake::engine().searching);

  // Emptied so that the later check on the engine's text can pass only if attaching sends the
  // bar's own text again.
  fake::engine().findText.clear();
  emit window->mainToolBar()->findSignal();
  EXPECT_TRUE(bar()->isVisible());
  EXPECT_FALSE(window->mainToolBar()->isVisible());
  EXPECT_EQ(0, bar()->findScope());
  EXPECT_EQ(2u, lastStart().flags);
  EXPECT_EQ("Total", bar()->searchText());
  EXPECT_EQ("Total", fake::engine().findText) << "attaching sets the kept text again";
  EXPECT_EQ(QStringList{"Total"}, items(bar()->findComboBox()));
  EXPECT_EQ(QStringList{"Sum"}, items(bar()->replaceComboBox()));
}

TEST_F(FindBarTest, WithoutABridgeTheBarTouchesNothing) {
  // This bar belongs to no window and is given no file. The widgets are created first because the
  // checks below read the find box.
  CELFindReplaceToolbar alone;
  alone.createWidgets();
  alone.findActionSlot("x");
  alone.sheetChangedSlot(0, 1);
  alone.replace("x", "y");
  alone.replaceAll("x", "y");
  alone.setFindScope(0);
  alone.detachFile();
  EXPECT_EQ(0, alone.findComboBox()->count());
  EXPECT_EQ(0, alone.findScope());
  // SetUp fills in engine data without making engine calls, so a single entry here would come from
  // the bar.
  EXPECT_TRUE(fake::engine().recordedCalls().empty());
}

TEST_F(FindBarTest, FullScreenHidesTheBarAndFindAfterwardsEndsTheHiddenSearchFirst) {
  openFind();
  window->fullscreenActionSlot();
  EXPECT_FALSE(bar()->isVisible());
  window->fullscreenActionSlot();
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_TRUE(window->mainToolBar()->isVisible());
  // Leaves only the calls made by the find that follows, so earlier starts and ends cannot satisfy
  // the order check.
  fake::engine().clearCalls();
  window->findActionSlot();
  EXPECT_TRUE(bar()->isVisible());
  const std::vector<std::string> calls = fake::engine().recordedCalls();
  auto ended = std::find(calls.begin(), calls.end(), "cel_find_end_find_replace");
  auto begun = std::find(calls.begin(), calls.end(), "cel_find_initialize_find_replace");
  // A missing call yields end(). If the end call were missing, ended could not be less than begun,
  // and the second condition rules out a missing initialize, so both calls must be there and in
  // this order.
  EXPECT_TRUE(ended < begun && begun != calls.end());
}

TEST_F(FindBarTest, AttachingGivesTheFindBoxTheFocus) {
  // The window has to be active because Qt's hasFocus is false for a widget in an inactive window.
  openWindow("Grid.xls", true);
  window->findActionSlot();
  EXPECT_TRUE(window->findToolbar()->findComboBox()->hasFocus());
}

}  // namespace
