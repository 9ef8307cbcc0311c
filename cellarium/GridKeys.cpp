/*
 * Maps a key press to a command without touching the grid. Keys are tested in turn, and whatever
 * none of them claims becomes Shortcut, so the caller always gets a command.
 */
#include "cellarium/GridKeys.h"

namespace {

// The direction of an arrow key, or false for any other key.
bool arrowDirection(int key, bool* horizontal, int* direction) {
  switch (key) {
    case Qt::Key_Left:
      *horizontal = true;
      *direction = -1;
      return true;
    case Qt::Key_Right:
      *horizontal = true;
      *direction = 1;
      return true;
    case Qt::Key_Up:
      *horizontal = false;
      *direction = -1;
      return true;
    case Qt::Key_Down:
      *horizontal = false;
      *direction = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace

GridKeyCommand gridKeyCommand(int key, Qt::KeyboardModifiers modifiers, NavModes mode) {
  // The arrow tests below compare modifiers for equality, so an arrow key carrying the keypad flag
  // would otherwise fall through to ExtendByPage.
  modifiers &= ~Qt::KeypadModifier;
  if (key == Qt::Key_Backspace) {
    return {GridKeyAction::ClearCells, false, 0};
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // In this mode Enter ends the pointing, whatever Shift says, and does not move the cell.
    if (mode == PointReferenceMode) {
      return {GridKeyAction::EndPointing, false, 0};
    }
    // Enter moves down the column, Shift+Enter up.
    return {GridKeyAction::MoveActive, false, (modifiers & Qt::ShiftModifier) ? -1 : 1};
  }
  bool horizontal = false;
  int direction = 0;
  if (arrowDirection(key, &horizontal, &direction)) {
    if (modifiers == Qt::NoModifier) {
      return {GridKeyAction::MoveActive, horizontal, direction};
    }
    if (modifiers == Qt::ShiftModifier) {
      return {GridKeyAction::ExtendByOne, horizontal, direction};
    }
    if (modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier) {
      return {GridKeyAction::MoveActiveByPage, horizontal, direction};
    }
    // Remaining combinations land here, such as Ctrl+Shift or Ctrl+Alt.
    return {GridKeyAction::ExtendByPage, horizontal, direction};
  }
  if (key == Qt::Key_F7) {
    return {GridKeyAction::ZoomIn, false, 0};
  }
  if (key == Qt::Key_F8) {
    return {GridKeyAction::ZoomOut, false, 0};
  }
  return {GridKeyAction::Shortcut, false, 0};
}
