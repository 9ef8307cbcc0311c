// The master background cache: its byte store and its one-entry key list.
#include <gtest/gtest.h>

#include "lanternarium-engine/render/DPowerPointSlideRenderingCache.h"

namespace lanternarium {
namespace {

// Checks the background cache from both ends: the item, a growable byte store with a read and
// write position, and the cache that files such items under a master id, width and height. This
// helper makes items of a given capacity for the tests, which fill them directly or hand them to a
// cache. A successful add passes the item to the cache; until then the caller has to delete it.
PowerPointBackgroundCacheItem* Item(unsigned size) {
  PowerPointBackgroundCacheItem* item = nullptr;
  EXPECT_EQ(DPowerPointSlideRenderingCache::CreateCacheItem(&item, size), NO_ERROR);
  return item;
}

TEST(SlideRenderingCache, ItemWritesGrowsReadsAndSeeks) {
  PowerPointBackgroundCacheItem* item = Item(4);
  const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(item->Write(bytes, 6), NO_ERROR);
  EXPECT_EQ(item->GetLength(), 6u);
  // Outgrowing the initial 4 bytes reserves 0x8000 beyond the 6 written, so capacity and length
  // differ until the item is trimmed.
  EXPECT_EQ(item->GetCapacity(), 6u + 0x8000);
  ASSERT_EQ(item->Seek(2), NO_ERROR);
  unsigned char* data = nullptr;
  unsigned count = 10;
  // With a null data pointer Read supplies the bytes itself, and count is cut from the 10 asked
  // for to the 4 left after offset 2.
  ASSERT_EQ(item->Read(&data, &count), NO_ERROR);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(data[0], 3);
  count = 10;
  data = nullptr;
  EXPECT_EQ(item->Read(&data, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  // Seeking past the end succeeds; the following read reports it by returning no bytes, not by an
  // error.
  EXPECT_EQ(item->Seek(100), NO_ERROR);
  unsigned char copy[2] = {0, 0};
  unsigned char* into = copy;
  count = 2;
  EXPECT_EQ(item->Read(&into, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  item->Seek(0);
  // A non-null pointer makes Read fill the caller's buffer.
  count = 2;
  EXPECT_EQ(item->Read(&into, &count), NO_ERROR);
  EXPECT_EQ(copy[1], 2);
  EXPECT_EQ(item->Read(nullptr, &count), generalErrInvalidParameter);
  EXPECT_EQ(item->Read(&into, nullptr), generalErrInvalidParameter);
  item->MinimizeMemoryUsage();
  EXPECT_EQ(item->GetCapacity(), 6u);
  delete item;
  EXPECT_EQ(DPowerPointSlideRenderingCache::CreateCacheItem(nullptr, 4), generalErrInvalidParameter);
}

TEST(SlideRenderingCache, OneEntryKeyedByMasterAndSize) {
  DPowerPointSlideRenderingCache cache;
  PowerPointBackgroundCacheItem* found = nullptr;
  EXPECT_EQ(cache.FindRenderingInCache(7, 640, 480, &found), generalErrItemNotFound);
  EXPECT_EQ(found, nullptr);
  PowerPointBackgroundCacheItem* first = Item(16);
  ASSERT_EQ(cache.AddRenderingToCache(7, 640, 480, first), NO_ERROR);
  PowerPointBackgroundCacheItem* again = Item(16);
  EXPECT_EQ(cache.AddRenderingToCache(7, 640, 480, again), generalErrItemAlreadyExists);
  EXPECT_EQ(cache.GetEntryCount(), 1u);
  // The refused item still belongs to the test, while the first one stays with the cache.
  delete again;
  EXPECT_EQ(cache.FindRenderingInCache(7, 640, 480, &found), NO_ERROR);
  EXPECT_EQ(found, first);
  EXPECT_EQ(cache.FindRenderingIndexInCache(7, 640, 481), -1);
  EXPECT_EQ(cache.FindRenderingIndexInCache(7, 641, 480), -1);
  EXPECT_EQ(cache.FindRenderingIndexInCache(8, 640, 480), -1);
  // A second entry evicts the first.
  ASSERT_EQ(cache.AddRenderingToCache(7, 320, 240, Item(16)), NO_ERROR);
  EXPECT_EQ(cache.GetEntryCount(), 1u);
  EXPECT_EQ(cache.FindRenderingInCache(7, 640, 480, &found), generalErrItemNotFound);
  EXPECT_EQ(cache.DeleteRenderingFromCache(7, 640, 480), generalErrItemNotFound);
  EXPECT_EQ(cache.DeleteRenderingFromCache(7, 320, 240), NO_ERROR);
  EXPECT_EQ(cache.GetEntryCount(), 0u);
  ASSERT_EQ(cache.AddRenderingToCache(9, 1, 1, Item(16)), NO_ERROR);
  cache.PurgeRenderingCache();
  EXPECT_EQ(cache.GetEntryCount(), 0u);
}

TEST(SlideRenderingCache, ReferenceCountDeletesAtZero) {
  auto* cache = new DPowerPointSlideRenderingCache();
  cache->AddRef();
  ASSERT_EQ(cache->AddRenderingToCache(1, 2, 3, Item(8)), NO_ERROR);
  // The count starts at 1 and AddRef made it 2, so this release leaves the cache and its entry
  // alive.
  cache->Release();
  EXPECT_EQ(cache->GetEntryCount(), 1u);
  cache->Release();  // deleted with its entry (the sanitizer would report a leak otherwise)
}

}  // namespace
}  // namespace lanternarium
