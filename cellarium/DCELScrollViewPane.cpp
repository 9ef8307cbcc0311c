/*
 * Paints what lies over the sheet's tiles and keeps zoom, scroll position and sheet in step with
 * the engine. A paint reads the frozen panes, draws the cached strips, then repeats the selection
 * and comment marks in each pane. Changes to selection, zoom or sheet go to the engine first; the
 * view then scrolls, signals its listeners and repaints. The content size has to be set before
 * scrolling, because the scroll bars limit the position to their range. A drawing generation ties
 * the strip images to the sheet's state, so whatever changes the sheet's look must count it up.
 */
#include "cellarium/DCELScrollViewPane.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "cellarium/SheetPicture.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/FirstTileProbe.h"

namespace {

const QColor kCommentMarkColor(255, 0, 0, 200);
const QColor kSelectionFillColor(0, 0, 255, 30);
const QColor kFrozenPaneLineColor(0, 0, 0, 255);
const int kEnsureVisibleXMargin = 50;
const int kEnsureVisibleYMargin = 25;
const char kZoomKey[] = "ZoomLevel";
// In milliseconds: a drag selection is extended ten times a second while the pointer rests.
const int kMouseTimerInterval = 100;

void logFailure(const char* where, uint32_t code) { qDebug() << where << "left with error code " << code; }

}  // namespace

DCELScrollViewPane::DCELScrollViewPane(CELWindow* window) : DScrollViewPane(window), window(window) {
  DApplicationSettings* settings = DApplicationSettings::instance();
  zoomLevel = zoomFromSetting(settings->contains(kZoomKey), settings->value(kZoomKey));
  // The bars are hidden, but their values remain the view's scroll position and are read
  // throughout this class.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mouseTimer = new QTimer(this);
  mouseTimer->setInterval(kMouseTimerInterval);
  connect(mouseTimer, &QTimer::timeout, this, &DCELScrollViewPane::mouseTimerSlot);
}

// A missing or out-of-range setting gives 100. A value between the steps is kept: 75 stays 75, and
// zooming in from there gives 125, 175, and then nothing, since setZoom ignores 225.
int DCELScrollViewPane::zoomFromSetting(bool stored, int value) {
  return stored && value >= kMinimumZoom && value <= kMaximumZoom ? value : 100;
}

// The cast is unchecked, so the bridge must be a DCELFile. It may also be null, which callers test
// before using the result.
DCELFile* DCELScrollViewPane::file() const { return static_cast<DCELFile*>(bridge); }

void DCELScrollViewPane::setNavMode(NavModes mode) { navMode = mode; }

void DCELScrollViewPane::zoomIn() { setZoom(zoomLevel + kZoomStep); }

void DCELScrollViewPane::zoomOut() { setZoom(zoomLevel - kZoomStep); }

void DCELScrollViewPane::announceZoomLevel() { emit zoomLevelChanged(zoomLevel); }

// Below 100 percent the factor stays at 1, so a chart never gets smaller than the viewport: zoom
// 50 gives 1.0 and zoom 150 gives 1.5.
float DCELScrollViewPane::chartScale() const { return (zoomLevel > 100 ? zoomLevel : 100) / 100.0f; }

void DCELScrollViewPane::fitTilesToViewport() {
  setTileSize(static_cast<unsigned int>(viewport()->width() * chartScale()),
              static_cast<unsigned int>(viewport()->height() * chartScale()));
}

// No file or a failed query counts as an ordinary sheet.
bool DCELScrollViewPane::activeSheetIsChart() {
  bool chart = false;
  return file() != nullptr && file()->isChartSheet(&chart) == celOk && chart;
}

// The size is read under one checkout, so the active sheet and its extent belong together. The
// outputs are written only on success, and either pointer may be null.
int32_t DCELScrollViewPane::GetContentsSize(unsigned int* width, unsigned int* height) {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  EngineCheckout checkout(file());
  int sheet = 0;
  uint32_t result = file()->activeSheet(&sheet);
  bool chart = false;
  if (result == celOk) {
    result = file()->isSheetChartSheet(sheet, &chart);
  }
  unsigned int w = 0, h = 0;
  if (result == celOk && chart) {
    // A chart has no grid to measure; its size follows the viewport and must use the same formula
    // as fitTilesToViewport, so that one tile covers it.
    w = static_cast<unsigned int>(viewport()->width() * chartScale());
    h = static_cast<unsigned int>(viewport()->height() * chartScale());
  } else if (result == celOk) {
    // The content is the sheet's whole grid, not only its used area.
    int right = 0, bottom = 0;
    result = file()->contentExtent(sheet, &right, &bottom);
    w = static_cast<unsigned int>(right);
    h = static_cast<unsigned int>(bottom);
  }
  if (result != celOk) {
    logFailure("DCELScrollViewPane::GetContentsSize()", result);
    return static_cast<int32_t>(result);
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return 0;
}

int32_t DCELScrollViewPane::DrawOverlays(QPaintEvent* event) {
  // The probe is told once the repainted area holds scene items. This comes before the chart check
  // below, so a chart sheet's tiles count too.
  if (FirstTileProbe::armed() && event != nullptr && QGraphicsView::scene() != nullptr &&
      !QGraphicsView::scene()->items(mapToScene(event->rect()).boundingRect()).isEmpty()) {
    FirstTileProbe::tileShown();
  }
  if (file() == nullptr || activeSheetIsChart()) {
    return 0;
  }
  QPainter painter(viewport());
  // Kept for the split lines below and for scrollContentsBy, which needs to know what the last
  // paint showed.
  shownPanes = frozenPanes();
  const std::vector<FrozenPanes::Pane> panes = shownPanes.panes(scrollPosition());
  // The strips are drawn first because their images are opaque sheet content that would otherwise
  // cover the selection and marks.
  uint32_t result = drawFrozenStrips(&painter, panes);
  QRect selection, activeCell;
  cel_cell_info* marks = nullptr;
  int markCount = 0;
  if (result == celOk) {
    result = readSelection(&selection, &activeCell);
  }
  if (result == celOk) {
    result = file()->commentMarkRects(&marks, &markCount);
  }
  if (result != celOk) {
    logFailure("DCELScrollViewPane::DrawOverlays()", result);
    return static_cast<int32_t>(result);
  }
  // Each pane shows its own part of the sheet: the marks are drawn in content pixels, moved to
  // where the pane shows them and cut to the pane.
  for (const FrozenPanes::Pane& pane : panes) {
    painter.save();
    painter.setClipRect(pane.area);
    // For a pane whose area starts at x 80 and whose origin is content x 500, the shift is -420,
    // so a mark at content x 510 is painted at viewport x 90. The clip is set before the shift
    // because the area is in viewport pixels.
    painter.translate(pane.area.topLeft() - pane.origin);
    drawSelection(&painter, selection, activeCell);
    drawCommentMarks(&painter, marks, markCount);
    painter.restore();
  }
  drawFrozenPaneLines(&painter);
  return 0;
}

QPoint DCELScrollViewPane::scrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Asks the engine anew at each call, so the result fits the present viewport size and active
// sheet. An empty FrozenPanes stands for every failure, which lets callers go on as if nothing
// were frozen.
FrozenPanes DCELScrollViewPane::frozenPanes() {
  int sheet = 0;
  cel_frozen_pane_rect frozen{};
  if (file() == nullptr || activeSheetIsChart() || file()->activeSheet(&sheet) != celOk ||
      file()->frozenPaneInfo(sheet, &frozen) != celOk) {
    return FrozenPanes();
  }
  return FrozenPanes(frozen, viewport()->size());
}

// Keeps one image per strip and reuses it while sheet, zoom, generation and pane are unchanged.
// The pane comparison matters when the sheet scrolls, because a strip that scrolls along one axis
// then shows other cells.
uint32_t DCELScrollViewPane::drawFrozenStrips(QPainter* painter, const std::vector<FrozenPanes::Pane>& panes) {
  // The first pane scrolls and is drawn by the tiles; the others are the frozen strips.
  const std::vector<FrozenPanes::Pane> strips(panes.begin() + std::min<size_t>(1, panes.size()), panes.end());
  // Dropping the images here frees their memory, and the differing strip count forces a fresh
  // start when panes are frozen again.
  if (strips.empty()) {
    stripImages.clear();
    stripPanes.clear();
    return celOk;
  }
  int sheet = 0;
  uint32_t result = file()->activeSheet(&sheet);
  if (result != celOk) {
    return result;
  }
  // A change in any of these makes all the images stale, so they are replaced by null images,
  // which the loop below renders again.
  if (sheet != stripSheet || zoomLevel != stripZoom || drawingGeneration != stripGeneration ||
      stripPanes.size() != strips.size()) {
    stripPanes.assign(strips.size(), FrozenPanes::Pane{});
    stripImages.assign(strips.size(), QImage());
    stripSheet = sheet;
    stripZoom = zoomLevel;
    stripGeneration = drawingGeneration;
  }
  for (size_t i = 0; i < strips.size(); ++i) {
    // Only a strip whose cells are others than last time is drawn again.
    if (stripImages[i].isNull() || strips[i] != stripPanes[i]) {
      // The old image is cleared first and the pane recorded only after success, so a failed strip
      // is tried again at the next paint instead of showing outdated cells.
      stripImages[i] = QImage();
      result = renderFrozenStrip(sheet, strips[i], &stripImages[i]);
      if (result != celOk) {
        return result;
      }
      stripPanes[i] = strips[i];
    }
    painter->drawImage(strips[i].area.topLeft(), stripImages[i]);
  }
  return celOk;
}

// Renders into a local image the size of the strip, starting at the strip's content origin. The
// caller's image is replaced only on success.
uint32_t DCELScrollViewPane::renderFrozenStrip(int sheet, const FrozenPanes::Pane& strip, QImage* image) {
  QImage drawn(strip.area.size(), QImage::Format_ARGB32);
  EngineCheckout checkout(file());
  uint32_t result = drawSheetInto(checkout.engine(), sheet, &drawn, strip.origin.x(), strip.origin.y());
  if (result == celOk) {
    *image = drawn;
  }
  return result;
}

// Turns the selection's two corner cells into one rectangle. The first cell is the active one and
// may lie on any side of the second, so each axis is ordered separately.
uint32_t DCELScrollViewPane::readSelection(QRect* area, QRect* activeCell) {
  int sheet = 0;
  cel_cell_reference first{}, second{};
  int fx = 0, fy = 0, fw = 0, fh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
  EngineCheckout checkout(file());
  uint32_t result = file()->activeSheet(&sheet);
  if (result == celOk) result = file()->selection(&first, &second);
  if (result == celOk) result = file()->cellBounds(sheet, &first, &fx, &fy, &fw, &fh);
  if (result == celOk) result = file()->cellBounds(sheet, &second, &sx, &sy, &sw, &sh);
  if (result != celOk) {
    return result;
  }
  // With the first cell at x 200, width 100, and the second at x 50, width 60, left is 50 and
  // right is 200 + 100 - 1 = 299. The -1 is needed because a QRect built from two points includes
  // both.
  int left = sx < fx ? sx : fx;
  int right = sx < fx ? fx + fw - 1 : sx + sw - 1;
  int top = sy < fy ? sy : fy;
  int bottom = sy < fy ? fy + fh - 1 : sy + sh - 1;
  *area = QRect(QPoint(left, top), QPoint(right, bottom));
  *activeCell = QRect(fx, fy, fw, fh);
  return celOk;
}

void DCELScrollViewPane::drawSelection(QPainter* painter, const QRect& area, const QRect& activeCell) {
  painter->save();
  // The border is green while cells are being pointed at for a reference, so a change of
  // navigation mode needs a repaint.
  QColor border = navMode == PointReferenceMode ? QColor(0, 255, 0, 255) : QColor(0, 0, 0, 255);
  painter->setPen(QPen(border, 2));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(area);
  // The active cell is cut out of the fill and stays unshaded. Intersecting keeps the pane's own
  // clip, without which the fill would spill into neighbouring panes. The border is drawn before
  // this, so it still runs round the active cell.
  painter->setClipRegion(QRegion(area).subtracted(QRegion(activeCell)), Qt::IntersectClip);
  painter->setPen(Qt::NoPen);
  painter->setBrush(kSelectionFillColor);
  // Multiplying tints the cells while dark text beneath stays dark.
  painter->setCompositionMode(QPainter::CompositionMode_Multiply);
  painter->drawRect(area);
  painter->restore();
}

// The triangle grows with the zoom: 4 pixels at 50 percent, 8 at 100 and 16 at 200.
void DCELScrollViewPane::drawCommentMarks(QPainter* painter, const cel_cell_info* marks, int count) {
  int size = zoomLevel * 8 / 100;
  for (int i = 0; i < count && marks != nullptr; ++i) {
    const cel_cell_info& mark = marks[i];
    int right = mark.x + mark.width;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kCommentMarkColor);
    // A cell narrower or lower than the triangle cuts it off, so it does not reach into the next
    // cell.
    painter->setClipRect(QRect(mark.x, mark.y, mark.width, mark.height), Qt::IntersectClip);
    const QPoint corner[3] = {QPoint(right - size, mark.y), QPoint(right, mark.y), QPoint(right, mark.y + size)};
    painter->drawPolygon(corner, 3);
    painter->restore();
  }
}

void DCELScrollViewPane::drawFrozenPaneLines(QPainter* painter) {
  // The split lies at the frozen strips' inner edge and stays there while the sheet scrolls.
  painter->save();
  painter->setPen(QPen(kFrozenPaneLineColor, 1));
  if (shownPanes.columnsExtent() > 0) {
    painter->drawLine(shownPanes.columnsExtent(), 0, shownPanes.columnsExtent(), viewport()->height());
  }
  if (shownPanes.rowsExtent() > 0) {
    painter->drawLine(0, shownPanes.rowsExtent(), viewport()->width(), shownPanes.rowsExtent());
  }
  painter->restore();
}

// Takes content pixels. Without frozen panes the base view does the scrolling; otherwise each axis
// is computed separately from the strips' start and extent.
void DCELScrollViewPane::ensureCellVisible(int x, int y, int width, int height) {
  const FrozenPanes frozen = frozenPanes();
  if (!frozen.any()) {
    QGraphicsView::ensureVisible(x, y, width, height, kEnsureVisibleXMargin, kEnsureVisibleYMargin);
    return;
  }
  // The strips hide what scrolls under them: the cell is brought beside them.
  const QPoint scroll = scrollPosition();
  horizontalScrollBar()->setValue(FrozenPanes::scrollToShow(scroll.x(), viewport()->width(), frozen.columnsStart(),
                                                            frozen.columnsExtent(), x, width, kEnsureVisibleXMargin));
  verticalScrollBar()->setValue(FrozenPanes::scrollToShow(scroll.y(), viewport()->height(), frozen.rowsStart(),
                                                          frozen.rowsExtent(), y, height, kEnsureVisibleYMargin));
}

void DCELScrollViewPane::scrollContentsBy(int dx, int dy) {
  DScrollViewPane::scrollContentsBy(dx, dy);
  // The strips stay while the pixels beside them move: the whole viewport is drawn again.
  if (shownPanes.any()) {
    viewport()->update();
  }
}

// Counting up the generation makes the next paint render the strips again; refreshing the tiles
// alone would leave the old strips beside them.
void DCELScrollViewPane::redrawSheet() {
  ++drawingGeneration;
  refreshAll();
}

uint32_t DCELScrollViewPane::doChangeCellSelection(cel_cell_reference first, cel_cell_reference last) {
  return doChangeCellSelection(first, last, false, true);
}

// Every selection by pointer, search or outside caller ends here. The first cell is the active
// one, and it is the one scrolled into view, not the last.
uint32_t DCELScrollViewPane::doChangeCellSelection(cel_cell_reference first, cel_cell_reference last, bool byInput,
                                                   bool ensureVisible) {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  int x = 0, y = 0, width = 0, height = 0;
  {
    // The block ends the checkout before the view scrolls and the signals go out, so the listeners
    // do not run while this method holds the engine.
    EngineCheckout checkout(file());
    int sheet = 0;
    uint32_t result = file()->activeSheet(&sheet);
    if (result == celOk) result = file()->selectArea(&first, &last, false);
    if (result == celOk) result = file()->cellBounds(sheet, &first, &x, &y, &width, &height);
    if (result != celOk) {
      logFailure("DCELScrollViewPane::doChangeCellSelection()", result);
      return result;
    }
  }
  if (ensureVisible) {
    ensureCellVisible(x, y, width, height);
  }
  emit onChangeCellSelection();
  emit onChangeCellSelectionByInput(byInput);
  viewport()->update();
  return celOk;
}

// The cell is passed as both ends of the selection. No scrolling is asked for, so the view does
// not move under the pointer.
uint32_t DCELScrollViewPane::selectCell(int x, int y, bool byInput) {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  cel_cell_reference cell{};
  {
    EngineCheckout checkout(file());
    int sheet = 0;
    uint32_t result = file()->activeSheet(&sheet);
    if (result == celOk) result = file()->cellAtLocation(sheet, x, y, &cell);
    if (result != celOk) {
      logFailure("DCELScrollViewPane::selectCell()", result);
      return result;
    }
  }
  return doChangeCellSelection(cell, cell, byInput, false);
}

// Goes to a found cell and, if data was replaced, redraws the sheet even when no cell is given.
// The sheet is switched first because doChangeCellSelection works on the active one.
void DCELScrollViewPane::findReplaceSelectionChangedSlot(cel_cell_info* info, bool dataChanged) {
  if (info != nullptr && file() != nullptr) {
    int active = 0;
    if (file()->activeSheet(&active) == celOk && active != info->sheet) {
      file()->setActiveSheet(info->sheet);
    }
    cel_cell_reference cell{};
    if (file()->cellAtLocation(info->sheet, info->x, info->y, &cell) == celOk) {
      // The caller's record is updated as well: its column and row are set from the content
      // position it came with.
      info->column = cell.column;
      info->row = cell.row;
      doChangeCellSelection(cell, cell, false, true);
    }
  }
  if (dataChanged) {
    redrawSheet();
  }
}

// Uses the present scroll values, so they must still belong to the given sheet and to the
// resolution the engine has now. The file must not be null.
uint32_t DCELScrollViewPane::topLeftCell(int sheet, cel_cell_reference* cell) {
  return file()->cellAtLocation(sheet, horizontalScrollBar()->value(), verticalScrollBar()->value(), cell);
}

// Keeps the cell at the top-left corner in place while the resolution changes. A percentage out of
// range or equal to the present one is no error: it returns celOk, which makes zooming past either
// end harmless.
uint32_t DCELScrollViewPane::setZoom(int percent) {
  if (percent < kMinimumZoom || percent > kMaximumZoom || percent == zoomLevel || file() == nullptr) {
    return celOk;
  }
  qDebug() << "DCELScrollViewPane::setZoom(" << percent;
  zoomLevel = percent;
  int x = 0, y = 0;
  {
    // The top-left cell, the new resolution and its new place come from the engine without a tile
    // render between them.
    DCELFile* bridgeFile = file();
    cel_file* engine = bridgeFile->lockEngine();
    int sheet = 0;
    cel_cell_reference corner{};
    uint32_t result = engine == nullptr ? celErrNullPointer : bridgeFile->activeSheet(&sheet);
    // The corner must be read before the resolution changes, because the scroll values are still
    // pixels of the old one.
    if (result == celOk) result = topLeftCell(sheet, &corner);
    if (result == celOk) {
      qDebug() << "Top left cell " << corner.column << ", " << corner.row;
      // 100 percent is 144 dpi, so 50 gives 72 and 200 gives 288.
      result = cel_set_dpi(engine, zoomLevel * 144 / 100);
    }
    // The same cell is measured again at the new resolution; its x and y become the new scroll
    // position.
    if (result == celOk) result = bridgeFile->cellBounds(sheet, &corner, &x, &y, nullptr, nullptr);
    // The lock is taken by hand here, so each path that obtained the engine must pass this line
    // before returning.
    if (engine != nullptr) bridgeFile->unlockEngine(&engine);
    if (result != celOk) {
      return result;
    }
  }
  bool chart = activeSheetIsChart();
  // The new scroll range has to be in place before scrollTo, or a position beyond the old range
  // would be cut short.
  SetWidgetContentSize();
  if (chart) {
    fitTilesToViewport();
  } else {
    scrollTo(x, y);
    refreshVisibleArea();
  }
  // Reached only when the engine took the new zoom, so a failed change is neither stored nor
  // announced.
  DApplicationSettings::instance()->setValue(kZoomKey, zoomLevel);
  emit zoomLevelChanged(zoomLevel);
  return celOk;
}

// Saves the view position of the sheet being left, restores that of the new one and switches chart
// mode if the kind of sheet changed. An index outside the workbook is ignored.
void DCELScrollViewPane::sheetSelectionChanged(int32_t previous, int32_t current) {
  int count = 0;
  if (file() == nullptr || file()->sheetCount(&count) != celOk || current < 0 || current >= count) {
    return;
  }
  bool previousChart = false, currentChart = false;
  file()->isSheetChartSheet(previous, &previousChart);
  file()->isSheetChartSheet(current, &currentChart);
  // This must come before any scrolling, while the scroll bars still hold the old sheet's
  // position. A chart has no cell to remember.
  if (!previousChart) {
    EngineCheckout checkout(file());
    cel_cell_reference corner{};
    uint32_t result = topLeftCell(previous, &corner);
    if (result == celOk) result = file()->setSavedSheetViewOffset(previous, corner);
    if (result != celOk) logFailure("DCELScrollViewPane::sheetSelectionChanged()", result);
  }
  if (currentChart) {
    scrollTo(0, 0);
  } else {
    int x = 0, y = 0;
    uint32_t result;
    {
      EngineCheckout checkout(file());
      cel_cell_reference corner{};
      result = file()->savedSheetViewOffset(current, &corner);
      if (result == celOk) result = file()->cellBounds(current, &corner, &x, &y, nullptr, nullptr);
    }
    if (result != celOk) logFailure("DCELScrollViewPane::sheetSelectionChanged()", result);
    // The scroll range must be the new sheet's before its position can be reached.
    SetWidgetContentSize();
    // If the saved position cannot be read, the sheet opens at its top-left corner.
    scrollTo(result == celOk ? x : 0, result == celOk ? y : 0);
    emit onChangeCellSelection();
  }
  if (previousChart != currentChart) {
    // Selecting the same chart again runs chart mode once more, which fits the tiles to the
    // viewport anew. Going from one chart to another needs only a redraw.
    setChartMode(currentChart);
  } else if (currentChart && previous == current) {
    setChartMode(true);
  } else {
    redrawSheet();
  }
}

// A chart is shown in tiles of the scaled viewport's size, a grid in tiles of fixed size. The
// redraw comes last so that it uses the new tile size.
void DCELScrollViewPane::setChartMode(bool on) {
  qDebug() << (on ? "Enabling chart mode" : "Disabling chart mode");
  emit chartModeChanged(on);
  // Events raised by the signal's listeners are handled before the viewport is measured, so a
  // layout change they cause is counted in the tile size.
  processPendingEvents();
  if (on) {
    fitTilesToViewport();
    scrollTo(0, 0);
  } else {
    setTileSize(kTileWidth, kTileHeight);
  }
  redrawSheet();
}

void DCELScrollViewPane::fileEditedSlot() { refreshVisibleArea(); }

// Lighter than redrawSheet: the tile cache is given the visible rectangle instead of everything
// being refreshed. The generation still rises, so the frozen strips follow an edit too.
void DCELScrollViewPane::refreshVisibleArea() {
  if (renderer == nullptr) {
    return;
  }
  ++drawingGeneration;
  setUpdatesEnabled(false);
  SetWidgetContentSize();
  // The rectangle is in content pixels: scrolled to (600, 300), an 800 by 500 viewport covers x
  // 600 to 1399 and y 300 to 799. It is read after the content size is set, since a smaller range
  // can move the scroll values.
  renderer->tileCache()->invalidateAndPrune(QRect(horizontalScrollBar()->value(), verticalScrollBar()->value(),
                                                  viewport()->width(), viewport()->height()));
  renderQueueFinished();
}

void DCELScrollViewPane::resizeEvent(QResizeEvent* event) {
  DScrollViewPane::resizeEvent(event);
  // A grid's size does not depend on the viewport, so only a chart has to be fitted again.
  if (contentShown && activeSheetIsChart()) {
    fitTilesToViewport();
    SetWidgetContentSize();
  }
}

void DCELScrollViewPane::focusInEvent(QFocusEvent*) {
  if (navMode == PointReferenceMode) {
    viewport()->update();
  }
}

// Losing focus ends pointing for a reference; the repaint turns the green border black.
void DCELScrollViewPane::focusOutEvent(QFocusEvent*) {
  if (navMode == PointReferenceMode) {
    navMode = CellNavigationMode;
    viewport()->update();
  }
}

// handleShortcutKey compares the next press with this to recognise a held key. Releasing the
// modifier afterwards stores a different sequence, so the shortcut works again.
void DCELScrollViewPane::keyReleaseEvent(QKeyEvent* event) {
  lastReleasedKeys = QKeySequence(static_cast<int>(event->key() | event->modifiers()));
}
