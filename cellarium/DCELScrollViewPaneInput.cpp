// The input half of the sheet grid: taps, double taps and drags, comment marks, keys and shortcuts.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QtDebug>

#include "cellarium/CELWindow.h"
#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/EngineResults.h"
#include "cellarium/GridKeys.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"

namespace {

// The touch target stays this size at every zoom, while the drawn triangle is only 8 pixels at 100
// percent.
const int kCommentMarkSize = 20;
// Also bounds the number of engine queries made for one key press.
const int kMostPageCells = 20;

}  // namespace

QPoint DCELScrollViewPane::contentPosition(const QPoint& viewportPosition) {
  return frozenPanes().contentAt(viewportPosition, scrollPosition());
}

// Nothing is selected yet; the release decides what the press meant. Clearing the flag here keeps
// an earlier drag from affecting that decision.
void DCELScrollViewPane::mousePressEvent(QMouseEvent* event) {
  qDebug() << "DCELScrollViewPane::mousePressEvent(" << event->pos() << ")";
  window->revealBackButton();
  selectionExtended = false;
  QGraphicsView::mousePressEvent(event);
}

// Starts a drag selection at the cell under the pointer. The mouse is grabbed so that moves
// outside the viewport still arrive, and the timer repeats the step while the pointer rests;
// mouseReleaseEvent undoes both. If the cell cannot be selected, no drag begins.
void DCELScrollViewPane::mouseDoubleClickEvent(QMouseEvent* event) {
  qDebug() << "DCELScrollViewPane::mouseDoubleClickEvent() entered";
  QPoint content = contentPosition(event->pos());
  if (selectCell(content.x(), content.y(), false) == celOk) {
    viewport()->update();
    dragSelecting = true;
    QGraphicsView::mouseDoubleClickEvent(event);
    lastMousePos = event->pos();
    viewport()->grabMouse();
    mouseTimer->start();
  }
  qDebug() << "DCELScrollViewPane::mouseDoubleClickEvent() left";
}

// Without a drag selection the step does nothing and returns celOk, so the move passes on to the
// base view.
void DCELScrollViewPane::mouseMoveEvent(QMouseEvent* event) {
  uint32_t result = extendSelectionTo(event->pos().x(), event->pos().y());
  if (result != celOk) {
    qDebug() << "DCELScrollViewPane::mouseMoveEvent(" << event->pos() << ") left with error code " << result;
    return;
  }
  QGraphicsView::mouseMoveEvent(event);
}

// Keeps the selection's first cell as anchor and moves its other end to the cell under the
// pointer. The position is stored even when no drag is active, and the timer later repeats the
// step with it.
uint32_t DCELScrollViewPane::extendSelectionTo(int x, int y) {
  lastMousePos = QPoint(x, y);
  if (!dragSelecting) {
    return celOk;
  }
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  cel_cell_reference first{}, under{};
  int bounds[4] = {};
  {
    EngineCheckout checkout(file());
    int sheet = 0;
    // Converted anew at each step: once the view has scrolled, the same viewport position lies
    // over another cell, which is how a resting pointer keeps extending the selection.
    QPoint content = contentPosition(QPoint(x, y));
    uint32_t result = file()->activeSheet(&sheet);
    if (result == celOk) result = file()->selection(&first, nullptr);
    if (result == celOk) result = file()->cellAtLocation(sheet, content.x(), content.y(), &under);
    if (result == celOk) result = file()->cellBounds(sheet, &under, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    if (result != celOk) {
      return result;
    }
  }
  // Scrolling is switched off here because it would go to the anchor; the line after the check
  // brings the cell under the pointer into view instead.
  uint32_t result = doChangeCellSelection(first, under, false, false);
  if (result != celOk) {
    return result;
  }
  ensureCellVisible(bounds[0], bounds[1], bounds[2], bounds[3]);
  viewport()->update();
  // The flag stays set even if the pointer returns to the anchor, so such a drag does not end as a
  // double tap.
  if (under.column != first.column || under.row != first.row) {
    selectionExtended = true;
  }
  return celOk;
}

void DCELScrollViewPane::mouseTimerSlot() {
  if (!dragSelecting) {
    mouseTimer->stop();
    return;
  }
  // A finger resting near the edge keeps scrolling the view and extending the selection.
  extendSelectionTo(lastMousePos.x(), lastMousePos.y());
}

// Tells three gestures apart. A plain tap opens the comment under it, or selects the cell if there
// is none; a double tap released on its own cell switches to the formula bar; a drag that reached
// another cell just ends with its selection kept.
void DCELScrollViewPane::mouseReleaseEvent(QMouseEvent* event) {
  qDebug() << "DCELScrollViewPane::mouseReleaseEvent() entered";
  mouseTimer->stop();
  viewport()->releaseMouse();
  if (!selectionExtended && file() != nullptr) {
    QPoint content = contentPosition(event->pos());
    if (!dragSelecting) {
      bool shown = false;
      // A failed comment lookup also leaves the selection alone, since the cell is selected only
      // after a clean answer that no comment was shown.
      if (showCommentAt(content.x(), content.y(), &shown) == celOk && !shown) {
        selectCell(content.x(), content.y(), true);
      }
    } else {
      qDebug() << "Switching to edit mode";
      emit changeNavMode(FormulaBarMode);
    }
  }
  selectionExtended = false;
  dragSelecting = false;
  QGraphicsView::mouseReleaseEvent(event);
  qDebug() << "DCELScrollViewPane::mouseReleaseEvent() left";
}

// For a cell at x 100, 60 wide and 12 high, the target is x 140 to 159 over its 12 rows. In a cell
// 15 wide it starts at the cell's left edge. The right and bottom edges are exclusive, so
// neighbouring cells do not share a pixel.
bool DCELScrollViewPane::hitsCommentMark(const cel_cell_info& mark, int x, int y) {
  int right = mark.x + mark.width;
  int left = std::max(mark.x, right - kCommentMarkSize);
  return left <= x && x < right && mark.y <= y && y < mark.y + std::min(mark.height, kCommentMarkSize);
}

// The first matching mark wins. The window then reports through shown whether it displayed the
// comment. The file must not be null.
uint32_t DCELScrollViewPane::showCommentAt(int x, int y, bool* shown) {
  *shown = false;
  cel_cell_info* marks = nullptr;
  int count = 0;
  uint32_t result = file()->commentMarkRects(&marks, &count);
  if (result != celOk) {
    return result;
  }
  const cel_cell_info* hit = nullptr;
  for (int i = 0; i < count && marks != nullptr && hit == nullptr; ++i) {
    if (hitsCommentMark(marks[i], x, y)) {
      hit = &marks[i];
    }
  }
  if (hit == nullptr) {
    return celOk;
  }
  return window->showCellComment(cel_cell_reference{hit->column, hit->row}, shown);
}

// Steps cell by cell because rows and columns differ in size. From y 100 in a 500 pixel viewport
// with rows of 40, the twelfth row starts at 580 and the thirteenth at 620, past 600, so the
// result is 12. The result is at least 1, so a page key still moves when the next cell lies beyond
// the viewport. On failure cells is left untouched.
uint32_t DCELScrollViewPane::pageStep(cel_cell_reference from, bool vertical, int direction, int* cells) {
  int sheet = 0;
  int bounds[4] = {};
  uint32_t result = file()->activeSheet(&sheet);
  if (result == celOk) result = file()->cellBounds(sheet, &from, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
  if (result != celOk) {
    return result;
  }
  int extent = vertical ? viewport()->height() : viewport()->width();
  int start = vertical ? bounds[1] : bounds[0];
  qDebug() << "Start range [" << start << ", " << start + extent << "]";
  int count = 0;
  int index = vertical ? from.row : from.column;
  int limit = vertical ? kLastGridRow : kLastGridColumn;
  while (count < kMostPageCells) {
    index += direction;
    // The sheet's edge ends the count: there are no cells beyond it to step over.
    if (index < 0 || index > limit) {
      break;
    }
    cel_cell_reference cell = vertical ? cel_cell_reference{from.column, index} : cel_cell_reference{index, from.row};
    int x = 0, y = 0;
    result = file()->cellBounds(sheet, &cell, &x, &y, nullptr, nullptr);
    if (result != celOk) {
      return result;
    }
    int position = vertical ? y : x;
    qDebug() << " Check range [" << position << ", " << start + extent << "]";
    // The limits differ because a position is a cell's leading edge: going up from 1000 over 500
    // pixels, a row starting at 500 or less ends the count.
    if ((direction > 0 && position > start + extent) || (direction < 0 && position <= start - extent)) {
      break;
    }
    ++count;
  }
  *cells = count == 0 ? 1 : count;
  qDebug() << "Result: " << *cells;
  return celOk;
}

// Moves one end of the selection by a signed number of cells: the second when extending, with the
// first as anchor, otherwise the first, onto which the second then collapses. Both cells are
// copies, so the caller's values do not change. The view follows the end that moved.
uint32_t DCELScrollViewPane::moveSelection(int sheet, cel_cell_reference first, cel_cell_reference second,
                                           bool extend, bool horizontal, int cells) {
  cel_cell_reference& moved = extend ? second : first;
  uint32_t result = file()->adjacentCell(sheet, &moved.row, &moved.column, horizontal, cells);
  if (result != celOk) {
    return result;
  }
  if (!extend) {
    second = first;
  }
  int bounds[4] = {};
  result = file()->selectArea(&first, &second, false);
  if (result == celOk) {
    result = file()->cellBounds(sheet, &second, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
  }
  if (result != celOk) {
    return result;
  }
  ensureCellVisible(bounds[0], bounds[1], bounds[2], bounds[3]);
  viewport()->update();
  emit onChangeCellSelectionByInput(false);
  emit onChangeCellSelection();
  return celOk;
}

void DCELScrollViewPane::keyPressEvent(QKeyEvent* event) {
  qDebug() << "DCELScrollViewPane::keyPressEvent(" << event << ") entered";
  runGridKey(event);
  qDebug() << "DCELScrollViewPane::keyPressEvent(" << event << ") left";
}

// Reads the selection before acting, so a key does nothing if the engine cannot supply it.
// keyPressEvent ignores the returned code.
uint32_t DCELScrollViewPane::runGridKey(QKeyEvent* event) {
  if (file() == nullptr) {
    return celErrNullPointer;
  }
  int sheet = 0;
  cel_cell_reference first{}, second{};
  uint32_t result = file()->activeSheet(&sheet);
  if (result == celOk) result = file()->selection(&first, &second);
  if (result != celOk) {
    return result;
  }
  GridKeyCommand command = gridKeyCommand(event->key(), event->modifiers(), navMode);
  // The sign carries the direction: positive towards higher rows or columns, negative back.
  int cells = command.direction;
  switch (command.action) {
    case GridKeyAction::ClearCells:
      return file()->clearCells();
    case GridKeyAction::EndPointing:
      navMode = CellNavigationMode;
      // Repaints the selection border, which is green only while pointing.
      viewport()->update();
      window->returnToFormulaBar();
      return celOk;
    case GridKeyAction::MoveActive:
      // Return on the last row (Shift+Return on the first) leaves everything as it is.
      if (!command.horizontal && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
          ((cells > 0 && first.row >= kLastGridRow) || (cells < 0 && first.row <= 0))) {
        return celOk;
      }
      return moveSelection(sheet, first, second, false, command.horizontal, cells);
    case GridKeyAction::ExtendByOne:
      return moveSelection(sheet, first, second, true, command.horizontal, cells);
    case GridKeyAction::MoveActiveByPage:
    case GridKeyAction::ExtendByPage: {
      bool extend = command.action == GridKeyAction::ExtendByPage;
      int count = 1;
      // The page is measured from the end that will move, and the count comes back unsigned, so
      // the direction is multiplied in again below.
      result = pageStep(extend ? second : first, !command.horizontal, command.direction, &count);
      if (result != celOk) {
        return result;
      }
      return moveSelection(sheet, first, second, extend, command.horizontal, count * command.direction);
    }
    case GridKeyAction::ZoomIn:
      zoomIn();
      event->accept();
      return celOk;
    case GridKeyAction::ZoomOut:
      zoomOut();
      event->accept();
      return celOk;
    case GridKeyAction::Shortcut:
      return handleShortcutKey(event);
  }
  return celOk;
}

// Tries the commands in order and treats what is left as typed text. The combination is remembered
// only if its command succeeded.
uint32_t DCELScrollViewPane::handleShortcutKey(QKeyEvent* event) {
  QKeySequence pressed = pressedKeys(event);
  // A held key sends its press again and again; without this check, New, Open and Save would fire
  // each time. The other commands may repeat, so holding the undo keys undoes step after step.
  bool repeated = pressed.matches(lastReleasedKeys) == QKeySequence::ExactMatch;
  uint32_t result = celOk;
  if (pressed.matches(mnemonicShortcut(translatedText("&Go To Cell"))) == QKeySequence::ExactMatch) {
    emit gotoCellSignal();
  } else if (matchesMnemonic(pressed, "Undo&Z") || matchesMnemonic(pressed, "Redo&Y")) {
    bool undo = matchesMnemonic(pressed, "Undo&Z");
    bool more = false;
    result = undo ? file()->moreToUndo(&more) : file()->moreToRedo(&more);
    // With nothing left to undo or redo the key is still used up; it does not fall through to the
    // text branch.
    if (result == celOk && more) {
      result = undo ? file()->undo() : file()->redo();
      if (result == celOk) {
        // Undo may change any part of the sheet, so the tiles and the frozen strips are both drawn
        // again.
        redrawSheet();
        viewport()->update();
        // The engine puts the selection back on the cells the command changed: the cell label,
        // headers and toolbar follow it, as the formula bar does on the edit signal.
        emit onChangeCellSelection();
      }
    }
  } else if (matchesMnemonic(pressed, "Copy&C")) {
    result = static_cast<uint32_t>(window->copySelection());
  } else if (matchesMnemonic(pressed, "Cut&X")) {
    result = static_cast<uint32_t>(window->cutSelection());
  } else if (matchesMnemonic(pressed, "Paste&V")) {
    result = static_cast<uint32_t>(window->pasteSelection());
  } else if (matchesMnemonic(pressed, "New&N")) {
    if (!repeated) emit newFileSignal();
  } else if (matchesMnemonic(pressed, "Open&O")) {
    if (!repeated) emit openFileSignal();
  } else if (matchesMnemonic(pressed, "Save&S")) {
    if (!repeated) {
      qDebug() << "entered";
      emit saveFileSignal();
    }
  } else if (!window->isFullScreen()) {
    qDebug() << "DCELScrollViewPane::keyPressEvent(" << event << "): Text " << event->text();
    // Typing on the grid starts editing. The mode change is announced before the key is forwarded,
    // so the character reaches the formula bar after the switch. Keys without text, such as a lone
    // modifier, are ignored.
    if (!event->text().isEmpty()) {
      emit changeNavMode(FormulaBarMode);
      window->forwardKeyToFormulaBar(event);
    }
  }
  if (result == celOk) {
    // Stored at the press already, so a repeat is recognised even before any release event
    // arrives.
    lastReleasedKeys = pressed;
  }
  return result;
}
