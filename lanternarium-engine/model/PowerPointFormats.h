// The paragraph, character and extended paragraph formats both presentation models hand to the views
// and the renderer. Each field is valid only when its bit of the format's flags is set.
#pragma once

#include <cstdint>

namespace lanternarium {

constexpr unsigned kMostTabStops = 32;
constexpr unsigned kMasterStyleLevels = 5;

// Paragraph format flags.
enum ParaFormatFlag : uint32_t {
  kParaBulletFlags = 0x1,
  kParaBulletChar = 0x2,
  kParaBulletFont = 0x4,
  kParaBulletSize = 0x8,
  kParaBulletColour = 0x10,
  kParaAlignment = 0x20,
  kParaLineSpacing = 0x200,
  kParaSpaceBefore = 0x400,
  kParaSpaceAfter = 0x800,
  kParaLeftMargin = 0x1000,
  kParaIndent = 0x2000,
  kParaDefaultTab = 0x4000,
  kParaTabStops = 0x8000,
};

struct PowerPointParaFormat {
  uint32_t flags;
  uint16_t bulletFlags;
  uint16_t bulletChar;
  uint16_t bulletFont;
  uint16_t bulletSize;
  uint32_t bulletColour;
  uint16_t alignment;
  int32_t lineSpacing;
  int32_t spaceBefore;
  int32_t spaceAfter;
  uint16_t leftMargin;
  uint16_t indent;
  uint16_t defaultTabSize;
  uint16_t tabCount;
  uint32_t tabStops[kMostTabStops];  // position and type as stored
};

// Character format flags.
enum CharFormatFlag : uint32_t {
  kCharStyle = 0x1,
  kCharSize = 0x2,
  kCharColour = 0x4,
  kCharFont = 0x8,
  kCharEastAsianFont = 0x10,
  kCharSymbolFont = 0x20,
};

struct PowerPointCharFormat {
  uint32_t flags;
  uint32_t style;  // bold 0x1, italic 0x2, underline 0x4, shadow 0x10, emboss 0x200
  uint16_t size;   // points
  uint32_t colour;  // 0x00BBGGRR, or a scheme index with the high byte 0x08
  uint16_t font;
  uint16_t eastAsianFont;
  uint16_t symbolFont;
  uint16_t styleGroup;
  uint32_t extendedStyleIndex;
};

// Extended paragraph format flags.
enum ExtendedParaFormatFlag : uint32_t {
  kExtPictureBullet = 0x10000,
  kExtNumbering = 0x20000,
  kExtStartNumber = 0x40000,
};

struct PowerPointExtendedParaFormat {
  uint32_t flags;
  int16_t pictureBulletIndex;
  uint32_t numbering;  // low half: has a number; high half: the scheme
  uint16_t startNumber;
};

}  // namespace lanternarium
