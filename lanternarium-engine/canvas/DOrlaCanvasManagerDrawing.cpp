// Drawing on the two windows, with window 0 deferred outside render and update calls, and icons.
#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "package/canvas/PngIconFile.h"

namespace lanternarium {

// Needs both canvases whichever window is asked for, so if either one is gone, operations on both
// windows report an invalid parameter.
ICanvas* DOrlaCanvasManager::WindowCanvas(DrawWindowType window) const {
  if (onscreen == nullptr || offscreen == nullptr) return nullptr;
  return window == kDrawWindowOnscreen ? onscreen : offscreen;
}

BrmResult DOrlaCanvasManager::GetClippingRegion(DrawWindowType window, DRect* clip) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr || clip == nullptr) return generalErrInvalidParameter;
  return canvas->GetClipRect(clip);
}

BrmResult DOrlaCanvasManager::SetClippingRegion(DrawWindowType window, const DRect& clip) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr) return generalErrInvalidParameter;
  // The canvas call takes a non-const pointer, so it is given a copy and the caller's rectangle
  // stays as it was.
  DRect copy = clip;
  return canvas->SetClipRect(&copy);
}

BrmResult DOrlaCanvasManager::DrawChars(DrawWindowType window, VString* text, uint32_t start, uint32_t count, int x,
                                        int y) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr || text == nullptr) return generalErrInvalidParameter;
  // Comes after the argument checks, so a bad call is reported even at times when drawing is
  // dropped. The same order holds in the other drawing methods that test Deferred.
  if (Deferred(window)) return NO_ERROR;
  // The text colour is applied on each call because lines and rectangles leave the fore colour set
  // on the same canvas.
  DRGBValue colour = textColour;
  BrmResult result = canvas->SetForegroundColor(&colour);
  DPoint at{x, y};
  if (result == NO_ERROR) result = canvas->DrawCharsAt(text, start, count, &at);
  return result;
}

BrmResult DOrlaCanvasManager::DrawLine(DrawWindowType window, const DPoint& from, const DPoint& to) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (Deferred(window)) return NO_ERROR;
  DRGBValue colour = foreColour;
  BrmResult result = canvas->SetForegroundColor(&colour);
  DPoint a = from, b = to;
  if (result == NO_ERROR) result = canvas->DrawLine(&a, &b);
  return result;
}

// Shared body of DrawFullRect and DrawEmptyRect, which differ only in the fill flag.
BrmResult DOrlaCanvasManager::DrawRectInForeColour(DrawWindowType window, const DRect& rect, bool fill) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (Deferred(window)) return NO_ERROR;
  DRGBValue colour = foreColour;
  BrmResult result = canvas->SetForegroundColor(&colour);
  DRect copy = rect;
  if (result == NO_ERROR) result = fill ? canvas->FillRect(&copy, 0) : canvas->DrawRect(&copy, 0);
  return result;
}

BrmResult DOrlaCanvasManager::DrawFullRect(DrawWindowType window, const DRect& rect) {
  return DrawRectInForeColour(window, rect, true);
}

BrmResult DOrlaCanvasManager::DrawEmptyRect(DrawWindowType window, const DRect& rect) {
  return DrawRectInForeColour(window, rect, false);
}

BrmResult DOrlaCanvasManager::DrawSelectionRect(DrawWindowType window, const DRect& rect) {
  // The first field is no colour channel; red, green and blue follow, so this is 0x7DA977. The
  // stored fore colour keeps this value afterwards, even when the drawing is dropped, so a caller
  // sets its own colour again before the next line or rectangle.
  SetForeColor(DRGBValue{0, 125, 169, 119});
  return DrawFullRect(window, rect);
}

// Paints white without touching the stored text and fore colours, and puts the canvas's own
// foreground back, since holders of a canvas from GetCanvasInstance share that setting.
BrmResult DOrlaCanvasManager::EraseRect(DrawWindowType window, const DRect& rect) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (Deferred(window)) return NO_ERROR;
  DRGBValue previous{0, 0, 0, 0};
  BrmResult result = canvas->GetForegroundColor(&previous);
  DRGBValue white{0, 255, 255, 255};
  if (result == NO_ERROR) result = canvas->SetForegroundColor(&white);
  DRect copy = rect;
  if (result == NO_ERROR) result = canvas->FillRect(&copy, 0);
  // Runs even when the fill has failed, so white does not stay behind as the foreground. The
  // earlier error takes precedence over one from this step.
  const BrmResult restored = canvas->SetForegroundColor(&previous);
  return result != NO_ERROR ? result : restored;
}

BrmResult DOrlaCanvasManager::CopyRect(DrawWindowType source, DrawWindowType destination, const DRect& from,
                                       const DPoint& to) {
  ICanvas* target = WindowCanvas(destination);
  ICanvas* origin = WindowCanvas(source);
  if (target == nullptr || origin == nullptr) return generalErrInvalidParameter;
  // Only the destination counts: window 0 may be read as a source at any time, while a copy onto
  // it waits for the drawing-active flag.
  if (Deferred(destination)) return NO_ERROR;
  DRect area = from;
  DPoint at = to;
  return target->CopyRect(origin, &area, &at);
}

// Works on the onscreen canvas directly, so it needs neither an offscreen canvas nor the
// drawing-active flag. The grey stays set as the canvas's foreground, which later drawing calls
// replace with their own colour.
BrmResult DOrlaCanvasManager::DrawGrayScreen(const DRect* rect) {
  if (rect == nullptr || onscreen == nullptr) return generalErrInvalidParameter;
  DRGBValue grey{0, 230, 230, 230};
  BrmResult result = onscreen->SetForegroundColor(&grey);
  DRect copy = *rect;
  if (result == NO_ERROR) result = onscreen->FillRect(&copy, 0);
  return result;
}

BrmResult DOrlaCanvasManager::IconPath(DOrlaResourceManager::IconID icon, const char** path) {
  *path = nullptr;
  // Having no resource manager counts as having no icon file and not as an error, which leads
  // DrawIcon and GetIconDimensions to the placeholder.
  if (resourceManager == nullptr) return NO_ERROR;
  return resourceManager->GetIconBitmapPath(icon, path);
}

BrmResult DOrlaCanvasManager::DrawIconImage(DrawWindowType window, DOrlaResourceManager::IconID icon,
                                            const DPoint& at) {
  return DrawIcon(window, icon, at);
}

// Tries the icon's file first and falls back to the placeholder square in two cases: no path is
// known, or the path leads to no file. Other errors from opening, such as an unreadable file, go
// back to the caller with nothing drawn.
BrmResult DOrlaCanvasManager::DrawIcon(DrawWindowType window, DOrlaResourceManager::IconID icon, const DPoint& at) {
  ICanvas* canvas = WindowCanvas(window);
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (Deferred(window)) return NO_ERROR;
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR) return result;
  PngIconFile file;
  if (path != nullptr) result = file.Open(path);
  // The null path is tested first because the file was not opened in that case and the result
  // still holds NO_ERROR.
  if (path == nullptr || result == vfileErrFileNotFound) return FillIconPlaceholder(canvas, at);
  if (result != NO_ERROR) return result;
  return file.Draw(canvas, at);
}

BrmResult DOrlaCanvasManager::GetIconDimensions(DOrlaResourceManager::IconID icon, int* width, int* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  *width = kIconPlaceholderSide;
  *height = kIconPlaceholderSide;
  const char* path = nullptr;
  BrmResult result = IconPath(icon, &path);
  if (result != NO_ERROR || path == nullptr) return result;
  PngIconFile file;
  result = file.Open(path);
  // A missing file is a success here, with the placeholder size already in place, to match what
  // DrawIcon does.
  if (result == vfileErrFileNotFound) return NO_ERROR;
  if (result == NO_ERROR) result = file.ReadSize(width, height);
  return result;
}

}  // namespace lanternarium
