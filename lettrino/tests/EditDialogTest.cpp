// The note edit dialog over the fake engine: what setting it up takes from the bridge and its
// destruction gives back, its callbacks in the cropped view, and its keys' roads.
#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNEditDialog.h"
#include "lettrino/tests/WindowFixture.h"

namespace edit_dialog_test {

using lettrino::test::WordWindowTest;

// Gives each test a window with an open document, so that the dialog has a bridge already showing
// the main view and a footnote view to borrow it for.
class EditDialogTest : public WordWindowTest {
 protected:
  void SetUp() override {
    // The base class must go first, because the window used below comes from it.
    WordWindowTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a document
    // that did not open.
    ASSERT_EQ(0, Open("/docs/Letter.doc"));
    bridge = window->documentFile();
    // Kept before any dialog exists, since the dialog swaps the bridge's pagination and the tests
    // compare against this one afterwards.
    mainPagination = bridge->pagination();
    note = window->paginationAt(LTN_VIEW_MODE_FOOTNOTES);
    // The note's lines lie from 420 to 460 in the footnotes' view.
    fake::engine().rangeRects = {{0, 420, 300, 20}, {0, 440, 280, 20}};
  }

  // Returns a dialog that is set up and shown, with its pending events handled. The setup is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value. The 200
  // is the zoom, and 10 and 30 are the same range that the window's openEditDialog gets below.
  std::unique_ptr<LTNEditDialog> MakeDialog() {
    auto dialog = std::make_unique<LTNEditDialog>(window.get(), window.get(), window.get());
    EXPECT_EQ(0u, dialog->setUp(bridge, LTN_VIEW_MODE_FOOTNOTES, note, &invalidateRectCallbackThunk,
                                &cursorChangeCallbackThunk, 200, 10, 30));
    dialog->resize(800, 300);
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }

  // These pointers are borrowed. The fixture deletes none of them, and they are good only while
  // the window lives.
  DLTNFile* bridge = nullptr;
  ViewModePagination* mainPagination = nullptr;
  ViewModePagination* note = nullptr;
};

TEST_F(EditDialogTest, SetUpTakesTheBridgeAndDestructionGivesItBack) {
  ASSERT_NE(nullptr, note);
  ASSERT_NE(note, mainPagination);
  std::unique_ptr<LTNEditDialog> dialog = MakeDialog();
  // The engine hands its callbacks an untyped pointer, so the registered address must be that of
  // the ILTNWindow part, which may differ from the address of the dialog object itself.
  auto* self = static_cast<ILTNWindow*>(dialog.get());
  EXPECT_EQ(note, bridge->pagination());
  // The crop spans the note's lines: it starts at the first one's top, 420, and ends at the last
  // one's bottom, 440 + 20 = 460.
  EXPECT_EQ(420, bridge->cropTop());
  EXPECT_EQ(460, bridge->cropBottom());
  EXPECT_EQ(self, fake::engine().cursorChangeData);
  EXPECT_EQ(self, fake::engine().invalidateRectData);
  EXPECT_EQ(LTN_VIEW_MODE_FOOTNOTES, dialog->viewPane()->viewMode());
  EXPECT_EQ(200, dialog->currentZoom()) << "the window's zoom when it opened";

  // The engine's reports, in the cropped view's coordinates.
  QSignalSpy areas(dialog.get(), &LTNEditDialog::areaChangedSignal);
  QSignalSpy shown(dialog.get(), &LTNEditDialog::caretShownSignal);
  QSignalSpy hidden(dialog.get(), &LTNEditDialog::caretHiddenSignal);
  const ofc_rect area{10, 500, 50, 20};
  // Only the vertical position is shifted by the crop: 500 - 420 = 80, while x and the size stay.
  fake::engine().invalidateRect(note->handle, LTN_VIEW_MODE_FOOTNOTES, &area, fake::engine().invalidateRectData);
  ASSERT_EQ(1, areas.count());
  EXPECT_EQ(QRect(10, 80, 50, 20), areas.at(0).at(0).toRect());
  fake::engine().cursorChange(false, fake::engine().cursorChangeData);
  EXPECT_EQ(0, shown.count()) << "a hidden caret only takes the mark away";
  EXPECT_EQ(1, hidden.count());
  fake::engine().cursor = ofc_rect{5, 430, 2, 20};
  // The caret at 430 lies 10 below the crop's top, so both the signal and the pane must show it at
  // y = 10.
  fake::engine().cursorChange(true, fake::engine().cursorChangeData);
  ASSERT_EQ(1, shown.count());
  EXPECT_EQ(QRect(5, 10, 2, 20), shown.at(0).at(0).toRect());
  QApplication::processEvents();
  EXPECT_EQ(QRect(5, 10, 2, 20), dialog->viewPane()->caretRect());

  // Destroyed while the window still lives, so that the bridge's view, crop and callbacks can go
  // back to it. Callbacks left on the dialog would carry a dangling pointer.
  dialog.reset();
  EXPECT_EQ(mainPagination, bridge->pagination());
  EXPECT_EQ(0, bridge->cropTop());
  EXPECT_EQ(-1, bridge->cropBottom());
  auto* windowSelf = static_cast<ILTNWindow*>(window.get());
  EXPECT_EQ(windowSelf, fake::engine().cursorChangeData);
  EXPECT_EQ(windowSelf, fake::engine().invalidateRectData);
  // The next caret move is drawn in the window.
  QSignalSpy windowCaret(window.get(), &LTNWindow::caretShownSignal);
  fake::engine().cursor = ofc_rect{7, 30, 2, 20};
  // With the crop gone the caret's y of 30 arrives unshifted, and in the window's signal.
  fake::engine().cursorChange(true, fake::engine().cursorChangeData);
  ASSERT_EQ(1, windowCaret.count());
  EXPECT_EQ(QRect(7, 30, 2, 20), windowCaret.at(0).at(0).toRect());
}

TEST_F(EditDialogTest, CutAndPasteDoNothingCopyGoesThroughTheWindowNoFurtherDialog) {
  std::unique_ptr<LTNEditDialog> dialog = MakeDialog();
  // Cleared after the dialog is set up, so that the callbacks it registered do not count in the
  // last check.
  fake::clearCalls();
  EXPECT_EQ(0u, dialog->cutSelection());
  EXPECT_EQ(0u, dialog->pasteClipboard());
  EXPECT_TRUE(fake::callsOf("ltn_file_cut").empty());
  EXPECT_TRUE(fake::callsOf("ltn_file_paste").empty());
  EXPECT_EQ(0u, dialog->copySelection());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_copy").size());
  EXPECT_FALSE(dialog->isFullScreen());
  EXPECT_EQ(nullptr, dialog->paginationAt(LTN_VIEW_MODE_MAIN));
  EXPECT_EQ(note, dialog->currentPagination());
  EXPECT_EQ(note->handle, dialog->keyPagination());
  // The call must return at once. A nested dialog would run its own modal loop here and take the
  // bridge's view and callbacks from the outer one.
  dialog->openEditDialog(LTN_VIEW_MODE_COMMENTS, 0, 5);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_EQ(note, bridge->pagination());
  EXPECT_TRUE(fake::callsOf("ltn_file_register_callback").empty());
}

TEST_F(EditDialogTest, TheWindowRunsItModallyAndTakesItsViewBack) {
  fake::clearCalls();
  ViewModePagination* during = nullptr;
  // Neither 0 nor 420, so a timer callback that never got as far as reading the crop is told apart
  // from a real value.
  int32_t cropTop = -2;
  // openEditDialog returns only when the dialog closes, so the look inside must be queued
  // beforehand. The timer fires in the dialog's event loop, reads the bridge and rejects the
  // dialog, which ends the loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<LTNEditDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    during = bridge->pagination();
    cropTop = bridge->cropTop();
    dialog->reject();
  });
  window->openEditDialog(LTN_VIEW_MODE_FOOTNOTES, 10, 30);
  EXPECT_EQ(note, during);
  EXPECT_EQ(420, cropTop);
  EXPECT_EQ(mainPagination, bridge->pagination());
  EXPECT_EQ(-1, bridge->cropBottom());
  EXPECT_EQ(static_cast<ILTNWindow*>(window.get()), fake::engine().cursorChangeData);
}

}  // namespace edit_dialog_test
