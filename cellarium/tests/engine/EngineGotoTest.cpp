// The go-to dialog over the real engine, offscreen: the references it takes select their cell and
// scroll it into view; the others show the message and keep the dialog open.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "cellarium/CELGotoDialog.h"
#include "cellarium/CELLabel.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/DCELFile.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::EngineWindowTest;
using cellarium::test::TakeInformationBoxes;

class EngineGotoTest : public EngineWindowTest {};

// The black pixels of a label's text inside its outline, cut to their bounding box, one string of
// '#' and '.' per pixel row; empty without ink.
QStringList labelInk(const QImage& header, const QRect& label) {
  QRect ink;
  const QRect inside = label.adjusted(1, 1, -1, -1).intersected(header.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if ((header.pixel(x, y) & 0xffffff) == 0) ink |= QRect(x, y, 1, 1);
    }
  }
  QStringList rows;
  for (int y = ink.top(); !ink.isEmpty() && y <= ink.bottom(); ++y) {
    QString row;
    for (int x = ink.left(); x <= ink.right(); ++x) row += (header.pixel(x, y) & 0xffffff) == 0 ? '#' : '.';
    rows << row;
  }
  return rows;
}

TEST_F(EngineGotoTest, ReferencesSelectAndShowTheirCellOthersKeepTheDialogOpen) {
  ASSERT_EQ(0, window->OpenFileSlot(fixture("find.xls")));
  TakeInformationBoxes();
  struct Case {
    const char* typed;
    int column;  // -1: refused
    int row;
    const char* label;
  };
  const Case cases[] = {
      {"iv65536", 255, 65535, "IV65536"}, {"  b12", 1, 11, "B12"}, {"B12x", 1, 11, "B12"}, {"c3", 2, 2, "C3"},
      {"IW1", -1, 0, ""},                 {"A0", -1, 0, ""},       {"A65537", -1, 0, ""},  {"", -1, 0, ""},
  };
  DCELFile* bridge = window->bridge();
  for (const Case& c : cases) {
    const cel_cell_reference before{4, 4};
    ASSERT_EQ(0u, bridge->selectArea(&before, &before, true));
    bool stayedOpen = false;
    QStringList boxes;
    AnswerNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<CELGotoDialog*>(modal);
      ASSERT_NE(nullptr, dialog);
      dialog->referenceEdit()->setText(c.typed);
      QTest::keyClick(dialog->referenceEdit(), Qt::Key_Return);
      stayedOpen = dialog->isVisible();
      boxes = TakeInformationBoxes();
      if (stayedOpen) dialog->reject();
    });
    window->gotoCellActionSlot();
    cel_cell_reference first{}, last{};
    ASSERT_EQ(0u, bridge->selection(&first, &last));
    if (c.column < 0) {
      EXPECT_TRUE(stayedOpen) << c.typed;
      EXPECT_EQ(QStringList{"<font color=\"black\">Please enter a valid reference between A1 to IV65536.</font>"},
                boxes)
          << c.typed;
      EXPECT_EQ(4, first.column) << c.typed;
      EXPECT_EQ(4, first.row) << c.typed;
      continue;
    }
    EXPECT_FALSE(stayedOpen) << c.typed;
    EXPECT_TRUE(boxes.isEmpty()) << c.typed;
    EXPECT_EQ(c.column, first.column) << c.typed;
    EXPECT_EQ(c.row, first.row) << c.typed;
    EXPECT_EQ(c.column, last.column) << c.typed;
    EXPECT_EQ(c.row, last.row) << c.typed;
    EXPECT_EQ(c.label, window->cellReferenceLabel()->text()) << c.typed;
    // The cell lies inside the grid's viewport.
    int x = 0, y = 0, width = 0, height = 0;
    const cel_cell_reference cell{c.column, c.row};
    ASSERT_EQ(0u, bridge->cellBounds(0, &cell, &x, &y, &width, &height));
    QScrollBar* across = window->grid()->horizontalScrollBar();
    QScrollBar* down = window->grid()->verticalScrollBar();
    QSize view = window->grid()->viewport()->size();
    EXPECT_LE(across->value(), x) << c.typed;
    EXPECT_LE(x + width, across->value() + view.width()) << c.typed;
    EXPECT_LE(down->value(), y) << c.typed;
    EXPECT_LE(y + height, down->value() + view.height()) << c.typed;
  }
}

TEST_F(EngineGotoTest, FiveDigitRowNumbersAreDrawnWhole) {
  ASSERT_EQ(0, window->OpenFileSlot(fixture("find.xls")));
  TakeInformationBoxes();
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<CELGotoDialog*>(modal);
    ASSERT_NE(nullptr, dialog);
    dialog->referenceEdit()->setText("A60001");
    QTest::keyClick(dialog->referenceEdit(), Qt::Key_Return);
  });
  window->gotoCellActionSlot();
  QApplication::processEvents();

  // The same labels in a header that nothing holds narrow, both without smoothing, so that the
  // ink of a number is the same pixels wherever it is centred.
  CELRowHeaderLabelView* rows = window->rowHeaderView();
  CELRowHeaderLabelView wide(window->bridge(), nullptr);
  QFont font = rows->font();
  font.setStyleStrategy(QFont::NoAntialias);
  rows->setFont(font);
  wide.setFont(font);
  // Wider by an even number of pixels, so that a centred number starts a whole number of pixels
  // further right and its glyphs fall on the same pixel grid.
  wide.resize(rows->width() + 200, rows->height());
  wide.scrollTo(0, rows->scrollOffset());
  const QImage shown = rows->grab().toImage();
  const QImage whole = wide.grab().toImage();
  ASSERT_GT(rows->labelCount(), 2);
  ASSERT_EQ(rows->labelCount(), wide.labelCount());
  int compared = 0;
  for (int i = 0; i + 1 < rows->labelCount(); ++i) {
    const int top = rows->labelArray()[i].position - rows->scrollOffset() - 1;
    const int bottom = rows->labelArray()[i + 1].position - rows->scrollOffset() - 2;
    if (top < 0 || bottom >= rows->height()) continue;
    const int row = rows->labelArray()[i].index + 1;
    const QStringList ink = labelInk(shown, QRect(QPoint(0, top), QPoint(rows->width() - 2, bottom)));
    EXPECT_FALSE(ink.isEmpty()) << row;
    const QStringList wholeInk = labelInk(whole, QRect(QPoint(0, top), QPoint(wide.width() - 2, bottom)));
    EXPECT_TRUE(wholeInk == ink) << "row " << row << " is drawn\n"
                                 << ink.join('\n').toStdString() << "\ninstead of\n"
                                 << wholeInk.join('\n').toStdString();
    ++compared;
  }
  EXPECT_GT(compared, 2);
  EXPECT_GE(rows->labelArray()[0].index + 1, 59990);
}

}  // namespace
