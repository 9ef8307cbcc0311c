#include "testsupport/OracleCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

#include "testsupport/TestSupport.h"

namespace officina::test {

namespace fs = std::filesystem;

const char kOracleOutputFolder[] = "<oracle output folder>";

namespace {

std::string Hex(size_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016zx", value);
  return text;
}

size_t ContentHash(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return 0;
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The cache entry's name: what kind of answer, the script's content, every argument and the content of
// each argument that names a file.
std::string Key(const char* kind, const std::string& script, const std::vector<std::string>& args) {
  std::string manifest = std::string(kind) + "\n" + script + "\n" + Hex(ContentHash(script)) + "\n";
  for (const std::string& arg : args) {
    manifest += arg + "\n";
    std::error_code ec;
    if (fs::is_regular_file(arg, ec)) manifest += Hex(ContentHash(arg)) + "\n";
  }
  return std::string(kind) + "-" + Hex(std::hash<std::string>{}(manifest));
}

std::string CacheDir() {
  std::string dir = std::string(OFFICINA_BINARY_DIR) + "/oracle-cache";
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// Holds the entry's lock for as long as it lives: one process computes, the others wait and then read.
class EntryLock {
 public:
  explicit EntryLock(const std::string& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~EntryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  EntryLock(const EntryLock&) = delete;
  EntryLock& operator=(const EntryLock&) = delete;

 private:
  int fd_;
};

// Runs the oracle (RunPython already tries once more after a run that a signal ended). With
// retry_failure, a failing run is tried again: scripts that only convert files exit with an error only
// when the office failed, and the shared office of the test program is replaced when it no longer answers.
int RunOracle(const std::string& script, const std::vector<std::string>& args, std::string* printed,
              bool retry_failure) {
  const int status = RunPython(script, args, printed);
  if (status == 0 || !retry_failure) return status;
  std::fprintf(stderr, "oracle %s ended with status %d after printing:\n%s\n(trying once more)\n", script.c_str(),
               status, printed->c_str());
  return RunPython(script, args, printed);
}

}  // namespace

int RunPythonCached(const std::string& script, const std::vector<std::string>& args, std::string* output) {
  const std::string entry = CacheDir() + "/" + Key("out", script, args);
  EntryLock lock(entry + ".lock");
  std::vector<uint8_t> kept;
  if (ReadFileBytes(entry, &kept)) {
    if (output) output->assign(kept.begin(), kept.end());
    return 0;
  }
  std::string printed;
  const int status = RunOracle(script, args, &printed, false);
  if (status == 0 && WriteFileBytes(entry + ".new", std::vector<uint8_t>(printed.begin(), printed.end())))
    ::rename((entry + ".new").c_str(), entry.c_str());
  if (output) *output = printed;
  return status;
}

std::string RunPythonCachedFolder(const std::string& script, const std::vector<std::string>& args) {
  const std::string entry = CacheDir() + "/" + Key("dir", script, args);
  EntryLock lock(entry + ".lock");
  std::error_code ec;
  if (fs::is_directory(entry, ec)) return entry;
  fs::remove_all(entry + ".new", ec);
  if (::mkdir((entry + ".new").c_str(), 0700) != 0) return std::string();
  std::vector<std::string> filled = args;
  for (std::string& arg : filled)
    if (arg == kOracleOutputFolder) arg = entry + ".new";
  std::string printed;
  if (RunOracle(script, filled, &printed, true) != 0 || ::rename((entry + ".new").c_str(), entry.c_str()) != 0) {
    fs::remove_all(entry + ".new", ec);
    return std::string();
  }
  return entry;
}

}  // namespace officina::test
