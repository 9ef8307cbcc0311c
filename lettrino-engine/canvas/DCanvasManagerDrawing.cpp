// Drawing on the render canvas: text, rules, rectangles, the clip and inverted rectangles.
#include <algorithm>
#include <cwctype>
#include <memory>
#include <new>

#include "lettrino-engine/canvas/DCanvasManager.h"

namespace lettrino {

// Without a render canvas this still succeeds, so it may be called twice or before the first
// drawing. Clearing the pointer makes GetActiveCanvas fall back to the screen canvas for later
// measuring.
BrmResult DCanvasManager::UnInitRenderCanvas() {
  if (renderCanvas != nullptr) renderCanvas->ReleaseCanvas();
  renderCanvas = nullptr;
  return NO_ERROR;
}

BrmResult DCanvasManager::GetClippingRegion(DRect* clip) {
  if (clip == nullptr || renderCanvas == nullptr) return generalErrInvalidParameter;
  return renderCanvas->GetClipRect(clip);
}

// The canvas gets a pointer to a copy, so nothing it does through that pointer reaches the
// caller's rectangle. The drawing methods below copy their rectangles and points for the same
// reason.
BrmResult DCanvasManager::SetClippingRegion(const DRect& clip) {
  if (renderCanvas == nullptr) return generalErrInvalidParameter;
  DRect copy = clip;
  return renderCanvas->SetClipRect(&copy);
}

// The text colour is set on the canvas for each call, because text and rules share one canvas
// foreground and the last rule may have left another colour there. With capitals on, a converted
// copy is drawn and the caller's string stays as it was.
BrmResult DCanvasManager::DrawChars(VString* text, uint32_t first, uint32_t count, int x, int y) {
  if (text == nullptr || renderCanvas == nullptr) return generalErrInvalidParameter;
  DRGBValue colour = textColour;
  BrmResult result = renderCanvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  DPoint at{x, y};
  if (!upperCase) return renderCanvas->DrawCharsAt(text, first, count, &at);
  VString upper;
  result = upper.Copy(*text);
  // UTF-16 gives one unit per index, so a capital replaces its letter in place and first and count
  // still point at the same characters.
  if (result == NO_ERROR) result = upper.Convert(VString::kEncodingUTF16LE);
  // Testing i - first instead of i < first + count avoids a wrapped sum when count is very large.
  // With first 2 and count 3 the units 2, 3 and 4 are converted; a count past the end stops at the
  // string's length.
  for (uint32_t i = first; result == NO_ERROR && i < upper.GetNumChars() && i - first < count; ++i)
    result = upper.SetUCharAt(i, static_cast<uint16_t>(std::towupper(upper.GetUCharAt(i))));
  if (result != NO_ERROR) return result;
  return renderCanvas->DrawCharsAt(&upper, first, count, &at);
}

BrmResult DCanvasManager::DrawLine(const DPoint& from, const DPoint& to) {
  if (renderCanvas == nullptr) return generalErrInvalidParameter;
  DRGBValue colour = foreColour;
  BrmResult result = renderCanvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  DPoint a = from, b = to;
  return renderCanvas->DrawLine(&a, &b);
}

BrmResult DCanvasManager::DrawFullRect(const DRect& rect) {
  if (renderCanvas == nullptr) return generalErrInvalidParameter;
  DRGBValue colour = foreColour;
  BrmResult result = renderCanvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  DRect copy = rect;
  return renderCanvas->FillRect(&copy, 0);
}

BrmResult DCanvasManager::DrawEmptyRect(const DRect& rect) {
  if (renderCanvas == nullptr) return generalErrInvalidParameter;
  DRGBValue colour = foreColour;
  BrmResult result = renderCanvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  DRect copy = rect;
  return renderCanvas->DrawRect(&copy, 0);
}

// Black is set through the manager's own fore colour, so later rules and rectangles are black too
// until SetForeColor is called again.
BrmResult DCanvasManager::DrawBlackRect(const DRect& rect) {
  BrmResult result = SetForeColor(DRGBValue{0, 0, 0, 0});
  if (result != NO_ERROR) return result;
  return DrawFullRect(rect);
}

// White goes straight to the canvas and foreColour is not touched. The old canvas colour is read
// first, since it could not be put back otherwise.
BrmResult DCanvasManager::EraseRect(const DRect& rect) {
  if (renderCanvas == nullptr) return generalErrInvalidParameter;
  DRGBValue previous{0, 0, 0, 0};
  BrmResult result = renderCanvas->GetForegroundColor(&previous);
  if (result != NO_ERROR) return result;
  DRGBValue white{0, 255, 255, 255};
  result = renderCanvas->SetForegroundColor(&white);
  DRect copy = rect;
  if (result == NO_ERROR) result = renderCanvas->FillRect(&copy, 0);
  // Runs even when the fill failed, so the canvas does not stay white; the earlier error is the
  // one reported.
  const BrmResult restored = renderCanvas->SetForegroundColor(&previous);
  return result != NO_ERROR ? result : restored;
}

// Works through one row buffer: read a scan line, invert it, write it back. Inverting the same
// area a second time restores it. An error part way down leaves the rows above already inverted.
BrmResult DCanvasManager::InvertRect(ICanvas* canvas, const DRect& rect) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  // An empty rectangle, or one starting left of or above the canvas, changes nothing and still
  // counts as success. Callers must therefore cut the rectangle to the canvas first, as
  // DrawGraphic does.
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0) return NO_ERROR;
  std::unique_ptr<DRGBValue[]> row(new (std::nothrow) DRGBValue[static_cast<size_t>(rect.width)]);
  if (row == nullptr) return wpViewErrMemoryError;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    // The canvas may change count, so it is set again to the full width for each row.
    unsigned count = static_cast<unsigned>(rect.width);
    BrmResult result = canvas->GetHorizontalScanLine(static_cast<unsigned>(y), static_cast<unsigned>(rect.x), &count,
                                                     row.get());
    if (result != NO_ERROR) return result;
    // Keeps the loop inside the row buffer should the canvas report more pixels than were asked
    // for.
    count = std::min<unsigned>(count, static_cast<unsigned>(rect.width));
    for (unsigned i = 0; i < count; ++i) {
      // For example 200 becomes 55 and 0 becomes 255. The colour's remaining member is written
      // back as it was read.
      row[i].red = static_cast<uint8_t>(255 - row[i].red);
      row[i].green = static_cast<uint8_t>(255 - row[i].green);
      row[i].blue = static_cast<uint8_t>(255 - row[i].blue);
    }
    result = canvas->SetHorizontalScanLine(static_cast<unsigned>(y), static_cast<unsigned>(rect.x), count, row.get());
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
