// The drawing anchors of a worksheet (embedded charts, comment boxes, pictures) follow inserted and
// deleted rows and columns, as the cells under them do.
#pragma once

#include <cstdint>

#include "cellarium-engine/structure/StructureEdit.h"

// Moves the cell anchors of every shape in the sheet's drawing records for an insert or delete of
// rows or columns and rebuilds the sheet's shape list from them. A shape that keeps its place when
// cells move (a free-floating one) stays; a comment box always follows its cell.
BrmResult xls_sheet_move_drawing_anchors(xls_sheet_t* sheet, uint32_t kind, uint32_t first, uint32_t count);
