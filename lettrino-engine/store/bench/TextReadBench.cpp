// Opening a LibreOffice-made document of about 10 MB of text and reading every character of its main
// story piece by piece, beside antiword printing the same file in the same run (goal: no slower).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/tests/support/BigDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/TestSupport.h"

namespace {

// The static is built on the first call and shared by both benchmarks, so the document is made
// once; an empty path means that it could not be made.
const std::string& Document() {
  static const std::string path = lettrino::test::BigDocument();
  return path;
}

void OpenAndReadEveryCharacter(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  // Created before the timing loop, so making the folder is not measured.
  const std::string folder = officina::test::MakeTempDir();
  size_t characters = 0;
  for (auto _ : state) {
    // Fresh objects in every iteration make the opening and loading part of the measured time.
    lettrino::test::StoreDocument doc;
    lettrino::DPieceTable pieces;
    lettrino::DTextObject text;
    unsigned size = 0;
    if (doc.Open(Document(), folder) != NO_ERROR || doc.WordStream()->GetSize(&size) != NO_ERROR ||
        pieces.Load(doc.Params(), size) != NO_ERROR || text.Load(doc.Params(), doc.WordStream(), 0, size) != NO_ERROR) {
      state.SkipWithError("the document did not open");
      return;
    }
    const auto length = static_cast<uint32_t>(doc.Fib()->GetMainTextCount());
    std::u16string chunk;
    characters = 0;
    for (uint32_t cp = 0; cp < length;) {
      uint32_t first = 0, end = 0;
      lettrino::wdPCD pcd;
      if (pieces.GetPieceByCharacter(cp, nullptr, &first, &end, nullptr, nullptr, &pcd) != NO_ERROR) break;
      // A piece may run past the main story, and a chunk is at most 4096 characters. With a piece
      // of 0 to 10000 and a length of 9000, the chunks end at 4096, 8192 and 9000, and the piece
      // is looked up again for each.
      const uint32_t stop = std::min({end, length, cp + 4096});
      chunk.clear();
      // The length is in bytes, so the character count is multiplied by the piece's width.
      text.GetText(lettrino::DPieceTable::CP2FC(cp, pcd, first), (stop - cp) * pcd.BytesPerChar(),
                   !pcd.IsCompressed(), &chunk);
      characters += chunk.size();
      cp = stop;
    }
    // Keeps the compiler from dropping the reading as unused work.
    benchmark::DoNotOptimize(characters);
    pieces.UnLoad(true);
  }
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(OpenAndReadEveryCharacter)->Unit(benchmark::kMillisecond);

void Antiword(benchmark::State& state) {
  if (Document().empty()) {
    state.SkipWithError("LibreOffice did not make the document");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    // The measured time includes starting the process and collecting its output.
    if (officina::test::RunCommand({"/usr/bin/antiword", "-w", "0", Document()}, &out) != 0) {
      state.SkipWithError("antiword failed");
      return;
    }
    bytes = out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(Antiword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
