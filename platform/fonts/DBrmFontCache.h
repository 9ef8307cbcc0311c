// A most-recently-used cache of fonts by a caller's 32-bit key. The list runs from the least
// recently used item (index 0) to the most recently used (last); eviction takes index 0. The cache
// holds one reference on every font in it.
#pragma once

#include <cstdint>

#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

class IBrmFont;

class DBrmFontCache {
 public:
  struct CacheItem {
    uint32_t key;
    IBrmFont* font;
  };

  explicit DBrmFontCache(int capacity);
  virtual ~DBrmFontCache();
  DBrmFontCache(const DBrmFontCache&) = delete;
  DBrmFontCache& operator=(const DBrmFontCache&) = delete;

  // Keys are not checked for duplicates; the most recent one wins in GetFont.
  BrmResult AddFont(uint32_t key, IBrmFont* font);
  // One reference for the caller; the item becomes the most recently used.
  BrmResult GetFont(uint32_t key, IBrmFont** font);
  // No new reference; 0 is the least recently used.
  BrmResult GetCachedFontAtIndex(uint32_t index, IBrmFont** font);
  BrmResult GetNumFontsCached(uint32_t* count);
  BrmResult Clear();

 private:
  int32_t capacity;
  DList<CacheItem> items;
};
