// The sheet grid over the fake engine: content size, zoom and its setting, sheet switching with
// saved view positions, chart mode, selection, overlays, and tiles drawn on the renderer thread.
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/DCELTile.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

using cellarium::test::MakeDocument;
using cellarium::test::FakeWindowTest;

// The tests set up the fake engine, act on the grid or on the bridge behind it, and compare scroll
// bars, signals and the engine's record. Sheets, merges or stored settings that the window reads
// on opening have to be set before openWindow.
class GridViewTest : public FakeWindowTest {
 protected:
  void openWindow() { FakeWindowTest::openWindow("Grid.xls", false); }
  int scrollX() { return grid()->horizontalScrollBar()->value(); }
  int scrollY() { return grid()->verticalScrollBar()->value(); }
};

TEST_F(GridViewTest, StoredZoomLevelsOutsideTheRangeReadAsHundred) {
  // The first value tells whether a setting exists at all. Both ends of the range, 50 and 200, are
  // valid. A value outside falls back to 100 and is not moved to the nearer end: 49 gives 100, not
  // 50, and 300 gives 100, not 200.
  struct Case {
    bool stored;
    int value;
    int zoom;
  } cases[] = {{false, 0, 100}, {true, 120, 120}, {true, 50, 50}, {true, 200, 200},
               {true, 300, 100}, {true, 0, 100},   {true, -50, 100}, {true, 49, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.zoom, DCELScrollViewPane::zoomFromSetting(c.stored, c.value)) << c.value;
  }
}

TEST_F(GridViewTest, AStoredZoomIsUsedExactlyAndTheKeysStepFromIt) {
  // Has to be stored before the window opens, because the grid takes its starting zoom from the
  // setting then.
  DApplicationSettings::instance()->setValue("ZoomLevel", 120);
  openWindow();
  EXPECT_EQ(120, grid()->zoom());
  // The dpi is 144 at 100 percent and fractions are cut off: 144 * 120 / 100 = 172.8 gives 172,
  // and 170 percent gives 244.8, hence 244.
  EXPECT_EQ(172, fake::engine().dpi);
  grid()->zoomIn();
  // A step adds 50 to the current value, without rounding to a multiple of 50 first.
  EXPECT_EQ(170, grid()->zoom());
  EXPECT_EQ(244, fake::engine().dpi);
}

TEST_F(GridViewTest, ZoomOutsideTheRangeOrUnchangedDoesNothing) {
  openWindow();
  QSignalSpy announced(grid(), &DCELScrollViewPane::zoomLevelChanged);
  // 100 is the zoom already in use; the others lie outside 50 to 200. They return 0 like a
  // success, so a caller can't tell from the result that nothing was changed.
  for (int percent : {100, 250, 25, 0}) {
    EXPECT_EQ(0u, grid()->setZoom(percent));
  }
  EXPECT_EQ(0, announced.count());
  EXPECT_EQ(100, grid()->zoom());
  // The setting is written on a real change only, so a window that keeps its zoom leaves no entry
  // behind.
  EXPECT_FALSE(DApplicationSettings::instance()->contains("ZoomLevel"));
}

TEST_F(GridViewTest, ZoomKeepsTheTopLeftCellAndIsRemembered) {
  openWindow();
  grid()->scrollTo(3 * 128 + 10, 5 * 40 + 7);  // inside D6
  QSignalSpy announced(grid(), &DCELScrollViewPane::zoomLevelChanged);
  // At 150 percent a cell is 192 by 60 pixels. The grid stood 10 and 7 pixels inside D6;
  // afterwards D6 begins exactly at the corner, at 576 and 300, so the part of a cell is dropped
  // and not scaled.
  ASSERT_EQ(0u, grid()->setZoom(150));
  EXPECT_EQ(216, fake::engine().dpi);
  EXPECT_EQ(3 * 192, scrollX());
  EXPECT_EQ(5 * 60, scrollY());
  ASSERT_EQ(1, announced.count());
  EXPECT_EQ(150, announced.at(0).at(0).toInt());
  EXPECT_EQ(150, DApplicationSettings::instance()->value("ZoomLevel"));
}

TEST_F(GridViewTest, TheContentIsTheWholeGridOrTheScaledViewportOfAChart) {
  openWindow();
  unsigned int width = 0, height = 0;
  ASSERT_EQ(0, grid()->GetContentsSize(&width, &height));
  // 32768 by 2621440 pixels: the size covers the full sheet, however few cells are filled.
  EXPECT_EQ(256u * 128, width);
  EXPECT_EQ(65536u * 40, height);
  // Turns the open sheet into a chart. The size is worked out at the call, so the next
  // GetContentsSize already follows the viewport, doubled by the zoom of 200.
  fake::engine().chartSheets = {0};
  grid()->setZoom(200);
  ASSERT_EQ(0, grid()->GetContentsSize(&width, &height));
  EXPECT_EQ(static_cast<unsigned>(grid()->viewport()->width() * 2), width);
  EXPECT_EQ(static_cast<unsigned>(grid()->viewport()->height() * 2), height);
}

TEST_F(GridViewTest, LeavingASheetKeepsItsPositionForTheReturn) {
  fake::engine().sheetCount = 3;
  fake::engine().chartSheets = {1};
  openWindow();
  grid()->scrollTo(2 * 128 + 5, 10 * 40 + 3);  // C11
  QSignalSpy chart(grid(), &DCELScrollViewPane::chartModeChanged);
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(1));
  // The position is kept as a cell, not in pixels: 261 and 403 lie in column 2 and row 10. That
  // way it stays right when the zoom changes before the return.
  EXPECT_EQ(2, fake::engine().savedOffsets[0].column);
  EXPECT_EQ(10, fake::engine().savedOffsets[0].row);
  EXPECT_EQ(0, scrollX());
  ASSERT_EQ(1, chart.count());
  EXPECT_TRUE(chart.at(0).at(0).toBool());
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(0));
  ASSERT_EQ(2, chart.count());
  EXPECT_FALSE(chart.at(1).at(0).toBool());
  // The return goes to the cell's own corner, so the 5 and 3 pixels scrolled into C11 are lost.
  EXPECT_EQ(2 * 128, scrollX());
  EXPECT_EQ(10 * 40, scrollY());
  EXPECT_EQ(1u, fake::engine().savedOffsets.size()) << "a chart sheet keeps no position";
}

TEST_F(GridViewTest, PositionsAreKeptByTheWorkbooksOwnSheetIndex) {
  // A macro sheet at workbook index 1 is not listed: listed sheet 1 is workbook sheet 2.
  fake::engine().sheetCount = 2;
  // With two listed sheets and index 1 left out, the listed sheets 0 and 1 are the workbook's 0
  // and 2.
  fake::engine().unlistedSheets = {1};
  // Stored under 2 on purpose: a lookup by the listed number 1 would miss it and D20 would not
  // come up.
  fake::engine().savedOffsets[2] = cel_cell_reference{3, 19};  // D20
  openWindow();
  grid()->scrollTo(2 * 128 + 5, 10 * 40 + 3);  // C11
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(1));
  EXPECT_EQ(3 * 128, scrollX());
  EXPECT_EQ(19 * 40, scrollY());
  grid()->scrollTo(5 * 128, 30 * 40);  // F31
  ASSERT_EQ(0u, window->bridge()->setActiveSheet(0));
  EXPECT_EQ(2 * 128, scrollX());
  EXPECT_EQ(10 * 40, scrollY());
  // Leaving the listed sheet 1 writes over the entry for 2, which shows that saving uses the same
  // index as reading.
  EXPECT_EQ(5, fake::engine().savedOffsets[2].column);
  EXPECT_EQ(30, fake::engine().savedOffsets[2].row);
  EXPECT_EQ(0u, fake::engine().savedOffsets.count(1)) << "the macro sheet keeps its own position";
}

TEST_F(GridViewTest, SheetChangesOutsideTheSheetsChangeNothing) {
  fake::engine().sheetCount = 2;
  openWindow();
  // Opening the window may have saved a position already, so the count is compared with this one
  // and not with 0.
  int savesBefore = fake::engine().called("cel_set_saved_sheet_view_offset");
  // With two sheets 2 is the first number past the end, 5 lies further out and -1 stands before
  // the first.
  for (int sheet : {2, 5, -1}) {
    grid()->sheetSelectionChanged(0, sheet);
  }
  EXPECT_EQ(savesBefore, fake::engine().called("cel_set_saved_sheet_view_offset"));
}

TEST_F(GridViewTest, SelectionChangesAreAnnounced) {
  openWindow();
  QSignalSpy changed(grid(), &DCELScrollViewPane::onChangeCellSelection);
  QSignalSpy byInput(grid(), &DCELScrollViewPane::onChangeCellSelectionByInput);
  // Takes a point of the content in pixels: 385 and 81 fall in column 3 and row 2. The last
  // argument comes back as the value of the input signal.
  ASSERT_EQ(0u, grid()->selectCell(3 * 128 + 1, 2 * 40 + 1, true));
  EXPECT_EQ(3, fake::engine().selectionStart.column);
  EXPECT_EQ(2, fake::engine().selectionStart.row);
  ASSERT_EQ(1, changed.count());
  EXPECT_TRUE(byInput.at(0).at(0).toBool());
  // The queued connections of other threads carry the engine's types.
  QMetaObject::invokeMethod(grid(), "doChangeCellSelection", Qt::QueuedConnection,
                            Q_ARG(cel_cell_reference, (cel_cell_reference{1, 1})),
                            Q_ARG(cel_cell_reference, (cel_cell_reference{4, 4})));
  // A queued call runs once the event loop turns, and it has to find its argument types by name at
  // run time. If one were not registered, the call would be dropped and this wait would run out.
  ASSERT_TRUE(officina::test::WaitUntil([&] { return changed.count() == 2; }, 2000));
  EXPECT_EQ(4, fake::engine().selectionEnd.row);
  QMetaObject::invokeMethod(window.get(), "changeNavMode", Qt::QueuedConnection, Q_ARG(NavModes, PointReferenceMode));
  ASSERT_TRUE(officina::test::WaitUntil([&] { return grid()->navigationMode() == PointReferenceMode; }, 2000));
}

TEST_F(GridViewTest, TilesAreDrawnByTheEngineOnTheRendererThread) {
  // Opaque red, set before the window opens so that tiles drawn early already have this colour.
  fake::engine().fill = 0xFFFF0000;
  openWindow();
  // Rendering happens on another thread, so the first call can come some time after the window is
  // shown.
  ASSERT_TRUE(officina::test::WaitUntil([] { return fake::engine().called("cel_render_sheet") > 0; }, 5000));
  QImage shot = grid()->viewport()->grab().toImage();
  // The engine being called doesn't yet mean the tile is on screen, so the viewport is grabbed
  // again until the pixel turns red or five seconds pass.
  ASSERT_TRUE(officina::test::WaitUntil(
      [&] {
        shot = grid()->viewport()->grab().toImage();
        return shot.pixelColor(300, 200) == QColor(255, 0, 0);
      },
      5000));
  EXPECT_EQ(0, fake::engine().renderedSheet);
}

TEST_F(GridViewTest, ATileWithoutEngineFailsAndStaysUndrawn) {
  DCELTile tile(0, 0);
  ASSERT_EQ(0, tile.Init(10, 10));
  // A missing bridge and a bridge without an engine give the same code, and neither marks the tile
  // as rendered, which leaves it to be drawn later.
  EXPECT_EQ(0x07370003, tile.render(nullptr));
  DCELFile empty(nullptr);
  EXPECT_EQ(0x07370003, tile.render(&empty));
  EXPECT_FALSE(tile.isRendered());
}

TEST_F(GridViewTest, ATileRendersTheActiveSheetAtItsOrigin) {
  // A bridge of its own: no view's renderer draws into the fake engine meanwhile.
  cel_file* instance = nullptr;
  cel_get_file_instance(nullptr, nullptr, &instance);
  DCELFile bridge(instance);
  fake::engine().sheetCount = 2;
  ASSERT_EQ(0u, bridge.openFile(MakeDocument("Tile.xls"), QString(), 100));
  // The tile is not told which sheet to draw; it takes the bridge's active one, so this has to
  // come before render.
  bridge.setActiveSheet(1);
  DCELTile tile(600, 300);
  ASSERT_EQ(0, tile.Init(20, 10));
  QSignalSpy done(&tile, &DTile::renderCompleted);
  // Called directly on the test's thread, so the engine's record and the signal can be checked
  // without waiting.
  ASSERT_EQ(0, tile.render(&bridge));
  EXPECT_EQ(1, fake::engine().renderedSheet);
  EXPECT_EQ(600, fake::engine().renderedX);
  EXPECT_EQ(300, fake::engine().renderedY);
  EXPECT_EQ(20, fake::engine().bufferWidth);
  EXPECT_TRUE(tile.isRendered());
  EXPECT_EQ(1, done.count());
  // The tile has given the bridge back by the time render returns; an owner left over would show
  // here.
  EXPECT_EQ(0, bridge.ownerCount());
  bridge.closeFile();
}

TEST_F(GridViewTest, ChartSheetsDisableFormatting) {
  fake::engine().sheetCount = 2;
  fake::engine().chartSheets = {1};
  openWindow();
  // Found by its place in the menu bar, so putting another menu in front of it breaks this test.
  QAction* formatting = window->menuBar()->actions().at(0);
  window->bridge()->setActiveSheet(1);
  EXPECT_FALSE(formatting->isEnabled());
  // The way back is checked too: the action must not stay disabled after a chart was shown.
  window->bridge()->setActiveSheet(0);
  EXPECT_TRUE(formatting->isEnabled());
}

}  // namespace
