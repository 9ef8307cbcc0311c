/*
 * Keeps pixel bytes in growable buffers and holds those buffers in a list searched by master id,
 * width and height. A caller creates an item, writes into it and adds it. From then on the list
 * owns it, and a lookup hands it back with its position at 0. Adding evicts from the front until
 * there is room, so an item pointer got from a lookup can die with a later add, delete or purge.
 */
#include "lanternarium-engine/render/DPowerPointSlideRenderingCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lanternarium {

namespace {
constexpr unsigned int kGrowthStep = 0x8000;
}

PowerPointBackgroundCacheItem::~PowerPointBackgroundCacheItem() { std::free(buffer); }

BrmResult PowerPointBackgroundCacheItem::Init(unsigned int size) {
  std::free(buffer);
  // At least one byte is requested, so a null result means failure and not an empty item.
  buffer = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  capacity = buffer != nullptr ? size : 0;
  position = 0;
  length = 0;
  return buffer != nullptr ? NO_ERROR : generalErrMemoryError;
}

// Leaves length and position alone, so size must not be below length. When realloc fails the old
// buffer stays in place and the item remains usable.
BrmResult PowerPointBackgroundCacheItem::ResizeData(unsigned int size) {
  auto* grown = static_cast<unsigned char*>(std::realloc(buffer, size > 0 ? size : 1));
  if (grown == nullptr) return generalErrMemoryError;
  buffer = grown;
  capacity = size;
  return NO_ERROR;
}

BrmResult PowerPointBackgroundCacheItem::Write(const unsigned char* data, unsigned int count) {
  if (count == 0) return NO_ERROR;
  if (data == nullptr) return generalErrInvalidParameter;
  // The sum is formed in 64 bits so that it cannot wrap and slip past the capacity test. With
  // capacity 100, position 90 and count 20, needed is 110 and the buffer grows to 110 + 32768 =
  // 32878 bytes.
  const uint64_t needed = static_cast<uint64_t>(position) + count;
  if (needed > capacity) {
    if (needed + kGrowthStep > 0xFFFFFFFFu) return generalErrMemoryError;
    const BrmResult result = ResizeData(static_cast<unsigned int>(needed + kGrowthStep));
    if (result != NO_ERROR) return result;
  }
  std::memcpy(buffer + position, data, count);
  length += count;
  position += count;
  return NO_ERROR;
}

// count is both the limit asked for and the number delivered. With *data null the caller gets a
// pointer into the buffer itself, which a later resize or the item's destruction invalidates;
// otherwise the bytes are copied to *data. At the end of the data the call succeeds with a count
// of 0.
BrmResult PowerPointBackgroundCacheItem::Read(unsigned char** data, unsigned int* count) {
  if (data == nullptr || count == nullptr) return generalErrInvalidParameter;
  const unsigned int left = length > position ? length - position : 0;
  const unsigned int n = std::min(left, *count);
  if (*data != nullptr) {
    if (n > 0) std::memcpy(*data, buffer + position, n);
  } else {
    *data = buffer + position;
  }
  *count = n;
  position += n;
  return NO_ERROR;
}

BrmResult PowerPointBackgroundCacheItem::Seek(unsigned int to) {
  position = std::min(to, length);
  return NO_ERROR;
}

// A failed shrink keeps the larger buffer, which stays valid.
BrmResult PowerPointBackgroundCacheItem::MinimizeMemoryUsage() {
  if (buffer == nullptr || length == capacity) return NO_ERROR;
  ResizeData(length);
  return NO_ERROR;
}

DPowerPointSlideRenderingCache::~DPowerPointSlideRenderingCache() { PurgeRenderingCache(); }

void DPowerPointSlideRenderingCache::Release() {
  if (--references <= 0) delete this;
}

int DPowerPointSlideRenderingCache::FindRenderingIndexInCache(uint32_t masterId, uint16_t width,
                                                              uint16_t height) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.masterId == masterId && e.width == width && e.height == height) return static_cast<int>(i);
  }
  return -1;
}

BrmResult DPowerPointSlideRenderingCache::FindRenderingInCache(uint32_t masterId, uint16_t width, uint16_t height,
                                                               PowerPointBackgroundCacheItem** item) {
  if (item == nullptr) return generalErrInvalidParameter;
  *item = nullptr;
  const int index = FindRenderingIndexInCache(masterId, width, height);
  if (index < 0) return generalErrItemNotFound;
  *item = entries[static_cast<size_t>(index)].item;
  (*item)->Seek(0);
  return NO_ERROR;
}

BrmResult DPowerPointSlideRenderingCache::CreateCacheItem(PowerPointBackgroundCacheItem** item, unsigned int size) {
  if (item == nullptr) return generalErrInvalidParameter;
  *item = new (std::nothrow) PowerPointBackgroundCacheItem();
  if (*item == nullptr) return generalErrMemoryError;
  // If Init fails, *item still holds the new object, which the caller then has to delete.
  return (*item)->Init(size);
}

BrmResult DPowerPointSlideRenderingCache::AddRenderingToCache(uint32_t masterId, uint16_t width, uint16_t height,
                                                              PowerPointBackgroundCacheItem* item) {
  if (item == nullptr) return generalErrInvalidParameter;
  // The duplicate check comes before the eviction, so a refused add leaves the cached entries
  // untouched.
  if (FindRenderingIndexInCache(masterId, width, height) >= 0) return generalErrItemAlreadyExists;
  while (!entries.empty() && entries.size() >= capacityEntries) FreeRenderingCacheElement(0);
  item->MinimizeMemoryUsage();
  entries.push_back(Entry{masterId, width, height, item});
  return NO_ERROR;
}

BrmResult DPowerPointSlideRenderingCache::DeleteRenderingFromCache(uint32_t masterId, uint16_t width,
                                                                   uint16_t height) {
  const int index = FindRenderingIndexInCache(masterId, width, height);
  if (index < 0) return generalErrItemNotFound;
  FreeRenderingCacheElement(static_cast<size_t>(index));
  return NO_ERROR;
}

// index must be below entries.size(). Later entries move down by one, so indexes found earlier no
// longer fit.
void DPowerPointSlideRenderingCache::FreeRenderingCacheElement(size_t index) {
  delete entries[index].item;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void DPowerPointSlideRenderingCache::PurgeRenderingCache() {
  for (Entry& e : entries) delete e.item;
  entries.clear();
}

}  // namespace lanternarium
