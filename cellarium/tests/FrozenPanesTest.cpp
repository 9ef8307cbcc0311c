// Frozen panes: where the strips lie and what a viewport position shows, how a cell is scrolled
// clear of them; over the fake engine the strips drawn by the engine and drawn again only when
// what they show changes, taps in the strips, moves beside them and the headers' pinned labels.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "cellarium/CELColumnHeaderLabelView.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/DCELFile.h"
#include "cellarium/FrozenPanes.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/bridge/EngineCheckout.h"

namespace {

using cellarium::test::ChooseInNextMenu;
using cellarium::test::FakeWindowTest;

const int kFrozenCellWidth = 128;
const int kFrozenCellHeight = 40;

TEST(FrozenPanesGeometry, PanesAndPositionsFollowTheFrozenArea) {
  const QSize view(800, 480);
  const FrozenPanes none(cel_frozen_pane_rect{0, 0, 0, 0}, view);
  EXPECT_FALSE(none.any());
  ASSERT_EQ(1u, none.panes(QPoint(300, 900)).size());
  EXPECT_EQ(QRect(0, 0, 800, 480), none.panes(QPoint(300, 900))[0].area);
  EXPECT_EQ(QPoint(300, 900), none.panes(QPoint(300, 900))[0].origin);
  EXPECT_EQ(QPoint(310, 920), none.contentAt(QPoint(10, 20), QPoint(300, 900)));

  // Two columns and two rows frozen, the view scrolled by 300 and 900 pixels.
  const FrozenPanes both(cel_frozen_pane_rect{0, 0, 256, 80}, view);
  const std::vector<FrozenPanes::Pane> panes = both.panes(QPoint(300, 900));
  ASSERT_EQ(4u, panes.size());
  EXPECT_EQ((FrozenPanes::Pane{QRect(256, 80, 544, 400), QPoint(556, 980)}), panes[0]);
  EXPECT_EQ((FrozenPanes::Pane{QRect(256, 0, 544, 80), QPoint(556, 0)}), panes[1]);
  EXPECT_EQ((FrozenPanes::Pane{QRect(0, 80, 256, 400), QPoint(0, 980)}), panes[2]);
  EXPECT_EQ((FrozenPanes::Pane{QRect(0, 0, 256, 80), QPoint(0, 0)}), panes[3]);
  struct Case {
    QPoint at;
    QPoint content;
  } cases[] = {{{10, 10}, {10, 10}},   {{255, 79}, {255, 79}},    {{256, 10}, {556, 10}},
               {{10, 80}, {10, 980}},  {{400, 300}, {700, 1200}}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.content, both.contentAt(c.at, QPoint(300, 900))) << c.at.x() << "," << c.at.y();
  }

  // Rows only, below a hidden start; a band that leaves less than an eighth of the view is dropped.
  const FrozenPanes rows(cel_frozen_pane_rect{0, 120, 0, 60}, view);
  ASSERT_EQ(2u, rows.panes(QPoint(0, 0)).size());
  EXPECT_EQ(QPoint(5, 125), rows.contentAt(QPoint(5, 5), QPoint(0, 500)));
  EXPECT_EQ(0, FrozenPanes(cel_frozen_pane_rect{0, 0, 701, 0}, view).columnsExtent());
  EXPECT_EQ(700, FrozenPanes::keptLength(700, 800));
  EXPECT_EQ(0, FrozenPanes::keptLength(701, 800));
  EXPECT_EQ(0, FrozenPanes::keptLength(-5, 800));
}

TEST(FrozenPanesGeometry, ACellIsScrolledClearOfTheFrozenBand) {
  struct Case {
    int scroll, start, size, expected;
  } cases[] = {
      {0, 40, 40, 0},        // inside the band: shown as it is
      {500, 40, 40, 500},    // inside the band while scrolled: still shown
      {500, 520, 40, 415},   // under the band: brought beside it with the margin
      {500, 640, 40, 500},   // beside the band, clear of the margin: stays
      {500, 600, 40, 495},   // beside the band within the margin: the margin is made
      {500, 1000, 40, 585},  // below the view: brought in from below
      {0, 80, 40, 0},        // the first row after the band at the top: stays at 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, FrozenPanes::scrollToShow(c.scroll, 480, 0, 80, c.start, c.size, 25))
        << c.scroll << " " << c.start;
  }
}

class FrozenPanesTest : public FakeWindowTest {
 protected:
  void openFrozen() {
    fake::engine().frozen = cel_frozen_pane_rect{0, 0, 2 * kFrozenCellWidth, 2 * kFrozenCellHeight};
    fake::engine().fill = 0xFFFF0000;
    FakeWindowTest::openWindow("Frozen.xls", true);
    QApplication::processEvents();
  }
  void scrollTo(int x, int y) {
    grid()->scrollTo(x, y);
    QApplication::processEvents();
  }
  QColor shownAt(QPoint at) { return grid()->viewport()->grab().toImage().pixelColor(at); }
  // The colour the engine draws with from now on; the renderer thread reads it under the bridge.
  void drawWith(uint32_t colour) {
    EngineCheckout hold(window->bridge());
    fake::engine().fill = colour;
  }
  void press(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(grid(), &event);
  }
  cel_cell_reference active() { return fake::engine().selectionStart; }
};

TEST_F(FrozenPanesTest, TheStripsAreTheEnginesDrawingRedrawnOnlyWhenTheyChange) {
  openFrozen();
  scrollTo(10 * kFrozenCellWidth, 100 * kFrozenCellHeight);
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(10, 10)));
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(400, 10)));

  // Painting again draws the kept strips; the engine is not asked.
  drawWith(0xFF0000FF);
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(10, 10)));
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(10, 300)));

  // Scrolling across changes what the frozen rows show, and only they are drawn again.
  scrollTo(11 * kFrozenCellWidth, 100 * kFrozenCellHeight);
  EXPECT_EQ(QColor(0, 0, 255), shownAt(QPoint(400, 10)));
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(10, 10)));
  EXPECT_EQ(QColor(255, 0, 0), shownAt(QPoint(10, 300)));

  // An edit may change any cell: every strip is drawn again.
  grid()->fileEditedSlot();
  EXPECT_EQ(QColor(0, 0, 255), shownAt(QPoint(10, 10)));
  EXPECT_EQ(QColor(0, 0, 255), shownAt(QPoint(10, 300)));
  // The split lines lie at the strips' inner edges.
  EXPECT_EQ(QColor(0, 0, 0), shownAt(QPoint(2 * kFrozenCellWidth, 300)));
  EXPECT_EQ(QColor(0, 0, 0), shownAt(QPoint(400, 2 * kFrozenCellHeight)));
}

TEST_F(FrozenPanesTest, TapsInTheStripsHitTheirCells) {
  openFrozen();
  scrollTo(10 * kFrozenCellWidth, 100 * kFrozenCellHeight);
  struct Case {
    QPoint at;
    int column, row;
  } cases[] = {{{10, 10}, 0, 0},
               {{kFrozenCellWidth + 10, kFrozenCellHeight + 10}, 1, 1},
               {{2 * kFrozenCellWidth + 10, 10}, 12, 0},
               {{10, 2 * kFrozenCellHeight + 10}, 0, 102},
               {{3 * kFrozenCellWidth + 10, 3 * kFrozenCellHeight + 10}, 13, 103}};
  for (const Case& c : cases) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, c.at);
    EXPECT_EQ(c.column, active().column) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(c.row, active().row) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(FrozenPanesTest, MovesKeepTheActiveCellClearOfTheStrips) {
  openFrozen();
  scrollTo(10 * kFrozenCellWidth, 100 * kFrozenCellHeight);
  grid()->doChangeCellSelection(cel_cell_reference{13, 103}, cel_cell_reference{13, 103});
  const QRect view = grid()->viewport()->rect();
  for (int key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
    press(key);
    const QPoint scroll(grid()->horizontalScrollBar()->value(), grid()->verticalScrollBar()->value());
    const QRect cell(active().column * kFrozenCellWidth - scroll.x(), active().row * kFrozenCellHeight - scroll.y(),
                     kFrozenCellWidth, kFrozenCellHeight);
    EXPECT_GE(cell.left(), 2 * kFrozenCellWidth) << active().column << "," << active().row;
    EXPECT_GE(cell.top(), 2 * kFrozenCellHeight) << active().column << "," << active().row;
    EXPECT_TRUE(view.contains(cell)) << active().column << "," << active().row;
  }
  // Into the frozen columns: the cell is in view in its strip, and the rows stay where they are.
  const int rowScroll = grid()->verticalScrollBar()->value();
  for (int i = 0; i < 10; ++i) press(Qt::Key_Left);
  EXPECT_EQ(0, active().column);
  EXPECT_EQ(rowScroll, grid()->verticalScrollBar()->value());
}

TEST_F(FrozenPanesTest, TheHeadersPinTheFrozenLabels) {
  openFrozen();
  scrollTo(10 * kFrozenCellWidth, 100 * kFrozenCellHeight);
  CELRowHeaderLabelView* rows = window->rowHeaderView();
  CELColumnHeaderLabelView* columns = window->columnHeaderView();
  ASSERT_EQ(2 * kFrozenCellHeight, rows->frozenExtent());
  ASSERT_EQ(2 * kFrozenCellWidth, columns->frozenExtent());
  ASSERT_EQ(3, rows->frozenLabelCount());
  EXPECT_EQ(0, rows->frozenLabelArray()[0].index);
  EXPECT_EQ(1, rows->frozenLabelArray()[1].index);
  // Beside them the labels scroll: the first one shown there is the row under the split.
  EXPECT_EQ(102, rows->labelArray()[0].index);

  ChooseInNextMenu("");
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, kFrozenCellHeight + 10));
  EXPECT_EQ(1, active().row);
  ChooseInNextMenu("");
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 2 * kFrozenCellHeight + 10));
  EXPECT_EQ(102, active().row);
  ChooseInNextMenu("");
  QTest::mouseClick(columns, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(0, active().column);
  ChooseInNextMenu("");
  QTest::mouseClick(columns, Qt::LeftButton, Qt::NoModifier, QPoint(2 * kFrozenCellWidth + 10, 10));
  EXPECT_EQ(12, active().column);
}

}  // namespace
