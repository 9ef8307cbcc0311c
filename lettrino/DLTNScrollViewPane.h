// The view of a word document: the framework's tiled view over the bridge's current pagination.
// The content is as wide as the view and as high as the laid-out view mode (the height the window
// passes to heightChangeSlot as the layout grows). It draws the caret over the tiles while it has
// the focus, and steps the zoom with the device's zoom keys.
//
// Pointer input (main text only; DLTNScrollViewPaneMouse.cpp): a press released within 250 ms
// without the view scrolling is a tap, which places the caret and then acts on what lies there
// (a note, comment or text box opens in the edit dialog, a link is followed); a press held still
// for 250 ms starts a selection that follows the pointer, repeated every 40 ms so that it scrolls
// on near the edges; a double click selects a word and a drag after it extends the selection. A
// press that scrolled the view only ends the engine's pointer operation.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QRect>

#include <cstdint>

#include "framework/tiles/DScrollViewPane.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNFile;
class ILTNWindow;
class PaneKeyTarget;
class QTimer;

class DLTNScrollViewPane : public DScrollViewPane {
  Q_OBJECT

 public:
  // The zoom values the view steps through.
  static constexpr int kMinimumZoom = 0;
  static constexpr int kMaximumZoom = 200;
  static constexpr int kZoomStep = 100;

  DLTNScrollViewPane(QWidget* parent, ltn_view_mode view);

  ltn_view_mode viewMode() const { return view; }
  // The window the view asks for the zoom and tells of keys it cannot act on yet (not owned).
  void setWindow(ILTNWindow* owner) { window = owner; }
  // The window or dialog the keys act on (not owned); without one the view takes no keys.
  void setKeyTarget(PaneKeyTarget* target) { keyTarget = target; }

  // Shows only the lines of a character range of its view mode (a note in an edit dialog): the
  // content is the range's height, and the bridge's crop is set to it whenever the size is asked
  // for (no crop when the range cannot be located). The window's view shows all (0, -1).
  void setCharacterRange(uint32_t start, uint32_t end);
  // The width a layout for this view takes at the zoom: the view's width without its vertical
  // scroll bar, shown or not, doubled at 200; and its height with two pixels more.
  int32_t layoutWidth(int32_t zoom) const;
  int32_t visibleHeight() const;

  int32_t GetContentsSize(unsigned int* width, unsigned int* height) override;
  int32_t DrawOverlays(QPaintEvent* event) override;

  QRect caretRect() const { return caret; }

  int zoomIn();
  int zoomOut();
  // Tells zoomLevelChanged's receivers the zoom in force.
  void announceZoom();

 signals:
  void zoomLevelChanged(int zoom);

 public slots:
  // Asks for another zoom: 0 to 200 and not the present one; anything else changes nothing.
  int setZoom(int zoom);
  // Draws the area again (content coordinates).
  void invalidateRect(const QRect& area);
  // The caret, in content coordinates; none when its width is negative.
  void showCaret(const QRect& caret);
  void hideCaret();
  // Brings the caret or the selection into view when it lies in the view's story: a caret whole; a selection
  // after caret keys, find and replace (follow) at the end that moved, after edits (no follow)
  // only when none of it shows. 0 or the bridge's result code.
  int selectionChangedSlot(bool follow);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private slots:
  // The long-press decision, 250 ms after a press.
  void mouseTimerSlot();
  // While a selection drag holds the pointer: the last position again, every 40 ms.
  void mouseGrabTimerSlot();

 private:
  void repaintContentArea(const QRect& area);
  // The key's work; 0 or the result code of the operation that failed.
  uint32_t runKey(QKeyEvent* event, const QKeySequence& pressed);
  uint32_t runNavigationKey(QKeyEvent* event, bool* handled);
  uint32_t runEditingKey(QKeyEvent* event, const QKeySequence& pressed);
  uint32_t runUndoKey(bool undo);
  // Whether the shortcut of menuText was pressed and not already by the last key.
  bool unrepeated(const QKeySequence& pressed, const char* menuText) const;

  // The timers of the pointer gestures (DLTNScrollViewPaneMouse.cpp).
  void setUpPointer();
  QPoint contentPoint(const QPoint& viewportPoint) const;
  // Turns kinetic scrolling on again (a long press turned it off), once the event being delivered
  // has been handled.
  void enableKineticScrolling();
  // Scrolls so that the area around the last pointer position shows.
  void ensurePointerVisible();
  // What a tap at the point (content coordinates) does after the caret was placed there; the
  // result code of the click information.
  uint32_t tapAction(const QPoint& point);

  // The range's height, the crop set; -1 and no crop when it cannot be located. Bridge held.
  int32_t cropToRange(DLTNFile* file, ltn_pagination* pagination);

  const ltn_view_mode view;
  uint32_t rangeStart = 0;
  uint32_t rangeEnd = UINT32_MAX;
  ILTNWindow* window = nullptr;
  QRect caret{0, 0, -1, 0};
  // The selection's rectangles last brought into view (content coordinates).
  QList<QRect> selectionRects;
  PaneKeyTarget* keyTarget = nullptr;
  // Pointer gesture state: the view scrolled since the press, a press is tracked, a double click
  // is tracked until its release; the press and the last positions (content coordinates, and the
  // last in viewport coordinates).
  bool viewScrolled = false;
  bool mouseActive = false;
  bool doubleClick = false;
  QTimer* mouseTimer = nullptr;
  QTimer* grabTimer = nullptr;
  QPoint pressPos;
  QPoint lastPos;
  QPoint lastViewportPos;
  // The last key press that ran to its end, or the last key release, with its modifiers.
  QKeySequence lastKey;
};
