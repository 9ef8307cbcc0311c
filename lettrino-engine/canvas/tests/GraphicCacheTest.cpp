/*
 * Checks which pictures a byte-limited cache drops as others arrive, in what order it keeps the
 * rest, and how it counts their bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lettrino-engine/canvas/GraphicCache.h"

namespace lettrino {
namespace {

// Lists ids from the next to be evicted to the newest, so one comparison checks content and order.
std::vector<uint32_t> Ids(const GraphicCache& cache) {
  std::vector<uint32_t> ids;
  for (const auto& e : cache.Entries()) ids.push_back(e.id);
  return ids;
}

TEST(GraphicCache, LeastRecentlyUsedGoesFirst) {
  GraphicCache cache;
  cache.SetLimit(3 * 400);  // three 10 × 10 pictures
  cache.Add(1, 10, 10, nullptr);
  cache.Add(2, 10, 10, nullptr);
  cache.Add(3, 10, 10, nullptr);
  ASSERT_NE(nullptr, cache.Find(1, 10, 10));  // a hit moves 1 to the newest end
  EXPECT_EQ((std::vector<uint32_t>{2, 3, 1}), Ids(cache));
  EXPECT_EQ(nullptr, cache.Find(1, 20, 20));  // another size is another entry
  cache.Add(4, 10, 10, nullptr);
  EXPECT_EQ((std::vector<uint32_t>{3, 1, 4}), Ids(cache));
  // 10 × 20 × 4 = 800 of the 1200 bytes leave room for one 400-byte entry, so 3 and 1 go.
  cache.Add(5, 10, 20, nullptr);  // twice the size: two go
  EXPECT_EQ((std::vector<uint32_t>{4, 5}), Ids(cache));
}

TEST(GraphicCache, LonePictureAboveTheLimit) {
  GraphicCache cache;
  cache.SetLimit(1000);
  cache.Add(1, 5, 5, nullptr);
  cache.Add(2, 100, 100, nullptr);
  EXPECT_EQ((std::vector<uint32_t>{2}), Ids(cache));
  cache.Add(3, 5, 5, nullptr);
  EXPECT_EQ((std::vector<uint32_t>{3}), Ids(cache));
}

TEST(GraphicCache, StreamNeverHoldsMoreThanTheLimit) {
  std::mt19937 random(4);
  GraphicCache cache;
  cache.SetLimit(50000);
  for (int i = 0; i < 2000; ++i) {
    const auto w = static_cast<int32_t>(1 + random() % 150);
    const auto h = static_cast<int32_t>(1 + random() % 150);
    const auto id = static_cast<uint32_t>(random() % 40);
    if (cache.Find(id, w, h) == nullptr) cache.Add(id, w, h, nullptr);
    // A lone picture may exceed the limit, here by up to 150 × 150 × 4 = 90000 bytes, hence the
    // size condition.
    if (cache.Entries().size() > 1) EXPECT_LE(cache.Bytes(), cache.Limit());
  }
}

TEST(GraphicCache, ByteCountsDoNotOverflow) {
  // The product is 2^64 - 2^34 + 4, which just fits 64 bits.
  EXPECT_EQ(uint64_t{0x7FFFFFFF} * 0x7FFFFFFF * 4, GraphicCache::BytesOf(0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_EQ(0u, GraphicCache::BytesOf(-5, 10));
}

}  // namespace
}  // namespace lettrino
