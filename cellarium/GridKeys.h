// What a key pressed in the sheet grid does, decided apart from the grid so that the table can be
// read and tested on its own.
#pragma once

#include <Qt>

#include "cellarium/NavModes.h"

enum class GridKeyAction {
  ClearCells,          // empties the selected cells
  EndPointing,         // leaves point-reference mode and hands the focus back to the formula bar
  MoveActive,          // the active cell moves by one cell; the selection collapses to it
  ExtendByOne,         // the far corner moves by one cell; the range extends
  MoveActiveByPage,    // the active cell moves by a page step; the selection collapses to it
  ExtendByPage,        // the far corner moves by a page step; the range extends
  ZoomIn,
  ZoomOut,
  Shortcut,            // a shortcut or typed text
};

struct GridKeyCommand {
  GridKeyAction action;
  bool horizontal;  // the direction of a move: along a row (true) or a column
  int direction;    // +1 right or down, -1 left or up
};

// The command for key with modifiers (the keypad flag left aside) in the grid's navigation mode.
GridKeyCommand gridKeyCommand(int key, Qt::KeyboardModifiers modifiers, NavModes mode);
