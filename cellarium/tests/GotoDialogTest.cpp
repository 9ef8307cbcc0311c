// The go-to dialog over the fake engine: which texts select a cell, which keep the dialog open with
// the message, and the two roads that open it.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "cellarium/CELGotoDialog.h"
#include "cellarium/CELLabel.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::TakeInformationBoxes;

// The refused cases compare this string with the whole list of boxes, so a changed word, a missing
// tag or a second box fails them.
const char kInvalid[] = "<font color=\"black\">Please enter a valid reference between A1 to IV65536.</font>";

// Adds nothing to the base; it only gives these tests a suite name of their own. The window, the
// grid and openWindow come from FakeWindowTest.
class GotoDialogTest : public cellarium::test::FakeWindowTest {};

TEST_F(GotoDialogTest, AValidReferenceSelectsItsCellAndAnythingElseShowsTheMessage) {
  openWindow();
  // Empties the record of boxes first, so that the first case counts just the one it causes
  // itself.
  TakeInformationBoxes();
  struct Case {
    const char* typed;
    int column;  // -1: refused
    int row;
  };
  // Expected numbers count from zero: IV is 9 * 26 + 22 = 256, hence column 255, and IW is one
  // past it. Leading blanks, lower case and text after the digits are accepted; row 0, row 65537
  // and a missing letter or number are refused.
  const Case cases[] = {
      {"iv65536", 255, 65535}, {"  b12", 1, 11}, {"B12x", 1, 11}, {"A1", 0, 0},   {"IW1", -1, 0},
      {"A0", -1, 0},           {"A65537", -1, 0}, {"", -1, 0},     {"12", -1, 0}, {"ä1", -1, 0},
  };
  for (const Case& c : cases) {
    // No accepted case expects column 7, so a 7 afterwards proves that a refused text left the
    // selection alone.
    fake::engine().selectionStart = fake::engine().selectionEnd = {7, 7};
    CELGotoDialog dialog(window->cellReferenceLabel());
    dialog.show();
    dialog.referenceEdit()->setText(QString::fromUtf8(c.typed));
    dialog.onAccept();
    if (c.column < 0) {
      EXPECT_EQ(QStringList{kInvalid}, TakeInformationBoxes()) << c.typed;
      EXPECT_TRUE(dialog.isVisible()) << c.typed;
      EXPECT_EQ(QString::fromUtf8(c.typed), dialog.referenceEdit()->text());
      EXPECT_EQ(7, fake::engine().selectionStart.column) << c.typed;
      continue;
    }
    EXPECT_TRUE(TakeInformationBoxes().isEmpty()) << c.typed;
    EXPECT_EQ(QDialog::Accepted, dialog.result()) << c.typed;
    EXPECT_FALSE(dialog.isVisible()) << c.typed;
    EXPECT_EQ(c.column, fake::engine().selectionStart.column) << c.typed;
    EXPECT_EQ(c.row, fake::engine().selectionStart.row) << c.typed;
    EXPECT_EQ(c.column, fake::engine().selectionEnd.column) << c.typed;
    EXPECT_EQ(c.row, fake::engine().selectionEnd.row) << c.typed;
  }
}

TEST_F(GotoDialogTest, TheDialogTakesSevenCharacters) {
  openWindow();
  CELGotoDialog dialog(window->cellReferenceLabel());
  // Seven is the length of IV65536, the longest reference the sheet has.
  EXPECT_EQ(7, dialog.referenceEdit()->maxLength());
  EXPECT_EQ(window->cellReferenceLabel(), dialog.parentWidget());
}

TEST_F(GotoDialogTest, TheShortcutAndATapOnTheLabelOpenItAndGoScrollsToTheCell) {
  openWindow();
  for (int road = 0; road < 2; ++road) {
    bool opened = false;
    // The answer is set up before the road is taken, because the dialog is modal and is answered
    // while it is open.
    AnswerNextModal([&opened](QWidget* modal) {
      auto* dialog = qobject_cast<CELGotoDialog*>(modal);
      opened = dialog != nullptr;
      if (dialog == nullptr) return;
      // Z is column 25 and row 300 is index 299, far enough out that both scroll bars have to
      // move.
      dialog->referenceEdit()->setText("Z300");
      QTest::keyClick(dialog->referenceEdit(), Qt::Key_Return);
    });
    // Without this the second road would find the bars where the first one left them, and the
    // scroll checks would prove nothing.
    grid()->horizontalScrollBar()->setValue(0);
    grid()->verticalScrollBar()->setValue(0);
    if (road == 0) {
      emit grid()->gotoCellSignal();
    } else {
      QTest::mouseClick(window->cellReferenceLabel(), Qt::LeftButton);
    }
    EXPECT_TRUE(opened) << road;
    EXPECT_EQ(25, fake::engine().selectionStart.column) << road;
    EXPECT_EQ(299, fake::engine().selectionStart.row) << road;
    EXPECT_GT(grid()->horizontalScrollBar()->value(), 0) << road;
    EXPECT_GT(grid()->verticalScrollBar()->value(), 0) << road;
  }
}

}  // namespace
