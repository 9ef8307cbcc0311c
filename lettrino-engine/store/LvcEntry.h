// One paragraph's entry of the paragraph-level cache: what list numbering and table navigation need
// without reading paragraph properties. Eight bytes in memory; the table stream keeps the list id
// before the list override (the plex's stored form converts).
#pragma once

#include <cstdint>

namespace lettrino {

struct LvcEntry {
  enum Flag : uint8_t {
    kRowEnd = 0x01,            // the paragraph ends a table row
    kListStart = 0x02,         // the first paragraph of its list, in document order
    kSectionBreakAlone = 0x04, // the paragraph holds only a section break and takes no number
    kCellEnd = 0x08,           // the paragraph ends a table cell
  };
  static constexpr uint8_t kMaxLevel = 8;

  uint8_t depth = 0;  // table nesting depth, 0 outside tables
  uint8_t flags = 0;  // Flag bits 0-3, list level in bits 4-7
  uint16_t lfo = 0;   // list override index, 0 when not in a list
  uint32_t lsid = 0;  // list id, 0 when not in a list

  bool Has(Flag flag) const { return (flags & flag) != 0; }
  void Set(Flag flag, bool on) { flags = static_cast<uint8_t>(on ? flags | flag : flags & ~flag); }
  uint8_t Level() const { return static_cast<uint8_t>(flags >> 4); }
  void SetLevel(uint8_t level) { flags = static_cast<uint8_t>((flags & 0x0F) | (level << 4)); }
  bool InList() const { return lfo != 0; }
  bool operator==(const LvcEntry& other) const {
    return depth == other.depth && flags == other.flags && lfo == other.lfo && lsid == other.lsid;
  }
  bool operator!=(const LvcEntry& other) const { return !(*this == other); }
};
static_assert(sizeof(LvcEntry) == 8, "the cache's entries are eight bytes");

}  // namespace lettrino
