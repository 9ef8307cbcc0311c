// The format records through which both presentation models hand text formats to the views and the
// renderer: a paragraph's format, a character run's format, a paragraph's numbering and picture bullet,
// a text block's ruler and a slide's colour scheme. Every field is valid only where its flag says so.
#pragma once

#include <cstdint>

namespace lanternarium {

// PowerPointParaFormat::flags
enum ParaFormatFlag : uint32_t {
  kParaBulletFlags = 0x1,
  kParaBulletChar = 0x2,
  kParaBulletFont = 0x4,
  kParaBulletSize = 0x8,
  kParaBulletColor = 0x10,
  kParaAlignment = 0x20,
  kParaLineSpacing = 0x200,
  kParaSpaceBefore = 0x400,
  kParaSpaceAfter = 0x800,
  kParaLeftMargin = 0x1000,
  kParaIndent = 0x2000,
  kParaDefaultTab = 0x4000,
  kParaTabStops = 0x8000,
};

constexpr unsigned kMostTabStops = 32;

struct PowerPointParaFormat {
  uint32_t flags;
  uint16_t bulletFlags;  // bit 0: the paragraph has a bullet
  uint16_t bulletChar;
  uint16_t bulletFont;
  uint16_t bulletSize;
  uint32_t bulletColor;  // a colour word (see SlideColorScheme.h)
  uint16_t alignment;    // 0 left, 1 centre, 2 right, 3 justified
  int32_t lineSpacing;
  int32_t spaceBefore;
  int32_t spaceAfter;
  uint16_t leftMargin;
  uint16_t indent;
  uint16_t defaultTabSize;
  uint16_t tabCount;
  uint32_t tabStops[kMostTabStops];
  // Package paragraphs only: bit 0 numbered, bit 1 start number given, bits 8-15 the numbering scheme,
  // bits 16-31 the start number; the left margin and indent in EMU as the part writes them.
  uint32_t autoNumber;
  int32_t leftMarginEmu;
  int32_t indentEmu;
};

// PowerPointCharFormat::flags
enum CharFormatFlag : uint32_t {
  kCharStyle = 0x1,
  kCharSize = 0x2,
  kCharColor = 0x4,
  kCharFont = 0x8,
  kCharEastAsianFont = 0x10,
  kCharSymbolFont = 0x20,
};

// PowerPointCharFormat::style
enum CharStyleBit : uint32_t {
  kStyleBold = 0x1,
  kStyleItalic = 0x2,
  kStyleUnderline = 0x4,
  kStyleShadow = 0x10,
  kStyleEmboss = 0x200,
};

struct PowerPointCharFormat {
  uint32_t flags;  // CharFormatFlag, and the style-group bits 0x1C00 when the run's mask has them
  uint32_t style;
  uint16_t size;    // points
  uint32_t color;   // a colour word
  uint16_t font;    // index into the document's font list
  uint16_t eastAsianFont;
  uint16_t symbolFont;
  uint16_t styleGroup;
  uint32_t extendedStyleIndex;  // the run's entry in the block's extended paragraph atom
};

// PowerPointExtendedParaFormat::flags
enum ExtendedParaFlag : uint32_t {
  kExtPictureBullet = 0x10000,
  kExtNumbering = 0x20000,
  kExtStartNumber = 0x40000,
};

struct PowerPointExtendedParaFormat {
  uint32_t flags;
  int16_t pictureBullet;   // -1: a numbered paragraph
  uint32_t numbering;      // low half: has a number; high half: the numbering scheme
  uint16_t startNumber;
};

// A TextRulerAtom: the margins of each indent level, the default tab and the tab stops.
struct PowerPointRuler {
  uint32_t mask;
  uint16_t leftMargins[5];
  uint16_t indents[5];
  uint16_t defaultTabSize;
  uint16_t tabCount;
  uint32_t tabStops[kMostTabStops];
};

// A slide's eight scheme colours, each 0x00BBGGRR: background, text and lines, shadows, title text,
// fills, accent, accent and hyperlink, accent and followed hyperlink.
struct PowerPointColorScheme {
  uint32_t colors[8];
};

}  // namespace lanternarium
