/*
 * Keeps a bounded list of fonts in order of use. AddFont appends, first evicting index 0 when the
 * list is full, and GetFont moves a hit to the end, so position alone records recency. The list's
 * reference is taken in AddFont and given back on eviction or in Clear, while GetFont adds a
 * separate one for its caller.
 */
#include "platform/fonts/DBrmFontCache.h"

#include "platform/fonts/IBrmFont.h"

DBrmFontCache::DBrmFontCache(int capacity) : capacity(capacity) {}

DBrmFontCache::~DBrmFontCache() { Clear(); }

BrmResult DBrmFontCache::AddFont(uint32_t key, IBrmFont* font) {
  if (font == nullptr) return generalErrInvalidParameter;
  // Widened to 64 bits so that a negative capacity is compared as negative, not as a huge unsigned
  // number.
  if (static_cast<int64_t>(items.GetCount()) >= capacity) {
    // A capacity of 0 has nothing to evict: the list's index error stops the add.
    CacheItem oldest{};
    BrmResult result = items.GetItem(0, &oldest);
    if (result != NO_ERROR) return result;
    result = items.DeleteItem(0);
    if (result != NO_ERROR) return result;
    oldest.font->ReleaseFont();
  }
  BrmResult result = items.AddItem(CacheItem{key, font});
  if (result != NO_ERROR) return result;
  // The reference is taken only once the list holds the font, so a failed add leaves the count
  // alone.
  font->AddRefFont();
  return NO_ERROR;
}

BrmResult DBrmFontCache::GetFont(uint32_t key, IBrmFont** font) {
  if (font == nullptr) return generalErrInvalidParameter;
  *font = nullptr;
  uint32_t count = items.GetCount();
  // Searching from the newest end makes the latest of several equal keys win.
  for (uint32_t i = count; i > 0; --i) {
    CacheItem item{};
    BrmResult result = items.GetItem(i - 1, &item);
    if (result != NO_ERROR) return result;
    if (item.key != key) continue;
    // The last item is already the most recent and need not move.
    if (i != count) {
      result = items.DeleteItem(i - 1);
      if (result != NO_ERROR) return result;
      result = items.AddItem(item);
      if (result != NO_ERROR) {
        // The item is out of the list: its reference goes with it.
        item.font->ReleaseFont();
        return result;
      }
    }
    item.font->AddRefFont();
    *font = item.font;
    return NO_ERROR;
  }
  return generalErrItemNotFound;
}

BrmResult DBrmFontCache::GetCachedFontAtIndex(uint32_t index, IBrmFont** font) {
  if (font == nullptr) return generalErrInvalidParameter;
  CacheItem item{};
  BrmResult result = items.GetItem(index, &item);
  if (result != NO_ERROR) return result;
  *font = item.font;
  return NO_ERROR;
}

BrmResult DBrmFontCache::GetNumFontsCached(uint32_t* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = items.GetCount();
  return NO_ERROR;
}

BrmResult DBrmFontCache::Clear() {
  uint32_t count = items.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    CacheItem item{};
    if (items.GetItem(i, &item) == NO_ERROR && item.font != nullptr) item.font->ReleaseFont();
  }
  items.Clear();
  return NO_ERROR;
}
