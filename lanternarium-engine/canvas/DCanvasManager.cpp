#include "lanternarium-engine/canvas/DCanvasManager.h"

#include <algorithm>

namespace lanternarium {

namespace {

// Integer division that never divides by less than 1.
int32_t DivideSafely(int64_t value, int64_t divisor) {
  return static_cast<int32_t>(value / std::max<int64_t>(1, divisor));
}

}  // namespace

BrmResult DCanvasManager::DrawBlackRect(DrawWindowType window, const DRect& rect) {
  const BrmResult result = SetForeColor(DRGBValue{0, 0, 0, 0});
  if (result != NO_ERROR) return result;
  return DrawFullRect(window, rect);
}

bool DCanvasManager::SetZoomEnable(bool enable) {
  const bool previous = zoomEnabled;
  zoomEnabled = enable;
  return previous;
}

BrmResult DCanvasManager::SetDpi(uint32_t) { return NO_ERROR; }

// A missing font measures a W of width 0, a view may be 0 wide and a very wide one gives 0 twips per
// pixel: each divisor counts as at least 1, and pixels per inch and per half inch (which the line
// engine's tab stops divide by) are at least 1, also for the 1 x 1 buffer of the slide sorter.
BrmResult DCanvasManager::RunResolutionDiagnostics(int width, int height, int docWidth, int margin) {
  BrmResult result = SetFontInfo(IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin, 10, 0);
  int fontHeight = 0;
  if (result == NO_ERROR) result = GetFontHeight(&fontHeight, nullptr);
  if (result != NO_ERROR) return result;
  VString::EncodeType encoding = VString::kEncodingUTF8;
  result = GetDeviceEncoding(&encoding);
  VString w;
  if (result == NO_ERROR) result = w.Copy("W", VString::kEncodingWindows1252);
  if (result == NO_ERROR) result = w.Convert(encoding);
  int wWidth = 0;
  if (result == NO_ERROR) result = GetCharWidth(&w, 0, &wWidth);
  if (result != NO_ERROR) return result;

  CanvasMetrics m;
  m.lineHeight = fontHeight;
  m.pageOverlap = fontHeight;
  m.minimumHeightUnit = 1;
  m.thirdOfW = wWidth / 3;
  m.lineSpacingFactor = DivideSafely(height, fontHeight) < 20 ? 2 : 1;
  m.textMargin = margin;
  const int64_t fitting = DivideSafely(static_cast<int64_t>(width) - 2 * static_cast<int64_t>(margin), wWidth);
  m.lineWidthScale = DivideSafely(static_cast<int64_t>(docWidth) * fitting, static_cast<int64_t>(width) * 45);
  m.twipsPerPixel = std::max(1, DivideSafely(docWidth, width));
  m.pixelsPerInch = std::max(1, 1440 / m.twipsPerPixel);
  m.pixelsPerHalfInch = std::max(1, 720 / m.twipsPerPixel);
  m.viewWidth = width;
  m.fourW = 4 * wWidth;
  m.wWidth = wWidth;
  metrics = m;
  return NO_ERROR;
}

}  // namespace lanternarium
