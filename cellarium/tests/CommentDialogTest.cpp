// The cell comment dialog over the fake engine: the comment shown as it stands and read-only, and
// a comment that cannot be read showing nothing.
#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELCellCommentDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::MakeDocument;
using cellarium::test::PrepareWindowTest;

// SetUp resets the engine before the window is built, so what the window does while opening is
// recorded in a fresh state. If an ASSERT in SetUp fails, gtest skips the test body but still runs
// TearDown.
class CommentDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareWindowTest();
    fake::reset();
    window = std::make_unique<CELWindow>(nullptr);
    ASSERT_EQ(0, window->Init());
    ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Comments.xls")));
  }
  void TearDown() override { window.reset(); }
  std::unique_ptr<CELWindow> window;
};

TEST_F(CommentDialogTest, MarkupInACommentIsShownAsItStandsAndCannotBeEdited) {
  // Tags, an ampersand and a line break make any rich-text reading visible: toPlainText would then
  // differ from this source.
  const QString text = "<img src=\"/etc/hostname\"><b>x</b> & more\nsecond line";
  fake::engine().comments[{2, 3}] = text;
  DCELCellCommentDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.init());
  EXPECT_TRUE(dialog.textEditor()->isReadOnly());
  EXPECT_EQ(QString("Cell comment"), dialog.windowTitle());
  QString shown;
  // showComment runs the dialog modally, so the handler has to be in place first. A modal of
  // another type leaves shown empty, and the comparison fails.
  AnswerNextModal([&](QWidget* modal) {
    auto* comment = dynamic_cast<DCELCellCommentDialog*>(modal);
    shown = comment != nullptr ? comment->textEditor()->toPlainText() : QString();
    static_cast<QDialog*>(modal)->accept();
  });
  cel_cell_reference cell{2, 3};
  EXPECT_EQ(0u, dialog.showComment(window->bridge(), &cell));
  EXPECT_EQ(text, shown);
  EXPECT_EQ(text, (fake::engine().comments[{2, 3}]));
}

TEST_F(CommentDialogTest, ACommentThatCannotBeReadShowsNoDialog) {
  DCELCellCommentDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.init());
  cel_cell_reference cell{0, 0};
  // No comment is stored for this cell, and the status comes back to the caller. Below, a stored
  // comment with a failing read returns the injected code unchanged.
  EXPECT_EQ(0x07371753u, dialog.showComment(window->bridge(), &cell));
  EXPECT_FALSE(dialog.isVisible());
  fake::engine().comments[{0, 0}] = "there";
  fake::engine().failures["cel_get_comment"] = 0x07370001;
  EXPECT_EQ(0x07370001u, dialog.showComment(window->bridge(), &cell));
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CommentDialogTest, TheBridgeReadsLongCommentsWhole) {
  // U+00E9 takes two bytes in UTF-8, 10000 for this text, so confusing characters with bytes would
  // change the result.
  QString text(5000, QChar(0x00E9));
  fake::engine().comments[{1, 1}] = text;
  cel_cell_reference cell{1, 1};
  QString read;
  ASSERT_EQ(0u, window->bridge()->comment(&cell, &read));
  EXPECT_EQ(text, read);
}

}  // namespace
