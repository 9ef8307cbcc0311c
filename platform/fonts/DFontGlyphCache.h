// The gray maps one font has rendered, by character and the settings the scaler drew it with, so
// that text measured and drawn again (a sheet's cells on every tile) does not run the scaler each
// time. Direct-mapped: a newly kept map takes its slot from whatever held it.
#pragma once

#include <cstdint>

struct DBrmGrayMap;

class DFontGlyphCache {
 public:
  struct Key {
    uint16_t character;
    int32_t size;   // 16.16 points
    int32_t width;  // the horizontal size, 16.16 points
    bool bold;
    bool italic;
  };

  DFontGlyphCache() = default;
  ~DFontGlyphCache();
  DFontGlyphCache(const DFontGlyphCache&) = delete;
  DFontGlyphCache& operator=(const DFontGlyphCache&) = delete;

  // A copy of the kept map (malloc'ed, released with free()), or null when none is kept for the key
  // or memory runs out.
  DBrmGrayMap* Copy(const Key& key) const;
  // Keeps a copy of the map for the key; a map whose size field does not cover its header, or no
  // memory, keeps nothing.
  void Keep(const Key& key, const DBrmGrayMap* map);
  void Clear();

 private:
  static constexpr uint32_t kSlots = 1024;
  struct Slot {
    Key key;
    DBrmGrayMap* map;
  };
  static uint32_t SlotOf(const Key& key);
  static bool Same(const Key& a, const Key& b);
  Slot slots_[kSlots] = {};
};
