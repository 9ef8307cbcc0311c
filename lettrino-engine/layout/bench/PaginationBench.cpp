// How fast the word layout goes: characters laid out per second over 50 and 500 pages of fake text
// (about 3,000 characters a page) on the fixed-metric canvas, chunk by chunk as the program does it.
// The goal is the same rate per character at both sizes: nothing in the layout grows with the story.
// Beside it, pixel queries near the previous one over the laid-out 500 pages: the blocks the
// vertical list walks per query (the goal is a few, never a walk from the top).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace {

using namespace lettrino;

std::string Pages(int pages) {
  static const char* const kWords[] = {"the", "layout", "of", "words", "breaking", "where", "lines", "end",
                                       "paragraph", "in", "a", "column", "measured", "printer"};
  std::mt19937 random(50);
  std::string text;
  while (text.size() < static_cast<size_t>(pages) * 3000) {
    const int n = 20 + static_cast<int>(random() % 120);
    for (int w = 0; w < n; ++w) {
      if (w != 0) text += ' ';
      text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    text += '\r';
  }
  return text;
}

const ltn_pagination_settings kSettings{0, 620, 1, 480, 600, 1, 72, 0};

// Lays the whole main story out, chunk by chunk.
void LayOutAll(IDataProvider* doc, testing::LayoutHarness* harness, DPagination* pagination) {
  pagination->Init(nullptr, doc, nullptr, harness->manager);
  pagination->SetWordWrapLayout(kSettings);
  uint32_t progress = 0;
  while (pagination->PaginateNextChunk(&progress) == NO_ERROR) {
  }
  benchmark::DoNotOptimize(progress);
}

void LayOut(benchmark::State& state) {
  const std::string text = Pages(static_cast<int>(state.range(0)));
  testing::FakeDataProvider doc(text);
  for (auto _ : state) {
    testing::LayoutHarness harness;
    DPagination pagination;
    LayOutAll(&doc, &harness, &pagination);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(LayOut)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void NearbyQueries(benchmark::State& state) {
  testing::FakeDataProvider doc(Pages(500));
  testing::LayoutHarness harness;
  DPagination pagination;
  LayOutAll(&doc, &harness, &pagination);
  DVerticalBlockList* list = pagination.Blocks(0)->Top();
  const int32_t total = list->GetTotalHeight();
  std::mt19937 random(7);
  int32_t y = total / 2;
  uint64_t queries = 0;
  const uint64_t walkedBefore = list->BlocksWalked();
  for (auto _ : state) {
    y = std::max(0, std::min(total - 1, y + static_cast<int32_t>(random() % 801) - 400));  // a screen's scroll
    uint32_t index = 0;
    list->GetIndexForPixelPos(y, &index);
    benchmark::DoNotOptimize(index);
    ++queries;
  }
  state.counters["blocks_walked_per_query"] =
      static_cast<double>(list->BlocksWalked() - walkedBefore) / static_cast<double>(queries == 0 ? 1 : queries);
}
BENCHMARK(NearbyQueries);

}  // namespace

BENCHMARK_MAIN();
