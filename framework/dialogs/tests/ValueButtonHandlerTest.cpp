/*
 * Exercises the helper that builds a value button with its pick selector and item model, gathered
 * in a ValueButtonParts. createValueButton has to come first; items then go into the model, and
 * the chosen row is read and set through the selector, which also updates the text on the button.
 * The tests pin down who owns which part, what happens before creation, and what a second creation
 * keeps or replaces.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/ValueButtonHandler.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class ValueButtonHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { officina::test::FrameworkApplication(); }
  ValueButtonHandler handler;
};

TEST_F(ValueButtonHandlerTest, BuildsAButtonWithSelectorAndModel) {
  QWidget dialog;
  ValueButtonParts parts;
  handler.createValueButton(parts, "Sheet", &dialog);
  ASSERT_NE(parts.button, nullptr);
  ASSERT_NE(parts.selector, nullptr);
  ASSERT_NE(parts.model, nullptr);
  EXPECT_EQ(parts.button->parentWidget(), &dialog);
  EXPECT_EQ(parts.button->text(), "Sheet");
  EXPECT_EQ(parts.button->valueLayout(), QMaemo5ValueButton::ValueBesideText);
  // The selector is a child of the button and goes with it, while the model has no QObject parent
  // and is held by parts alone.
  EXPECT_EQ(parts.selector->parent(), parts.button);
  EXPECT_EQ(parts.button->pickSelector(), parts.selector);
  EXPECT_EQ(parts.selector->model(), parts.model.get());
  EXPECT_EQ(parts.model->parent(), nullptr);
  EXPECT_EQ(parts.model->rowCount(), 0);
  EXPECT_EQ(parts.model->columnCount(), 1);
}

TEST_F(ValueButtonHandlerTest, ItemsAreCentredReadOnlyWithTheirIcon) {
  QWidget dialog;
  ValueButtonParts parts;
  handler.createValueButton(parts, "Colour", &dialog);
  QPixmap picture(16, 16);
  picture.fill(Qt::red);
  handler.addItem(parts.model.get(), QIcon(picture), "Red");
  handler.addItem(parts.model.get(), "Plain");
  ASSERT_EQ(parts.model->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    QStandardItem* item = parts.model->item(row);
    // 132 is Qt::AlignCenter: 4 for the horizontal centre plus 128 for the vertical one.
    EXPECT_EQ(item->data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_FALSE(item->isEditable());
  }
  EXPECT_EQ(parts.model->item(0)->text(), "Red");
  EXPECT_FALSE(parts.model->item(0)->icon().isNull());
  EXPECT_TRUE(parts.model->item(1)->icon().isNull());
  handler.addItem(nullptr, "ignored");  // no model: nothing
}

TEST_F(ValueButtonHandlerTest, TheChosenRowIsReadAndSetThroughTheSelector) {
  QWidget dialog;
  ValueButtonParts parts;
  // Parts that were never created count as having no choice, -1, the same answer as a filled list
  // where nothing is chosen yet.
  EXPECT_EQ(handler.currentRow(parts), -1);
  handler.setCurrentRow(parts, 0);  // no selector yet: nothing
  handler.createValueButton(parts, "Sheet", &dialog);
  for (const char* name : {"Sheet1", "Sheet2", "Sheet3"}) {
    handler.addItem(parts.model.get(), name);
  }
  EXPECT_EQ(handler.currentRow(parts), -1);
  handler.setCurrentRow(parts, 2);
  EXPECT_EQ(handler.currentRow(parts), 2);
  EXPECT_EQ(parts.selector->currentIndex(), 2);
  EXPECT_EQ(parts.button->valueText(), "Sheet3");
  // Three items make rows 0 to 2, so 3 is out of range: it clears the choice and the button's text
  // and does not keep row 2.
  handler.setCurrentRow(parts, 3);
  EXPECT_EQ(handler.currentRow(parts), -1);
  EXPECT_EQ(parts.button->valueText(), "");
}

TEST_F(ValueButtonHandlerTest, ASecondCreationKeepsTheButtonAndReleasesTheOldParts) {
  QWidget dialog;
  ValueButtonParts parts;
  handler.createValueButton(parts, "Sheet", &dialog);
  handler.addItem(parts.model.get(), "Sheet1");
  QMaemo5ValueButton* button = parts.button;
  // QPointers turn null when their object is deleted, which lets the test see when each old part
  // goes.
  QPointer<QMaemo5ListPickSelector> oldSelector = parts.selector;
  QPointer<QStandardItemModel> oldModel = parts.model.get();

  handler.createValueButton(parts, "Renamed", &dialog);
  EXPECT_EQ(parts.button, button);
  // The existing button is kept with its first text; the new title "Renamed" is ignored.
  EXPECT_EQ(parts.button->text(), "Sheet");
  // The old model is gone as soon as the call returns, but the old selector only with deferred
  // deletion. No event loop runs here, so those events have to be sent by hand before checking it.
  EXPECT_TRUE(oldModel.isNull());
  EXPECT_NE(parts.selector, oldSelector.data());
  EXPECT_EQ(parts.model->rowCount(), 0);
  EXPECT_EQ(parts.button->pickSelector(), parts.selector);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(oldSelector.isNull());
}

}  // namespace
