// A font manager and fonts for canvas tests: they log what the canvas asks of
// them and answer fixed metrics, names and gray maps.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/VString.h"
#include "platform/fonts/DBrmGrayMap.h"
#include "platform/fonts/IBrmFont.h"
#include "platform/fonts/IBrmFontManager.h"

namespace officina::canvastest {

// Plays the font side for a canvas under test. The manager answers MapFont from its settable
// fields, then LoadFontFamily hands out its one embedded font with a reference added. The canvas
// sizes that font and asks it for gray maps, which go back through FreeGrayMap. Tests set the
// public fields before drawing and afterwards read the shared log, the reference counts and the
// number of maps still out.
class FakeFont : public IBrmFont {
 public:
  explicit FakeFont(std::vector<std::string>* log) : log(log) {}
  // Starts at 1 for the owner. The count is bookkeeping only: reaching 0 deletes nothing, because
  // the manager holds the font by value.
  int refs = 1;
  std::vector<std::string>* log;
  std::string name = "Fixture Sans";
  unsigned short ascent = 10, descent = 4, lineHeight = 14;
  int sizeTwips = 0;
  bool bold = false, italic = false;
  float scale = 1.0f;
  // A glyph of every character: width x height samples, all of the value given.
  int glyphWidth = 3, glyphHeight = 4, glyphLeft = 1, glyphTop = 3;
  // A 4-bit value, 0 to 15, since two samples share a byte.
  uint8_t sample = 15;
  int16_t advance = 6;
  int32_t advanceFixed = 0;
  bool noGlyph = false;
  // Goes up in GetGrayMap and down in FreeGrayMap, so 0 after drawing means each map was given
  // back.
  int mapsOut = 0;

  BrmResult AddRefFont() override {
    ++refs;
    return NO_ERROR;
  }
  BrmResult ReleaseFont() override {
    --refs;
    return NO_ERROR;
  }
  BrmResult GetName(VString** out) override {
    *out = new VString();
    return (*out)->SetString(name.c_str(), static_cast<unsigned>(name.size()),
                             VString::kEncodingWindows1252);
  }
  BrmResult GetIsScalable(bool* s) override {
    *s = true;
    return NO_ERROR;
  }
  BrmResult GetAscent(unsigned short* a) override {
    *a = ascent;
    return NO_ERROR;
  }
  BrmResult GetDescent(unsigned short* d) override {
    *d = descent;
    return NO_ERROR;
  }
  BrmResult GetAdvanceVert(unsigned short* h) override {
    *h = lineHeight;
    return NO_ERROR;
  }
  BrmResult SetSize(short) override { return NO_ERROR; }
  BrmResult GetSize(short* s) override {
    *s = static_cast<short>(sizeTwips / 20);
    // A point is 20 twips and the division drops the rest: 250 twips answer 12.
    return NO_ERROR;
  }
  BrmResult SetSizeInTwips(int twips) override {
    sizeTwips = twips;
    log->push_back("SetSizeInTwips " + std::to_string(twips));
    return NO_ERROR;
  }
  BrmResult GetSizeInTwips(int* twips) override {
    *twips = sizeTwips;
    return NO_ERROR;
  }
  BrmResult SetBold(bool b) override {
    bold = b;
    return NO_ERROR;
  }
  BrmResult GetBold(bool* b) override {
    *b = bold;
    return NO_ERROR;
  }
  BrmResult SetItalics(bool i) override {
    italic = i;
    return NO_ERROR;
  }
  BrmResult GetItalics(bool* i) override {
    *i = italic;
    return NO_ERROR;
  }
  BrmResult SetHorizontalScaleFactor(float f) override {
    scale = f;
    return NO_ERROR;
  }
  BrmResult GetHorizontalScaleFactor(float* f) override {
    *f = scale;
    return NO_ERROR;
  }
  bool RendersViaGrayMap() override { return true; }
  BrmResult RenderUnicodeChar(unsigned short, bool, void**) override {
    return generalErrNotImplemented;
  }
  BrmResult GetGrayMap(unsigned short, void** out) override {
    *out = nullptr;
    // A missing glyph is a success with a null map, so callers have to test the pointer as well as
    // the result.
    if (noGlyph) return NO_ERROR;
    // Two samples to a byte, rounded up: a width of 3 needs 2 bytes, the last half byte being
    // padding.
    const int bytesPerRow = (glyphWidth + 1) / 2;
    const size_t size = kBrmGrayMapHeaderSize + static_cast<size_t>(bytesPerRow) * glyphHeight + 1;
    // Header and samples are one zeroed block, so a single free releases both and header fields
    // not set below read as 0.
    auto* map = static_cast<DBrmGrayMap*>(std::calloc(1, size));
    map->size = static_cast<int32_t>(size);
    map->left = static_cast<int16_t>(glyphLeft);
    map->top = static_cast<int16_t>(glyphTop);
    map->advanceX = advance;
    map->advanceXFixed = advanceFixed;
    map->width = static_cast<int16_t>(glyphWidth);
    map->height = static_cast<int16_t>(glyphHeight);
    map->bytesPerRow = static_cast<int16_t>(bytesPerRow);
    // Puts the sample in both halves of the byte: 15 gives 0xFF, 8 gives 0x88.
    std::memset(map->Pixels(), sample * 16 + sample,
                static_cast<size_t>(bytesPerRow) * glyphHeight);
    ++mapsOut;
    *out = map;
    return NO_ERROR;
  }
  BrmResult FreeGrayMap(void** map) override {
    // Pass only a map obtained from GetGrayMap: the count below drops even for a null pointer.
    std::free(*map);
    *map = nullptr;
    --mapsOut;
    return NO_ERROR;
  }
};

class FakeFontManager : public IBrmFontManager {
 public:
  // The font keeps the address of this object's log, so both write one sequence in call order. The
  // font of a copied manager would still write to the first one's log.
  FakeFontManager() : font(&log) {}
  std::vector<std::string> log;
  FakeFont font;
  int refs = 1;
  BrmResult mapAnswer = NO_ERROR;
  unsigned mapIndex = 3;
  bool mapExact = true;

  BrmResult Init() override { return NO_ERROR; }
  BrmResult AddRefFontManager() override {
    ++refs;
    return NO_ERROR;
  }
  BrmResult ReleaseFontManager() override {
    --refs;
    return NO_ERROR;
  }
  BrmResult GetFamilyCount(unsigned* count) override {
    *count = 4;
    return NO_ERROR;
  }
  BrmResult MapFont(const DFontSpec& spec, unsigned* index, bool* exact) override {
    log.push_back("MapFont " + std::to_string(spec.size));
    // On a failing answer the index stays as the caller left it, while exact is still filled in.
    if (mapAnswer == NO_ERROR) *index = mapIndex;
    if (exact != nullptr) *exact = mapExact;
    return mapAnswer;
  }
  BrmResult LoadFontFamily(unsigned index, IBrmFont** out) override {
    log.push_back("Load " + std::to_string(index));
    // The same font comes back for any index; the added reference belongs to the caller, who has
    // to release it.
    font.AddRefFont();
    *out = &font;
    return NO_ERROR;
  }
  BrmResult LoadFontFamily(IBrmStream*, IBrmFont**) override { return generalErrNotImplemented; }
  CharacterSet GetCharacterSet(unsigned short) override { return kCharSetLatin; }
};

}  // namespace officina::canvastest
