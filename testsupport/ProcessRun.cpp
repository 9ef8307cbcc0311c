/*
 * Starts a child with posix_spawnp, waits for it with wait4 and returns its status, times, memory
 * use and output in one record. The output travels through the log file, which is read back only
 * after the child has ended. A child that cannot be started or waited for gives an early return
 * with status -1, and ended, the usage figures and the output keep their defaults.
 */
#include "testsupport/ProcessRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>

extern char** environ;

namespace officina::test {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

ProcessRun RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
                      const std::string& log) {
  // Inherited entries that overrides names are left out before the new ones are added, so an
  // inherited A=1 with an override of 2 leaves only A=2.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (overrides.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
  }
  for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  // These pointers refer into argv and environment, so neither may change before the spawn. argv
  // needs at least the program, since args[0] is what gets started.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added: standard output must already be the log when
  // standard error becomes its copy. Sharing one open file, the two do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  ProcessRun run;
  pid_t pid = 0;
  run.started = MonotonicNanoseconds();
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.ended = MonotonicNanoseconds();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux gives ru_maxrss in kilobytes, so 2048 becomes 2.
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

}  // namespace officina::test
