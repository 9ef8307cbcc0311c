/*
 * Exercises a write-back block cache over an in-memory base stream. Reads and writes go through
 * the cache's I/O interface, while flushes and size changes go to the cache itself, and the tests
 * then look at the base to see what got there and when. Dirty blocks reach the base on a flush or
 * when their block is needed for other data, so a test that wants its writes kept has to flush.
 * The last test runs random operations against a plain array.
 */
#include <gtest/gtest.h>

#include <random>

#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/io/tests/MemStream.h"

namespace officina::test {
namespace {

struct Cache {
  io_cache* cache = nullptr;
  brm_io io{};
  Cache(MemStream* base, unsigned blocks) {
    ioc_open_params p{base->Io(), SystemMem(), blocks};
    EXPECT_EQ(NO_ERROR, ioc_open(&p, &cache));
    ioc_get_io(cache, &io);
  }
  // Discards without flushing, so unflushed writes are lost. The base has to be declared before
  // the Cache so that it outlives it.
  ~Cache() { ioc_discard(&cache); }
};

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  // k * 131 alone repeats every 256 bytes, which would make blocks look alike. Adding k >> 9
  // changes the pattern every 512 bytes, so a block served in the wrong place is noticed.
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>((k * 131 + seed * 17 + (k >> 9)) & 0xFF);
  return v;
}

TEST(IoCache, OneBlockReadsAWholeStream) {
  MemStream base;
  base.bytes = Pattern(100 * 1024, 1);
  Cache c(&base, 1);
  std::vector<uint8_t> out(base.bytes.size());
  // Steps of 1000 do not line up with block edges, so some reads straddle two blocks and the only
  // block is replaced in mid-read.
  for (size_t at = 0; at < out.size(); at += 1000) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(1000, out.size() - at));
    ASSERT_EQ(NO_ERROR, io_read_exact(&c.io, out.data() + at, n, static_cast<unsigned>(at)));
  }
  EXPECT_EQ(base.bytes, out);
}

TEST(IoCache, BlockCountHalvesUntilTheBlocksFit) {
  MemStream base;
  LimitedMem mem;
  // Room for three blocks: 8 are refused, then 4, and 2 are accepted. The count is halved, so it
  // does not stop at the 3 that would fit.
  mem.largest = 3 * (kIocBlockSize + 64);
  ioc_open_params p{base.Io(), mem.Mem(), 8};
  io_cache* cache = nullptr;
  ASSERT_EQ(NO_ERROR, ioc_open(&p, &cache));
  EXPECT_EQ(2u, cache->block_count);
  ioc_discard(&cache);
  // Not even one block fits, so opening fails and leaves the pointer null.
  mem.largest = 100;
  EXPECT_EQ(generalErrMemoryError, ioc_open(&p, &cache));
  EXPECT_EQ(nullptr, cache);
}

TEST(IoCache, WritesReachTheBaseOnlyOnFlush) {
  MemStream base;
  Cache c(&base, 4);
  // 40000 bytes stay within the four blocks, so no block has to be evicted and the base is still
  // empty before the flush.
  std::vector<uint8_t> data = Pattern(40000, 2);
  ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), 40000, 0));
  EXPECT_TRUE(base.bytes.empty());
  ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
  EXPECT_EQ(data, base.bytes);
}

TEST(IoCache, WholeBlockOverwriteNeverReadsTheBase) {
  MemStream base;
  base.bytes = Pattern(3 * kIocBlockSize, 3);
  Cache c(&base, 2);
  std::vector<uint8_t> data(kIocBlockSize, 0x5A);
  // Offset and length cover exactly the second block. None of its old content survives, so
  // fetching it would be wasted.
  ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), kIocBlockSize, kIocBlockSize));
  EXPECT_EQ(0, base.reads);
}

TEST(IoCache, ShrinkDropsBlocksPastTheEnd) {
  MemStream base;
  base.bytes = Pattern(100000, 4);
  Cache c(&base, 4);
  std::vector<uint8_t> data(100, 0x11);
  ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), 100, 70000));  // dirty block wholly past 10
  ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), 4, 2));
  // Bytes 2 to 5 lie below the cut and must survive it. If the dirty block at 70000 were kept, the
  // flush would write it and grow the base again.
  ASSERT_EQ(NO_ERROR, ioc_change_size(c.cache, 10));
  ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
  std::vector<uint8_t> expect = Pattern(10, 4);
  std::fill(expect.begin() + 2, expect.begin() + 6, 0x11);
  EXPECT_EQ(expect, base.bytes);
}

TEST(IoCache, DiscardWithoutFlushLeavesTheBase) {
  MemStream base;
  base.bytes = Pattern(5000, 5);
  std::vector<uint8_t> before = base.bytes;
  {
    Cache c(&base, 2);
    std::vector<uint8_t> data(9000, 0x22);
    // Covers 100 to 9099, both overwriting and growing the 5000-byte stream; neither may show in
    // the base.
    ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), 9000, 100));
  }
  EXPECT_EQ(before, base.bytes);
}

TEST(IoCache, ReadRunningPastTheEndReturnsWhatExists) {
  MemStream base;
  base.bytes = Pattern(1000, 6);
  Cache c(&base, 1);
  uint8_t buf[100];
  BrmResult err = NO_ERROR;
  // From 950 only 1000 - 950 = 50 bytes exist. The short count comes together with the end-of-file
  // error.
  EXPECT_EQ(50u, c.io.read(c.io.context, buf, 100, 950, &err));
  EXPECT_EQ(vfileErrEOF, err);
  err = NO_ERROR;
  EXPECT_EQ(0u, c.io.read(c.io.context, buf, 100, 1000, &err));
  EXPECT_EQ(vfileErrEOF, err);
}

TEST(IoCache, GrowingPastTheIndexReadsZeros) {
  MemStream base;
  base.bytes = Pattern(100, 7);
  Cache c(&base, 1);
  ASSERT_EQ(NO_ERROR, ioc_change_size(c.cache, 5 * 1024 * 1024));
  // Filled with 0xFF, so bytes the read failed to set would not pass for zeros.
  std::vector<uint8_t> buf(300, 0xFF);
  ASSERT_EQ(NO_ERROR, io_read_exact(&c.io, buf.data(), 300, 5 * 1024 * 1024 - 300));
  EXPECT_EQ(std::vector<uint8_t>(300, 0), buf);
  ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
  ASSERT_EQ(5u * 1024 * 1024, base.bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(base.bytes.begin() + 100, base.bytes.end()), std::vector<uint8_t>(base.bytes.size() - 100, 0));
}

TEST(IoCache, FailedWriteBackKeepsTheBlockDirty) {
  MemStream base;
  Cache c(&base, 1);
  std::vector<uint8_t> data(100, 0x33);
  ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), 100, 0));
  base.fail_writes_after = 0;
  uint8_t one = 1;
  BrmResult err = NO_ERROR;
  // The only block is dirty and its write-back fails, so it cannot be given up. The write reports
  // 0 bytes and passes on the base's error.
  EXPECT_EQ(0u, c.io.write(c.io.context, &one, 1, kIocBlockSize * 3, &err));  // must evict block 0
  EXPECT_EQ(vfileErrOutOfStorageSpace, err);
  base.fail_writes_after = -1;
  ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
  // Equality shows both that the first 100 bytes were kept and that the refused write did not grow
  // the stream.
  EXPECT_EQ(data, base.bytes);
}

// Random reads, writes (also far past the end) and size changes against a plain byte array; the
// base must equal the array after every flush.
TEST(IoCache, RandomOperationsMatchAByteArray) {
  // The seed is fixed, so a failing round can be repeated.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 40; ++round) {
    MemStream base;
    base.bytes = Pattern(rng() % 150000, round);
    std::vector<uint8_t> model = base.bytes;
    // One to three blocks are far fewer than the stream often needs, which forces evictions
    // between flushes.
    Cache c(&base, 1 + rng() % 3);
    for (int op = 0; op < 300; ++op) {
      unsigned size = static_cast<unsigned>(model.size());
      unsigned kind = rng() % 10;
      unsigned offset = rng() % (size + 70000);
      unsigned length = rng() % 3 ? rng() % 2000 : rng() % 70000;
      if (kind < 4) {
        std::vector<uint8_t> out(length);
        BrmResult err = NO_ERROR;
        unsigned got = c.io.read(c.io.context, out.data(), length, offset, &err);
        unsigned expect = offset >= size ? 0 : std::min(length, size - offset);
        ASSERT_EQ(expect, got);
        // The min keeps the iterator within the model when the offset is past the end and nothing
        // was read.
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin() + std::min(offset, size)));
        if (got < length) EXPECT_EQ(vfileErrEOF, err);
      } else if (kind < 8) {
        std::vector<uint8_t> data = Pattern(length, rng());
        ASSERT_EQ(NO_ERROR, io_write_exact(&c.io, data.data(), length, offset));
        // A write of length zero past the end does not grow the stream, so the model is left alone
        // as well.
        if (length && offset + length > model.size()) model.resize(offset + length, 0);
        std::copy(data.begin(), data.end(), model.begin() + std::min<size_t>(offset, model.size()));
      } else if (kind == 8) {
        unsigned new_size = rng() % 2 ? rng() % (size + 1) : size + rng() % 80000;
        ASSERT_EQ(NO_ERROR, ioc_change_size(c.cache, new_size));
        model.resize(new_size, 0);
      } else {
        ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
        ASSERT_EQ(model, base.bytes);
      }
      // The size has to be right at once, even while the data is still unflushed.
      ASSERT_EQ(model.size(), ioc_get_size(c.cache));
    }
    ASSERT_EQ(NO_ERROR, ioc_flush(c.cache));
    ASSERT_EQ(model, base.bytes) << "round " << round;
  }
}

}  // namespace
}  // namespace officina::test
