// The rendered master drawings kept as canvas pixels, keyed by master id and target size, so that the
// slides sharing a master restore it instead of drawing it again. Holds one entry: a new master or a
// new size replaces the previous one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/canvas/ICanvasCacheItem.h"

namespace lanternarium {

// The byte store a canvas saves itself into and restores itself from.
class PowerPointBackgroundCacheItem final : public ICanvasCacheItem {
 public:
  PowerPointBackgroundCacheItem() = default;
  ~PowerPointBackgroundCacheItem() override;
  PowerPointBackgroundCacheItem(const PowerPointBackgroundCacheItem&) = delete;
  PowerPointBackgroundCacheItem& operator=(const PowerPointBackgroundCacheItem&) = delete;

  BrmResult Init(unsigned int size);
  BrmResult Write(const unsigned char* data, unsigned int count) override;
  BrmResult Read(unsigned char** data, unsigned int* count) override;
  BrmResult Seek(unsigned int position) override;
  BrmResult MinimizeMemoryUsage() override;

  unsigned int GetLength() const { return length; }
  unsigned int GetCapacity() const { return capacity; }

 private:
  BrmResult ResizeData(unsigned int size);

  unsigned int capacity = 0;
  unsigned char* buffer = nullptr;
  unsigned int position = 0;
  unsigned int length = 0;
};

class DPowerPointSlideRenderingCache {
 public:
  DPowerPointSlideRenderingCache() = default;
  ~DPowerPointSlideRenderingCache();
  DPowerPointSlideRenderingCache(const DPowerPointSlideRenderingCache&) = delete;
  DPowerPointSlideRenderingCache& operator=(const DPowerPointSlideRenderingCache&) = delete;

  void AddRef() { ++references; }
  // Deletes the cache when the count reaches 0 or less.
  void Release();

  int FindRenderingIndexInCache(uint32_t masterId, uint16_t width, uint16_t height) const;
  // The item stays the cache's; it comes back rewound.
  BrmResult FindRenderingInCache(uint32_t masterId, uint16_t width, uint16_t height,
                                 PowerPointBackgroundCacheItem** item);
  // A new item of size bytes, the caller's until it is added.
  static BrmResult CreateCacheItem(PowerPointBackgroundCacheItem** item, unsigned int size);
  // Takes the item on success; a key already present is refused and the item stays the caller's.
  BrmResult AddRenderingToCache(uint32_t masterId, uint16_t width, uint16_t height,
                                PowerPointBackgroundCacheItem* item);
  BrmResult DeleteRenderingFromCache(uint32_t masterId, uint16_t width, uint16_t height);
  void PurgeRenderingCache();
  size_t GetEntryCount() const { return entries.size(); }

 private:
  struct Entry {
    uint32_t masterId;
    uint16_t width;
    uint16_t height;
    PowerPointBackgroundCacheItem* item;
  };
  void FreeRenderingCacheElement(size_t index);

  int references = 1;
  std::vector<Entry> entries;  // oldest first
  size_t capacityEntries = 1;
};

}  // namespace lanternarium
