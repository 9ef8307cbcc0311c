// One open of a document in a process of its own, as a user's first open after starting the program:
// the file's pages are in the system's cache, but the process has never touched the memory the open
// needs, so every page the workbook takes is a first-touch fault. The benchmark process starts itself
// again with kColdOpenFlag and the document; that child opens it through cel_open_file, reads every
// cell, and prints what it took on one line, which the parent reads back.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/open/bench/BenchSupport.h"
#include "testsupport/TestSupport.h"

namespace officina::bench {

constexpr const char* kColdOpenFlag = "--cold-open";

// What one cold open and read took, from the child's own counts.
struct ColdOpenRun {
  long cells = -1;
  double seconds = 0;      // on the clock, from just before the open to the last cell read
  double cpu_seconds = 0;  // processor time (user and system) over the same span
  long minor_faults = 0;   // page faults served without the disk (first touches), over the same span
  long major_faults = 0;   // page faults that read the disk
  double base_mb = 0;           // resident size before the open, with the libraries loaded
  double peak_growth_mb = 0;    // the peak resident size above base_mb
  double resident_growth_mb = 0;  // the resident size after the last cell read, above base_mb
};

// The child's side: opens path, reads every cell with read_cells, prints the figures and closes. The
// process's exit status: 0, or 1 when a step failed.
inline int ColdOpenChild(const std::string& path, long (*read_cells)(xls_file*)) {
  const std::string dir = officina::test::MakeTempDir();
  const std::u16string wide_dir = officina::test::Wide(dir);
  const std::u16string wide_path = officina::test::Wide(path);
  cel_file* file = nullptr;
  if (cel_get_file_instance(nullptr, officina::test::U16(wide_dir), &file) != 0) return 1;
  const size_t base_kb = StatusKb("VmRSS:");
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuSeconds();
  uint32_t signature[2] = {0, 0};
  const cel_result rc = cel_open_file(file, officina::test::U16(wide_path), nullptr, signature);
  const long cells = rc == 0 ? read_cells(file->workbook) : -1;
  const double cpu_seconds = ProcessCpuSeconds() - cpu_start;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const size_t peak_kb = StatusKb("VmHWM:");
  const size_t resident_kb = StatusKb("VmRSS:");
  std::printf("%ld %.6f %.6f %ld %ld %zu %zu %zu\n", cells, seconds, cpu_seconds, after.ru_minflt - before.ru_minflt,
              after.ru_majflt - before.ru_majflt, base_kb, peak_kb, resident_kb);
  std::fflush(stdout);
  if (rc == 0) cel_close_file(file);
  cel_release_file_instance(&file);
  rmdir(dir.c_str());
  return rc == 0 ? 0 : 1;
}

// The parent's side: runs this program again as a child on path; false when the child failed.
inline bool RunColdOpen(const std::string& path, ColdOpenRun* run) {
  std::string out;
  if (officina::test::RunCommand({"/proc/self/exe", kColdOpenFlag, path}, &out) != 0) return false;
  size_t base_kb = 0;
  size_t peak_kb = 0;
  size_t resident_kb = 0;
  if (std::sscanf(out.c_str(), "%ld %lf %lf %ld %ld %zu %zu %zu", &run->cells, &run->seconds, &run->cpu_seconds,
                  &run->minor_faults, &run->major_faults, &base_kb, &peak_kb, &resident_kb) != 8) {
    return false;
  }
  run->base_mb = static_cast<double>(base_kb) / 1024;
  run->peak_growth_mb = static_cast<double>(peak_kb - base_kb) / 1024;
  run->resident_growth_mb = static_cast<double>(resident_kb - base_kb) / 1024;
  return run->cells >= 0;
}

}  // namespace officina::bench
