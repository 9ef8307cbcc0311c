// One tile of a paginated word document: the engine draws one view mode of the bridge's current
// pagination into the tile's image, on the view's renderer thread.
//
// The render takes the tile mutex first and the bridge's engine hold inside it (the lock order of
// the framework's tile cache). It draws only while the bridge's pagination state is 1 or 2, a
// document is open and the bridge has an engine; otherwise it returns 0 and the tile stays
// undrawn. The document rows drawn start at the tile's y plus the bridge's crop top and stop at
// the crop bottom; rows past the crop or past a short document's end are white.
#pragma once

#include "framework/tiles/DTile.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNTile : public DTile {
  Q_OBJECT

 public:
  // The tiles of every word view.
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 320;

  DLTNTile(int x, int y, ltn_view_mode view);

  // bridge is the window's DLTNFile.
  int32_t render(void* bridge) override;
  // A tile of the same view mode at (x, y).
  DTile* createTile(int x, int y) override;

  ltn_view_mode viewMode() const { return view; }

 private:
  // Rows from first to the image's last, opaque white.
  void whitenFrom(int first);

  const ltn_view_mode view;
  // A render whose engine call failed leaves the whole tile to draw next time, whatever part the
  // view asks for then. Guarded by the tile mutex.
  bool wholeNext = false;
};
