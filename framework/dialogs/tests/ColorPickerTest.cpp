/*
 * Drives the colour picker's sixteen swatches through the grid, the button group and the real
 * dialog loop. Each test starts with a fresh dialog whose palette has been created, and finds a
 * swatch by its grid cell. The picking tests queue their clicks before pickColor, which blocks
 * until the dialog closes, and then compare the returned code and the three bytes copied out. The
 * last test looks at painted pixels instead, so it has to show the dialog first.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "framework/dialogs/DColorButton.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "framework/dialogs/tests/DialogTestSupport.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class ColorPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    dialog = std::make_unique<DColorPickerDialog>();
    ASSERT_EQ(dialog->createPalette(), 0);
  }
  static QColor swatchColour(QAbstractButton* button) { return button->palette().brush(QPalette::Window).color(); }
  // For filled cells only, rows and columns 0 to 3: an empty cell has no item to take the widget
  // from.
  QAbstractButton* at(int row, int column) {
    auto* grid = dialog->findChild<QGridLayout*>();
    return qobject_cast<QAbstractButton*>(grid->itemAtPosition(row, column)->widget());
  }
  std::unique_ptr<DColorPickerDialog> dialog;
};

TEST_F(ColorPickerTest, TheGridFillsColumnByColumn) {
  QButtonGroup* group = dialog->swatches();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->exclusive());
  ASSERT_EQ(group->buttons().size(), 16);
  EXPECT_EQ(swatchColour(at(0, 0)), QColor(0, 0, 0));
  EXPECT_EQ(swatchColour(at(0, 1)), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(swatchColour(at(0, 2)), QColor(0x00, 0xFF, 0xFF));
  EXPECT_EQ(swatchColour(at(0, 3)), QColor(0x80, 0x00, 0x80));
  // Entry k sits in row k % 4 and column k / 4, so entry 6 is in row 2 of column 1.
  for (int k = 0; k < 16; ++k) {
    QAbstractButton* button = at(k % 4, k / 4);
    EXPECT_EQ(group->id(button), k);
    EXPECT_TRUE(button->isCheckable());
    const unsigned char* rgb = DColorPickerDialog::kPalette[k];
    EXPECT_EQ(swatchColour(button), QColor(rgb[0], rgb[1], rgb[2])) << k;
  }
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
}

TEST_F(ColorPickerTest, PickColorChecksTheCurrentColourAndCopiesTheChoice) {
  const unsigned char orange[3] = {0xFF, 0x80, 0x00};
  // Starts with values unlike the expected ones, so that the comparison shows whether the choice
  // was copied.
  unsigned char chosen[3] = {1, 2, 3};
  bool orangeChecked = false;
  officina::test::answerModalDialog<DColorPickerDialog>([&](DColorPickerDialog* shown) {
    // Orange is entry 11: column 2 times 4, plus row 3. The cell and the group's id have to agree
    // on it.
    orangeChecked = at(3, 2)->isChecked() && shown->swatches()->checkedId() == 11;
    QTest::mouseClick(at(1, 1), Qt::LeftButton);  // entry 5, red
    shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(dialog->pickColor(orange, chosen), 1);
  EXPECT_TRUE(orangeChecked);
  EXPECT_EQ(chosen[0], 0xFF);
  EXPECT_EQ(chosen[1], 0x00);
  EXPECT_EQ(chosen[2], 0x00);
}

TEST_F(ColorPickerTest, AColourOutsideThePaletteChecksNone) {
  const unsigned char odd[3] = {0x12, 0x34, 0x56};
  unsigned char chosen[3] = {1, 2, 3};
  // Neither a swatch's id nor the -1 for none, so a step that never ran shows up.
  int checked = 99;
  officina::test::answerModalDialog<DColorPickerDialog>([&](DColorPickerDialog* shown) {
    checked = shown->swatches()->checkedId();
    shown->accept();
  });
  // The dialog was accepted, yet the result is 0 and chosen keeps its bytes, because no swatch was
  // checked.
  EXPECT_EQ(dialog->pickColor(odd, chosen), 0);
  EXPECT_EQ(checked, -1);
  EXPECT_EQ(chosen[0], 1);
  EXPECT_EQ(chosen[1], 2);
  EXPECT_EQ(chosen[2], 3);
}

TEST_F(ColorPickerTest, TheColourIsCopiedAlsoWhenRejected) {
  const unsigned char white[3] = {0xFF, 0xFF, 0xFF};
  unsigned char chosen[3] = {0, 0, 0};
  officina::test::answerModalDialog<DColorPickerDialog>([](DColorPickerDialog* shown) { shown->reject(); });
  // A rejection gives 0 as well, but here white was checked on opening, so its bytes are copied.
  // The code alone does not tell whether chosen was written.
  EXPECT_EQ(dialog->pickColor(white, chosen), 0);
  EXPECT_EQ(chosen[0], 0xFF);
  EXPECT_EQ(chosen[2], 0xFF);
  officina::test::answerModalDialog<DColorPickerDialog>([](DColorPickerDialog* shown) { shown->accept(); });
  // Both colours may be null: nothing is preselected by the caller and nothing is copied out.
  EXPECT_EQ(dialog->pickColor(nullptr, nullptr), 1);
}

TEST_F(ColorPickerTest, TheCheckedSwatchHasAThickYellowBorder) {
  dialog->resize(400, 400);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QAbstractButton* black = at(0, 0);
  QAbstractButton* grey = at(1, 0);
  const QColor yellow(255, 255, 0);
  auto border = [](QAbstractButton* button) {
    QImage image = button->grab().toImage();
    // Samples the left border at half height, 3 and 5 pixels in from the edge.
    int y = image.height() / 2;
    return std::make_pair(QColor(image.pixel(3, y)), QColor(image.pixel(5, y)));
  };
  black->setChecked(true);
  EXPECT_EQ(border(black).first, yellow);
  EXPECT_EQ(border(black).second, yellow);  // 4 pixels wide: from 2 to 6
  // The thin white line: light at its edge, the swatch's own colour just inside.
  grey->setChecked(true);
  // The group is exclusive, so checking grey unchecks black and its border turns thin.
  EXPECT_FALSE(black->isChecked());
  auto [edge, inside] = border(black);
  EXPECT_NE(edge, yellow);
  // Yellow and the black swatch both have no blue, so a blue above 60 rules out either; red equal
  // to blue then makes it a neutral tone.
  EXPECT_GT(edge.blue(), 60);
  EXPECT_EQ(edge.red(), edge.blue());
  EXPECT_EQ(inside, QColor(0, 0, 0));
  EXPECT_EQ(border(grey).second, yellow);
}

}  // namespace
