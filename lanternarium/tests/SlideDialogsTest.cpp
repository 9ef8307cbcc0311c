// The slide picker and the slide sorter over the fake engine: their rows, the current slide
// selected, Return like a tap, moving slides in the working order, and OK giving the presentation
// the order (in the slide view through a passing outline buffer).
#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRSlidePicker.h"
#include "lanternarium/LNTRSlideSorter.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/tests/WindowFixture.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::PresentationWindowTest;
using lanternarium::test::TakeInformationBoxes;
using Calls = std::vector<std::string>;

// Builds the picker and the sorter on a window with an open three-slide file, drives them through
// slots or key events, and reads back the window, the recorded engine calls and the boxes told.
// Most tests use a dialog without running it; two let a toolbar or menu action run it and act from
// a timer. Tests that compare calls after OK clear the log first, so that they see what OK caused.
// ToldBox makes the expected box text from an engine code.
QString ToldBox(uint32_t code) { return blackRichText(translatedText(presentationErrorMessage(code))); }

class SlideDialogsTest : public PresentationWindowTest {
 protected:
  // The base comes first, since it makes the window and the documents folder. The slides are in
  // the engine before the file opens, and a failed open keeps the test body from running.
  void SetUp() override {
    PresentationWindowTest::SetUp();
    fake::engine().slideCount = 3;
    fake::engine().titles = {{0, "Agenda"}, {1, "Budget"}, {2, "Close"}};
    ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  }

  static QStringList Rows(QListView* list) {
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      rows << list->model()->index(row, 0).data().toString();
    }
    return rows;
  }
};

TEST_F(SlideDialogsTest, ThePickerListsTheSlidesWithTheCurrentOneSelected) {
  window->goToSlide(1);
  LNTRSlidePicker picker(window.get(), window->documentFile());
  ASSERT_NE(nullptr, picker.listView());
  EXPECT_EQ((QStringList{"1. Agenda", "2. Budget", "3. Close"}), Rows(picker.listView()));
  EXPECT_EQ(1, picker.listView()->currentIndex().row());
  EXPECT_EQ("Go to slide", picker.windowTitle());
  EXPECT_GE(picker.listView()->minimumHeight(), 350);
}

TEST_F(SlideDialogsTest, ReturnInThePickerGoesToTheSlideLikeATap) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    window->goToSlide(0);
    LNTRSlidePicker picker(window.get(), window->documentFile());
    picker.listView()->setCurrentIndex(picker.listView()->model()->index(2, 0));
    // The picker answers the key's release. sendEvent delivers before it returns, and a dialog's
    // result starts as Rejected, so Accepted shows that the key closed it.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(picker.listView(), &release);
    EXPECT_EQ(2, window->currentSlide()) << key;
    EXPECT_EQ(QDialog::Accepted, picker.result()) << key;
  }
  LNTRSlidePicker picker(window.get(), window->documentFile());
  picker.clicked(picker.listView()->model()->index(1, 0));
  EXPECT_EQ(1, window->currentSlide());
}

TEST_F(SlideDialogsTest, TheCounterOpensThePicker) {
  // Queued before the trigger, which does not return while the picker runs. The timer fires in the
  // picker's event loop, and the click on row 2 closes the dialog.
  QTimer::singleShot(0, [this] {
    auto* picker = window->findChild<LNTRSlidePicker*>();
    ASSERT_NE(nullptr, picker);
    picker->clicked(picker->listView()->model()->index(2, 0));
  });
  window->toolBarWidget()->action(LNTRToolBar::kGotoSlide)->trigger();
  EXPECT_EQ(2, window->currentSlide());
  EXPECT_EQ("  3 / 3  ", window->toolBarWidget()->action(LNTRToolBar::kGotoSlide)->text());
}

TEST_F(SlideDialogsTest, UnreadableSlidesAreToldAndLeaveTheDialogsEmpty) {
  // A failing title leaves both dialogs without a list, and each tells its own box, hence the same
  // text twice below.
  fake::setCode("lntr_get_slide_title", 0x07372C07);
  LNTRSlidePicker picker(window.get(), window->documentFile());
  EXPECT_EQ(nullptr, picker.listView());
  LNTRSlideSorter sorter(window.get(), window->documentFile());
  EXPECT_EQ(nullptr, sorter.listView());
  EXPECT_EQ((QStringList{ToldBox(0x07372C07), ToldBox(0x07372C07)}), TakeInformationBoxes());
  fake::eraseCode("lntr_get_slide_title");
  fake::setCode("lntr_get_slide_count", 0x07370005);
  LNTRSlideSorter countless(window.get(), window->documentFile());
  EXPECT_EQ(nullptr, countless.listView());
  EXPECT_EQ(QStringList{ToldBox(0x07370005)}, TakeInformationBoxes());
}

// The working order holds the original slide indexes by new position, while row numbers follow the
// position. From 0 1 2, Down on row 0 gives 1 0 2 and the selection moves along to row 1; Up from
// row 2 then gives 1 2 0. Up on the first row and Down on the last change nothing.
TEST_F(SlideDialogsTest, DownAndUpMoveTheCurrentSlideInTheWorkingOrder) {
  LNTRSlideSorter sorter(window.get(), window->documentFile());
  QListView* list = sorter.listView();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ("Slide Sorter", sorter.windowTitle());
  EXPECT_EQ(0, list->currentIndex().row());
  sorter.moveUpSlot();
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), sorter.workingOrder());
  sorter.moveDownSlot();
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), sorter.workingOrder());
  EXPECT_EQ((QStringList{"1. Budget", "2. Agenda", "3. Close"}), Rows(list));
  EXPECT_EQ(1, list->currentIndex().row());
  list->setCurrentIndex(list->model()->index(2, 0));
  sorter.moveDownSlot();
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), sorter.workingOrder());
  sorter.moveUpSlot();
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), sorter.workingOrder());
  EXPECT_EQ(1, list->currentIndex().row());
  // Nothing reaches the presentation before OK.
  EXPECT_TRUE(fake::callsOf("lntr_file_set_slide_order").empty());
}

// OK lends the engine a buffer for view 1, sets a selection there, sends the order and takes the
// buffer back, in that sequence. In the order call, 1 0 2 are slide indexes, not a view.
TEST_F(SlideDialogsTest, OkInTheSlideViewGoesThroughAPassingOutlineBuffer) {
  LNTRSlideSorter sorter(window.get(), window->documentFile());
  sorter.moveDownSlot();
  fake::clearCalls();
  sorter.doneSlot();
  Calls applied;
  for (const std::string& call : fake::calls()) {
    // rfind from position 0 is a starts-with test that keeps the setters. Buffer calls for view 0
    // are left out, because they belong to the slide view itself.
    if (call.rfind("lntr_file_set_", 0) == 0 && call.find("set_view_buffer file 0") == std::string::npos) {
      applied.push_back(call);
    }
  }
  EXPECT_EQ((Calls{"lntr_file_set_view_buffer file 1 0 ptr 1 1", "lntr_file_set_selection file 1 0 0",
                   "lntr_file_set_slide_order file 1 0 2", "lntr_file_set_view_buffer file 1 0 null 0 0"}),
            applied);
  EXPECT_EQ(nullptr, fake::engine().outlineBuffer);
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), fake::engine().slideOrder);
  EXPECT_EQ(QDialog::Accepted, sorter.result());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// A failed selection stops the order from being sent, yet the buffer is still taken back and the
// dialog still ends as accepted.
TEST_F(SlideDialogsTest, AFailedOrderIsToldTheOutlineBufferGoesAndTheDialogCloses) {
  fake::setCode("lntr_file_set_selection", 0x07372B05);
  LNTRSlideSorter sorter(window.get(), window->documentFile());
  sorter.moveDownSlot();
  fake::clearCalls();
  sorter.doneSlot();
  EXPECT_TRUE(fake::callsOf("lntr_file_set_slide_order").empty());
  EXPECT_EQ(nullptr, fake::engine().outlineBuffer);
  EXPECT_EQ(QStringList{ToldBox(0x07372B05)}, TakeInformationBoxes());
  EXPECT_EQ(QDialog::Accepted, sorter.result());
}

TEST_F(SlideDialogsTest, OkInAnotherViewGivesTheOrderAtOnce) {
  window->setOutlineViewMode();
  LNTRSlideSorter sorter(window.get(), window->documentFile());
  sorter.moveDownSlot();
  fake::clearCalls();
  sorter.doneSlot();
  EXPECT_TRUE(fake::callsOf("lntr_file_set_view_buffer").empty());
  EXPECT_EQ(Calls{"lntr_file_set_slide_order file 1 0 2"}, fake::callsOf("lntr_file_set_slide_order"));
}

TEST_F(SlideDialogsTest, ClosingTheSorterWithoutOkChangesNothing) {
  QTimer::singleShot(0, [this] {
    auto* sorter = window->findChild<LNTRSlideSorter*>();
    ASSERT_NE(nullptr, sorter);
    sorter->moveDownSlot();
    sorter->reject();
  });
  fake::clearCalls();
  window->menuAction(3)->trigger();
  EXPECT_TRUE(fake::callsOf("lntr_file_set_slide_order").empty());
  // Calls for view 0 may come from the slide view behind the dialog; one for view 1 would mean the
  // order was being applied.
  for (const std::string& call : fake::callsOf("lntr_file_set_view_buffer")) {
    EXPECT_EQ(std::string::npos, call.find("buffer file 1")) << call;
  }
  EXPECT_TRUE(fake::engine().slideOrder.empty());
}

}  // namespace
