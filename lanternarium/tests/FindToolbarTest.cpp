// The presentation find bar over the fake engine: the box's history, one find run per text, the
// slide view following the hits, the questions at the end of a view, going on in the other view,
// and Done.
#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/EditComboBox.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/LNTRFindToolbar.h"
#include "lanternarium/LNTRNoteViewDialog.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/WindowFixture.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::BridgeFixture;
using lanternarium::test::PresentationWindowTest;
using officina::test::RecordedFindMessages;
using Calls = std::vector<std::string>;

// The tests vary only the view and the slide. The 10 and 14 are the same in every result and
// nothing here checks them.
lntr_find_result Hit(uint32_t view, uint32_t slide) { return lntr_find_result{view, 10, 14, slide}; }

class FindToolbarTest : public BridgeFixture {
 protected:
  // The base comes first because the bar is built on its bridge. The recorder is handed over
  // before any find, so that the questions of every test go to it.
  void SetUp() override {
    BridgeFixture::SetUp();
    bar = std::make_unique<LNTRFindToolbar>(bridge.get(), nullptr);
    bar->setupUi();
    auto recorded = std::make_unique<RecordedFindMessages>();
    told = recorded.get();
    bar->setMessages(std::move(recorded));
  }
  // The bar goes first because it was given a raw pointer to the bridge, which the base destroys.
  // The base then checks that no engine instance is left.
  void TearDown() override {
    bar.reset();
    BridgeFixture::TearDown();
  }

  // Reads the box from its first row to its last, so a comparison checks the order as well as the
  // texts.
  QStringList history() const {
    QStringList items;
    for (int i = 0; i < bar->comboBox()->count(); ++i) items << bar->comboBox()->itemText(i);
    return items;
  }

  std::unique_ptr<LNTRFindToolbar> bar;
  // Borrowed: the bar owns the recorder, so this pointer is good only until the bar is reset in
  // TearDown.
  RecordedFindMessages* told = nullptr;
};

TEST_F(FindToolbarTest, TheHistoryHoldsEachTextOnceWhateverItsCase) {
  // Five finds leave two entries. The three spellings of "budget" count as one text, and the last
  // "Budget", which comes after "Plan", adds no second row.
  for (const char* text : {"Budget", "budget", "BUDGET", "Plan", "Budget"}) bar->findActionSlot(text);
  EXPECT_EQ((QStringList{"Budget", "Plan"}), history());
  // An empty text does nothing at all.
  fake::clearCalls();
  // The record was emptied just before, so an empty list afterwards means that not even a call to
  // end the running search was made.
  bar->findActionSlot(QString());
  EXPECT_TRUE(fake::calls().empty());
}

TEST_F(FindToolbarTest, TheSameTextGoesOnWithTheRunAndANewTextStartsOne) {
  // Choosing the view already starts a run, before there is a text. The old run is ended first,
  // then the new one begins at slide 3 with empty find parameters.
  bar->setSearchView(LNTR_VIEW_SLIDE, 3);
  EXPECT_EQ((Calls{"lntr_file_end_find_replace file", "lntr_file_initialize_slide_find_replace file 3 36",
                   "lntr_file_set_find_replace_parameters file \"\" \"\" 0"}),
            fake::calls());
  fake::engine().findAnswers = {{LNTR_FIND_FOUND, Hit(0, 3)}, {LNTR_FIND_FOUND, Hit(0, 5)}};
  fake::clearCalls();
  // The text differs from the empty one of the current run, so the whole sequence is repeated with
  // "word" and again from slide 3. Only then does the search take its first step.
  bar->findActionSlot("word");
  EXPECT_EQ((Calls{"lntr_file_end_find_replace file", "lntr_file_initialize_slide_find_replace file 3 36",
                   "lntr_file_set_find_replace_parameters file \"word\" \"\" 0", "lntr_file_find_next file"}),
            fake::calls());
  fake::clearCalls();
  // An unchanged text makes a single call. Starting the run again here would go back to slide 3
  // and find the first hit again instead of the next one.
  bar->findActionSlot("word");
  EXPECT_EQ((Calls{"lntr_file_find_next file"}), fake::calls());
  // Both answers were hits, and a hit asks no question.
  EXPECT_TRUE(told->shown.isEmpty());
  // The outline's runs carry its flag.
  fake::clearCalls();
  // The outline has its own call to start a run. It gets slide 0 and the value 52, where the slide
  // view's call has 36.
  bar->setSearchView(LNTR_VIEW_OUTLINE, 0);
  EXPECT_EQ(Calls{"lntr_file_initialize_outline_find_replace file 0 52"},
            fake::callsOf("lntr_file_initialize_outline_find_replace"));
}

TEST_F(FindToolbarTest, ASlideViewHitMovesTheViewToItsSlide) {
  bar->setSearchView(LNTR_VIEW_SLIDE, 0);
  QSignalSpy moved(bar.get(), &LNTRFindToolbar::slideChanged);
  // Each step of the search takes the next answer from this list, so the first find lands on slide
  // 1 and the second on slide 4.
  fake::engine().findAnswers = {{LNTR_FIND_FOUND, Hit(0, 1)}, {LNTR_FIND_FOUND, Hit(0, 4)}};
  bar->findActionSlot("word");
  bar->findActionSlot("word");
  // This has to be an assertion that stops the test, because the next lines read both recorded
  // signals and would go past the end of a shorter list.
  ASSERT_EQ(2, moved.count());
  EXPECT_EQ(1, moved.at(0).at(0).toInt());
  EXPECT_EQ(4, moved.at(1).at(0).toInt());
  // In the outline the engine's selection shows the hit.
  bar->setSearchView(LNTR_VIEW_OUTLINE, 0);
  fake::engine().findAnswers = {{LNTR_FIND_FOUND, Hit(1, 2)}};
  bar->findActionSlot("word");
  // The hit on slide 2 adds no signal, so the count stays at the two from the slide view.
  EXPECT_EQ(2, moved.count());
}

TEST_F(FindToolbarTest, EachStatusAndViewAsksItsQuestion) {
  // One row for a status and a view. Every row is tried with both Yes and No, and the signal is
  // expected only on Yes.
  struct Case {
    int status;
    int view;
    const char* question;  // null: no question
    const char* signal;    // the view change asked for on Yes
  };
  // Statuses 1 and 5 behave alike: view 0 offers the outline, view 1 offers the slides and view 2
  // offers nothing. Statuses 2, 3 and 4 ask a question of their own that names no other view, so
  // even Yes sends no view signal. Status 0 asks nothing.
  const Case cases[] = {
      {0, 0, nullptr, ""},
      {0, 1, nullptr, ""},
      {2, 0, "Continue find", ""},
      {2, 2, "Continue find", ""},
      {3, 1, "Find completed", ""},
      {4, 0, "Find completed", ""},
      {4, 2, "Find completed", ""},
      {1, 0, "Continue searching in Outline view?", "outline"},
      {5, 0, "Continue searching in Outline view?", "outline"},
      {1, 1, "Continue searching in Slide view?", "slide"},
      {5, 1, "Continue searching in Slide view?", "slide"},
      {1, 2, nullptr, ""},
      {5, 2, nullptr, ""},
  };
  for (const Case& c : cases) {
    for (QMessageBox::StandardButton given : {QMessageBox::Yes, QMessageBox::No}) {
      // The view is set before the spies exist, so that they count only what askToContinue itself
      // sends.
      bar->setSearchView(c.view, 0);
      told->shown.clear();
      // The list is replaced and not added to, because a row without a question leaves its answer
      // unused and the next round must not receive it.
      told->answers = {given};
      // The signal is named after the view that has been searched to its end, so the one for the
      // slide view is the request to go to the outline, and the other way round.
      QSignalSpy toOutline(bar.get(), &LNTRFindToolbar::searchInSlideViewFinished);
      QSignalSpy toSlides(bar.get(), &LNTRFindToolbar::searchInOutlineViewFinished);
      // The status is passed in directly, so no find has to be run and the engine's answers play
      // no part in this test.
      const QMessageBox::StandardButton answer = bar->askToContinue(c.status);
      const std::string where = std::to_string(c.status) + " in view " + std::to_string(c.view);
      if (c.question == nullptr) {
        EXPECT_TRUE(told->shown.isEmpty()) << where;
        // Without a question the result is No even in the round where Yes was prepared. A caller
        // can therefore stop on No without knowing whether anybody was asked.
        EXPECT_EQ(QMessageBox::No, answer) << where;
      } else {
        EXPECT_EQ(QStringList{c.question}, told->shown) << where;
        EXPECT_EQ(given, answer) << where;
      }
      const bool yes = c.question != nullptr && given == QMessageBox::Yes;
      // Both spies are checked in every round, so a signal for the wrong view fails as surely as a
      // missing one. For status 1 in view 0, Yes gives counts of 1 and 0, and No gives 0 and 0.
      EXPECT_EQ(yes && std::string(c.signal) == "outline" ? 1 : 0, toOutline.count()) << where;
      EXPECT_EQ(yes && std::string(c.signal) == "slide" ? 1 : 0, toSlides.count()) << where;
    }
  }
}

TEST_F(FindToolbarTest, NoFindRunInTheNotesViewAndAnEndedSearchWithoutAQuestion) {
  fake::clearCalls();
  bar->setSearchView(LNTR_VIEW_NOTES, 0);
  // Going to the notes view ends the old run and starts none, so the usual calls to initialize and
  // to set the parameters are absent.
  EXPECT_EQ((Calls{"lntr_file_end_find_replace file"}), fake::calls());
  // With the notes view set, startSearch reports this code and not 0.
  EXPECT_EQ(0x07370004u, bar->startSearch());
  // The prepared answer is a finished search. In the notes view no question may follow, in line
  // with the rows for view 2 in the table above.
  fake::engine().findAnswers = {{LNTR_FIND_FINISHED, Hit(3, 0)}};
  bar->findActionSlot("word");
  EXPECT_TRUE(told->shown.isEmpty());
}

TEST_F(FindToolbarTest, YesToStartAgainSearchesOnAndNoEnds) {
  bar->setSearchView(LNTR_VIEW_SLIDE, 0);
  // Both answers are used up by one findActionSlot call: the first brings the question, and Yes
  // makes the bar search again, which gives the hit on slide 2.
  fake::engine().findAnswers = {{LNTR_FIND_NOT_FOUND, Hit(3, 0)}, {LNTR_FIND_FOUND, Hit(0, 2)}};
  told->answers = {QMessageBox::Yes};
  QSignalSpy moved(bar.get(), &LNTRFindToolbar::slideChanged);
  bar->findActionSlot("word");
  EXPECT_EQ(QStringList{"Find completed"}, told->shown);
  ASSERT_EQ(1, moved.count());
  EXPECT_EQ(2, moved.at(0).at(0).toInt());
  fake::clearCalls();
  told->shown.clear();
  // The prepared answers are used up by now. The engine's result brings the question once more,
  // and without a Yes from the recorder the search ends after its one step instead of going round
  // again.
  bar->findActionSlot("word");
  EXPECT_EQ(QStringList{"Find completed"}, told->shown);
  EXPECT_EQ(1u, fake::callsOf("lntr_file_find_next").size());
}

TEST_F(FindToolbarTest, DoneEndsTheRunAndAsksForTheBarToClose) {
  QSignalSpy closed(bar.get(), &LNTRFindToolbar::closeToolbarSignal);
  fake::clearCalls();
  // The bar ends the engine's run itself but only asks to be closed, by a signal. That the window
  // then hides it is checked by the Done test of WindowFindTest.
  bar->closeActionTrigger();
  EXPECT_EQ(Calls{"lntr_file_end_find_replace file"}, fake::calls());
  EXPECT_EQ(1, closed.count());
}

// Here the window owns the bar, so these tests also cover the connections between the two: which
// slide a run starts from, and who acts on the bar's signals.
class WindowFindTest : public PresentationWindowTest {
 protected:
  void SetUp() override {
    PresentationWindowTest::SetUp();
    auto recorded = std::make_unique<RecordedFindMessages>();
    told = recorded.get();
    window->findToolbarWidget()->setMessages(std::move(recorded));
  }
  RecordedFindMessages* told = nullptr;
};

TEST_F(WindowFindTest, FindShowsTheBarAndItsHitsMoveTheSlideView) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  LNTRFindToolbar* bar = window->findToolbarWidget();
  EXPECT_FALSE(bar->isVisible());
  // Leaves slide 0 before the bar is opened, so that the 1 in the expected call can only come from
  // the window's current slide.
  window->goToSlide(1);
  fake::clearCalls();
  // The signal is sent as the toolbar would send it, which tests its connection too. Other tests
  // call findSlot directly.
  emit window->toolBarWidget()->findSignal();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(window->toolBarWidget()->isVisible());
  EXPECT_EQ("lntr_file_initialize_slide_find_replace file 1 36",
            fake::callsOf("lntr_file_initialize_slide_find_replace").back());
  fake::engine().findAnswers = {{LNTR_FIND_FOUND, Hit(0, 2)}, {LNTR_FIND_FOUND, Hit(0, 5)}};
  bar->findActionSlot("word");
  EXPECT_EQ(2, window->currentSlide());
  bar->findActionSlot("word");
  EXPECT_EQ(5, window->currentSlide());
}

TEST_F(WindowFindTest, YesToTheOutlineSwitchesTheViewAndSearchesOnThere) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->findSlot();
  LNTRFindToolbar* bar = window->findToolbarWidget();
  // The first answer ends the slide view's search and the second is a hit in the outline, found by
  // the run that starts after the switch.
  fake::engine().findAnswers = {{LNTR_FIND_RANGE_EXHAUSTED_1, Hit(3, 0)}, {LNTR_FIND_FOUND, Hit(1, 4)}};
  told->answers = {QMessageBox::Yes};
  fake::clearCalls();
  // Everything happens within this one call: the slide run ends in the question, Yes makes the
  // window change to the outline, and the bar starts a run there with the same text and takes its
  // first step. The user doesn't have to press find again.
  bar->findActionSlot("word");
  EXPECT_EQ(QStringList{"Continue searching in Outline view?"}, told->shown);
  EXPECT_EQ(LNTR_VIEW_OUTLINE, bar->searchedView());
  EXPECT_EQ((Calls{"lntr_file_end_find_replace file", "lntr_file_initialize_slide_find_replace file 0 36",
                   "lntr_file_set_find_replace_parameters file \"word\" \"\" 0", "lntr_file_find_next file",
                   "lntr_file_end_find_replace file",
                   "lntr_file_initialize_outline_find_replace file 0 52",
                   "lntr_file_set_find_replace_parameters file \"word\" \"\" 0", "lntr_file_find_next file"}),
            [] {
              // Keeps only the calls with "find" in their name, so that whatever else the engine
              // is asked for during the change of view does not disturb the comparison.
              Calls run;
              for (const std::string& call : fake::calls()) {
                if (call.find("find") != std::string::npos) run.push_back(call);
              }
              return run;
            }());
}

TEST_F(WindowFindTest, NoToTheOutlineLeavesTheView) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->findSlot();
  fake::engine().findAnswers = {{LNTR_FIND_FINISHED, Hit(3, 0)}};
  told->answers = {QMessageBox::No};
  window->findToolbarWidget()->findActionSlot("word");
  // After No, the window's checked view and the bar's own view must both be as before. Checking
  // one alone would miss the two drifting apart.
  EXPECT_TRUE(window->menuAction(0)->isChecked());
  EXPECT_EQ(LNTR_VIEW_SLIDE, window->findToolbarWidget()->searchedView());
}

TEST_F(WindowFindTest, DoneHidesTheBarAndTheNextFindStartsANewRunWithTheRememberedText) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->findSlot();
  LNTRFindToolbar* bar = window->findToolbarWidget();
  bar->findActionSlot("word");
  told->shown.clear();
  bar->closeActionTrigger();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(window->toolBarWidget()->isVisible());
  fake::clearCalls();
  window->findSlot();
  EXPECT_TRUE(bar->isVisible());
  // findSlot is given no text, so "word" can only come from what the bar kept when it was closed.
  EXPECT_EQ("lntr_file_set_find_replace_parameters file \"word\" \"\" 0",
            fake::callsOf("lntr_file_set_find_replace_parameters").back());
  // Full screen hides the find bar and leaving it does not bring it back.
  window->fullscreenSlot();
  // fullscreenSlot is a toggle: this checks the state after entering full screen, and the next
  // call leaves it.
  EXPECT_FALSE(bar->isVisible());
  window->fullscreenSlot();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(window->toolBarWidget()->isVisible());
}

TEST_F(WindowFindTest, TheNoteViewHidesBothBarsAndBringsBackOnlyTheToolbar) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->findSlot();
  bool hidden = false;
  // setNoteViewMode does not return while the dialog is open, so the check is queued beforehand
  // and runs in the dialog's event loop. The reject is needed to end that loop. If the timer never
  // ran, hidden would stay false and the test would fail.
  QTimer::singleShot(0, [&] {
    hidden = !window->toolBarWidget()->isVisible() && !window->findToolbarWidget()->isVisible();
    window->noteViewDialog()->reject();
  });
  window->setNoteViewMode();
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(window->toolBarWidget()->isVisible());
  EXPECT_FALSE(window->findToolbarWidget()->isVisible());
}

}  // namespace
