// The main toolbar over the fake engine: the formatting buttons' enabled state, the bold, italic and
// underline popup over mixed selections, and popups gone once closed (the save popup is the
// framework's PopupToolBar, tested there).
#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELToolBar.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/dialogs/DToolBarPopup.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::MakeDocument;
using cellarium::test::FakeWindowTest;

// The values are single bits, so one cell's font can hold several of them: italic with underline
// is 6.
const int kBold = 1, kItalic = 2, kUnderline = 4;

class ToolBarTest : public FakeWindowTest {
 protected:
  void openWindow() { FakeWindowTest::openWindow("Tools.xls", false); }
  CELToolBar* toolBar() { return window->mainToolBar(); }
  // The range includes lastRow: selectRange(2) covers the three cells of rows 0 to 2.
  void selectRange(int lastRow) {
    window->grid()->doChangeCellSelection(cel_cell_reference{0, 0}, cel_cell_reference{0, lastRow});
  }
  // A cell that was never given a font reads as 0, that is, plain.
  int fontOf(int row) { return fake::engine().fonts[{0, row}]; }
  // Opens the bold popup and presses its button (0 bold, 1 italic, 2 underline); the check states
  // the popup showed come back.
  QList<bool> pressInPopup(int button) {
    QList<bool> checked;
    // The QPointer turns null when the popup is destroyed, which lets the check below see the
    // deletion without touching a dead object.
    QPointer<DToolBarPopup> shown;
    // The answer is registered before the signal is emitted, because the emit returns only after
    // the modal popup has closed.
    AnswerNextModal([&](QWidget* modal) {
      shown = qobject_cast<DToolBarPopup*>(modal);
      ASSERT_NE(nullptr, shown.data());
      QList<QPushButton*> buttons = modal->findChildren<QPushButton*>();
      // A failed ASSERT returns from this lambda only, not from the test.
      ASSERT_EQ(3, buttons.size());
      // The states are read before the click, which would change them.
      for (QPushButton* b : buttons) checked << b->isChecked();
      buttons[button]->click();
    });
    emit toolBar()->biuSignal();
    EXPECT_EQ(nullptr, toolBar()->openPopup());
    // deleteLater() takes effect only when deferred deletions are processed, so they are forced
    // here instead of waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the popup is deleted once closed";
    return checked;
  }
};

TEST_F(ToolBarTest, FormattingButtonsFollowWhetherTheSelectionMayBeFormatted) {
  fake::engine().sheetCount = 2;
  // The second sheet, index 1, is a chart sheet, which has no cells to format.
  fake::engine().chartSheets = {1};
  openWindow();
  auto formatting = [&] {
    return QList<bool>{toolBar()->boldAction()->isEnabled(), toolBar()->formatCellAction()->isEnabled(),
                       toolBar()->formatNumberAction()->isEnabled()};
  };
  EXPECT_EQ((QList<bool>{true, true, true}), formatting());
  window->bridge()->setActiveSheet(1);
  EXPECT_EQ((QList<bool>{false, false, false}), formatting());
  // The chart sheet must disable just the three formatting actions; the rest of the toolbar stays
  // usable.
  for (QAction* action : toolBar()->actions()) {
    if (action != toolBar()->boldAction() && action != toolBar()->formatCellAction() &&
        action != toolBar()->formatNumberAction()) {
      EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
  }
  window->bridge()->setActiveSheet(0);
  EXPECT_EQ((QList<bool>{true, true, true}), formatting());
  // A protected sheet that forbids formatting: a new selection disables them.
  fake::engine().formattingPossible = false;
  // Changing the engine's answer alone does nothing visible; the toolbar asks again when the
  // selection changes.
  selectRange(0);
  EXPECT_EQ((QList<bool>{false, false, false}), formatting());
  // A failing question leaves them as they were.
  fake::engine().formattingPossible = true;
  // The engine would now allow formatting, but the question itself fails. Buttons that stay
  // disabled therefore show that the earlier state was kept, since a successful answer would have
  // enabled them.
  fake::engine().failures["cel_file_is_edit_type_possible"] = 0x07370004;
  selectRange(1);
  EXPECT_EQ((QList<bool>{false, false, false}), formatting());
}

// Row 1 is bold while rows 0 and 2 are not, so the first press finds a mixed range and sets all
// three. The second finds them uniformly bold and clears them. Rows 3 and 5 lie outside the
// selection and must not change.
TEST_F(ToolBarTest, BoldOnAMixedRangeSetsAllAndASecondPressClearsAll) {
  fake::engine().fonts[{0, 1}] = kBold;
  fake::engine().fonts[{0, 5}] = kBold;  // outside the range
  openWindow();
  selectRange(2);
  EXPECT_EQ((QList<bool>{false, false, false}), pressInPopup(0)) << "mixed shows unchecked";
  EXPECT_EQ(kBold, fontOf(0));
  EXPECT_EQ(kBold, fontOf(1));
  EXPECT_EQ(kBold, fontOf(2));
  EXPECT_EQ((QList<bool>{true, false, false}), pressInPopup(0));
  // The OR of the three values is 0 only if each of them is 0.
  EXPECT_EQ(0, fontOf(0) | fontOf(1) | fontOf(2));
  EXPECT_EQ(kBold, fontOf(5));
  EXPECT_EQ(0, fontOf(3));
}

// Underline treats a mixed range the opposite way to bold: the first press clears it everywhere,
// and only the next press, on a range without underline, sets it.
TEST_F(ToolBarTest, ItalicTogglesAndUnderlineOnAMixedRangeClearsAll) {
  fake::engine().fonts[{0, 0}] = kUnderline;
  openWindow();
  selectRange(1);
  pressInPopup(1);
  EXPECT_EQ(kItalic | kUnderline, fontOf(0));
  EXPECT_EQ(kItalic, fontOf(1));
  // Both cells are italic by now, but only row 0 is underlined, so the popup shows italic checked
  // and underline unchecked.
  EXPECT_EQ((QList<bool>{false, true, false}), pressInPopup(2));
  EXPECT_EQ(kItalic, fontOf(0));
  EXPECT_EQ(kItalic, fontOf(1));
  pressInPopup(2);
  // The AND keeps only bits present in both cells, so a result of 6 means that both are italic and
  // underlined.
  EXPECT_EQ(kItalic | kUnderline, fontOf(0) & fontOf(1));
}

TEST_F(ToolBarTest, AFailureToReadTheFormatShowsNoPopup) {
  openWindow();
  fake::engine().failures["cel_get_cell_format"] = 0x0737171A;
  emit toolBar()->biuSignal();
  EXPECT_EQ(nullptr, toolBar()->openPopup());
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  // No format was obtained, so there is none to release.
  EXPECT_EQ(0, fake::engine().called("cel_release_cell_format"));
}

TEST_F(ToolBarTest, AFailedUnderlineDoesNotAcceptThePopupAndReleasesTheFormat) {
  openWindow();
  fake::engine().failures["cel_set_cell_format"] = 0x0737171A;
  int outcome = -1;
  AnswerNextModal([&](QWidget* modal) {
    auto* popup = qobject_cast<QDialog*>(modal);
    QObject::connect(popup, &QDialog::finished, [&](int result) { outcome = result; });
    popup->findChildren<QPushButton*>()[2]->click();
    // The press fails and is expected to leave the popup open, so it is rejected here; the emit
    // below can't return while the popup is still modal.
    popup->reject();
  });
  emit toolBar()->biuSignal();
  EXPECT_EQ(QDialog::Rejected, outcome);
  // Comparing the two counts checks that each format read is released again even when applying it
  // fails, however many reads there were.
  EXPECT_EQ(fake::engine().called("cel_get_cell_format"), fake::engine().called("cel_release_cell_format"));
}

TEST_F(ToolBarTest, ButtonsShowNoToolTipsAndControlFFinds) {
  openWindow();
  QWidget* button = toolBar()->widgetForAction(toolBar()->boldAction());
  ASSERT_NE(nullptr, button);
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
  // A filter that returns true swallows the event, so the button never gets to show its tip.
  EXPECT_TRUE(toolBar()->eventFilter(button, &tip));
  EXPECT_EQ(QKeySequence("Ctrl+F"), toolBar()->findAction()->shortcut());
}

}  // namespace
