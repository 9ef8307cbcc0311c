// Reading one large chart part into the chart model: a clustered column chart of 8 series of 5,000
// cached points each, with text categories (make_chart_bench_part.py), through the stand-alone chart
// reader, against python3-openpyxl reading the same part into its chart objects in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "cellarium-engine/xlsx/XlxChartLntr.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::bench::PeerRun;
using officina::bench::ResetPeakRss;
using officina::bench::StatusKb;

constexpr int kSeries = 8;
constexpr int kPoints = 5000;

std::string ChartPart() {
  return officina::bench::MadeFile("bench-chart-" + std::to_string(kSeries) + "x" + std::to_string(kPoints) + ".xml",
                                   "cellarium-engine/xlsx/bench/make_chart_bench_part.py",
                                   {std::to_string(kSeries), std::to_string(kPoints)});
}

// openpyxl's own chart reading: the part's tree into its chart space, then into the chart with its
// series, each cached point counted.
PeerRun OpenpyxlChart(const std::string& path) {
  return officina::bench::RunPeer("openpyxl-chart",
                                  "from openpyxl.chart.chartspace import ChartSpace\n"
                                  "from openpyxl.chart.reader import read_chart\n"
                                  "from openpyxl.xml.functions import fromstring\n",
                                  "space = ChartSpace.from_tree(fromstring(open(sys.argv[1], 'rb').read()))\n"
                                  "chart = read_chart(space)\n"
                                  "n = 0\n"
                                  "for s in chart.series:\n"
                                  "    n += len(s.val.numRef.numCache.pt) + len(s.cat.strRef.strCache.pt)\n",
                                  path);
}

// The cached points of the model: values and categories of every series.
long Points(const cel_chart_t& chart) {
  long points = 0;
  for (uint32_t s = 0; s < cel_chart_series_count(&chart); ++s) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart, s);
    points += chart_data_count(chart_role_data(series, CHART_ROLE_Y)) + chart_data_count(chart_role_data(series, CHART_ROLE_X));
  }
  return points;
}

void BM_ChartPartRead(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  const std::string path = ChartPart();
  if (!officina::test::ReadFileBytes(path, &bytes)) {
    state.SkipWithError("no benchmark chart part");
    return;
  }
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  malloc_trim(0);
  ResetPeakRss();
  const size_t base_kb = StatusKb("VmRSS:");
  long points = -1;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cel_chart_t chart{};
    xlsx_fuzz::BytesInput input{bytes.data(), bytes.size()};
    const BrmResult rc = cel_xlx_get_chart_file_lntr(&chart, xlsx_fuzz::BytesInput::Read, &input, &pool, nullptr);
    points = rc == NO_ERROR ? Points(chart) : -1;
    xls_free_chart(&chart);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != NO_ERROR) {
      state.SkipWithError(("the chart reader failed: " + std::to_string(rc)).c_str());
      return;
    }
  }
  const PeerRun peer = OpenpyxlChart(path);
  const double mean = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  if (mean > 0) state.counters["times_faster_than_openpyxl"] = peer.seconds / mean;
  state.counters["points"] = static_cast<double>(points);
  state.counters["rss_growth_MB"] = static_cast<double>(StatusKb("VmHWM:") - base_kb) / 1024;
  state.counters["openpyxl_s"] = peer.seconds;
  state.counters["openpyxl_growth_MB"] = peer.peak_mb - peer.interpreter_mb;
}

BENCHMARK(BM_ChartPartRead)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
