/*
 * Runs LibreOffice for the tests through Python scripts whose answers are cached, and looks after
 * the office those scripts share. Sharing rests on this process's id: it is exported to the
 * scripts and is part of the name of the folder where the office's state is read.
 * ShareOneOfficePerRun has to come before the first script, and StopSharedOffice after the last.
 */
#include "testsupport/LibreOffice.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

const char kLibreOfficeAbsent[] = "LibreOffice is absent (packages libreoffice-calc-nogui and python3-uno)";

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The folder lo_session.py keeps the shared office of this process in (its _SharedOffice).
std::string SharedOfficeHome() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/lo-shared-" + std::to_string(::getpid());
}

// Waits up to the given tenths of a second for the child to end; true when it has.
bool Reaped(pid_t child, int tenths) {
  for (int k = 0; k < tenths; ++k) {
    const pid_t done = ::waitpid(child, nullptr, WNOHANG);
    // ECHILD means there is no such child to wait for, which counts as ended.
    if (done == child || (done < 0 && errno == ECHILD)) return true;
    ::usleep(100000);
  }
  return false;
}

}  // namespace

int RunOracleOnOfficeCopies(const std::vector<std::string>& inputs, const std::string& filter,
                            const std::string& extension, const std::string& script,
                            const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> words{filter, extension};
  words.insert(words.end(), inputs.begin(), inputs.end());
  // The "--" separates the input files from the script and its own arguments.
  words.push_back("--");
  words.push_back(script);
  words.insert(words.end(), args.begin(), args.end());
  return RunPythonCached(SourceDir() + "/testsupport/lo_copies.py", words, output);
}

// As a subreaper, this process inherits descendants whose parent has ended, which is what lets
// StopSharedOffice wait for an office that a script started.
void ShareOneOfficePerRun() {
  ::setenv("OFFICINA_OFFICE_OWNER", std::to_string(::getpid()).c_str(), 1);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void StopSharedOffice() {
  const std::string home = SharedOfficeHome();
  std::ifstream state(home + "/state");
  pid_t group = 0;
  // Without a readable state file group stays 0 and no signal is sent; kill with 0 would reach
  // this process's own group.
  if (state >> group && group > 0) {
    ::kill(-group, SIGTERM);
    // The office gets 30 seconds to end by itself, then 10 more after SIGKILL.
    if (!Reaped(group, 300)) {
      ::kill(-group, SIGKILL);
      Reaped(group, 100);
    }
  }
  // An office that ended during the run (and was replaced) is reaped as well.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

bool LibreOfficeAvailable() {
  // Looked up once per process; Python is asked only when soffice was found.
  static const bool available = OnPath("soffice") && PythonHasModules({"uno"});
  return available;
}

std::string LibreOfficeStore(const std::vector<std::string>& inputs, const std::string& filter,
                             const std::string& extension) {
  // The placeholder argument is replaced by a real scratch folder when the script is run.
  return RunPythonCachedEach(SourceDir() + "/testsupport/lo_session.py", {"store", kOracleOutputFolder, filter, extension},
                             inputs, extension);
}

}  // namespace officina::test
