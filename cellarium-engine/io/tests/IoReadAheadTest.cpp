/*
 * Puts a read-ahead view over an in-memory base and checks that what comes out of the view agrees
 * with the base's bytes, counts and error codes. The tests read through the view's brm_io or peek
 * straight at its window. The base counts the reads it serves, which lets one test bound how often
 * the view goes down to it. The base is reached through a pointer in its brm_io, so it has to stay
 * alive while the view is in use.
 */
#include <gtest/gtest.h>

#include <random>

#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/io/tests/MemStream.h"

namespace officina::test {
namespace {

// Without the k >> 8 term the bytes would repeat every 256, and a read from an offset wrong by 256
// would pass. Byte 0 is 0, while byte 256 is 3328 + 1, cut to 1.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(k * 13 + (k >> 8));
  return v;
}

// Owns one view for the length of a scope. The constructor checks with EXPECT because gtest's
// ASSERT returns from its function and cannot stand in a constructor.
struct View {
  io_readahead* view = nullptr;
  brm_io io{};
  explicit View(const brm_io& base) {
    brm_mem mem = SystemMem();
    EXPECT_EQ(NO_ERROR, ior_open(&base, &mem, &view));
    ior_get_io(view, &io);
  }
  ~View() { ior_discard(&view); }
};

// Every read answers as the base does: bytes, count and error code, also at and past the end.
TEST(IoReadAhead, ReadsAnswerAsTheBase) {
  MemStream base;
  base.bytes = Pattern(3 * kIoReadAheadWindow + 123);
  brm_io plain = base.Io(false);
  View v(plain);
  const unsigned size = static_cast<unsigned>(base.bytes.size());
  struct Case {
    unsigned offset, length;
  } cases[] = {
      {0, 4},
      {4, 100},
      {kIoReadAheadWindow - 2, 4},          // across the window's end
      {kIoReadAheadWindow, kIoReadAheadWindow},  // larger than a window refill serves
      {size - 4, 4},
      {size - 2, 4},  // short at the end
      {size, 4},      // at the end
      {size + 100, 1},
      {7, 0},
  };
  for (const Case& c : cases) {
    // The buffers are one byte longer than the request and prefilled alike, so comparing them
    // whole also catches bytes written past the length or past a short count.
    std::vector<uint8_t> got(c.length + 1, 0x55), want(c.length + 1, 0x55);
    BrmResult got_error = NO_ERROR, want_error = NO_ERROR;
    unsigned n = v.io.read(v.io.context, got.data(), c.length, c.offset, &got_error);
    unsigned m = plain.read(plain.context, want.data(), c.length, c.offset, &want_error);
    EXPECT_EQ(m, n) << c.offset << "+" << c.length;
    EXPECT_EQ(want_error, got_error) << c.offset << "+" << c.length;
    EXPECT_EQ(want, got) << c.offset << "+" << c.length;
  }
}

TEST(IoReadAhead, PeekShowsTheWindowOrNothing) {
  MemStream base;
  base.bytes = Pattern(2 * kIoReadAheadWindow);
  View v(base.Io(false));
  const unsigned size = static_cast<unsigned>(base.bytes.size());
  const uint8_t* bytes = ior_peek(v.view, 8, 100);
  ASSERT_NE(nullptr, bytes);
  // Compared before the next peek, since that one moves the window and this pointer need not show
  // offset 100 any longer.
  EXPECT_TRUE(std::equal(bytes, bytes + 8, base.bytes.begin() + 100));
  bytes = ior_peek(v.view, 8, kIoReadAheadWindow + 96);  // past the window: it moves
  ASSERT_NE(nullptr, bytes);
  EXPECT_TRUE(std::equal(bytes, bytes + 8, base.bytes.begin() + kIoReadAheadWindow + 96));
  EXPECT_NE(nullptr, ior_peek(v.view, 4, size - 4));
  // Two bytes are left here for a peek of four: a pointer alone cannot tell of a short count, so
  // the answer has to be null.
  EXPECT_EQ(nullptr, ior_peek(v.view, 4, size - 2));
  EXPECT_EQ(nullptr, ior_peek(v.view, 4, size + 10));
  EXPECT_EQ(nullptr, ior_peek(v.view, kIoReadAheadWindow / 2 + 1, 0));
}

TEST(IoReadAhead, RandomReadsMatchAndFewReachTheBase) {
  MemStream base;
  base.bytes = Pattern(200000);
  View v(base.Io(false));
  std::mt19937 rng(7);
  unsigned offset = 0;
  int reads = 0;
  while (offset < base.bytes.size()) {
    // Lengths of 1 to 40 average about 20, so the 200000 bytes take some 9800 reads and the bound
    // below allows the base fewer than about 98.
    unsigned length = 1 + rng() % 40;
    std::vector<uint8_t> got(length);
    BrmResult error = NO_ERROR;
    unsigned n = v.io.read(v.io.context, got.data(), length, offset, &error);
    unsigned expect = std::min<size_t>(length, base.bytes.size() - offset);
    ASSERT_EQ(expect, n);
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, base.bytes.begin() + offset));
    offset += length;
    ++reads;
  }
  // A front-to-back walk refills about once a window (plus the short read at the end).
  EXPECT_LT(base.reads, reads / 100);
}

TEST(IoReadAhead, WritesGoToTheBaseAndAreReadBack) {
  MemStream base;
  base.bytes = Pattern(1000);
  View v(base.Io(true));
  uint8_t first[4] = {};
  // Brings the old bytes at offset 10 into the view first, so that the read after the write would
  // show them if the window were left stale.
  ASSERT_EQ(NO_ERROR, io_read_exact(&v.io, first, 4, 10));
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_EQ(NO_ERROR, io_write_exact(&v.io, data, 4, 10));
  EXPECT_EQ(1, base.bytes[10]);
  uint8_t again[4] = {};
  ASSERT_EQ(NO_ERROR, io_read_exact(&v.io, again, 4, 10));
  EXPECT_EQ(0, std::memcmp(again, data, 4));
  ASSERT_EQ(NO_ERROR, v.io.change_size(v.io.context, 2000));
  EXPECT_EQ(2000u, v.io.get_size(v.io.context));
  // Offset 1500 lies in the grown part, which ChangeSize fills with 0xEE; a view still going by
  // the old 1000 bytes would report the end of the file.
  ASSERT_EQ(NO_ERROR, io_read_exact(&v.io, again, 4, 1500));
  EXPECT_EQ(0xEE, again[0]);
}

TEST(IoReadAhead, ReadOnlyBaseGivesAReadOnlyView) {
  MemStream base;
  base.bytes = Pattern(100);
  View v(base.Io(false));
  EXPECT_EQ(nullptr, v.io.write);
  EXPECT_EQ(nullptr, v.io.change_size);
  const uint8_t data[1] = {9};
  EXPECT_EQ(vfileErrReadOnly, io_write_exact(&v.io, data, 1, 0));
}

TEST(IoReadAhead, LayerLookupsAnswerAsTheBase) {
  MemStream file;
  file.bytes = Pattern(5000);
  iod_open_params params{file.Io(false), SystemMem()};
  io_diff* diff = nullptr;
  ASSERT_EQ(NO_ERROR, iod_open(&params, &diff));
  brm_io top{};
  iod_get_io(diff, &top);
  {
    // The view gets a scope of its own so that it is discarded before the diff layer it stands on.
    View v(top);
    brm_io* layer = brm_io_get_layer(&v.io, kBrmIoKindDiff);
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(diff, layer->context);
    EXPECT_EQ(nullptr, brm_io_get_layer(&v.io, kBrmIoKindCache));
  }
  iod_discard(&diff);
}

// A base that fails part-way: the view hands back the bytes before the damage and the base's error.
TEST(IoReadAhead, ABaseErrorReachesTheReader) {
  struct Failing {
    MemStream inner;
    unsigned fail_at = 0;
    static unsigned Read(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
      auto* f = static_cast<Failing*>(c);
      if (offset >= f->fail_at) {
        if (error) *error = oleErrCorruptFile;
        return 0;
      }
      // Cuts the request at the damage: 16 bytes at 5990 become 10. The inner stream then sees a
      // request it can fill, and the shortage is reported below as corruption, not as the end of
      // the file.
      unsigned n = std::min(length, f->fail_at - offset);
      n = MemStream::Read(&f->inner, buffer, n, offset, error);
      if (n < length && error) *error = oleErrCorruptFile;
      return n;
    }
    static unsigned Size(void* c) { return MemStream::Size(&static_cast<Failing*>(c)->inner); }
  } failing;
  failing.inner.bytes = Pattern(10000);
  failing.fail_at = 6000;
  View v(brm_io{Failing::Read, nullptr, Failing::Size, nullptr, nullptr, &failing});
  uint8_t buffer[16] = {};
  // A refill may run into the damage at 6000, but these 16 bytes lie before it, so the error must
  // not reach a reader who did not ask for damaged bytes.
  EXPECT_EQ(NO_ERROR, io_read_exact(&v.io, buffer, 16, 5000));
  EXPECT_EQ(failing.inner.bytes[5000], buffer[0]);
  EXPECT_EQ(oleErrCorruptFile, io_read_exact(&v.io, buffer, 16, 5990));
  EXPECT_EQ(oleErrCorruptFile, io_read_exact(&v.io, buffer, 4, 7000));
}

TEST(IoReadAhead, OpenChecksItsArguments) {
  MemStream base;
  brm_io io = base.Io(false);
  brm_mem mem = SystemMem();
  io_readahead* view = nullptr;
  EXPECT_EQ(generalErrNULLPointer, ior_open(nullptr, &mem, &view));
  EXPECT_EQ(generalErrNULLPointer, ior_open(&io, nullptr, &view));
  LimitedMem tight;
  tight.largest = 1000;
  brm_mem small = tight.Mem();
  EXPECT_EQ(generalErrMemoryError, ior_open(&io, &small, &view));
  EXPECT_EQ(nullptr, view);
  ior_discard(&view);
}

}  // namespace
}  // namespace officina::test
