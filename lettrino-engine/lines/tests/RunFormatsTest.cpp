/*
 * Checks how character properties become the flags, underline code and colours of a run. Most
 * tests walk a table, fill a fresh wdSmallCHP with only the fields under test, pass it to
 * MapCharFormat and compare the resulting RunFormat. The lookup functions for underline kinds,
 * colour indexes, shading patterns, tracked changes and font families are also called directly,
 * with values outside their tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/lines/RunFormats.h"

namespace lettrino {
namespace {

// Turns a colour into text, so a mismatch prints its three channels and the tables can hold plain
// strings.
std::string Rgb(const DRGBValue& c) {
  return std::to_string(c.red) + "/" + std::to_string(c.green) + "/" + std::to_string(c.blue);
}

// Each kind is checked twice, through the lookup and through MapCharFormat, so the code must also
// survive being stored in the format and read back.
TEST(RunFormats, UnderlineCodesByWordKind) {
  // Codes run without gaps while kinds do not: 4 gives 4, the unmapped 5 gives 0, and 6 gives 5.
  // Kinds past the last mapped one, such as 56 and 255, also give 0.
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0, 0},  {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 0},   {6, 5},   {7, 6},   {8, 0},   {9, 7},
      {10, 8}, {11, 9},  {12, 0},  {20, 10}, {21, 0},  {23, 11}, {25, 12}, {26, 13}, {27, 14}, {39, 15},
      {40, 0}, {43, 16}, {54, 0},  {55, 17}, {56, 0},  {255, 0}};
  for (const auto& [kind, code] : cases) {
    EXPECT_EQ(code, UnderlineCodeOfKind(kind)) << "kind " << kind;
    wdSmallCHP chp;
    chp.kul = static_cast<uint16_t>(kind);
    RunFormat f;
    ASSERT_EQ(NO_ERROR, MapCharFormat(chp, &f));
    EXPECT_EQ(code, f.Underline());
  }
}

TEST(RunFormats, ColourIndexTable) {
  const std::vector<std::pair<uint32_t, const char*>> cases = {
      {0, "255/255/255"}, {1, "0/0/0"},       {2, "0/0/255"},     {3, "0/255/255"},   {4, "0/255/0"},
      {5, "255/0/255"},   {6, "255/0/0"},     {7, "255/255/0"},   {8, "255/255/255"}, {9, "0/0/128"},
      {10, "0/128/128"},  {11, "0/128/0"},    {12, "128/0/128"},  {13, "128/0/0"},    {14, "128/128/0"},
      {15, "128/128/128"}, {16, "192/192/192"}};
  for (const auto& [index, rgb] : cases) {
    DRGBValue c{};
    ASSERT_EQ(NO_ERROR, MapColorIndexToRGB(&c, index));
    EXPECT_EQ(rgb, Rgb(c)) << index;
  }
  DRGBValue c{};
  // 17 is the first index past the table and is refused rather than mapped to a default.
  EXPECT_EQ(wpViewErrInvalidParam, MapColorIndexToRGB(&c, 17));
  // Red comes from the high byte: 0x12, 0x34 and 0x56 are 18, 52 and 86.
  EXPECT_EQ("18/52/86", Rgb(MapRGBIntToRGBStruct(0x123456)));
}

TEST(RunFormats, ForegroundShadePatterns) {
  // Running from 0 to 69 covers the neighbours of both ranges, so 8, 14, 47 and 63 must all answer
  // false.
  for (uint32_t p = 0; p < 70; ++p) {
    const bool expected = p == 1 || (p >= 9 && p <= 13) || (p >= 48 && p <= 62);
    EXPECT_EQ(expected, UseForegroundShade(p)) << p;
  }
}

// The whole flag word is compared, so where two properties compete the loser's bit must be absent.
// Among the effects the order is outline, shadow, emboss, imprint.
TEST(RunFormats, FlagsByWordKind) {
  struct Case {
    const char* name;
    uint16_t flags, flags2, issIco;
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"bold italic", kChpBold | kChpItalic, 0, 0, kRunBold | kRunItalic},
      {"caps wins over small caps", kChpCaps | kChpSmallCaps, 0, 0, kRunCaps},
      {"small caps", kChpSmallCaps, 0, 0, kRunSmallCaps},
      {"strike wins over double", kChpStrike, kChpDStrike, 0, kRunStrike},
      {"double strike", 0, kChpDStrike, 0, kRunDoubleStrike},
      {"superscript", 0, 0, 1, kRunSuperscript},
      {"subscript", 0, 0, 2, kRunSubscript},
      {"outline wins", kChpOutline | kChpShadow, kChpEmboss | kChpImprint, 0, kRunOutline},
      {"shadow over emboss", kChpShadow, kChpEmboss, 0, kRunShadow},
      {"emboss over imprint", 0, kChpEmboss | kChpImprint, 0, kRunEmboss},
      {"imprint", 0, kChpImprint, 0, kRunImprint},
  };
  for (const auto& c : cases) {
    wdSmallCHP chp;
    chp.flags = c.flags;
    chp.flags2 = c.flags2;
    // The low byte of this field holds the position, 1 for superscript and 2 for subscript; the
    // high byte, zero here, holds the colour index.
    chp.issIco = c.issIco;
    RunFormat f;
    ASSERT_EQ(NO_ERROR, MapCharFormat(chp, &f)) << c.name;
    EXPECT_EQ(c.expected, f.flags) << c.name;
  }
}

TEST(RunFormats, Colours) {
  struct Case {
    const char* name;
    uint16_t flags2;
    uint16_t ico;
    uint32_t cv;
    uint16_t highlight;
    uint32_t cvFore, cvBack;
    uint16_t ipat, shd80;
    const char* text;
    const char* background;
  };
  // A cv of 0 leaves the choice to the index, as the red row shows. A highlight wins over the
  // shading: 0x20 | 7 gives colour 7, yellow, despite the 0x112233 beside it. In shd80 the low
  // five bits are the foreground index, the next five the background index and the rest the
  // pattern, so (2 << 5) | 4 shows background 2, blue, and (1 << 10) | 4 shows foreground 4,
  // green.
  const std::vector<Case> cases = {
      {"automatic is black on white", 0, 0, 0, 0, 0, 0, 0, 0, "0/0/0", "255/255/255"},
      {"index 6 red", 0, 6, 0, 0, 0, 0, 0, 0, "255/0/0", "255/255/255"},
      {"RGB wins over the index", 0, 6, 0x00FF00, 0, 0, 0, 0, 0, "0/255/0", "255/255/255"},
      {"index above 16 reads as automatic", 0, 25, 0, 0, 0, 0, 0, 0, "0/0/0", "255/255/255"},
      {"highlight yellow", 0, 0, 0, 0x20 | 7, 0x112233, 0, 0, 0, "0/0/0", "255/255/0"},
      {"shading foreground for pattern 1", 0, 0, 0, 0, 0x112233, 0x445566, 1, 0, "0/0/0", "17/34/51"},
      {"shading background otherwise", 0, 0, 0, 0, 0x112233, 0x445566, 0, 0, "0/0/0", "68/85/102"},
      {"classic shading background index", 0, 0, 0, 0, 0, 0, 0, (2 << 5) | 4, "0/0/0", "0/0/255"},
      {"classic shading foreground index", 0, 0, 0, 0, 0, 0, 0, (1 << 10) | 4, "0/0/0", "0/255/0"},
      {"embossed white on white drawn black", kChpEmboss, 8, 0, 0, 0, 0, 0, 0, "0/0/0", "255/255/255"},
      {"plain white stays white", 0, 8, 0, 0, 0, 0, 0, 0, "255/255/255", "255/255/255"},
  };
  for (const auto& c : cases) {
    wdSmallCHP chp;
    chp.flags2 = c.flags2;
    // Index 6 is stored as 0x0600, which leaves the position byte at zero.
    chp.issIco = static_cast<uint16_t>(c.ico << 8);
    chp.cv = c.cv;
    chp.icoHighlight = c.highlight;
    chp.cvFore = c.cvFore;
    chp.cvBack = c.cvBack;
    chp.ipat = c.ipat;
    chp.shd80 = c.shd80;
    RunFormat f;
    ASSERT_EQ(NO_ERROR, MapCharFormat(chp, &f)) << c.name;
    EXPECT_EQ(c.text, Rgb(f.textColour)) << c.name;
    EXPECT_EQ(c.background, Rgb(f.backgroundColour)) << c.name;
  }
}

TEST(RunFormats, TrackedChangeDecorationAndFontKinds) {
  // Type 5 sets two bits, the 0x1000 of type 4 and 0x2000. Types without a decoration, including
  // 9, still succeed and leave the flags at 0.
  const std::vector<std::pair<uint32_t, uint32_t>> decorations = {
      {0, 0}, {1, 0}, {2, kRunBold}, {3, kRunItalic}, {4, 0x1000}, {5, 0x3000}, {6, kRunStrike}, {7, 0}, {8, kRunDoubleStrike}, {9, 0}};
  for (const auto& [type, flags] : decorations) {
    RunFormat f;
    ASSERT_EQ(NO_ERROR, SetTrackFormatting(type, &f));
    EXPECT_EQ(flags, f.flags) << type;
  }
  EXPECT_EQ(generalErrInvalidParameter, SetTrackFormatting(2, nullptr));
  // Families 2 and 4 share the sans serif kind, and 6 falls back to none.
  const std::vector<std::pair<uint32_t, IBrmFontManager::FontKind>> kinds = {
      {0, IBrmFontManager::kFontKindNone},       {1, IBrmFontManager::kFontKindSerif},
      {2, IBrmFontManager::kFontKindSansSerif},  {3, IBrmFontManager::kFontKindFixedPitch},
      {4, IBrmFontManager::kFontKindSansSerif},  {5, IBrmFontManager::kFontKindSymbol},
      {6, IBrmFontManager::kFontKindNone}};
  for (const auto& [family, kind] : kinds) EXPECT_EQ(kind, FontKindOfFamily(family)) << family;
}

}  // namespace
}  // namespace lettrino
