// The sheet grid of the document window: the active sheet drawn in engine-rendered tiles, the
// sheet's frozen rows and columns kept in place beside them (FrozenPanes.h), with the selection,
// comment marks and the split lines painted over them; the zoom (kept in the "ZoomLevel" setting),
// sheet switching with each sheet's saved view position, and chart mode.
//
// Positions are content pixels (the engine's rendering of the whole sheet at the current
// resolution); viewport pixels are content pixels less the two scroll values. Every engine access
// goes through the window's bridge.
#pragma once

#include <QImage>
#include <QKeySequence>
#include <QPoint>

#include <vector>

#include "cellarium/FrozenPanes.h"
#include "cellarium/NavModes.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "framework/tiles/DScrollViewPane.h"

class CELWindow;
class DCELFile;
class QPainter;
class QTimer;

class DCELScrollViewPane : public DScrollViewPane {
  Q_OBJECT

 public:
  static constexpr int kMinimumZoom = 50;
  static constexpr int kMaximumZoom = 200;
  static constexpr int kZoomStep = 50;
  // The grid's tiles outside chart mode.
  static constexpr int kTileWidth = 600;
  static constexpr int kTileHeight = 300;

  explicit DCELScrollViewPane(CELWindow* window);

  int zoom() const { return zoomLevel; }
  NavModes navigationMode() const { return navMode; }
  void setNavMode(NavModes mode);
  void zoomIn();
  void zoomOut();
  void announceZoomLevel();
  float chartScale() const;
  void fitTilesToViewport();
  void refreshVisibleArea();
  // Selects the single cell under a content position, without scrolling.
  uint32_t selectCell(int x, int y, bool byInput);

  int32_t GetContentsSize(unsigned int* width, unsigned int* height) override;
  int32_t DrawOverlays(QPaintEvent* event) override;

  // The zoom a stored "ZoomLevel" gives: the stored value inside 50 to 200, else 100.
  static int zoomFromSetting(bool stored, int value);

  // Input (DCELScrollViewPaneInput.cpp). One drag-selection step at a viewport position.
  uint32_t extendSelectionTo(int x, int y);
  // Opens the comment whose mark is under a content position; shown tells whether one was.
  uint32_t showCommentAt(int x, int y, bool* shown);
  // The mark of a commented cell: the top-right square of at most 20 by 20 pixels, inside the cell.
  static bool hitsCommentMark(const cel_cell_info& mark, int x, int y);
  // The whole cells one viewport holds counted from a cell in a direction: 1 to 20.
  uint32_t pageStep(cel_cell_reference from, bool vertical, int direction, int* cells);
  uint32_t handleShortcutKey(QKeyEvent* event);
  bool isDragSelecting() const { return dragSelecting; }

  // The active sheet's frozen panes fitted to the viewport; none on a chart sheet or when the
  // engine cannot tell.
  FrozenPanes frozenPanes();
  // The content position shown at a viewport position, in the frozen strips too.
  QPoint contentPosition(const QPoint& viewportPosition);
  QPoint scrollPosition() const;

 signals:
  void onChangeCellSelectionByInput(bool byInput);
  void onChangeCellSelection();
  void changeNavMode(NavModes mode);
  void zoomLevelChanged(int percent);
  void gotoCellSignal();
  void chartModeChanged(bool chart);

 public slots:
  void fileEditedSlot() override;
  void sheetSelectionChanged(int32_t previous, int32_t current);
  uint32_t doChangeCellSelection(cel_cell_reference first, cel_cell_reference last);
  uint32_t doChangeCellSelection(cel_cell_reference first, cel_cell_reference last, bool byInput, bool ensureVisible);
  void findReplaceSelectionChangedSlot(cel_cell_info* info, bool dataChanged);
  uint32_t setZoom(int percent);
  void mouseTimerSlot();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  DCELFile* file() const;
  bool activeSheetIsChart();
  void setChartMode(bool on);
  // The cell at the top-left corner of the viewport on a sheet.
  uint32_t topLeftCell(int sheet, cel_cell_reference* cell);
  // The frozen strips drawn by the engine, each drawn again only when what it shows has changed.
  uint32_t drawFrozenStrips(QPainter* painter, const std::vector<FrozenPanes::Pane>& panes);
  // The engine's drawing of one strip's cells, under the engine lock.
  uint32_t renderFrozenStrip(int sheet, const FrozenPanes::Pane& strip, QImage* image);
  // The selection and its active cell in content pixels.
  uint32_t readSelection(QRect* area, QRect* activeCell);
  void drawSelection(QPainter* painter, const QRect& area, const QRect& activeCell);
  void drawCommentMarks(QPainter* painter, const cel_cell_info* marks, int count);
  void drawFrozenPaneLines(QPainter* painter);
  // Scrolls a cell's content rectangle into view, beside the frozen strips.
  void ensureCellVisible(int x, int y, int width, int height);
  // Draws every tile and the frozen strips again.
  void redrawSheet();
  // Moves the selection by a key's command; the move's first failure is returned.
  uint32_t moveSelection(int sheet, cel_cell_reference first, cel_cell_reference second, bool extend, bool horizontal,
                         int cells);
  uint32_t runGridKey(QKeyEvent* event);

  CELWindow* window;
  int zoomLevel = 100;
  NavModes navMode = CellNavigationMode;
  QKeySequence lastReleasedKeys;
  QTimer* mouseTimer = nullptr;
  QPoint lastMousePos;
  bool dragSelecting = false;
  bool selectionExtended = false;
  // The frozen panes of the last paint, and the strips as the engine drew them: for which panes
  // (an empty pane where none is kept), and for which sheet, zoom and drawing generation (counted
  // up whenever the sheet may look different).
  FrozenPanes shownPanes;
  std::vector<FrozenPanes::Pane> stripPanes;
  std::vector<QImage> stripImages;
  int stripSheet = -1;
  int stripZoom = 0;
  quint64 stripGeneration = 0;
  quint64 drawingGeneration = 1;
};
