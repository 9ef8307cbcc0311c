// Runs a program as a process of its own and measures it: its wall time on the monotonic clock, its
// processor time and its peak resident size. For benchmarks that time whole processes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace officina::test {

// The machine's monotonic clock in nanoseconds.
long long MonotonicNanoseconds();

struct ProcessRun {
  int status = -1;         // the exit status, or -1 when the process did not end normally
  long long started = 0;   // monotonic nanoseconds just before the process was started
  long long ended = 0;     // and once it had ended
  double peak_mb = 0;      // its peak resident size (the largest of its processes)
  double cpu_s = 0;        // processor time (user and system) of it and the children it waited for
  std::string output;      // what it wrote to standard output and standard error
};

// Runs argv (found on the PATH) with the environment changed by overrides, its output going to log;
// waits for it.
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
                      const std::string& log);

}  // namespace officina::test
