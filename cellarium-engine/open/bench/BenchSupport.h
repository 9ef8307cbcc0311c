// What the opening and saving benchmarks share: their workbooks, made once by a script into the build
// tree; reading every cell of a sheet; the program's road through cel_open_file, timed; and what they
// report beside a peer reader (the peer's time and memory for the same work, measured inside Python in
// the same run, and this process's own resident size).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/model/CellCache.h"
#include "testsupport/TestSupport.h"

namespace officina::bench {

// The build tree's file of that name, made first by the repository's script (run with args after the
// output path) when it is missing; a file that could not be made is simply absent.
inline std::string MadeFile(const std::string& name, const std::string& script, const std::vector<std::string>& args) {
  const std::string path = std::string(OFFICINA_BINARY_DIR) + "/" + name;
  if (!std::ifstream(path).good()) {
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::string out;
    officina::test::RunPython(officina::test::SourceDir() + "/" + script, all, &out);
  }
  return path;
}

// Every cell of a sheet's cache read once; the number read.
inline long ReadCacheCells(cel_cell_cache_t* cache) {
  long cells = 0;
  const uint32_t count = cel_cell_cache_count(cache);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult error = NO_ERROR;
    xls_cell_t* cell = cel_cell_cache_access(cache, i, &error);
    if (cell == nullptr) continue;
    const xls_basic_value_t* basic = nullptr;
    xls_basic_value(&cell->value, &basic);
    benchmark::DoNotOptimize(basic);
    ++cells;
    cel_cell_cache_release(cell);
  }
  return cells;
}

struct PeerRun {
  double seconds = 0;
  double cpu_seconds = 0;     // the processor time it took (user and system), which a shared machine's load changes less
  double peak_mb = 0;         // the process's peak resident size
  double interpreter_mb = 0;  // its resident size after importing the peer, before opening
  long minor_faults = 0;      // its page faults served without the disk while it worked
};

// A peer reading the document at path: imports is the Python that loads the peer, work reads every
// cell of sys.argv[1]. Measured once per peer and document. The peak is the kernel's high-water mark
// of Python's own memory: the rusage maximum would also count what the process had when it was forked
// from this one.
inline PeerRun RunPeer(const std::string& name, const std::string& imports, const std::string& work,
                       const std::string& path) {
  static std::map<std::string, PeerRun> runs;
  const std::string key = name + "\n" + path;
  auto found = runs.find(key);
  if (found != runs.end()) return found->second;
  const std::string script = std::string(OFFICINA_BINARY_DIR) + "/bench-open-" + name + ".py";
  const std::string body =
      "import resource, sys, time\n" + imports +
      "\n"
      "def status_kb(field):\n"
      "    for line in open('/proc/self/status'):\n"
      "        if line.startswith(field):\n"
      "            return int(line.split()[1])\n"
      "    return 0\n"
      "base = status_kb('VmRSS:')\n"
      "start = time.perf_counter()\n"
      "cpu_start = time.process_time()\n"
      "faults_start = resource.getrusage(resource.RUSAGE_SELF).ru_minflt\n" +
      work +
      "seconds = time.perf_counter() - start\n"
      "cpu_seconds = time.process_time() - cpu_start\n"
      "faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults_start\n"
      "print(seconds, status_kb('VmHWM:'), base, cpu_seconds, faults)\n";
  officina::test::WriteFileBytes(script, std::vector<uint8_t>(body.begin(), body.end()));
  std::string out;
  PeerRun run;
  if (officina::test::RunPython(script, {path}, &out) == 0) {
    double peak_kb = 0;
    double base_kb = 0;
    std::sscanf(out.c_str(), "%lf %lf %lf %lf %ld", &run.seconds, &peak_kb, &base_kb, &run.cpu_seconds,
                &run.minor_faults);
    run.peak_mb = peak_kb / 1024;
    run.interpreter_mb = base_kb / 1024;
  }
  runs[key] = run;
  return run;
}

// The processor time this process has used so far, in seconds: on a machine others load, it moves far
// less than the clock on the wall.
inline double ProcessCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// The times of a benchmark's iterations (on the clock and in processor time, summed) beside the
// peer's: both means, the peer's, and how many times faster on either count.
inline void ReportBesidePeer(benchmark::State& state, const std::string& peer_name, double seconds,
                             double cpu_seconds, const PeerRun& peer) {
  const double runs = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  const double mean = seconds / runs;
  const double cpu_mean = cpu_seconds / runs;
  if (mean > 0) state.counters["times_faster_than_" + peer_name] = peer.seconds / mean;
  if (cpu_mean > 0) state.counters["cpu_times_faster_than_" + peer_name] = peer.cpu_seconds / cpu_mean;
  state.counters["cpu_s"] = cpu_mean;
  state.counters[peer_name + "_s"] = peer.seconds;
  state.counters[peer_name + "_cpu_s"] = peer.cpu_seconds;
}

// LibreOffice writing a number into the cell at (row, column) of the first sheet and storing the
// workbook through its filter (save/bench/lo_save_peer.py), iterations times in one office: the mean
// time on the clock and in the office's processes per save; zero when LibreOffice is missing.
inline PeerRun LibreOfficeSave(const std::string& path, int row, int column, int iterations,
                               const std::string& filter, const std::string& extension) {
  PeerRun run;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/save/bench/lo_save_peer.py";
  std::string out;
  if (officina::test::RunPython(script, {path, std::to_string(row), std::to_string(column), std::to_string(iterations),
                                         filter, extension},
                                &out) != 0) {
    return run;
  }
  // The figures are the last line; the office may say other things before it.
  const size_t end = out.find_last_not_of("\n");
  const size_t start = end == std::string::npos ? std::string::npos : out.rfind('\n', end);
  const std::string last = out.substr(start == std::string::npos ? 0 : start + 1);
  if (std::sscanf(last.c_str(), "%lf %lf", &run.seconds, &run.cpu_seconds) != 2) run = PeerRun{};
  return run;
}

// A number from /proc/self/status, in kB.
inline size_t StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0) return std::strtoul(line.c_str() + n, nullptr, 10);
  }
  return 0;
}

// Restarts the kernel's peak resident count at the current size.
inline void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// What the program's road took over a benchmark's iterations.
struct CelOpenRun {
  long cells = -1;           // read by the last iteration
  double seconds = 0;        // on the clock, summed
  double cpu_seconds = 0;    // processor time, summed
  size_t rss_growth_kb = 0;  // the peak resident size above the size before the first open
};

// The program's road: a file instance in its default configuration, cel_open_file of the document on
// disk (checksum, working files, the workbook and the first view), every cell read by read_cells, the
// document closed. Each iteration pays the whole open, as a user does. False, with the benchmark
// skipped and told why, when the document is missing or a step fails.
inline bool TimeCelOpenFile(benchmark::State& state, const std::string& path, long (*read_cells)(xls_file*),
                            CelOpenRun* run) {
  if (!std::ifstream(path).good()) {
    state.SkipWithError("no benchmark workbook (LibreOffice needed to make it)");
    return false;
  }
  const std::u16string wide_dir = officina::test::Wide(officina::test::MakeTempDir());
  const std::u16string wide_path = officina::test::Wide(path);
  cel_file* file = nullptr;
  if (cel_get_file_instance(nullptr, officina::test::U16(wide_dir), &file) != 0) {
    state.SkipWithError("no file instance");
    return false;
  }
  malloc_trim(0);
  ResetPeakRss();
  const size_t base_kb = StatusKb("VmRSS:");
  bool opened = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ProcessCpuSeconds();
    uint32_t signature[2] = {0, 0};
    const cel_result rc = cel_open_file(file, officina::test::U16(wide_path), nullptr, signature);
    if (rc != 0) {
      state.SkipWithError(("cel_open_file failed: " + std::to_string(rc)).c_str());
      opened = false;
      break;
    }
    run->cells = read_cells(file->workbook);
    cel_close_file(file);
    run->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run->cpu_seconds += ProcessCpuSeconds() - cpu_start;
  }
  run->rss_growth_kb = StatusKb("VmHWM:") - base_kb;
  cel_release_file_instance(&file);
  return opened;
}

}  // namespace officina::bench
