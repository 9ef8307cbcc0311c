// A canvas manager with fixed metrics for the line engine's tests. At s points a Latin character is
// 6s/10 pixels wide, "W" 9s/10, a space 3s/10, a tab 0 and a CJK ideograph s; a font is 13s/10 high
// with s/4 below the baseline; the note icon is 12 x 10. Its metrics come from RunResolutionDiagnostics
// over a 15-twips pixel: an inch is 96 pixels, half an inch 48, the gap ("W" / 3) 3. It counts the
// measuring calls and logs what is drawn.
#pragma once

#include <string>
#include <vector>

#include "lanternarium-engine/canvas/DCanvasManager.h"

namespace lanternarium::test {

// Stands in for a real canvas without drawing a pixel. The font set last decides what the
// measuring calls return, and the public fields let a test read the counters, the clip and the log
// afterwards.
class FixedCanvasManager final : public DCanvasManager {
 public:
  // Both ranges include their last character; the result picks the width here and the character
  // set in GetCharacterSet.
  static bool IsCjk(uint16_t c) { return (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FBF); }
  // Integer division rounds down: at size 12 an ordinary character is 72 / 10 = 7 pixels and "W"
  // 108 / 10 = 10.
  static int WidthOf(uint16_t c, int size) {
    // Tab, carriage return and vertical tab take no width of their own.
    if (c == 9 || c == 13 || c == 11) return 0;
    if (IsCjk(c)) return size;
    if (c == 'W') return 9 * size / 10;
    if (c == ' ') return 3 * size / 10;
    return 6 * size / 10;
  }

  // A view of width x height pixels with a margin.
  BrmResult Setup(int width, int height, int margin) { return RunResolutionDiagnostics(width, height, width * 15, margin); }

  BrmResult LoadDisplayOptions(int, int) override { return NO_ERROR; }
  BrmResult GetDeviceEncoding(VString::EncodeType* encoding) override {
    *encoding = VString::kEncodingUTF8;
    return NO_ERROR;
  }
  int GetOffscreenWindowWidth() const override { return 0; }
  int GetOffscreenWindowHeight() const override { return 0; }
  BrmResult ResizeOffscreenWindow(int, int) override { return NO_ERROR; }
  // Size and style stay in force until the next call, so the font has to be set before its text is
  // measured or drawn. The font kind is ignored.
  BrmResult SetFontInfo(IBrmFontManager::FontKind, IBrmFontManager::CharacterSet set, uint32_t newSize,
                        uint32_t newStyle) override {
    ++fontCalls;
    size = static_cast<int>(newSize);
    style = newStyle;
    charSet = set;
    return NO_ERROR;
  }
  BrmResult SetTextColor(const DRGBValue&) override { return NO_ERROR; }
  BrmResult SetForeColor(const DRGBValue&) override { return NO_ERROR; }
  // Either pointer may be null. At size 10 the height is 13 and the part below the baseline 10 / 4
  // = 2.
  BrmResult GetFontHeight(int* height, int* second) override {
    if (height != nullptr) *height = 13 * size / 10;
    if (second != nullptr) *second = size / 4;
    return NO_ERROR;
  }
  // Counted on each call, so a test can tell whether widths were measured again or reused.
  BrmResult GetCharWidth(VString* text, uint32_t index, int* width) override {
    ++widthCalls;
    *width = WidthOf(text->GetUCharAt(index), size);
    return NO_ERROR;
  }
  BrmResult GetIconDimensions(DOrlaResourceManager::IconID, int* width, int* height) override {
    *width = 12;
    *height = 10;
    return NO_ERROR;
  }
  // One rectangle serves all window types; it is the one SetClippingRegion stored last.
  BrmResult GetClippingRegion(DrawWindowType, DRect* clip) override {
    *clip = this->clip;
    return NO_ERROR;
  }
  BrmResult SetClippingRegion(DrawWindowType, const DRect& newClip) override {
    clip = newClip;
    log.push_back("clip " + std::to_string(newClip.x) + "," + std::to_string(newClip.y) + "," +
                  std::to_string(newClip.width) + "," + std::to_string(newClip.height));
    return NO_ERROR;
  }
  // Characters are cut to seven bits to keep the log plain ASCII, so U+4E2D is logged as "-". Bit
  // 0 of the style adds " bold", which makes the font in force visible in the entry.
  BrmResult DrawChars(DrawWindowType, VString* text, uint32_t start, uint32_t count, int x, int y) override {
    std::string drawn;
    for (uint32_t i = 0; i < count; ++i) drawn += static_cast<char>(text->GetUCharAt(start + i) & 0x7F);
    log.push_back("chars " + drawn + " " + std::to_string(x) + "," + std::to_string(y) + (style & 1 ? " bold" : ""));
    return NO_ERROR;
  }
  BrmResult DrawLine(DrawWindowType, const DPoint&, const DPoint&) override { return NO_ERROR; }
  // The height and the vertical position are left out of the entry, so a test can't check them
  // here.
  BrmResult DrawFullRect(DrawWindowType, const DRect& r) override {
    log.push_back("fill " + std::to_string(r.x) + "," + std::to_string(r.width));
    return NO_ERROR;
  }
  BrmResult DrawEmptyRect(DrawWindowType, const DRect&) override { return NO_ERROR; }
  BrmResult DrawSelectionRect(DrawWindowType, const DRect&) override { return NO_ERROR; }
  BrmResult EraseRect(DrawWindowType, const DRect&) override { return NO_ERROR; }
  // Source and target are written down and nothing is moved; the window types do not appear in the
  // entry.
  BrmResult CopyRect(DrawWindowType, DrawWindowType, const DRect& from, const DPoint& to) override {
    log.push_back("copy " + std::to_string(from.x) + "," + std::to_string(from.y) + "," + std::to_string(from.width) +
                  "," + std::to_string(from.height) + " to " + std::to_string(to.x) + "," + std::to_string(to.y));
    return NO_ERROR;
  }
  BrmResult DrawIconImage(DrawWindowType, DOrlaResourceManager::IconID icon, const DPoint& at) override {
    log.push_back("icon " + std::to_string(static_cast<uint32_t>(icon)) + " " + std::to_string(at.x) + "," + std::to_string(at.y));
    return NO_ERROR;
  }
  BrmResult ConvertBulletCharacter(VString*, const VString&) override { return NO_ERROR; }
  uint32_t GetCharacterSet(uint16_t c) const override {
    return IsCjk(c) ? IBrmFontManager::kCharSetSimplifiedChinese : IBrmFontManager::kCharSetLatin;
  }
  BrmResult ReleaseCanvasObjects() override { return NO_ERROR; }
  // Fails without touching the pointer, as do the two methods after it.
  BrmResult GetFontMgrInstance(IBrmFontManager**) override { return generalErrNotImplemented; }
  BrmResult GetCanvasInstance(ICanvas**, bool, int, int) override { return generalErrNotImplemented; }
  BrmResult GetSlideSize(const DRect&, int*, int*) override { return generalErrNotImplemented; }
  // Agrees with the 15-twips pixel of Setup: 1440 twips an inch / 15 = 96.
  BrmResult GetDpi(uint32_t* dpi) override {
    *dpi = 96;
    return NO_ERROR;
  }

  // Gives usable metrics even before the first SetFontInfo.
  int size = 10;
  uint32_t style = 0;
  IBrmFontManager::CharacterSet charSet = IBrmFontManager::kCharSetLatin;
  int widthCalls = 0;
  int fontCalls = 0;
  DRect clip{};
  // Clips, fills, copies, icons and characters share one list, so their order can be checked as
  // well.
  std::vector<std::string> log;
};

}  // namespace lanternarium::test
