// Frozen panes over the real engine: the frozen area the grid keeps is the one openpyxl and xlrd
// read from the workbook, and on a real X server the strips shown, scrolled 200 rows and 20
// columns down and across, are the engine's own drawing of those cells; there too the column
// header's gradient lies above every column of the grid (on-screen-cases-test.sh runs the
// OnScreen cases under Xvfb; offscreen they skip).
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

#include "cellarium/CELColumnHeaderLabelView.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/DCELFile.h"
#include "cellarium/FrozenPanes.h"
#include "cellarium/SheetPicture.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/bridge/EngineCheckout.h"
#include "testsupport/OracleCache.h"

namespace {

using cellarium::test::dropBoxes;
using cellarium::test::EngineWindowTest;

const char* const kFrozenWorkbooks[] = {"57523.xlsx", "bug66675.xlsx", "29982.xls"};

class EngineFrozenPanesTest : public EngineWindowTest {
 protected:
  // The frozen columns and rows of each workbook's first sheet as the oracles read them: two lists
  // of indexes per workbook.
  std::vector<std::pair<std::vector<int>, std::vector<int>>> oracleFrozen(const std::vector<QString>& copies) {
    std::vector<std::string> paths;
    for (const QString& copy : copies) paths.push_back(copy.toStdString());
    std::string out;
    EXPECT_EQ(0, officina::test::RunPythonCached(
                     (QString(CELLARIUM_FIXTURE_DIR) + "/../frozen_panes.py").toStdString(), paths, &out));
    auto indexes = [](const QString& list) {
      std::vector<int> found;
      for (const QString& index : list.split(',', Qt::SkipEmptyParts)) found.push_back(index.toInt());
      return found;
    };
    std::vector<std::pair<std::vector<int>, std::vector<int>>> frozen;
    for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
      const QStringList axes = line.split(';');
      if (axes.size() == 2) frozen.emplace_back(indexes(axes[0]), indexes(axes[1]));
    }
    return frozen;
  }
  std::vector<QString> corpusCopies() {
    std::vector<QString> copies;
    for (const char* name : kFrozenWorkbooks) {
      QString copy = corpus(name);
      if (copy.isEmpty()) return {};
      copies.push_back(copy);
    }
    return copies;
  }
  QRect bounds(int column, int row) {
    int x = 0, y = 0, width = 0, height = 0;
    const cel_cell_reference cell{column, row};
    EXPECT_EQ(0u, window->bridge()->cellBounds(0, &cell, &x, &y, &width, &height));
    return QRect(x, y, width, height);
  }
};

TEST_F(EngineFrozenPanesTest, TheGridKeepsTheFrozenAreaTheWorkbookHolds) {
  const std::vector<QString> copies = corpusCopies();
  if (copies.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const auto oracle = oracleFrozen(copies);
  ASSERT_EQ(copies.size(), oracle.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    ASSERT_EQ(0, window->OpenFileSlot(copies[i])) << kFrozenWorkbooks[i];
    dropBoxes();
    QApplication::processEvents();
    // The headers' frozen labels are exactly the rows and columns the oracle names, and the grid's
    // strips are as long as those labels.
    const FrozenPanes frozen = window->grid()->frozenPanes();
    EXPECT_TRUE(frozen.any()) << kFrozenWorkbooks[i];
    const CELHeaderLabelView* headers[] = {window->columnHeaderView(), window->rowHeaderView()};
    const std::vector<int>* expectedIndexes[] = {&oracle[i].first, &oracle[i].second};
    const int extents[] = {frozen.columnsExtent(), frozen.rowsExtent()};
    for (int axis = 0; axis < 2; ++axis) {
      const CELHeaderLabelView* header = headers[axis];
      std::vector<int> shown;
      for (int k = 0; k + 1 < header->frozenLabelCount(); ++k) shown.push_back(header->frozenLabelArray()[k].index);
      EXPECT_EQ(*expectedIndexes[axis], shown) << kFrozenWorkbooks[i] << (axis == 0 ? " columns" : " rows");
      const int labelled = header->frozenLabelCount() == 0
                               ? 0
                               : header->frozenLabelArray()[header->frozenLabelCount() - 1].position -
                                     header->frozenLabelArray()[0].position;
      EXPECT_EQ(labelled, extents[axis]) << kFrozenWorkbooks[i] << (axis == 0 ? " columns" : " rows");
      EXPECT_EQ(header->frozenExtent(), extents[axis]) << kFrozenWorkbooks[i];
    }
    window->CloseFileSlot();
  }
}

// The X server's picture of the viewport, its top-left corner at the viewport's.
QImage screenOfViewport(QWidget* viewport) {
  const QPoint at = viewport->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), viewport->width(), viewport->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST_F(EngineFrozenPanesTest, OnScreenTheStripsAreTheEnginesDrawingOfTheFrozenCells) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server (frozen-panes-test.sh)";
  const std::vector<QString> copies = corpusCopies();
  if (copies.empty()) GTEST_SKIP() << "the shared corpus is absent";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (size_t i = 0; i < copies.size(); ++i) {
    ASSERT_EQ(0, window->OpenFileSlot(copies[i])) << kFrozenWorkbooks[i];
    dropBoxes();
    DCELScrollViewPane* grid = window->grid();
    // The selection goes where the strips are not, then the grid scrolls 200 rows and 20 columns.
    const cel_cell_reference away{25, 210};
    ASSERT_EQ(0u, window->bridge()->selectArea(&away, &away, true));
    const QRect target = bounds(20, 200);
    grid->scrollTo(target.x(), target.y());
    const FrozenPanes frozen = grid->frozenPanes();
    ASSERT_TRUE(frozen.any()) << kFrozenWorkbooks[i];
    const std::vector<FrozenPanes::Pane> panes = frozen.panes(grid->scrollPosition());

    // The engine's drawing of each strip's cells, made on its own under the engine lock.
    std::vector<QImage> drawn;
    {
      EngineCheckout hold(window->bridge());
      for (size_t p = 1; p < panes.size(); ++p) {
        QImage image(panes[p].area.size(), QImage::Format_ARGB32);
        ASSERT_EQ(0u, drawSheetInto(hold.engine(), 0, &image, panes[p].origin.x(), panes[p].origin.y()));
        drawn.push_back(image.convertToFormat(QImage::Format_RGB32));
      }
    }
    ASSERT_FALSE(drawn.empty());
    // Pixels of a strip unlike the engine's drawing; the split lines, which run along the strips'
    // inner edges through the other strip, must be black instead.
    auto differing = [&](const QImage& screen, size_t p) {
      int count = 0;
      for (int y = 0; y < panes[p].area.height(); ++y) {
        for (int x = 0; x < panes[p].area.width(); ++x) {
          const QPoint at = panes[p].area.topLeft() + QPoint(x, y);
          const bool onLine = (frozen.columnsExtent() > 0 && at.x() == frozen.columnsExtent()) ||
                              (frozen.rowsExtent() > 0 && at.y() == frozen.rowsExtent());
          const QRgb expected = onLine ? qRgb(0, 0, 0) : drawn[p - 1].pixel(x, y);
          count += (screen.pixel(at) & 0xffffff) != (expected & 0xffffff);
        }
      }
      return count;
    };
    QImage screen;
    officina::test::WaitUntil(
        [&] {
          screen = screenOfViewport(grid->viewport());
          for (size_t p = 1; p < panes.size(); ++p) {
            if (differing(screen, p) > 0) return false;
          }
          return true;
        },
        10000);
    for (size_t p = 1; p < panes.size(); ++p) {
      EXPECT_EQ(0, differing(screen, p)) << kFrozenWorkbooks[i] << ": strip " << p << " at " << panes[p].area.x()
                                         << "," << panes[p].area.y() << " of " << panes[p].area.width() << "x"
                                         << panes[p].area.height();
    }
    window->CloseFileSlot();
  }
}

TEST_F(EngineFrozenPanesTest, OnScreenTheColumnHeaderLiesAboveEveryColumn) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server (on-screen-cases-test.sh)";
  ASSERT_EQ(0, window->OpenFileSlot(fixture("find.xls")));
  dropBoxes();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QWidget* viewport = window->grid()->viewport();
  QWidget* header = window->columnHeaderView();
  const int height = header->height();
  ASSERT_GT(height, 8);
  // A column of the header's gradient is lighter at its top than at its bottom; the outline
  // between two labels is one black column.
  auto gradientAt = [](const QImage& band, int x) {
    return x >= 0 && x < band.width() && qGray(band.pixel(x, 2)) > qGray(band.pixel(x, band.height() - 4)) + 20;
  };
  std::vector<int> missing;
  officina::test::WaitUntil(
      [&] {
        const QPoint at = viewport->mapToGlobal(QPoint(0, -height));
        const QImage band = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), viewport->width(), height)
                                .toImage();
        missing.clear();
        for (int x = 0; x < band.width(); ++x) {
          if (!gradientAt(band, x - 1) && !gradientAt(band, x) && !gradientAt(band, x + 1)) missing.push_back(x);
        }
        return missing.empty();
      },
      10000);
  EXPECT_TRUE(missing.empty()) << missing.size() << " columns of pixels without the header, the first at "
                               << missing.front();
}

}  // namespace
