// The view's keys: caret movement and zoom steps, clipboard and file commands, undo and redo,
// control characters and typed text. Everything goes through the bridge or the key target.
#include <QKeyEvent>
#include <QtDebug>

#include <algorithm>

#include "framework/app/PlatformUtilities.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LtnResults.h"
#include "lettrino/PaneKeyTarget.h"

namespace pane_keys {

constexpr int32_t kZoomStep = 100;
constexpr uint32_t kLargestZoom = 200;

bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

ltn_move_direction_type arrowDirection(int key) {
  switch (key) {
    case Qt::Key_Up:
      return LTN_MOVE_UP;
    case Qt::Key_Down:
      return LTN_MOVE_DOWN;
    case Qt::Key_Left:
      return LTN_MOVE_LEFT;
    default:
      return LTN_MOVE_RIGHT;
  }
}

// Text a key types: not empty, and no control character (Escape's text is one).
bool isTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  return std::none_of(text.begin(), text.end(), [](QChar unit) { return unit.category() == QChar::Other_Control; });
}

}  // namespace pane_keys

void DLTNScrollViewPane::keyPressEvent(QKeyEvent* event) {
  if (keyTarget == nullptr || bridge == nullptr) {
    DScrollViewPane::keyPressEvent(event);
    return;
  }
  qDebug() << "DLTNScrollViewPane::keyPressEvent(" << event << ") entered";
  const QKeySequence pressed = pressedKeys(event);
  const uint32_t result = runKey(event, pressed);
  if (result != 0) {
    // The key is not remembered: the same shortcut runs again at the next press.
    showErrorMessage(result);
    return;
  }
  lastKey = pressed;
  qDebug() << "DLTNScrollViewPane::keyPressEvent(" << event << ") left";
}

void DLTNScrollViewPane::keyReleaseEvent(QKeyEvent* event) { lastKey = pressedKeys(event); }

bool DLTNScrollViewPane::unrepeated(const QKeySequence& pressed, const char* menuText) const {
  return matchesMnemonic(pressed, menuText) && !matchesMnemonic(lastKey, menuText);
}

uint32_t DLTNScrollViewPane::runKey(QKeyEvent* event, const QKeySequence& pressed) {
  bool handled = false;
  if (matchesMnemonic(pressed, "Copy&C")) {
    const uint32_t result = keyTarget->copySelection();
    if (result != 0) return result;
  } else if (unrepeated(pressed, "Open&O")) {
    emit openFileSignal();
  } else if (view == LTN_VIEW_MODE_MAIN) {
    const uint32_t result = runNavigationKey(event, &handled);
    if (result != 0) return result;
  }
  // Copying, opening, moving the caret and zooming work while the document is laid out; editing
  // waits for the layout to end, and full screen takes no editing keys.
  const bool laidOut = static_cast<DLTNFile*>(bridge)->paginationState() == 2;
  if (handled || keyTarget->isFullScreen() || !laidOut) {
    if (!laidOut) keyTarget->warnNotFullyLoaded();
    return 0;
  }
  return runEditingKey(event, pressed);
}

uint32_t DLTNScrollViewPane::runNavigationKey(QKeyEvent* event, bool* handled) {
  const int key = event->key();
  if (pane_keys::isArrow(key)) {
    uint32_t flags = 0;
    if (event->modifiers() & Qt::ShiftModifier) flags |= 2u;
    if (event->modifiers() & Qt::ControlModifier) flags |= 1u;
    const uint32_t result = static_cast<DLTNFile*>(bridge)->moveInsertionPoint(
        keyTarget->keyPagination(), pane_keys::arrowDirection(key), static_cast<ltn_navigation_flags>(flags));
    if (result != 0) return result;
  } else if (key == Qt::Key_F7 || key == Qt::Key_F8) {
    const int32_t current = keyTarget->currentZoom();
    const int32_t wanted = key == Qt::Key_F7 ? current + pane_keys::kZoomStep : current - pane_keys::kZoomStep;
    // Compared unsigned: below 0 is refused as above 200 is.
    if (static_cast<uint32_t>(wanted) <= pane_keys::kLargestZoom && wanted != current) {
      keyTarget->requestZoom(wanted);
    }
  } else {
    return 0;
  }
  event->accept();
  *handled = true;
  return 0;
}

uint32_t DLTNScrollViewPane::runUndoKey(bool undo) {
  auto* file = static_cast<DLTNFile*>(bridge);
  bool possible = false;
  uint32_t result = undo ? file->canUndo(&possible) : file->canRedo(&possible);
  if (result != 0 || !possible) return result;
  return undo ? file->undo() : file->redo();
}

uint32_t DLTNScrollViewPane::runEditingKey(QKeyEvent* event, const QKeySequence& pressed) {
  auto* file = static_cast<DLTNFile*>(bridge);
  const bool mainText = view == LTN_VIEW_MODE_MAIN;
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  const int key = event->key();
  if (mainText && matchesMnemonic(pressed, "Undo&Z")) return runUndoKey(true);
  if (mainText && matchesMnemonic(pressed, "Redo&Y")) return runUndoKey(false);
  if (matchesMnemonic(pressed, "Cut&X")) return keyTarget->cutSelection();
  if (matchesMnemonic(pressed, "Paste&V")) return keyTarget->pasteClipboard();
  if (matchesMnemonic(pressed, "New&N")) {
    if (unrepeated(pressed, "New&N")) emit newFileSignal();
    return 0;
  }
  if (matchesMnemonic(pressed, "Save&S")) {
    if (unrepeated(pressed, "Save&S")) emit saveFileSignal();
    return 0;
  }
  if (!mainText) return 0;
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // A tab the engine refuses (in a table's last cell, say) is no error for the user.
      file->enterControlCharacter(LTN_CONTROL_TAB, shift);
      return 0;
    case Qt::Key_Backspace:
      return file->enterControlCharacter(LTN_CONTROL_BACKSPACE, shift);
    case Qt::Key_Delete:
      return file->enterControlCharacter(LTN_CONTROL_FORWARD_DELETE, shift);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return shift ? file->enterControlCharacter(LTN_CONTROL_LINE_BREAK, true)
                   : file->enterControlCharacter(LTN_CONTROL_PARAGRAPH_BREAK, false);
    default:
      break;
  }
  if ((event->modifiers() & Qt::ControlModifier) != 0 || !pane_keys::isTypedText(event->text())) return 0;
  // The length only: the document's text stays out of the log.
  qDebug() << "Enter Text: length" << event->text().size();
  return file->enterText(event->text());
}
