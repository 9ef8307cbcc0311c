// Opening a large workbook and reading every cell: 60,000 rows of 20 columns made by LibreOffice
// (numbers, texts and one formula column in four), against python3-xlrd doing the same in the same
// run. Reports the time, the engine's peak heap and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "testsupport/TestSupport.h"

namespace {

// The engine's memory callbacks with a count of live and peak bytes.
struct CountingMem {
  std::atomic<size_t> live{0};
  size_t peak = 0;
  static constexpr size_t kHeader = 16;
  static void* Alloc(void* c, size_t n) {
    auto* m = static_cast<CountingMem*>(c);
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (p == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(p) = n;
    m->Add(n);
    return p + kHeader;
  }
  static void Free(void* c, void* block) {
    if (block == nullptr) return;
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    static_cast<CountingMem*>(c)->live -= *reinterpret_cast<size_t*>(p);
    std::free(p);
  }
  static void* Realloc(void* c, void* block, size_t n) {
    if (block == nullptr) return Alloc(c, n);
    auto* m = static_cast<CountingMem*>(c);
    auto* p = static_cast<unsigned char*>(block) - kHeader;
    const size_t old = *reinterpret_cast<size_t*>(p);
    auto* q = static_cast<unsigned char*>(std::realloc(p, n + kHeader));
    if (q == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(q) = n;
    m->live -= old;
    m->Add(n);
    return q + kHeader;
  }
  // What the host really has, as the engine would see it without the counting.
  static uint64_t Available(void*) {
    brm_mem system{};
    cel_os_get_mem(&system);
    return system.available(system.context);
  }
  void Add(size_t n) {
    live += n;
    if (live > peak) peak = live;
  }
  brm_mem Mem() { return brm_mem{Alloc, Free, Realloc, Available, this}; }
};

std::string Workbook() {
  const char* given = std::getenv("OFFICINA_BENCH_XLS");
  if (given != nullptr) return given;
  const std::string path = std::string(OFFICINA_BINARY_DIR) + "/bench-open-60000x20.xls";
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(path, &probe)) {
    const std::string script = officina::test::SourceDir() + "/cellarium-engine/open/bench/make_bench_workbook.py";
    std::string out;
    officina::test::RunPython(script, {path, "60000"}, &out);
  }
  return path;
}

// Seconds xlrd takes to open the workbook and read every cell, measured inside Python.
double XlrdSeconds(const std::string& path) {
  const std::string script = std::string(OFFICINA_BINARY_DIR) + "/bench-open-xlrd.py";
  std::vector<uint8_t> text;
  const std::string body =
      "import sys, time, xlrd\n"
      "start = time.perf_counter()\n"
      "book = xlrd.open_workbook(sys.argv[1])\n"
      "n = 0\n"
      "for s in book.sheets():\n"
      "    for r in range(s.nrows):\n"
      "        for v in s.row_values(r):\n"
      "            n += 1\n"
      "print(time.perf_counter() - start)\n";
  officina::test::WriteFileBytes(script, std::vector<uint8_t>(body.begin(), body.end()));
  std::string out;
  if (officina::test::RunPython(script, {path}, &out) != 0) return 0;
  return std::strtod(out.c_str(), nullptr);
}

void BM_OpenAndReadEveryCell(benchmark::State& state) {
  const std::string path = Workbook();
  officina::test::MemStream file;
  if (!officina::test::ReadFileBytes(path, &file.bytes)) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return;
  }
  const std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide_dir(dir.begin(), dir.end());
  wide_dir.push_back(0);
  CountingMem mem;
  size_t cells = 0;
  for (auto _ : state) {
    xls_pool pool{};
    pool.document = file.Io(false);
    pool.working_directory = wide_dir.data();
    pool.name_temp_file = cel_os_name_temp_file;
    pool.mem = mem.Mem();
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
    if (rc != NO_ERROR) {
      state.SkipWithError(("xls_open failed: " + std::to_string(rc)).c_str());
      return;
    }
    cells = 0;
    for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
      cel_cell_cache_t* cache = &wb->sheets[s]->cells;
      const uint32_t count = cel_cell_cache_count(cache);
      for (uint32_t i = 0; i < count; ++i) {
        BrmResult rc = NO_ERROR;
        xls_cell_t* cell = cel_cell_cache_access(cache, i, &rc);
        if (cell != nullptr) {
          const xls_basic_value_t* basic = nullptr;
          xls_basic_value(&cell->value, &basic);
          benchmark::DoNotOptimize(basic);
          ++cells;
          cel_cell_cache_release(cell);
        }
      }
    }
    xls_open_release(&wb);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["engine_peak_MB"] = static_cast<double>(mem.peak) / (1 << 20);
  state.counters["process_peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["xlrd_s"] = XlrdSeconds(path);
}
BENCHMARK(BM_OpenAndReadEveryCell)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
