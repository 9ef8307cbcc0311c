/*
 * Stores the scroll bar values as the offset for painting and ignores the deltas.
 */
#include "lanternarium/LNTRViewHandler.h"

void LNTRViewHandler::scrollContentsBy(int, int, int x, int y) {
  scrollX = x;
  scrollY = y;
}
