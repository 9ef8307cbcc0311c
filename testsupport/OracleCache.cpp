#include "testsupport/OracleCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "testsupport/LibreOffice.h"
#include "testsupport/OracleStore.h"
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
// Without wait, the lock is only taken when no other process holds it (held() says whether it was).
class EntryLock {
 public:
  explicit EntryLock(const std::string& path, bool wait = true)
      : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ < 0) return;
    if (wait) {
      ::flock(fd_, LOCK_EX);
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~EntryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }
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

// The name Python's os.path.splitext leaves of a path's last component: without its extension.
std::string Stem(const std::string& path) {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_not_of('.') >= dot) return name;
  return name.substr(0, dot);
}

// One input of RunPythonCachedEach and where its output is kept: "<entry>" the output, "<entry>.none"
// when the oracle made none.
struct EachInput {
  std::string input;
  std::string entry;
  std::shared_ptr<OracleStore> store;
};

bool EachDone(const EachInput& item) {
  std::error_code ec;
  return fs::exists(item.entry, ec) || fs::exists(item.entry + ".none", ec);
}

// Fills the input's entry from the committed store; false when the store holds no answer for it.
bool EachFromStore(const std::string& script, const std::vector<std::string>& args, EachInput* item) {
  std::vector<std::string> one = args;
  one.push_back(item->input);
  item->store = std::make_shared<OracleStore>("each", script, one, "");
  OracleAnswer kept;
  if (!item->store->Find(&kept)) return false;
  if (kept.none) return WriteFileBytes(item->entry + ".none", {});
  if (kept.files.size() != 1) return false;
  const std::string& content = kept.files[0].second;
  return WriteFileBytes(item->entry + ".new", std::vector<uint8_t>(content.begin(), content.end())) &&
         ::rename((item->entry + ".new").c_str(), item->entry.c_str()) == 0;
}

// Writes a kept folder answer into the (empty) folder.
bool WriteFolder(const std::string& folder, const OracleAnswer& answer) {
  for (const auto& [name, content] : answer.files) {
    std::error_code ec;
    fs::create_directories(fs::path(folder + "/" + name).parent_path(), ec);
    if (!WriteFileBytes(folder + "/" + name, std::vector<uint8_t>(content.begin(), content.end()))) return false;
  }
  return true;
}

// One run of the oracle over inputs of distinct names, in the scratch folder; keeps each one's output.
bool RunEachOnce(const std::string& script, const std::vector<std::string>& args, const std::vector<EachInput>& round,
                 const std::string& extension, const std::string& scratch) {
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (::mkdir(scratch.c_str(), 0700) != 0) return false;
  std::vector<std::string> filled = args;
  for (std::string& arg : filled)
    if (arg == kOracleOutputFolder) arg = scratch;
  for (const EachInput& item : round) filled.push_back(item.input);
  std::string printed;
  bool kept = RunOracle(script, filled, &printed, true) == 0;
  for (size_t k = 0; kept && k < round.size(); ++k) {
    const std::string name = Stem(round[k].input) + "." + extension;
    const std::string made = scratch + "/" + name;
    const bool exists = fs::exists(made, ec);
    if (round[k].store && round[k].store->WantsAnswer()) {
      OracleAnswer answer;
      answer.none = !exists;
      if (exists) {
        std::vector<uint8_t> bytes;
        ReadFileBytes(made, &bytes);
        answer.files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
      }
      round[k].store->Answered(answer);
    }
    kept = exists ? ::rename(made.c_str(), round[k].entry.c_str()) == 0 : WriteFileBytes(round[k].entry + ".none", {});
  }
  fs::remove_all(scratch, ec);
  return kept;
}

// Runs the oracle over the inputs (each entry once), in as few runs as their names allow: the oracle
// names its outputs after its inputs.
bool RunEach(const std::string& script, const std::vector<std::string>& args, const std::vector<EachInput>& todo,
             const std::string& extension, const std::string& scratch) {
  std::vector<EachInput> left = todo;
  while (!left.empty()) {
    std::set<std::string> names;
    std::vector<EachInput> round, later;
    for (const EachInput& item : left) (names.insert(Stem(item.input)).second ? round : later).push_back(item);
    if (!RunEachOnce(script, args, round, extension, scratch)) return false;
    left.swap(later);
  }
  return true;
}

}  // namespace

int RunPythonCached(const std::string& script, const std::vector<std::string>& args, std::string* output,
                    bool kept) {
  const std::string entry = CacheDir() + "/" + Key("out", script, args);
  EntryLock lock(entry + ".lock");
  std::vector<uint8_t> cached;
  if (ReadFileBytes(entry, &cached)) {
    if (output) output->assign(cached.begin(), cached.end());
    return 0;
  }
  std::unique_ptr<OracleStore> store = kept ? std::make_unique<OracleStore>("out", script, args, "") : nullptr;
  OracleAnswer answer;
  int status = 0;
  if (!store || !store->Find(&answer)) {
    status = RunOracle(script, args, &answer.output, false);
    if (status == 0 && store) store->Answered(answer);
  }
  const std::string& printed = answer.output;
  if (status == 0 && WriteFileBytes(entry + ".new", std::vector<uint8_t>(printed.begin(), printed.end())))
    ::rename((entry + ".new").c_str(), entry.c_str());
  if (output) *output = printed;
  return status;
}

int RunPythonCachedOnFiles(const std::vector<std::string>& inputs, const std::string& script,
                           const std::vector<std::string>& args, std::string* output) {
  return RunOracleOnOfficeCopies(inputs, "-", "-", script, args, output);
}

std::string RunPythonCachedFolder(const std::string& script, const std::vector<std::string>& args, bool kept) {
  const std::string entry = CacheDir() + "/" + Key("dir", script, args);
  EntryLock lock(entry + ".lock");
  std::error_code ec;
  if (fs::is_directory(entry, ec)) return entry;
  fs::remove_all(entry + ".new", ec);
  if (::mkdir((entry + ".new").c_str(), 0700) != 0) return std::string();
  std::unique_ptr<OracleStore> store = kept ? std::make_unique<OracleStore>("dir", script, args, entry + ".new") : nullptr;
  OracleAnswer found;
  if (store && store->Find(&found) && WriteFolder(entry + ".new", found) &&
      ::rename((entry + ".new").c_str(), entry.c_str()) == 0)
    return entry;
  fs::remove_all(entry + ".new", ec);
  if (::mkdir((entry + ".new").c_str(), 0700) != 0) return std::string();
  std::vector<std::string> filled = args;
  for (std::string& arg : filled)
    if (arg == kOracleOutputFolder) arg = entry + ".new";
  std::string printed;
  if (RunOracle(script, filled, &printed, true) != 0) {
    fs::remove_all(entry + ".new", ec);
    return std::string();
  }
  if (store && store->WantsAnswer()) store->Answered(FolderAnswer(entry + ".new"));
  if (::rename((entry + ".new").c_str(), entry.c_str()) != 0) {
    fs::remove_all(entry + ".new", ec);
    return std::string();
  }
  return entry;
}

std::string RunPythonCachedEach(const std::string& script, const std::vector<std::string>& args,
                                const std::vector<std::string>& inputs, const std::string& extension) {
  std::vector<std::string> whole = args;
  whole.insert(whole.end(), inputs.begin(), inputs.end());
  const std::string entry = CacheDir() + "/" + Key("dir", script, whole);
  EntryLock lock(entry + ".lock");
  std::error_code ec;
  if (fs::is_directory(entry, ec)) return entry;
  std::vector<EachInput> each;
  for (const std::string& input : inputs) {
    std::vector<std::string> one = args;
    one.push_back(input);
    each.push_back(EachInput{input, CacheDir() + "/" + Key("each", script, one), nullptr});
  }
  // The inputs no other process is doing now are done first, in the order given; then those others
  // were doing are waited for (their locks taken in the order of their names), and done here if they
  // failed there.
  const std::string scratch = entry + ".each";
  std::vector<EachInput> todo, busy;
  std::set<std::string> seen;
  std::vector<std::unique_ptr<EntryLock>> locks;
  for (const EachInput& item : each) {
    if (!seen.insert(item.entry).second || EachDone(item)) continue;
    auto taken = std::make_unique<EntryLock>(item.entry + ".lock", false);
    if (!taken->held()) {
      busy.push_back(item);
    } else if (!EachDone(item)) {
      EachInput mine = item;
      if (EachFromStore(script, args, &mine)) continue;
      todo.push_back(mine);
      locks.push_back(std::move(taken));
    }
  }
  bool done = RunEach(script, args, todo, extension, scratch);
  locks.clear();
  todo.clear();
  std::sort(busy.begin(), busy.end(), [](const EachInput& a, const EachInput& b) { return a.entry < b.entry; });
  for (EachInput& item : busy) {
    locks.push_back(std::make_unique<EntryLock>(item.entry + ".lock"));
    if (!EachDone(item) && !EachFromStore(script, args, &item)) todo.push_back(item);
  }
  done = done && RunEach(script, args, todo, extension, scratch);
  locks.clear();
  if (!done) return std::string();
  fs::remove_all(entry + ".new", ec);
  if (::mkdir((entry + ".new").c_str(), 0700) != 0) return std::string();
  for (const EachInput& item : each) {
    if (!fs::exists(item.entry, ec)) continue;
    const std::string target = entry + ".new/" + Stem(item.input) + "." + extension;
    if (!fs::copy_file(item.entry, target, fs::copy_options::overwrite_existing, ec)) done = false;
  }
  if (!done || ::rename((entry + ".new").c_str(), entry.c_str()) != 0) {
    fs::remove_all(entry + ".new", ec);
    return std::string();
  }
  return entry;
}

}  // namespace officina::test
