/*
 * Stores rendered glyph maps in a fixed table with one entry per slot. Keep and Copy find the slot
 * by the same hash, and both duplicate the map, so the cache and its callers never share memory.
 */
#include "platform/fonts/DFontGlyphCache.h"

#include <cstdlib>
#include <cstring>

#include "platform/fonts/DBrmGrayMap.h"

DFontGlyphCache::~DFontGlyphCache() { Clear(); }

uint32_t DFontGlyphCache::SlotOf(const Key& key) {
  static_assert(kSlots == 1u << 10, "the slot is the top 10 bits of the hash");
  uint32_t h = key.character;
  h = h * 31u + static_cast<uint32_t>(key.size);
  h = h * 31u + static_cast<uint32_t>(key.width);
  // Multiplying by 4 frees the two low bits for the style flags.
  h = h * 4u + (key.bold ? 2u : 0u) + (key.italic ? 1u : 0u);
  return (h * 0x9E3779B1u) >> 22;
}

bool DFontGlyphCache::Same(const Key& a, const Key& b) {
  return a.character == b.character && a.size == b.size && a.width == b.width && a.bold == b.bold &&
         a.italic == b.italic;
}

DBrmGrayMap* DFontGlyphCache::Copy(const Key& key) const {
  const Slot& slot = slots_[SlotOf(key)];
  // Different keys can share a slot, so the whole key is compared.
  if (slot.map == nullptr || !Same(slot.key, key)) return nullptr;
  auto* copy = static_cast<DBrmGrayMap*>(std::malloc(static_cast<size_t>(slot.map->size)));
  if (copy != nullptr) std::memcpy(copy, slot.map, static_cast<size_t>(slot.map->size));
  return copy;
}

void DFontGlyphCache::Keep(const Key& key, const DBrmGrayMap* map) {
  if (map == nullptr || map->size < static_cast<int32_t>(sizeof(DBrmGrayMap))) return;
  // Copied before the slot is touched: when memory runs out, the old map stays.
  auto* kept = static_cast<DBrmGrayMap*>(std::malloc(static_cast<size_t>(map->size)));
  if (kept == nullptr) return;
  std::memcpy(kept, map, static_cast<size_t>(map->size));
  Slot& slot = slots_[SlotOf(key)];
  std::free(slot.map);
  slot = Slot{key, kept};
}

void DFontGlyphCache::Clear() {
  for (Slot& slot : slots_) {
    std::free(slot.map);
    slot = Slot{};
  }
}
