// The records of a document's list tables as the store reads and writes them: list definitions
// (LSTF), level headers (LVLF), list overrides (LFO) and their level overrides, and the basics of one
// level that numbering needs. All stored numbers are little-endian.
#pragma once

#include <cstdint>

namespace lettrino {

namespace lists {

constexpr uint32_t kListLevels = 9;
constexpr uint16_t kNoLinkedStyle = 0x0FFF;

// Data kinds of the three tables.
constexpr uint32_t kKindLst = 73;
constexpr uint32_t kKindLfo = 74;
constexpr uint32_t kKindLvl = 94;

constexpr uint32_t kLstCountSize = 2;
constexpr uint32_t kLstfSize = 28;
constexpr uint32_t kLstfLinkedStyles = 8;
constexpr uint32_t kLstfFlags = 26;
constexpr uint8_t kLstfSimpleList = 0x01;

constexpr uint32_t kLvlfSize = 28;
// The fixed part of a level record: header and the 16-bit number text length.
constexpr uint32_t kLvlFixedSize = kLvlfSize + 2;
constexpr uint32_t kLvlPlaceholders = 9;

constexpr uint32_t kLfoCountSize = 4;
constexpr uint32_t kLfoSize = 16;
constexpr uint32_t kLfoOverrideCount = 12;
constexpr uint32_t kLfoMarkerSize = 4;
constexpr uint32_t kLfoMarker = 0xFFFFFFFF;
// A level override's fixed part: start value, flags and three reserved bytes.
constexpr uint32_t kLfoLvlSize = 8;
constexpr uint8_t kLfoLvlLevelMask = 0x0F;
constexpr uint8_t kLfoLvlStartOverride = 0x10;
constexpr uint8_t kLfoLvlFormatOverride = 0x20;

// Level flags.
constexpr uint8_t kLvlAlignmentMask = 0x03;
constexpr uint8_t kLvlNoRestart = 0x08;
constexpr uint8_t kLvlWrittenByFormat = 0x10;

// Number formats.
constexpr uint8_t kFormatArabic = 0;
constexpr uint8_t kFormatUpperRoman = 1;
constexpr uint8_t kFormatLowerRoman = 2;
constexpr uint8_t kFormatUpperLetter = 3;
constexpr uint8_t kFormatLowerLetter = 4;
constexpr uint8_t kFormatOrdinal = 5;
constexpr uint8_t kFormatBullet = 23;
constexpr uint8_t kFormatNone = 255;

// The largest grpprl a level record can describe (one-byte lengths).
constexpr uint32_t kLvlGrpprlMax = 255;
// The longest entry a change-file record can carry (a 16-bit length that counts four more bytes).
constexpr uint32_t kMaxEntryLength = 65531;
// Callers of the level reads pass grpprl buffers of at least this size.
constexpr uint32_t kLvlGrpprlBuffer = 512;

}  // namespace lists

struct wdLSTF {
  int32_t lsid = 0;
  uint32_t templateCode = 0;
  uint16_t linkedStyles[lists::kListLevels] = {};
  uint8_t flags = 0;
  uint8_t reserved = 0;
};

struct wdLVLF {
  int32_t startValue = 0;
  uint8_t numberFormat = 0;
  uint8_t flags = 0;
  uint8_t placeholders[lists::kLvlPlaceholders] = {};
  uint8_t follower = 0;
  int32_t spaceValue = 0;
  int32_t indentValue = 0;
  uint8_t chpxLength = 0;
  uint8_t papxLength = 0;
  uint8_t restartLimit = 0;
  uint8_t reserved = 0;
};

struct BasicAutoNumberData {
  int32_t startValue = 0;
  uint8_t numberFormat = 0;
  uint8_t flags = 0;
  // LVLF bytes 26-27; the restart limit is the low 4 bits of the low byte.
  uint16_t restartWord = 0;
  bool startOverridden = false;
};

}  // namespace lettrino
