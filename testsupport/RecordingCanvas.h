// A canvas for tests: every device primitive it receives is logged as a line of
// text, and single pixels land in a plain array so that the scan-line defaults
// and the software gradient can be checked pixel by pixel. TextRecordingCanvas.h
// adds fixed font metrics and logs fonts and text runs.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include "platform/canvas/DCanvasCore.h"

namespace officina::canvastest {

// Init or InitWithTransparency has to run before a pixel is read or drawn, because they size the
// two pixel arrays. Bounds and row length are taken from the base's canvasRect, not from the
// arrays, so the two must agree in size. Shapes and characters leave only text in the log; they do
// not change the pixel arrays.
class RecordingCanvas : public DCanvasCore {
 public:
  RecordingCanvas() = default;

  // Sets every pixel to zero and marks it unwritten, but keeps the log and the advances, so a
  // second call adds to the earlier log. The width and height must not be negative, as the casts
  // would turn them into huge sizes.
  BrmResult Init(CanvasType type, const DRect& rect, IBrmFontManager* manager) override {
    pixels.assign(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height),
                  DRGBValue{0, 0, 0, 0});
    written.assign(pixels.size(), false);
    return InitCanvasCore(type, rect, 32, &manager, nullptr);
  }
  // Starts the arrays as Init does, but for an image canvas without a font manager and with a
  // transparent colour handed to the core.
  BrmResult InitWithTransparency(const DRect& rect, DRGBValue transparent) {
    pixels.assign(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height),
                  DRGBValue{0, 0, 0, 0});
    written.assign(pixels.size(), false);
    IBrmFontManager* none = nullptr;
    return InitCanvasCore(kCanvasTypeImage, rect, 32, &none, &transparent);
  }

  // The log, one primitive per entry, and the pixel array.
  std::vector<std::string> log;
  // Stored row after row from the top, in the order Index computes.
  std::vector<DRGBValue> pixels;
  // Tells a pixel drawn in the all-zero colour from one that was never drawn, which the colour
  // alone cannot show.
  std::vector<bool> written;
  // Widths handed out by GetUCharPixWidth, by character; 0 for others.
  std::vector<unsigned> advances = std::vector<unsigned>(128, 0);
  BrmResult failPixelReadAt = NO_ERROR;

  // Has no bounds check, unlike GetNativePixel: x and y must lie on the canvas.
  DRGBValue Pixel(int x, int y) const { return pixels[Index(x, y)]; }
  bool Written(int x, int y) const { return written[Index(x, y)]; }
  // Every entry is followed by a semicolon, the last one too: entries a and b give "a;b;", and an
  // empty log gives an empty text.
  std::string Joined() const {
    std::string all;
    for (const auto& line : log) all += line + ";";
    return all;
  }

  static std::string P(const DPoint* p) {
    return "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
  }
  static std::string R(const DRect* r) {
    return "{" + std::to_string(r->x) + "," + std::to_string(r->y) + "," +
           std::to_string(r->width) + "," + std::to_string(r->height) + "}";
  }

  BrmResult GetNativePixel(DPoint* p, DRGBValue* out) override {
    // A position outside the canvas gives an error and leaves out as it was.
    if (!Inside(p->x, p->y)) return generalErrIndexOutOfRange;
    *out = pixels[Index(p->x, p->y)];
    return NO_ERROR;
  }
  // Pixels are not logged; they show only in the two arrays. The colour is the canvas's current
  // foreground, so it must be set before the pixel is drawn.
  BrmResult DrawNativePixel(DPoint* p) override {
    if (!Inside(p->x, p->y)) return generalErrIndexOutOfRange;
    DRGBValue color{0, 0, 0, 0};
    GetForegroundColor(&color);
    pixels[Index(p->x, p->y)] = color;
    written[Index(p->x, p->y)] = true;
    return NO_ERROR;
  }
  BrmResult DrawNativeLine(DPoint* a, DPoint* b) override { return Log("Line" + P(a) + P(b)); }
  // The radius follows the brace directly: a 10 by 5 rectangle at the origin with radius 0 is
  // logged as "Rect{0,0,10,5}0".
  BrmResult DrawNativeRect(DRect* r, unsigned short radius) override {
    return Log("Rect" + R(r) + std::to_string(radius));
  }
  BrmResult FillNativeRect(DRect* r, unsigned short radius) override {
    return Log("FillRect" + R(r) + std::to_string(radius));
  }
  BrmResult DrawNativeEllipse(DRect* r) override { return Log("Ellipse" + R(r)); }
  BrmResult DrawNativeArc(DRect* r, DPoint* a, DPoint* b) override {
    return Log("Arc" + R(r) + P(a) + P(b));
  }
  // The A in the name keeps this overload apart from the one taking two points: 0 and 90 on a 10
  // by 10 rectangle at the origin give "ArcA{0,0,10,10}0.000,90.000".
  BrmResult DrawNativeArc(DRect* r, double s, double e) override {
    return Log("ArcA" + R(r) + Num(s) + "," + Num(e));
  }
  BrmResult DrawNativePie(DRect* r, DPoint* a, DPoint* b) override {
    return Log("Pie" + R(r) + P(a) + P(b));
  }
  BrmResult DrawNativeChord(DRect* r, DPoint* a, DPoint* b) override {
    return Log("Chord" + R(r) + P(a) + P(b));
  }
  BrmResult FillNativeEllipse(DRect* r) override { return Log("FillEllipse" + R(r)); }
  BrmResult FillNativePie(DRect* r, DPoint* a, DPoint* b) override {
    return Log("FillPie" + R(r) + P(a) + P(b));
  }
  BrmResult FillNativePie(DRect* r, double s, double e) override {
    return Log("FillPieA" + R(r) + Num(s) + "," + Num(e));
  }
  BrmResult DrawNativePie(DRect* r, double s, double e) override {
    return Log("PieA" + R(r) + Num(s) + "," + Num(e));
  }
  BrmResult FillNativeChord(DRect* r, DPoint* a, DPoint* b) override {
    return Log("FillChord" + R(r) + P(a) + P(b));
  }
  // The fill mode is logged as its number before the points, so mode 1 with (0,0) and (4,0) gives
  // "FillPolygon1:(0,0)(4,0)". With n of 0 the line ends at the colon.
  BrmResult FillNativePolygon(unsigned short n, DPoint* pts, DFillMode mode) override {
    std::string line = "FillPolygon" + std::to_string(mode) + ":";
    for (unsigned i = 0; i < n; ++i) line += P(&pts[i]);
    return Log(line);
  }
  BrmResult DrawNativePolygon(unsigned short n, DPoint* pts) override {
    std::string line = "Polygon:";
    for (unsigned i = 0; i < n; ++i) line += P(&pts[i]);
    return Log(line);
  }
  // The character is logged as its code, so 'A' at (2,3) gives "Char65(2,3)".
  BrmResult DrawUCharAt(unsigned short c, DPoint* p) override {
    return Log("Char" + std::to_string(c) + P(p));
  }
  BrmResult GetUCharPixWidth(unsigned short c, unsigned int* width) override {
    *width = c < advances.size() ? advances[c] : 0;
    return NO_ERROR;
  }
  // Graphics are turned down without a log entry, so a caller sees only the error.
  BrmResult RenderNativeGraphic(DGraphicParams*) override { return generalErrNotImplemented; }
  BrmResult GetNativeGraphicInfo(unsigned short, IBrmStream*, unsigned int*, unsigned int*,
                                 unsigned int*) override {
    return generalErrNotImplemented;
  }

 private:
  // to_chars ignores the locale, so the decimal sign is a point everywhere and expected log texts
  // hold on any machine; 1.5 becomes "1.500".
  static std::string Num(double v) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof(text), v, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
  }
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < canvasRect.width && y < canvasRect.height;
  }
  // On a canvas 10 wide, (3,2) is 2 * 10 + 3 = 23. The caller must know the point is inside, as
  // negative values would wrap in the casts.
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(canvasRect.width) + static_cast<size_t>(x);
  }
  BrmResult Log(const std::string& line) {
    log.push_back(line);
    return NO_ERROR;
  }
};

}  // namespace officina::canvastest
