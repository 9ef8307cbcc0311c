// The expanded property records that grpprls are applied to: paragraph, character, table-row and
// section properties as the renderer, the list code and the model read them.
#pragma once

#include <cstdint>

namespace lettrino {

constexpr int kMaxTabStops = 64;
constexpr int kMaxTableCells = 64;

struct wdSmallPAP {
  int16_t istd = 0;
  uint8_t jc = 0;
  uint8_t fKeep = 0;
  uint8_t fKeepFollow = 0;
  uint8_t fPageBreakBefore = 0;
  uint8_t ilvl = 0;
  uint8_t fNoLnn = 0;
  uint16_t ilfo = 0;
  uint8_t fSideBySide = 0;
  uint8_t fNoAutoHyph = 0;
  uint8_t fWidowControl = 0;
  int32_t dxaRight = 0;
  int32_t dxaLeft = 0;
  int32_t dxaLeft1 = 0;
  int16_t dyaLine = 240;
  int16_t fMultLinespace = 1;
  uint32_t dyaBefore = 0;
  uint32_t dyaAfter = 0;
  // Set when the space before or after is automatic: the model gives its automatic amount in place of
  // the stored one.
  uint8_t fDyaBeforeAuto = 0;
  uint8_t fDyaAfterAuto = 0;
  uint8_t fInTable = 0;
  uint8_t fTtp = 0;
  uint8_t fInnerTableCell = 0;
  uint8_t fInnerTtp = 0;
  int32_t itap = 0;
  int16_t itbdMac = 0;
  int16_t rgdxaTab[kMaxTabStops] = {};
  uint8_t rgtbd[kMaxTabStops] = {};
};

// Bits of wdSmallCHP::flags.
enum ChpFlag : uint16_t {
  kChpBold = 0x0001,
  kChpItalic = 0x0002,
  kChpRMarkDel = 0x0004,
  kChpOutline = 0x0008,
  kChpFldVanish = 0x0010,
  kChpSmallCaps = 0x0020,
  kChpCaps = 0x0040,
  kChpVanish = 0x0080,
  kChpSpec = 0x0200,
  kChpStrike = 0x0400,
  kChpObj = 0x0800,
  kChpShadow = 0x1000,
  kChpData = 0x4000,
  kChpOle2 = 0x8000,
};

// Bits of wdSmallCHP::flags2.
enum ChpFlag2 : uint16_t { kChpEmboss = 0x0001, kChpImprint = 0x0002, kChpDStrike = 0x0004 };

struct wdSmallCHP {
  uint16_t flags = 0;
  uint16_t flags2 = 0;
  uint16_t ftcAscii = 0;
  uint16_t ftcFE = 0;
  uint16_t ftcOther = 0;
  uint16_t hps = 20;
  uint16_t issIco = 0;  // bits 0-2 iss, bits 8-12 ico
  uint32_t fcPic = 0;
  uint16_t istd = 10;
  int16_t ftcSym = 0;
  uint16_t xchSym = 0;
  uint32_t cv = 0;
  uint16_t icoHighlight = 0;  // bits 0-4 the colour index, bit 5 highlighting on
  uint16_t shd80 = 0;
  uint16_t ipat = 0;
  uint32_t cvFore = 0;
  uint32_t cvBack = 0;
  uint16_t kul = 0;

  unsigned Iss() const { return issIco & 0x7; }
  unsigned Ico() const { return (issIco >> 8) & 0x1F; }
};

// Bits of a cell descriptor's rgf word.
enum TcFlag : uint16_t {
  kTcFirstMerged = 0x0001,
  kTcMerged = 0x0002,
  kTcVertMerge = 0x0020,
  kTcVertRestart = 0x0040,
  kTcWidthUnit = 0x0E00,
};

// One cell descriptor in the word order of its stored 20-byte form: rgf, wWidth, then the top,
// left, bottom and right borders of two words each.
struct wdTC {
  uint16_t words[10] = {};
  uint16_t rgf() const { return words[0]; }
  uint16_t wWidth() const { return words[1]; }
};

struct wdSmallTAP {
  int16_t jc = 0;
  int32_t dyaRowHeight = 0;
  uint8_t fCantSplit = 0;
  uint8_t fTableHeader = 0;
  int16_t itcMac = 0;
  int16_t rgdxaCenter[kMaxTableCells + 1] = {};
  wdTC rgtc[kMaxTableCells];
  uint16_t rgshd80[kMaxTableCells] = {};
};

struct wdSmallSEP {
  int16_t xaPage = 12240;
  int16_t yaPage = 15840;
};

}  // namespace lettrino
