// Inflates arbitrary bytes: the first byte picks the mode (bit 0: raw deflate, bit 1: a given size),
// the next four seed the reads: sizes from 1 to 70,000, seeks forward and back between them. The rest
// is the compressed stream. Output is bounded, so a small input that claims gigabytes stays fast.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/zip/VZlibStream.h"
#include "testsupport/MemoryStream.h"

namespace {

constexpr size_t kMostOutput = 4u << 20;
constexpr int kMostBackwardSeeks = 4;

uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  uint32_t random = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
  officina::test::MemoryStream source(data + 5, size - 5);
  VZlibStream* z = new VZlibStream;
  const bool raw = (mode & 1) != 0;
  const unsigned given = NextRandom(&random) % 200000;
  BrmResult result = raw ? ((mode & 2) ? z->InitNoHeader(&source, given) : z->InitNoHeader(&source)) : z->Init(&source);
  std::vector<uint8_t> buffer(70000);
  size_t produced = 0;
  int backward = 0;
  for (int step = 0; result == NO_ERROR && step < 200 && produced < kMostOutput; ++step) {
    const uint32_t pick = NextRandom(&random);
    unsigned position = 0;
    z->Tell(&position);
    if (pick % 8 == 0 && backward < kMostBackwardSeeks) {
      ++backward;
      z->Seek(position / 2, IBrmStream::kFromStart);
    } else if (pick % 8 == 1) {
      z->Seek(pick % 5000, IBrmStream::kFromCurrent);
    }
    const unsigned n = 1 + NextRandom(&random) % (pick % 3 == 0 ? 70000 : 1100);
    unsigned got = 0;
    result = z->Read(n, buffer.data(), &got);
    produced += got;
    if (result == NO_ERROR && got < n && pick % 4 != 0) break;
  }
  unsigned total = 0;
  z->GetSize(&total);
  z->ReleaseStream();
  return 0;
}
