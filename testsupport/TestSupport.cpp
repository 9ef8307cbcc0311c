/*
 * Locates the corpus and scratch folders, reads and writes whole files, runs child processes and
 * converts between UTF-8 and UTF-16. RunPython and PythonHasModules both go through RunCommand,
 * which collects the child's standard output from a pipe. The two scratch folder functions share
 * one parent folder, and CorpusFiles searches whatever CorpusDir finds.
 */
#include "testsupport/TestSupport.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace officina::test {

namespace fs = std::filesystem;

std::string SourceDir() { return OFFICINA_SOURCE_DIR; }

std::string CorpusDir() {
  const char* env = std::getenv("OFFICINA_CORPUS_DIR");
  // An empty variable counts as unset. One that names no folder gives "" and does not fall back to
  // the shared corpus.
  std::string dir = env && *env ? env : std::string(OFFICINA_SHARED_DIR) + "/corpus";
  std::error_code ec;
  return fs::is_directory(dir, ec) ? dir : std::string();
}

std::vector<std::string> CorpusFiles(const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  const std::string root = CorpusDir();
  if (root.empty()) return files;
  std::error_code ec;
  // An error while walking ends the loop, and the files found until then are still returned.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    // Only the file's own extension is lowered, so X.XLS matches ".xls" but the caller must pass
    // lower case with the dot. The unsigned char matters, as tolower is undefined for negative
    // values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting gives the same list on each run.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {
// The result of mkdir is ignored because the folder usually exists already. Only the last level is
// made, so the build folder must exist.
std::string TestSupportScratchBase() {
  std::string base = std::string(OFFICINA_BINARY_DIR) + "/test-tmp";
  ::mkdir(base.c_str(), 0700);
  return base;
}
}  // namespace

// Whatever an earlier run left in the folder is still there.
std::string StableTempDir(const std::string& name) {
  const std::string folder = TestSupportScratchBase() + "/" + name;
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::string MakeTempDir() {
  const std::string base = TestSupportScratchBase();
  std::string templ = base + "/t.XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, zero-ended buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return std::string();
  return std::string(buf.data());
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->clear();
  // In blocks, straight into the vector: byte by byte (or copied from char to uint8_t, which is
  // byte by byte too), reading the corpus costs seconds in a sanitized build.
  constexpr size_t kBlock = 1 << 16;
  for (;;) {
    // Each pass grows the vector by a block and trims it to what arrived: 70000 bytes come as
    // 65536 and then 4464. The short read sets the fail state that ends the loop, after its bytes
    // are kept.
    const size_t held = out->size();
    out->resize(held + kBlock);
    in.read(reinterpret_cast<char*>(out->data() + held), static_cast<std::streamsize>(kBlock));
    out->resize(held + static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error gives false.
  return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// execv does not search the PATH, so argv[0] must be a path. A program that cannot be executed
// gives 127; -1 stands for a failed pipe or fork, or a child ended by a signal. Standard error is
// not captured.
int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    // execv returns only on failure, and _exit then ends the child without flushing stdio buffers
    // copied from the parent.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The pipe is drained before waitpid, since a child blocked on a full pipe would never end. The
  // read loop finishes only once every write end is closed, the parent's own included.
  std::string text;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv{"/usr/bin/python3", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string printed;
  int status = RunCommand(argv, &printed);
  if (status == -1) {
    // A signal ended the interpreter: the office bridge of an oracle can take it down when its office
    // crashes or stops answering on a loaded machine. Such a run says nothing about what is tested.
    std::fprintf(stderr, "python3 %s ended by a signal after printing:\n%s\n(trying once more)\n", script.c_str(),
                 printed.c_str());
    // This replaces printed, so the caller gets the second run's output and status alone.
    status = RunCommand(argv, &printed);
  }
  if (output) *output = printed;
  return status;
}

bool PythonHasModules(const std::vector<std::string>& modules) {
  std::string code;
  for (const auto& m : modules) code += "import " + m + "\n";
  std::string out;
  return RunCommand({"/usr/bin/python3", "-c", code}, &out) == 0;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex; the increment also consumes
      // the second half. An unpaired half falls through to the three-byte form.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}


std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    // The number of continuation bytes the lead byte announces. A stray continuation byte gets 0
    // and so stands for itself.
    const size_t extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    size_t k = 1;
    // k passes extra only when every announced byte is there. E2 82 AC ends with k at 3 and gives
    // 20AC; a final E2 82 stops at 2, so E2 goes out alone and 82 is then read as a byte of its
    // own.
    for (; k <= extra && i + k < text.size() && (uint8_t(text[i + k]) & 0xC0) == 0x80; ++k) {
      c = (c << 6) | (uint8_t(text[i + k]) & 0x3F);
    }
    if (k <= extra) {  // cut short: the lead byte alone
      out += char16_t(lead);
      ++i;
      continue;
    }
    i += k;
    if (c >= 0x10000) {
      // The reverse of the joining in Utf8: 1F600 less 10000 is F600, whose upper bits give D83D
      // and lower ten bits DE00.
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // Skipping names that begin with a dot also drops "." and "..".
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The signal is ignored first because its default action ends the process; ignored, the write
// fails with an error instead. Only the soft limit is lowered, so it can be raised again without
// privileges. Both settings hold for the whole process, other threads included, and act must
// return normally for the restoring lines to run.
void UnderFileSizeLimit(uint64_t bytes, const std::function<void()>& act) {
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit small = limit;
  small.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &small);
  act();
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, handler);
}

}  // namespace officina::test
