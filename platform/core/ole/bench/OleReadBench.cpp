// Reading speed of compound-file streams: every stream of the largest .xls of the corpus, and
// synthetic files whose regular and mini streams grow, to show that the cost stays linear.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/TestSupport.h"

namespace {

// Reads every stream below the storage with pieces of the given size; answers the bytes read.
uint64_t ReadAll(DHandleStruct* storage, std::vector<char>& buffer, int depth = 0) {
  uint64_t total = 0;
  for (unsigned long n = 0;; ++n) {
    _oledir dir;
    if (OleGetElement(storage, n, &dir) != 0) break;
    if (dir.type == 1 && depth < 16) {
      DHandleStruct* sub = nullptr;
      if (OleOpenStorage(storage, 0, &dir, &sub) == 0) {
        total += ReadAll(sub, buffer, depth + 1);
        OleCloseStorage(sub);
      }
      continue;
    }
    if (dir.type != 2) continue;
    DHandleStruct* stream = nullptr;
    if (OleOpenStream(storage, 0, &dir, &stream) != 0) continue;
    for (;;) {
      unsigned long count = 0;
      if (OleReadStream(stream, buffer.size(), buffer.data(), &count) != 0 || count == 0) break;
      total += count;
    }
    OleCloseStream(&stream);
  }
  return total;
}

void ReadFile(benchmark::State& state, const std::string& path, size_t piece) {
  std::vector<char> buffer(piece);
  uint64_t bytes = 0;
  for (auto _ : state) {
    VFile file;
    DHandleStruct* root = nullptr;
    if (file.Init(path.c_str()) != 0 || OleOpenDocFile(&file, 0, &root) != 0) {
      state.SkipWithError("cannot open the compound file");
      return;
    }
    bytes += ReadAll(root, buffer);
    OleCloseStorage(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

std::string LargestXls() {
  std::string best;
  uintmax_t bestSize = 0;
  for (const auto& path : officina::test::CorpusFiles({".xls"})) {
    std::vector<uint8_t> head;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    unsigned char sig[8] = {};
    std::fseek(f, 0, SEEK_SET);
    const bool compound = std::fread(sig, 1, 8, f) == 8 && sig[0] == 0xD0 && sig[1] == 0xCF;
    std::fclose(f);
    if (compound && size > 0 && uintmax_t(size) > bestSize) {
      bestSize = uintmax_t(size);
      best = path;
    }
  }
  return best;
}

void BM_EveryStreamOfTheLargestXls(benchmark::State& state) {
  static const std::string path = LargestXls();
  if (path.empty()) {
    state.SkipWithError("no .xls compound file in the corpus");
    return;
  }
  state.SetLabel(path.substr(path.rfind('/') + 1));
  ReadFile(state, path, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_EveryStreamOfTheLargestXls)->Arg(64)->Arg(4096)->Arg(65536);

// A compound file with `streams` streams of `size` bytes each, made once per shape.
std::string MakeFile(int streams, int size) {
  static std::string dir = officina::test::MakeTempDir();
  const std::string path = dir + "/made-" + std::to_string(streams) + "-" + std::to_string(size);
  const std::string contentPath = path + ".content";
  officina::test::WriteFileBytes(contentPath, std::vector<uint8_t>(size, 0x5A));
  VFile file, content;
  DHandleStruct* root = nullptr;
  if (file.Init(path.c_str()) != 0 || file.Create() != 0 || file.Open(VFile::kReadWrite) != 0 ||
      OleCreateDocFile(&file, &root) != 0 || content.Init(contentPath.c_str()) != 0 ||
      content.Open(VFile::kReadOnly) != 0) {
    return "";
  }
  for (int i = 0; i < streams; ++i) OleCreateStream(root, ("s" + std::to_string(i)).c_str(), &content);
  OleCloseStorage(root);
  return path;
}

// One regular stream of growing size, read 64 bytes at a time.
void BM_RegularStreamInSmallPieces(benchmark::State& state) {
  const std::string path = MakeFile(1, static_cast<int>(state.range(0)));
  ReadFile(state, path, 64);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegularStreamInSmallPieces)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

// A growing number of 4000-byte streams, all in the mini stream, read 64 bytes at a time.
void BM_MiniStreamsOfAGrowingFile(benchmark::State& state) {
  const std::string path = MakeFile(static_cast<int>(state.range(0)), 4000);
  ReadFile(state, path, 64);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MiniStreamsOfAGrowingFile)->RangeMultiplier(4)->Range(8, 512)->Complexity();

}  // namespace

BENCHMARK_MAIN();
