// What the keys of a word document's view ask of the window or edit dialog the view serves. The
// view edits nothing itself: the caret moves, text and control characters go through the bridge,
// everything else through this.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"

class PaneKeyTarget {
 public:
  virtual ~PaneKeyTarget() = default;

  // The engine pagination the caret moves in (the window's current one); null without one.
  virtual ltn_pagination* keyPagination() = 0;
  // Clipboard commands: 0 or an engine result code.
  virtual uint32_t copySelection() = 0;
  virtual uint32_t cutSelection() = 0;
  virtual uint32_t pasteClipboard() = 0;
  virtual bool isFullScreen() const = 0;
  // Tells the user that the document is still being laid out.
  virtual void warnNotFullyLoaded() = 0;
  // The zoom in force (0, 100 or 200), and the request for another one, already checked to lie in
  // 0..200 and to differ from it.
  virtual int32_t currentZoom() const = 0;
  virtual void requestZoom(int32_t zoom) = 0;
};
