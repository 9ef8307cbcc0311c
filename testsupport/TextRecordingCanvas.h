// A recording canvas with fixed font metrics for tests of code that lays text out: it logs fills
// (with their colour), lines, clip rectangles, font requests and text runs with their positions.
// Metrics follow the requested size s = twips / 20 pixels: ascent 9s/10, descent s/4, line height
// 13s/10; a Latin character is 6s/10 wide, a CJK ideograph s, a line feed 0.
#pragma once

#include <string>

#include "platform/core/VString.h"
#include "testsupport/RecordingCanvas.h"

namespace officina::canvastest {

// Scripts by character: CJK ideographs and symbols are set 2, everything else Latin.
class ScriptFontManager : public IBrmFontManager {
 public:
  BrmResult Init() override { return NO_ERROR; }
  BrmResult AddRefFontManager() override { return NO_ERROR; }
  BrmResult ReleaseFontManager() override { return NO_ERROR; }
  // Succeeds with a count of zero, so a caller that loops over the families by index never gets as
  // far as loading one.
  BrmResult GetFamilyCount(unsigned* count) override {
    *count = 0;
    return NO_ERROR;
  }
  // Mapping and both loads fail and leave their output arguments unwritten, so callers must check
  // the result before using them.
  BrmResult MapFont(const DFontSpec&, unsigned*, bool*) override { return generalErrNotImplemented; }
  BrmResult LoadFontFamily(unsigned, IBrmFont**) override { return generalErrNotImplemented; }
  BrmResult LoadFontFamily(IBrmStream*, IBrmFont**) override { return generalErrNotImplemented; }
  CharacterSet GetCharacterSet(unsigned short c) override { return IsCjk(c) ? kCharSetSimplifiedChinese : kCharSetLatin; }
  // Both ranges include their ends. Kana such as 0x30A2 lie between them and count as Latin.
  // GetUCharPixWidth below uses this same test, so a character's script and its width cannot
  // disagree.
  static bool IsCjk(unsigned short c) { return (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FBF); }
};

// The last size passed to SetFontInTwips drives every metric and width, so measurements depend on
// call order. Drawing calls append to the inherited log.
class TextRecordingCanvas : public RecordingCanvas {
 public:
  int sizeTwips = 200;

  // Whole pixels only: 210 twips still gives 10, and anything from 0 to 19 gives 0, which makes
  // all metrics 0.
  int Px() const { return sizeTwips / 20; }
  unsigned short Ascent() const { return static_cast<unsigned short>(Px() * 9 / 10); }
  unsigned short Descent() const { return static_cast<unsigned short>(Px() / 4); }
  // Rounded down separately from ascent and descent, and not their sum: at 10 pixels they are 9
  // and 2, while this is 13.
  unsigned short LineHeight() const { return static_cast<unsigned short>(Px() * 13 / 10); }

  static std::string Utf8(VString* text, unsigned start, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count && start + i < text->GetNumChars(); ++i) {
      // The zero fill ends the string for the append below; a 16-bit character needs at most three
      // bytes, leaving the fourth as terminator.
      char bytes[4] = {0, 0, 0, 0};
      VString::EncodeUTF8Char(text->GetUCharAt(start + i), bytes);
      out += bytes;
    }
    return out;
  }
  static std::string Colour(const DRGBValue& c) {
    return std::to_string(c.red) + "/" + std::to_string(c.green) + "/" + std::to_string(c.blue);
  }

  BrmResult FillNativeRect(DRect* r, unsigned short) override {
    DRGBValue c{0, 0, 0, 0};
    GetForegroundColor(&c);
    log.push_back("Fill" + R(r) + Colour(c));
    return NO_ERROR;
  }
  BrmResult SetClipRect(DRect* r) override {
    // A null rectangle leaves no log entry but is still passed on to the base class.
    if (r != nullptr) log.push_back("Clip" + R(r));
    return RecordingCanvas::SetClipRect(r);
  }
  BrmResult SetFontInTwips(const DFontSpec& spec, bool* exact) override {
    std::string name = spec.name != nullptr ? Utf8(spec.name, 0, spec.name->GetNumChars()) : "";
    log.push_back("Font(" + name + "," + std::to_string(spec.kind) + "," + std::to_string(spec.size) + "," +
                  (spec.bold ? "b" : "-") + (spec.italic ? "i" : "-") + "," + std::to_string(spec.characterSet) + ")");
    // Later measurements use this size: 240 twips is 12 pixels, so ascent 10, descent 3, line
    // height 15 and Latin width 7.
    sizeTwips = spec.size;
    if (exact != nullptr) *exact = true;
    return NO_ERROR;
  }
  // The font description is never filled in; only the non-null metric pointers are written.
  BrmResult GetCurrentFontPropertiesInTwips(DFontSpec*, unsigned short* ascent, unsigned short* descent,
                                            unsigned short* lineHeight, bool* scalable) override {
    if (ascent != nullptr) *ascent = Ascent();
    if (descent != nullptr) *descent = Descent();
    if (lineHeight != nullptr) *lineHeight = LineHeight();
    if (scalable != nullptr) *scalable = true;
    return NO_ERROR;
  }
  BrmResult GetUCharPixWidth(unsigned short c, unsigned int* width) override {
    *width = c == '\n' ? 0 : static_cast<unsigned>(ScriptFontManager::IsCjk(c) ? Px() : Px() * 6 / 10);
    return NO_ERROR;
  }
  // A count running past the end of the text is cut by Utf8, so the log shows only characters that
  // exist.
  BrmResult DrawCharsAt(VString* text, unsigned int start, unsigned int count, DPoint* at) override {
    DRGBValue c{0, 0, 0, 0};
    GetForegroundColor(&c);
    log.push_back("Text" + P(at) + "'" + Utf8(text, start, count) + "'" + Colour(c));
    return NO_ERROR;
  }
  // Logs the character as a decimal code without a colour, so 'A' starts as Char65.
  BrmResult DrawUCharAt(unsigned short c, DPoint* p) override {
    log.push_back("Char" + std::to_string(c) + P(p));
    return NO_ERROR;
  }
};

}  // namespace officina::canvastest
