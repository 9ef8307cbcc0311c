/*
 * Exercises an overlay that presents an edited stream without touching its base. The stream is a
 * table of extents, each a run of the base or a run held in memory; writes, inserts, deletes and
 * rearrangements split and replace extents, and a read puts the bytes together in order. The tests
 * compare the whole result with an expected array and in places inspect the table itself. Running
 * out of memory must leave the stream as it was. The last test applies random edits to the overlay
 * and to a plain array.
 */
#include <gtest/gtest.h>

#include <random>

#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/tests/MemStream.h"

namespace officina::test {
namespace {

struct Diff {
  io_diff* diff = nullptr;
  brm_io io{};
  explicit Diff(MemStream* base) {
    // A null base gives a zeroed interface, which opens an overlay over nothing, so that all
    // content lives in memory.
    iod_open_params p{base ? base->Io(false) : brm_io{}, SystemMem()};
    EXPECT_EQ(NO_ERROR, iod_open(&p, &diff));
    iod_get_io(diff, &io);
  }
  // The overlay reads from the base for as long as it lives, so the base has to be declared first.
  ~Diff() { iod_discard(&diff); }
  std::vector<uint8_t> All() {
    std::vector<uint8_t> out(iod_get_size(diff));
    EXPECT_EQ(NO_ERROR, io_read_exact(&io, out.data(), static_cast<unsigned>(out.size()), 0));
    return out;
  }
};

std::vector<uint8_t> Seq(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  // The factor 7 is odd, so values repeat only after 256 bytes and a run taken from a nearby wrong
  // offset is noticed.
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(k * 7 + seed);
  return v;
}

TEST(IoDiff, InsertAtStartKeepsTheBase) {
  MemStream base;
  base.bytes = Seq(100, 1);
  Diff d(&base);
  std::vector<uint8_t> data(10, 0xAB);
  BrmResult err = NO_ERROR;
  EXPECT_EQ(10u, iod_insert(d.diff, data.data(), 10, 0, &err));
  std::vector<uint8_t> expect = data;
  expect.insert(expect.end(), base.bytes.begin(), base.bytes.end());
  EXPECT_EQ(expect, d.All());
  EXPECT_EQ(Seq(100, 1), base.bytes);
}

TEST(IoDiff, DeleteInsideABaseExtentSplitsIt) {
  MemStream base;
  base.bytes = Seq(100, 2);
  Diff d(&base);
  ASSERT_EQ(NO_ERROR, iod_delete(d.diff, 40, 4));
  // What remains is two runs of the base, 0 to 39 and 44 to 99, 96 bytes in all; nothing needs to
  // be copied into memory.
  EXPECT_EQ(2u, d.diff->count);
  EXPECT_EQ(96u, iod_get_size(d.diff));
  std::vector<uint8_t> expect = base.bytes;
  expect.erase(expect.begin() + 40, expect.begin() + 44);
  EXPECT_EQ(expect, d.All());
}

TEST(IoDiff, WritePastTheEndZeroFillsTheGap) {
  MemStream base;
  base.bytes = Seq(100, 3);
  Diff d(&base);
  std::vector<uint8_t> data(5, 0x77);
  // The base ends at 100, so offsets 100 to 119 become zeros and the stream is 125 bytes long.
  ASSERT_EQ(NO_ERROR, io_write_exact(&d.io, data.data(), 5, 120));
  std::vector<uint8_t> expect = base.bytes;
  expect.resize(120, 0);
  expect.insert(expect.end(), data.begin(), data.end());
  EXPECT_EQ(expect, d.All());
}

TEST(IoDiff, WriteAcrossBaseAndMemoryExtentsMerges) {
  MemStream base;
  base.bytes = Seq(100, 4);
  Diff d(&base);
  std::vector<uint8_t> a(20, 0x01), b(20, 0x02);
  ASSERT_EQ(NO_ERROR, io_write_exact(&d.io, a.data(), 20, 50));  // memory extent [50, 70)
  ASSERT_EQ(NO_ERROR, io_write_exact(&d.io, b.data(), 20, 40));  // base [40,50) and memory [50,60)
  // The table becomes base [0, 40), memory [40, 70) and base [70, 100). The second write joins the
  // existing memory extent, giving 10 + 20 = 30 bytes, and leaves its last 10 bytes at their first
  // value.
  ASSERT_EQ(3u, d.diff->count);
  EXPECT_TRUE(d.diff->extents[1].in_memory);
  EXPECT_EQ(40u, d.diff->extents[1].start);
  EXPECT_EQ(30u, d.diff->extents[1].length);
  std::vector<uint8_t> expect = base.bytes;
  std::fill(expect.begin() + 40, expect.begin() + 60, 0x02);
  std::fill(expect.begin() + 60, expect.begin() + 70, 0x01);
  EXPECT_EQ(expect, d.All());
}

TEST(IoDiff, ChangeSizeToZeroAndBackGivesZeros) {
  MemStream base;
  base.bytes = Seq(100, 5);
  Diff d(&base);
  ASSERT_EQ(NO_ERROR, iod_change_size(d.diff, 0));
  // Growing must add zeros: the base still has its 100 bytes, but the cut to zero ended their part
  // in the stream.
  ASSERT_EQ(NO_ERROR, iod_change_size(d.diff, 50));
  EXPECT_EQ(std::vector<uint8_t>(50, 0), d.All());
}

TEST(IoDiff, ResetDropsChangesAndTakesTheNewBase) {
  MemStream base, other;
  base.bytes = Seq(100, 6);
  other.bytes = Seq(333, 7);
  Diff d(&base);
  std::vector<uint8_t> data(10, 0x44);
  BrmResult err = NO_ERROR;
  // Makes the stream 110 bytes long, so the later size of 333 shows that the edit has gone and the
  // new base's length is used.
  iod_insert(d.diff, data.data(), 10, 5, &err);
  brm_io io = other.Io(false);
  ASSERT_EQ(NO_ERROR, iod_reset_to_new_base(d.diff, &io));
  EXPECT_EQ(333u, iod_get_size(d.diff));
  EXPECT_EQ(other.bytes, d.All());
}

TEST(IoDiff, EmptyBaseLivesInMemory) {
  Diff d(nullptr);
  EXPECT_EQ(0u, iod_get_size(d.diff));
  std::vector<uint8_t> data = Seq(30, 8);
  BrmResult err = NO_ERROR;
  EXPECT_EQ(30u, iod_insert(d.diff, data.data(), 30, 0, &err));
  EXPECT_EQ(data, d.All());
}

TEST(IoDiff, FailedAllocationLeavesTheStreamAsItWas) {
  MemStream base;
  base.bytes = Seq(1000, 9);
  LimitedMem mem;
  mem.largest = 1 << 20;
  iod_open_params p{base.Io(false), mem.Mem()};
  io_diff* diff = nullptr;
  ASSERT_EQ(NO_ERROR, iod_open(&p, &diff));
  brm_io io;
  iod_get_io(diff, &io);
  std::vector<uint8_t> small(10, 0x42);
  BrmResult err = NO_ERROR;
  // The stream is now 1010 bytes: base, then memory at 500 to 509, then the rest of the base.
  ASSERT_EQ(10u, iod_insert(diff, small.data(), 10, 500, &err));
  // From here on larger requests are refused. The edits below need room for 5000 bytes or more, so
  // each has to fail before it changes the table.
  mem.largest = 64;
  std::vector<uint8_t> big(5000, 0x43);
  std::vector<uint8_t> before(iod_get_size(diff));
  ASSERT_EQ(NO_ERROR, io_read_exact(&io, before.data(), static_cast<unsigned>(before.size()), 0));
  EXPECT_EQ(0u, iod_write(diff, big.data(), 5000, 100, &err));
  EXPECT_EQ(generalErrMemoryError, err);
  err = NO_ERROR;
  // Offset 505 is inside the memory extent, so this insert fails at a different spot than the
  // write over the base does.
  EXPECT_EQ(0u, iod_insert(diff, big.data(), 5000, 505, &err));
  EXPECT_EQ(generalErrMemoryError, err);
  EXPECT_EQ(generalErrMemoryError, iod_change_size(diff, 90000));
  // A rearrangement is refused both for a run outside the stream and for memory it cannot have:
  // the new table and the copied run fit, the new bytes do not.
  const iod_piece outside[] = {{990, 30, nullptr}};
  EXPECT_EQ(generalErrIndexOutOfRange, iod_rearrange(diff, 0, 10, outside, 1));
  // Here it is the replaced range that is too long, by a single byte: 1000 + 11 = 1011.
  EXPECT_EQ(generalErrIndexOutOfRange, iod_rearrange(diff, 1000, 11, nullptr, 0));
  // A piece with null data names a run of the stream by offset and length; otherwise it brings new
  // bytes. The run 495 to 514 starts in the base, crosses the memory extent and ends in the base
  // again.
  const iod_piece pieces[] = {{495, 20, nullptr}, {0, 5000, big.data()}};
  mem.largest = 4096;
  EXPECT_EQ(generalErrMemoryError, iod_rearrange(diff, 200, 400, pieces, 2));
  std::vector<uint8_t> after(iod_get_size(diff));
  ASSERT_EQ(NO_ERROR, io_read_exact(&io, after.data(), static_cast<unsigned>(after.size()), 0));
  EXPECT_EQ(before, after);
  mem.largest = SIZE_MAX;
  iod_discard(&diff);
}

// Laying a range out again from runs of the stream keeps the base's runs in the base: only new bytes
// and bytes already in memory are held.
TEST(IoDiff, RearrangeKeepsRunsOfTheBaseInTheBase) {
  MemStream base;
  base.bytes = Seq(1000, 10);
  Diff d(&base);
  const uint8_t added[3] = {0xA1, 0xA2, 0xA3};
  const iod_piece pieces[] = {{600, 100, nullptr}, {0, 3, added}, {100, 50, nullptr}, {150, 20, nullptr}};
  // Replaces 600 bytes from offset 100 by 100 + 3 + 50 + 20 = 173 bytes, so 573 remain. The
  // pieces' offsets refer to the stream as it was before the call, which is why 600 still means
  // the base's byte 600.
  ASSERT_EQ(NO_ERROR, iod_rearrange(d.diff, 100, 600, pieces, 4));
  std::vector<uint8_t> expect(base.bytes.begin(), base.bytes.begin() + 100);
  expect.insert(expect.end(), base.bytes.begin() + 600, base.bytes.begin() + 700);
  expect.insert(expect.end(), added, added + 3);
  expect.insert(expect.end(), base.bytes.begin() + 100, base.bytes.begin() + 170);
  expect.insert(expect.end(), base.bytes.begin() + 700, base.bytes.end());
  EXPECT_EQ(expect, d.All());
  // Adds up what the overlay holds in memory. The three moved runs must still point into the base,
  // leaving only the three added bytes.
  unsigned held = 0;
  for (unsigned k = 0; k < d.diff->count; ++k) held += d.diff->extents[k].in_memory ? d.diff->extents[k].length : 0;
  EXPECT_EQ(3u, held);
}

TEST(IoDiff, KindsAreFoundThroughTheLayers) {
  MemStream base;
  Diff d(&base);
  EXPECT_EQ(&d.io, iod_get_base(&d.io, kBrmIoKindDiff));
  // The search goes on through the layers below and ends without a match, because the base is a
  // plain memory stream.
  EXPECT_EQ(nullptr, iod_get_base(&d.io, kBrmIoKindCache));
}

// Random reads, writes, inserts, deletes, rearrangements and size changes, including growth past the end, against a
// plain byte array. The base never changes.
TEST(IoDiff, RandomOperationsMatchAByteArray) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    MemStream base;
    base.bytes = Seq(rng() % 5000, round);
    const std::vector<uint8_t> original = base.bytes;
    std::vector<uint8_t> model = base.bytes;
    Diff d(&base);
    for (int op = 0; op < 400; ++op) {
      unsigned size = static_cast<unsigned>(model.size());
      // Reaches up to 199 bytes past the end, so edits beyond it are tried as well; adding 200
      // also keeps the modulus above zero for an empty stream.
      unsigned offset = rng() % (size + 200);
      // Three in four lengths are below 64, which cuts the stream into many small extents. The
      // others, up to 2999, span several of them.
      unsigned length = rng() % 4 ? rng() % 64 : rng() % 3000;
      std::vector<uint8_t> data = Seq(length, static_cast<int>(rng()));
      BrmResult err = NO_ERROR;
      switch (rng() % 7) {
        case 0: {
          std::vector<uint8_t> out(length);
          unsigned got = d.io.read(d.io.context, out.data(), length, offset, &err);
          unsigned expect = offset >= size ? 0 : std::min(length, size - offset);
          ASSERT_EQ(expect, got);
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin() + std::min(offset, size)));
          break;
        }
        case 1:
        case 2:
          ASSERT_EQ(length, d.io.write(d.io.context, data.data(), length, offset, &err));
          // A write of length zero leaves the size alone even past the end. A longer one fills the
          // gap before it with zeros.
          if (length) {
            if (offset + length > model.size()) model.resize(offset + length, 0);
            std::copy(data.begin(), data.end(), model.begin() + offset);
          }
          break;
        case 3:
          // An insert past the end first fills up to its offset with zeros, and one of length zero
          // changes nothing.
          ASSERT_EQ(length, iod_insert(d.diff, data.data(), length, offset, &err));
          if (length) {
            if (offset > model.size()) model.resize(offset, 0);
            model.insert(model.begin() + offset, data.begin(), data.end());
          }
          break;
        case 4:
          ASSERT_EQ(NO_ERROR, iod_delete(d.diff, offset, length));
          // A delete is clipped at the end of the stream, and one that starts past the end
          // succeeds without effect.
          if (offset < size) model.erase(model.begin() + offset, model.begin() + std::min(size, offset + length));
          break;
        case 5: {
          // Up to four pieces: runs of the stream as it stands and new bytes, about as long as
          // the stretch they replace.
          const unsigned from = std::min(offset, size);
          // Unlike a delete, a rearrangement refuses a range that runs outside the stream, so
          // start and length are clipped here first.
          const unsigned cut = std::min(length, size - from);
          std::vector<iod_piece> pieces;
          std::vector<uint8_t> laid;
          for (unsigned n = rng() % 5; n > 0; --n) {
            // An empty stream has no runs to take, and rng() % size would divide by zero.
            if (rng() % 3 == 0 || size == 0) {
              const unsigned k = rng() % static_cast<unsigned>(data.size() + 1);
              pieces.push_back(iod_piece{0, k, data.data()});
              laid.insert(laid.end(), data.begin(), data.begin() + k);
            } else {
              const unsigned at = rng() % size;
              // Gives 0 to 299 bytes and no more than are left after `at`, so the run stays inside
              // the stream. Empty pieces are allowed.
              const unsigned k = rng() % std::min(size - at + 1, 300u);
              pieces.push_back(iod_piece{at, k, nullptr});
              laid.insert(laid.end(), model.begin() + at, model.begin() + at + k);
            }
          }
          ASSERT_EQ(NO_ERROR, iod_rearrange(d.diff, from, cut, pieces.data(), static_cast<unsigned>(pieces.size())));
          // The model changes only after all pieces are collected, since their offsets refer to
          // the stream before the call.
          model.erase(model.begin() + from, model.begin() + from + cut);
          model.insert(model.begin() + from, laid.begin(), laid.end());
          break;
        }
        default: {
          unsigned new_size = rng() % 2 ? rng() % (size + 1) : size + rng() % 300;
          ASSERT_EQ(NO_ERROR, iod_change_size(d.diff, new_size));
          model.resize(new_size, 0);
        }
      }
      ASSERT_EQ(model.size(), iod_get_size(d.diff)) << "round " << round << " op " << op;
      // The table must stay gapless and in order: each extent starts where the one before it
      // ended, the first at 0, and none is empty, not even after empty pieces.
      unsigned at = 0;
      for (unsigned k = 0; k < d.diff->count; ++k) {
        ASSERT_EQ(at, d.diff->extents[k].start);
        ASSERT_GT(d.diff->extents[k].length, 0u);
        at += d.diff->extents[k].length;
      }
    }
    // Content is compared in full once a round, after 400 edits; size and table are checked after
    // each edit.
    ASSERT_EQ(model, d.All()) << "round " << round;
    ASSERT_EQ(original, base.bytes);
  }
}

}  // namespace
}  // namespace officina::test
