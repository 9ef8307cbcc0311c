// One tile of the sheet grid: the engine draws the active sheet's rectangle at the tile's origin
// into the tile's image, on the view's renderer thread.
#pragma once

#include "framework/tiles/DTile.h"

class DCELTile : public DTile {
  Q_OBJECT

 public:
  DCELTile(int x, int y);

  // bridge is the window's DCELFile.
  int32_t render(void* bridge) override;
  DTile* createTile(int x, int y) override;
};
