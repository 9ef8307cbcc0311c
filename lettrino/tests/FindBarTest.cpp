// The word find bar over the fake engine: the session it opens and restarts, the histories, the
// questions at the ends of the selection and the document, matches in other stories passed over,
// replace and replace all, the settings dialog.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/EditComboBox.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNFindReplaceToolbar.h"
#include "lettrino/LTNFindSettingsDialog.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace find_bar_test {

using lettrino::test::BridgeFixture;
using lettrino::test::TakeInformationBoxes;
using officina::test::RecordedFindMessages;

// Each test starts with a search session already open on a document whose selection runs from 4 to
// 8. The fake engine is shared state: a test sets its answers first, drives the bar, then reads
// the record of calls. The questions and messages the bar shows are read from the recorder, which
// also holds the scripted answers.
class FindBarTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
    record.handle = fake::pagination(0);
    // The bridge is given the address of a fixture member, so TearDown takes it back before the
    // fixture goes.
    bridge->setPagination(&record);
    // These answers must stand before beginSearch, which takes the proposed text and the
    // remembered selection from them.
    fake::engine().defaultFindString = "word";
    fake::engine().selectionStart = 4;
    fake::engine().selectionEnd = 8;
    bar = std::make_unique<LTNFindReplaceToolbar>();
    bar->buildControls();
    // The bar becomes the owner of the recorder, so the raw pointer is taken before the move and
    // is good only while the bar lives.
    auto recorded = std::make_unique<RecordedFindMessages>();
    messages = recorded.get();
    bar->setMessages(std::move(recorded));
    bar->beginSearch(bridge.get());
  }
  void TearDown() override {
    // The session ends while the bridge and its pagination are still there; the base class then
    // releases the bridge and checks its engine instance. A test may have ended the session
    // itself, so a second endSearch has to be harmless.
    bar->endSearch();
    bar.reset();
    bridge->setPagination(nullptr);
    BridgeFixture::TearDown();
  }

  std::vector<std::string> parameters() { return fake::callsOf("ltn_file_set_find_replace_parameters"); }

  ViewModePagination record;
  std::unique_ptr<LTNFindReplaceToolbar> bar;
  RecordedFindMessages* messages = nullptr;
};

TEST_F(FindBarTest, OpeningStartsTheSessionAndProposesTheSelectedWord) {
  // The first number is 3 for the session of the open bar; replace all opens its own with 0, which
  // runs through without stopping.
  EXPECT_EQ(std::vector<std::string>{"ltn_file_initialize_find_replace file 3 0"},
            fake::callsOf("ltn_file_initialize_find_replace"));
  EXPECT_TRUE(parameters().empty()) << "no text to search for yet";
  EXPECT_EQ("word", bar->findComboBox()->lineEdit()->text());
  EXPECT_EQ("word", bar->findComboBox()->lineEdit()->selectedText());
  EXPECT_EQ(4u, bar->rememberedStart());
  EXPECT_EQ(8u, bar->rememberedEnd());
  fake::clearCalls();
  bar->endSearch();
  EXPECT_EQ(1u, fake::callsOf("ltn_file_end_find_replace").size());
  EXPECT_EQ(0u, bar->rememberedStart());
  // Without a bridge nothing reaches the engine.
  fake::clearCalls();
  // The texts are not empty, so it is the missing bridge that holds these three commands back and
  // not the check for an empty find box.
  bar->findActionSlot("word");
  bar->replace("word", "term");
  bar->replaceAll("word", "term");
  EXPECT_TRUE(fake::calls().empty());
}

TEST_F(FindBarTest, FindSendsTheTextOnlyWhenItChangesAndKeepsOneHistoryEntryPerText) {
  bar->findActionSlot("");
  EXPECT_TRUE(fake::callsOf("ltn_file_find_next").empty()) << "an empty find box does nothing";
  bar->findActionSlot("Alpha");
  // The repeated text still makes a find step but sends no parameters. ALPHA differs in case, so
  // it is sent, yet it adds no history entry: three steps, two parameter calls, one entry that
  // keeps the first spelling.
  bar->findActionSlot("Alpha");
  bar->findActionSlot("ALPHA");
  EXPECT_EQ((std::vector<std::string>{"ltn_file_set_find_replace_parameters file \"Alpha\" \"\" 0",
                                      "ltn_file_set_find_replace_parameters file \"ALPHA\" \"\" 0"}),
            parameters());
  EXPECT_EQ(3u, fake::callsOf("ltn_file_find_next").size());
  ASSERT_EQ(1, bar->findComboBox()->count()) << "case is ignored in the history";
  EXPECT_EQ("Alpha", bar->findComboBox()->itemText(0));
  EXPECT_TRUE(messages->shown.isEmpty()) << "each step selected a main-text match";
}

// How each status is judged: the questions asked, and the steps a Yes repeats.
TEST_F(FindBarTest, EndsOfTheSearchAskTheUser) {
  // One status is used up per find step and one answer per question. Status 1 is judged as the end
  // of the selection and 2 as the end of the document. A Yes leads to one more step, so those rows
  // expect two find calls and the others one.
  struct Case {
    const char* name;
    std::vector<ltn_find_status> statuses;
    std::vector<QMessageBox::StandardButton> answers;
    QStringList shown;
    size_t steps;
  } const cases[] = {
      {"end of selection, Yes goes on", {static_cast<ltn_find_status>(1), LTN_FIND_FOUND}, {QMessageBox::Yes},
       {"Continue find"}, 2},
      {"end of selection, No stops", {static_cast<ltn_find_status>(1)}, {QMessageBox::No}, {"Continue find"}, 1},
      {"end of document, Yes starts again", {static_cast<ltn_find_status>(2), LTN_FIND_FOUND}, {QMessageBox::Yes},
       {"Find completed"}, 2},
      {"not found, No stops", {LTN_FIND_NOT_FOUND}, {QMessageBox::No}, {"Find completed"}, 1},
      {"complete", {LTN_FIND_COMPLETE}, {}, {"Find: Find completed.  Text not found."}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto statuses = std::make_shared<std::vector<ltn_find_status>>(c.statuses);
    // The hook stays in the fake engine after this pass of the loop, so it shares ownership of the
    // list. Once the list is used up it answers complete, which ends the search; a step too many
    // then shows in the count and does not run on for ever.
    fake::engine().findStep = [statuses] {
      fake::engine().findStatus = statuses->empty() ? LTN_FIND_COMPLETE : statuses->front();
      if (!statuses->empty()) statuses->erase(statuses->begin());
    };
    messages->shown.clear();
    messages->answers.assign(c.answers.begin(), c.answers.end());
    fake::clearCalls();
    bar->findActionSlot("x");
    EXPECT_EQ(c.shown, messages->shown);
    EXPECT_EQ(c.steps, fake::callsOf("ltn_file_find_next").size());
  }
}

// A failing step counts as the end of the document; an engine without find says so once.
TEST_F(FindBarTest, AFailedStepCountsAsTheEndOfTheDocument) {
  // This code is not told to the user as an error: it leads to the question asked at the end of
  // the document, and no information box appears.
  fake::setCode("ltn_file_find_next", 0x07370004u);
  bar->findActionSlot("x");
  EXPECT_EQ(QStringList{"Find completed"}, messages->shown);
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  // This code takes the other way: find, replace and replace all each tell it in one information
  // box and ask nothing, so three commands leave three equal boxes.
  for (const char* step : {"ltn_file_find_next", "ltn_file_replace", "ltn_file_do_replace_all"}) {
    fake::setCode(step, ltnErrNotImplemented);
  }
  messages->shown.clear();
  bar->findActionSlot("x");
  bar->replace("x", "y");
  bar->replaceAll("x", "y");
  EXPECT_TRUE(messages->shown.isEmpty());
  const QString told = blackRichText(translatedText(wordErrorMessage(ltnErrNotImplemented)));
  EXPECT_EQ((QStringList{told, told, told}), TakeInformationBoxes());
}

// A match in a footnote is passed over; a search that ends in a comment puts the selection back on
// the last main-text match.
TEST_F(FindBarTest, MatchesOutsideTheMainTextArePassedOver) {
  // What one find step leaves in the engine: its status, the story the selection is in and where
  // the selection starts.
  struct Step {
    ltn_find_status status;
    ltn_view_mode view;
    uint32_t start;
  };
  // The script serves two searches. The first uses two steps, the footnote and then the main text
  // at 20; the second uses the other two, a comment and then the end of the document while still
  // in the comments.
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      {LTN_FIND_FOUND, LTN_VIEW_MODE_FOOTNOTES, 1},
      {LTN_FIND_FOUND, LTN_VIEW_MODE_MAIN, 20},
      {LTN_FIND_FOUND, LTN_VIEW_MODE_COMMENTS, 2},
      {static_cast<ltn_find_status>(2), LTN_VIEW_MODE_COMMENTS, 2},
  });
  // Each step moves the engine's selection as well as the status, because the status alone is
  // found for a footnote and for the main text alike. The selection is one character long, so
  // start 20 gives 20 to 21.
  fake::engine().findStep = [steps] {
    if (steps->empty()) return;
    fake::engine().findStatus = steps->front().status;
    fake::engine().selectionView = steps->front().view;
    fake::engine().selectionStart = steps->front().start;
    fake::engine().selectionEnd = steps->front().start + 1;
    steps->erase(steps->begin());
  };
  // The answer for a located character range, which the second search asks for on its way back to
  // the main text.
  fake::engine().rangeRects = {ofc_rect{10, 30, 40, 20}};
  bar->findActionSlot("x");
  EXPECT_TRUE(messages->shown.isEmpty()) << "the footnote's match is passed over without a question";
  EXPECT_EQ(2u, fake::callsOf("ltn_file_find_next").size());
  EXPECT_EQ(20u, bar->rememberedStart());
  EXPECT_EQ(21u, bar->rememberedEnd());

  fake::clearCalls();
  messages->answers = {QMessageBox::No};
  bar->findActionSlot("x");
  EXPECT_EQ(QStringList{"Find completed"}, messages->shown);
  // The last two numbers are the start and end remembered from the first search. The comment's
  // match at 2 must not have overwritten them.
  EXPECT_EQ(std::vector<std::string>{"ltn_pagination_locate_character_range 0 0 20 21"},
            fake::callsOf("ltn_pagination_locate_character_range"))
      << "the selection goes back to the main text's match";
  EXPECT_EQ(1u, fake::callsOf("ltn_pagination_mouse_up").size());
}

TEST_F(FindBarTest, ReplaceSendsBothTextsEveryTime) {
  bar->replace("", "y");
  EXPECT_TRUE(fake::callsOf("ltn_file_replace").empty());
  bar->replace("x", "y");
  bar->replace("x", "y");
  // Find leaves out a text it has already sent; replace does not, so two equal commands give two
  // equal parameter calls, while the history still holds one entry.
  EXPECT_EQ((std::vector<std::string>{"ltn_file_set_find_replace_parameters file \"x\" \"y\" 0",
                                      "ltn_file_set_find_replace_parameters file \"x\" \"y\" 0"}),
            parameters());
  EXPECT_EQ(2u, fake::callsOf("ltn_file_replace").size());
  EXPECT_EQ(1, bar->replaceComboBox()->count());
  EXPECT_EQ("", bar->searchText()) << "replace keeps the last find text";
}

// The engine replaces in steps until it reports the search complete; the counts add up.
TEST_F(FindBarTest, ReplaceAllRunsThroughAndReportsTheCount) {
  // Each count is what one engine step replaces. For 3 and 2 the bar makes two steps and reports
  // 5; totals of 0 and 1 have wordings of their own.
  struct Case {
    std::vector<uint32_t> counts;
    const char* report;
  } const cases[] = {
      {{0}, "Replace All: No text to replace"},
      {{1}, "Replace All: 1 occurrence was replaced."},
      {{5}, "Replace All: 5 occurrences were replaced."},
      {{3, 2}, "Replace All: 5 occurrences were replaced."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    auto counts = std::make_shared<std::vector<uint32_t>>(c.counts);
    // The last count comes together with the complete status, so the bar must not step again after
    // it: the list is empty by then. For 3 and 2 the first step answers found and the second
    // complete.
    fake::engine().findStep = [counts] {
      fake::engine().replaced = counts->front();
      counts->erase(counts->begin());
      fake::engine().findStatus = counts->empty() ? LTN_FIND_COMPLETE : LTN_FIND_FOUND;
    };
    fake::clearCalls();
    messages->shown.clear();
    QSignalSpy replaced(bar.get(), &LTNFindReplaceToolbar::replacedAllSignal);
    bar->replaceAll("x", "y");
    EXPECT_EQ(QStringList{c.report}, messages->shown);
    // The signal is sent once per command and not once per step, and not at all when nothing was
    // replaced.
    EXPECT_EQ(c.counts == std::vector<uint32_t>{0} ? 0 : 1, replaced.count()) << "the window measures again";
    EXPECT_EQ(c.counts.size(), fake::callsOf("ltn_file_do_replace_all").size());
    EXPECT_EQ(std::vector<std::string>{"ltn_file_initialize_find_replace file 0 0"},
              fake::callsOf("ltn_file_initialize_find_replace"))
        << "the session runs through without stopping";
    // The texts go out once per command, even though the case before sent the same pair.
    EXPECT_EQ(std::vector<std::string>{"ltn_file_set_find_replace_parameters file \"x\" \"y\" 0"}, parameters());
  }
  // An engine that keeps reporting a match without replacing anything does not hold the bar.
  fake::engine().findStep = [] {
    fake::engine().replaced = 0;
    fake::engine().findStatus = LTN_FIND_FOUND;
  };
  messages->shown.clear();
  bar->replaceAll("x", "y");
  EXPECT_EQ(QStringList{"Replace All: No text to replace"}, messages->shown);
  // A refused step ends the command without a message.
  fake::setCode("ltn_file_do_replace_all", 0x07370A08u);
  messages->shown.clear();
  bar->replaceAll("x", "y");
  EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(FindBarTest, SettingsRestartTheSessionWithTheOptionsChosen) {
  // The first case accepts match case alone, which gives 1. The second checks both boxes, which
  // would give 3, but rejects the dialog, so the options stay at 1.
  struct Case {
    bool ok;
    uint32_t options;
  } const cases[] = {{true, 1}, {false, 1}};
  for (const Case& c : cases) {
    fake::clearCalls();
    // settingsActionSlot does not return while the modal dialog is open, so the work on the dialog
    // is queued first and runs in the dialog's event loop. The slot returns only afterwards, which
    // keeps the captured references good.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<LTNFindSettingsDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, dialog);
      dialog->wholeWordBox()->setChecked(!c.ok);
      dialog->matchCaseBox()->setChecked(true);
      if (c.ok) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      } else {
        dialog->reject();
      }
    });
    bar->settingsActionSlot();
    EXPECT_EQ(c.options, bar->findOptions());
    // The session is ended and opened again after Cancel too, so both cases expect one call of
    // each.
    EXPECT_EQ(1u, fake::callsOf("ltn_file_end_find_replace").size());
    EXPECT_EQ(std::vector<std::string>{"ltn_file_initialize_find_replace file 3 0"},
              fake::callsOf("ltn_file_initialize_find_replace"));
  }
  fake::clearCalls();
  bar->findActionSlot("x");
  // The chosen options reach the engine as the last number of this call; the call that opens the
  // session stays the same.
  EXPECT_EQ(std::vector<std::string>{"ltn_file_set_find_replace_parameters file \"x\" \"\" 1"}, parameters());
}

TEST(FindSettingsDialogTest, BoxesFollowTheOptionBits) {
  // There is no fixture here, and a widget needs the application to exist first.
  lettrino::test::PrepareLettrinoTest();
  // Value 1 is match case and 2 is whole word, so 0 to 3 covers each combination. Accepting
  // untouched boxes has to give the same value back: 2 opens with only whole word checked and
  // returns 2.
  for (uint32_t options = 0; options < 4; ++options) {
    LTNFindSettingsDialog dialog(options);
    EXPECT_EQ((options & 1) != 0, dialog.matchCaseBox()->isChecked());
    EXPECT_EQ((options & 2) != 0, dialog.wholeWordBox()->isChecked());
    dialog.onAccept();
    EXPECT_EQ(options, dialog.findOptions());
  }
}

}  // namespace find_bar_test
