/*
 * Checks the value button together with its list selector. A tap on the button has the selector's
 * widget() build a dialog, a tap on a row makes the selector emit selected(), and the button takes
 * the text as its value. The fixture's three-row model is shared by the selectors, which do not
 * outlive it. The current index is also checked against values outside the model and against rows
 * removed later.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// A selector that dresses the base dialog, the way the programs' own selectors do.
class TitledSelector : public QMaemo5ListPickSelector {
 public:
  using QMaemo5ListPickSelector::QMaemo5ListPickSelector;
  // The base builds the complete dialog and this override only changes its title, so the list and
  // its pick handling stay the base's own.
  QWidget* widget(QWidget* parent) override {
    QWidget* dialog = QMaemo5ListPickSelector::widget(parent);
    dialog->setWindowTitle("Select sheet");
    return dialog;
  }
};

class PickSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    for (const char* name : {"Sheet1", "Sheet2", "Sheet3"}) {
      // The model takes ownership of each item.
      model.appendRow(new QStandardItem(name));
    }
  }
  QStandardItemModel model{0, 1};
};

// The dialog is a child of the button and opens without blocking, so it can be looked up as soon
// as the click returns. Null means that the tap opened nothing.
QDialog* openPicker(QMaemo5ValueButton* button) {
  QTest::mouseClick(button, Qt::LeftButton);
  return button->findChild<QDialog*>();
}

TEST_F(PickSelectorTest, ATapOnARowPicksItAndSetsTheValueText) {
  QWidget window;
  auto* button = new QMaemo5ValueButton("Sheet", &window);
  auto* selector = new TitledSelector(button);
  selector->setModel(&model);
  button->setValueLayout(QMaemo5ValueButton::ValueBesideText);
  button->setPickSelector(selector);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Must be listening before the tap, since the spy records only signals emitted after it is made.
  QSignalSpy picks(selector, &QMaemo5AbstractPickSelector::selected);

  QDialog* dialog = openPicker(button);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Select sheet");
  auto* list = dialog->findChild<QListView*>("pickList");
  ASSERT_NE(list, nullptr);
  // The row's rectangle is asked for only once the dialog is exposed, when the list has been laid
  // out; an earlier one could send the click to the wrong place.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  // Rows count from 0, so row 1 is "Sheet2". The rectangle is in viewport coordinates, which is
  // why the click goes to the viewport.
  QRect row = list->visualRect(model.index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());

  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).toString(), "Sheet2");
  EXPECT_EQ(selector->currentIndex(), 1);
  EXPECT_EQ(button->valueText(), "Sheet2");
  EXPECT_EQ(button->text(), "Sheet");
  EXPECT_TRUE(officina::test::WaitUntil([button] { return button->findChild<QDialog*>() == nullptr; }, 2000))
      << "the picker closes and goes away after the pick";
}

TEST_F(PickSelectorTest, CurrentIndexStaysInsideTheModel) {
  QMaemo5ListPickSelector selector;
  EXPECT_EQ(selector.currentIndex(), -1);
  EXPECT_EQ(selector.currentValueText(), "");
  selector.setModel(&model);
  // With three rows the valid indexes are 0 to 2, so setting 3 gives -1 and an empty text, not the
  // nearest row. The last case shows that a valid index works again after the rejected ones.
  struct Case {
    int set;
    int expected;
    const char* text;
  } cases[] = {{0, 0, "Sheet1"}, {2, 2, "Sheet3"}, {3, -1, ""}, {-1, -1, ""}, {1, 1, "Sheet2"}};
  for (const Case& c : cases) {
    selector.setCurrentIndex(c.set);
    EXPECT_EQ(selector.currentIndex(), c.expected) << c.set;
    EXPECT_EQ(selector.currentValueText(), c.text) << c.set;
  }
  model.removeRows(0, 3);
  EXPECT_EQ(selector.currentIndex(), -1) << "a row the model lost is no longer current";
}

TEST_F(PickSelectorTest, TheButtonShowsTheSelectorsCurrentValue) {
  QMaemo5ValueButton button("Format");
  QMaemo5ListPickSelector selector;
  selector.setModel(&model);
  selector.setCurrentIndex(2);
  button.setPickSelector(&selector);
  EXPECT_EQ(button.valueText(), "Sheet3");
  // Taking the selector away keeps the text already shown but ends the connection, so the signal
  // emitted next must not reach the button.
  button.setPickSelector(nullptr);
  emit selector.selected("elsewhere");
  EXPECT_EQ(button.valueText(), "Sheet3") << "a selector that was replaced no longer sets the value";
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(button.findChild<QDialog*>(), nullptr) << "without a selector a tap opens nothing";
}

}  // namespace
