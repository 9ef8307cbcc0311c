// A canvas's clipping rectangle set for a scope: Set keeps the rectangle in force and sets another,
// and the kept one comes back at Restore or, at the latest, when the scope ends.
#pragma once

#include "platform/canvas/ICanvas.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class CanvasClip {
 public:
  // canvas may be null: Set then gives generalErrInvalidParameter.
  explicit CanvasClip(ICanvas* canvas) : canvas(canvas) {}
  ~CanvasClip() { Restore(); }
  CanvasClip(const CanvasClip&) = delete;
  CanvasClip& operator=(const CanvasClip&) = delete;

  // Keeps the clipping rectangle in force (the first time only) and sets clip.
  BrmResult Set(const DRect& clip) {
    if (canvas == nullptr) return generalErrInvalidParameter;
    if (!saved) {
      BrmResult result = canvas->GetClipRect(&previous);
      if (result != NO_ERROR) return result;
      saved = true;
    }
    DRect copy = clip;
    return canvas->SetClipRect(&copy);
  }
  // The rectangle in force before the first Set, when there was one.
  const DRect& Previous() const { return previous; }
  // Puts the kept rectangle back; nothing kept gives 0.
  BrmResult Restore() {
    if (!saved) return NO_ERROR;
    saved = false;
    return canvas->SetClipRect(&previous);
  }

 private:
  ICanvas* canvas;
  DRect previous{0, 0, 0, 0};
  bool saved = false;
};
