/*
 * Keeps oracle answers as text files whose keys do not depend on where this run's folders lie. The
 * constructor maps this run's paths to tokens, builds a manifest from the script, tool versions,
 * arguments and file digests, and derives the key from it. If it returns early the key stays
 * empty, which makes Find miss and Answered do nothing. Find is the lookup; after a miss, Answered
 * takes the oracle's own answer and either stores it in refresh mode or compares it when the key
 * is listed for a check. Serialise and Parse mirror each other, trading paths for tokens and back.
 */
#include "testsupport/OracleStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include "testsupport/TestSupport.h"

namespace officina::test {

namespace fs = std::filesystem;

namespace {

// The Debian packages whose versions every key holds: the oracles, the office and the faces it lays
// text out with.
const char* const kOracleTools[] = {
    "libreoffice-core-nogui", "libreoffice-calc-nogui", "libreoffice-writer-nogui", "libreoffice-draw-nogui",
    "python3-uno", "python3", "python3-olefile", "python3-xlrd", "python3-openpyxl", "python3-docx",
    "python3-lxml", "python3-xlwt", "python3-numpy", "python3-msoffcrypto-tool", "python3-fonttools", "python3-freetype", "antiword", "catdoc",
    "wv", "lynx", "imagemagick", "imagemagick-6.q16", "poppler-utils", "libwmf-bin", "libxml2-utils", "unzip", "openssl",
    "fonts-liberation", "fonts-liberation2", "fonts-dejavu-core", "fonts-urw-base35"};

// A kept answer larger than this is not kept: the store stays small enough to review.
constexpr size_t kLargestAnswer = 16u << 20;

// An unset variable and an empty one read the same, so callers test only for the empty string.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string StoreDir() {
  const std::string dir = Env("OFFICINA_ORACLE_STORE_DIR");
  return dir.empty() ? SourceDir() + "/testsupport/oracle-store" : dir;
}

// An unreadable file gives the same "" as an empty one; Find counts both as a miss.
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  return ReadFileBytes(path, &bytes) ? std::string(bytes.begin(), bytes.end()) : std::string();
}

// Writes beside the target and renames over it, so that a reader never sees half an entry.
bool WriteText(const std::string& path, const std::string& text) {
  // The process id keeps cases that write the same entry at the same time off each other's
  // temporary file, and staying in the target's folder keeps the rename within one file system.
  const std::string fresh = path + ".new" + std::to_string(::getpid());
  if (!WriteFileBytes(fresh, std::vector<uint8_t>(text.begin(), text.end()))) return false;
  return ::rename(fresh.c_str(), path.c_str()) == 0;
}

// The SHA-256 of each file, as hex ("" for one that cannot be read), by coreutils' sha256sum.
std::vector<std::string> FileDigests(const std::vector<std::string>& files) {
  std::vector<std::string> digests;
  // Batches keep each command line within the system's limit on argument length.
  constexpr size_t kPerRun = 500;
  for (size_t first = 0; first < files.size(); first += kPerRun) {
    const size_t end = std::min(files.size(), first + kPerRun);
    std::vector<std::string> argv{"/usr/bin/sha256sum", "--"};
    argv.insert(argv.end(), files.begin() + first, files.begin() + end);
    std::string printed;
    RunCommand(argv, &printed);
    size_t at = 0;
    for (size_t k = first; k < end; ++k) {
      const size_t line_end = printed.find('\n', at);
      std::string line = printed.substr(at, line_end == std::string::npos ? std::string::npos : line_end - at);
      if (!line.empty() && line[0] == '\\') line.erase(0, 1);  // a name sha256sum had to escape
      // A digest is the line's first 64 hex digits. A shorter or absent line gives "", and
      // ScriptLines and the constructor give up on the whole key when they meet one.
      digests.push_back(line.size() >= 64 ? line.substr(0, 64) : std::string());
      // Once the output runs out, the position stays at its end, so the remaining files get ""
      // instead of an out-of-range read.
      at = line_end == std::string::npos ? printed.size() : line_end + 1;
    }
  }
  return digests;
}

// Goes through a scratch file because FileDigests hashes files by name. mkstemp fills in the X's
// in place, so cases running in parallel get names of their own. Returns "" if the file cannot be
// created or fully written.
std::string TextDigest(const std::string& text) {
  const std::string folder = std::string(OFFICINA_BINARY_DIR) + "/test-tmp";
  ::mkdir(folder.c_str(), 0700);
  std::string name = folder + "/digest.XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::string();
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  const std::string digest = written ? FileDigests({name})[0] : std::string();
  ::unlink(name.c_str());
  return digest;
}

// "tool <package> <version>" lines of the installed oracle tools, asked once per process.
const std::string& ToolVersions() {
  static const std::string versions = [] {
    // The doubled backslash hands dpkg-query a literal \n, which it expands itself to end each
    // package's line.
    std::vector<std::string> argv{"/usr/bin/dpkg-query", "-W", "-f=tool ${Package} ${Version}\\n"};
    argv.insert(argv.end(), std::begin(kOracleTools), std::end(kOracleTools));
    std::string printed;
    RunCommand(argv, &printed);  // a tool not installed is left out of the listing
    return printed;
  }();
  return versions;
}

// Compares text only, and the folder does not count as under itself. The slash test keeps siblings
// apart: /r/src2/a is not under /r/src.
bool Under(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Resolves links so that one file reached by two paths compares equal; on an error the path comes
// back as given.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real.string();
}

// The repository's files a script uses: the modules it imports and the scripts it names, found beside
// it or in testsupport/, and theirs in turn.
std::vector<std::string> ScriptsUsed(const std::string& script) {
  static const std::regex kImport(R"((?:^|\n)[ \t]*(?:from[ \t]+([A-Za-z_]\w*)|import[ \t]+([A-Za-z_][\w, \t]*)))");
  static const std::regex kNamed(R"(([A-Za-z0-9_./-]+\.(?:py|sh)))");
  std::vector<std::string> found;
  // Holds resolved paths and starts with the script itself, so scripts that import each other do
  // not loop and the script is not listed among its own dependencies.
  std::set<std::string> seen{Canonical(script)};
  std::vector<std::string> todo{script};
  while (!todo.empty()) {
    const std::string current = todo.back();
    todo.pop_back();
    const std::string text = ReadText(current);
    const std::string here = fs::path(current).parent_path().string();
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kImport); it != std::sregex_iterator(); ++it) {
      std::string list = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      // Splits a list such as "import lo_session, sys" into lo_session.py and sys.py. Names with
      // no file in the three folders searched below, as is usual for standard modules, simply drop
      // out.
      std::replace(list.begin(), list.end(), ',', ' ');
      size_t at = 0;
      while ((at = list.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = list.find_first_of(" \t", at);
        names.push_back(list.substr(at, end - at) + ".py");
        at = end;
      }
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kNamed); it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1].str());
    for (const std::string& name : names) {
      for (const std::string& folder : {here, SourceDir() + "/testsupport", SourceDir()}) {
        const std::string candidate = folder + "/" + name;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        if (seen.insert(Canonical(candidate)).second) {
          found.push_back(candidate);
          todo.push_back(candidate);
        }
        // The first folder that has the file wins, even if it was already seen, so a script's
        // neighbour hides a file of the same name in testsupport.
        break;
      }
    }
  }
  // The list goes into the manifest, so its order must not hang on the order of discovery.
  std::sort(found.begin(), found.end());
  return found;
}

// "script PATH DIGEST" and "uses PATH DIGEST" for each file ScriptsUsed finds, worked out once per
// script and process; "" when one cannot be read.
std::string ScriptLines(const std::string& script) {
  static std::map<std::string, std::string> known;
  static std::mutex guard;
  // Held through the whole computation, so a second thread asking for the same script waits and
  // then reads the kept lines.
  std::lock_guard<std::mutex> hold(guard);
  auto found = known.find(script);
  if (found != known.end()) return found->second;
  std::vector<std::string> files{script};
  const std::vector<std::string> used = ScriptsUsed(script);
  files.insert(files.end(), used.begin(), used.end());
  const std::vector<std::string> digests = FileDigests(files);
  std::string lines;
  for (size_t k = 0; k < files.size(); ++k) {
    // The failure is remembered too: later calls for this script in the process return "" without
    // trying again.
    if (digests[k].empty()) return known[script] = std::string();
    lines += std::string(k == 0 ? "script " : "uses ") + files[k] + " " + digests[k] + "\n";
  }
  return known[script] = lines;
}

// The regular files below a folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), folder, ec).string());
  // Directory iteration has no fixed order; without the sort, the same folder could give different
  // manifests and answers.
  std::sort(files.begin(), files.end());
  return files;
}

// Only text is kept: a single NUL byte in the output or in any file rules the answer out. The size
// limit applies to the sum of all parts, not to each file.
bool Storable(const OracleAnswer& answer) {
  size_t size = answer.output.size();
  bool text = answer.output.find('\0') == std::string::npos;
  for (const auto& file : answer.files) {
    size += file.second.size();
    text = text && file.second.find('\0') == std::string::npos;
  }
  return text && size <= kLargestAnswer;
}

}  // namespace

// Names are relative to the folder and come sorted, so two folders with the same content serialise
// to the same bytes.
OracleAnswer FolderAnswer(const std::string& folder) {
  OracleAnswer answer;
  for (const std::string& name : FilesBelow(folder)) {
    std::vector<uint8_t> bytes;
    ReadFileBytes(folder + "/" + name, &bytes);
    answer.files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
  }
  return answer;
}

OracleStore::OracleStore(const std::string& kind, const std::string& script, const std::vector<std::string>& args,
                         const std::string& output_folder)
    : mode_(Env("OFFICINA_ORACLE_STORE")), script_(script) {
  if (mode_.empty()) mode_ = "use";
  const std::string source = SourceDir(), shared = OFFICINA_SHARED_DIR, build = OFFICINA_BINARY_DIR;
  // Only scripts inside the source tree get a key; for others, and in mode "off", the object stays
  // inert.
  if (mode_ == "off" || !Under(script, source)) return;

  // This run's paths and their tokens: scratch arguments (any file or folder outside the sources and
  // the shared folder, such as the build tree's copies), the output folder, then the three folders.
  std::vector<size_t> scratch;
  for (size_t n = 0; n < args.size(); ++n) {
    std::error_code ec;
    // The build tree may lie inside the source tree, so files there are still treated as scratch.
    const bool kept_with_sources = Under(args[n], source) && !Under(args[n], build);
    if (!fs::exists(args[n], ec) || kept_with_sources || Under(args[n], shared)) continue;
    scratch.push_back(n);
    // With argument 0 as /tmp/x/in.xls, that path becomes <<arg 0>>, and /tmp/x/out.txt becomes
    // <<arg 0 folder>>/out.txt, whatever the scratch folder is called in this run.
    paths_.emplace_back(args[n], "<<arg " + std::to_string(n) + ">>");
    paths_.emplace_back(fs::path(args[n]).parent_path().string(), "<<arg " + std::to_string(n) + " folder>>");
  }
  if (!output_folder.empty()) paths_.emplace_back(output_folder, "<<output>>");
  for (const auto& [folder, token] : {std::pair<std::string, std::string>{source, "source"}, {shared, "shared"},
                                      {build, "build"}}) {
    paths_.emplace_back(folder, "<<" + token + ">>");
    const std::string real = Canonical(folder);
    // Covers output that shows resolved paths when one of the folders is reached through a link.
    if (real != folder) paths_.emplace_back(real, "<<" + token + "-real>>");
  }
  // Normalise takes the first match, so longer paths must come first: with source /r and build
  // /r/build, the path /r/build/x has to become <<build>>/x and not <<source>>/build/x.
  std::stable_sort(paths_.begin(), paths_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // Drops "" and "/", which would match at every position or every slash, and repeated paths. The
  // sort is stable, so of equal paths the one added first keeps its token.
  std::set<std::string> texts;
  paths_.erase(std::remove_if(paths_.begin(), paths_.end(),
                              [&](const auto& p) { return p.first.size() < 2 || !texts.insert(p.first).second; }),
               paths_.end());

  // What the answer depends on: the script and what it uses (and what the scripts it is given as
  // arguments use, such as lo_copies.py's), then every file's bytes, digested at once.
  std::string head = ScriptLines(script);
  for (const std::string& arg : args) {
    std::error_code ec;
    // Once head is empty it stays so, and the check after the loop then leaves the key empty.
    if (head.empty() || arg.size() < 3 || arg.compare(arg.size() - 3, 3, ".py") != 0 || !Under(arg, source) ||
        !fs::is_regular_file(arg, ec))
      continue;
    const std::string lines = ScriptLines(arg);
    head = lines.empty() ? std::string() : head + lines;
  }
  if (head.empty()) return;
  std::vector<std::string> digested;
  std::vector<std::vector<std::string>> below(args.size());
  for (size_t n = 0; n < args.size(); ++n) {
    std::error_code ec;
    if (fs::is_regular_file(args[n], ec)) {
      digested.push_back(args[n]);
    } else if (fs::is_directory(args[n], ec)) {
      below[n] = FilesBelow(args[n]);
      for (const std::string& file : below[n]) digested.push_back(args[n] + "/" + file);
    }
  }
  const std::vector<std::string> digests = FileDigests(digested);
  if (std::find(digests.begin(), digests.end(), std::string()) != digests.end()) return;

  // Walks the digests in the order they were collected above, so this loop must visit the
  // arguments and their files exactly as that one did.
  size_t next = 0;
  manifest_ = "oracle-store 1\nkind " + kind + "\n" + Normalise(head) + ToolVersions();
  for (size_t n = 0; n < args.size(); ++n) {
    const bool is_scratch = std::find(scratch.begin(), scratch.end(), n) != scratch.end();
    std::string line = "arg " + Normalise(args[n]);
    // The token hides the path, so the name is recorded apart: /tmp/x/in.xls gives "arg <<arg 0>>
    // name in.xls file DIGEST". The same bytes under another file name thus get another key.
    if (is_scratch) line += " name " + fs::path(args[n]).filename().string();
    std::error_code ec;
    if (fs::is_regular_file(args[n], ec)) {
      line += " file " + digests[next++];
    } else if (fs::is_directory(args[n], ec)) {
      // The listing pairs relative names with digests, so renaming, adding or changing a file
      // below the folder changes the key.
      std::string listing;
      for (const std::string& file : below[n]) listing += file + " " + digests[next++] + "\n";
      line += " folder " + TextDigest(listing);
    }
    manifest_ += line + "\n";
  }
  const std::string digest = TextDigest(manifest_);
  if (digest.empty()) return;
  // The file name uses 40 of the 64 digits; Parse compares the whole manifest, so a match on the
  // name alone is not enough.
  key_ = digest.substr(0, 40);
  path_ = StoreDir() + "/" + key_;
  // The variable names a file with one key per line. If this key is among them, Find misses on
  // purpose so that the oracle runs and Answered can compare.
  const std::string drawn_list = Env("OFFICINA_ORACLE_CHECK");
  if (!drawn_list.empty()) {
    std::ifstream in(drawn_list);
    for (std::string line; std::getline(in, line) && !drawn_;) drawn_ = line == key_;
  }
}

// Scans left to right and, at each position, replaces the first path in paths_ that matches;
// replaced text is not scanned again.
std::string OracleStore::Normalise(const std::string& text) const {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [path, token] : paths_) {
      if (text.compare(at, path.size(), path) == 0) {
        out += token;
        at += path.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// Puts this run's paths in place of the tokens, so an answer kept from one checkout reads as if it
// had been made in this one.
std::string OracleStore::Restore(const std::string& text) const {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    if (text.compare(at, 2, "<<") == 0) {
      for (const auto& [path, token] : paths_) {
        if (text.compare(at, token.size(), token) == 0) {
          out += path;
          at += token.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// The manifest, then "answer output SIZE", "answer files COUNT" with "file NAME SIZE" before each file's
// bytes, or "answer none"; sizes count the bytes as kept, after a line's end.
std::string OracleStore::Serialise(const OracleAnswer& answer) const {
  std::string text = manifest_;
  if (answer.none) return text + "answer none\n";
  if (answer.files.empty()) {
    // The size is taken after Normalise because Parse cuts by size before it restores: with source
    // /r, the 4 bytes "/r/a" are kept as the 12 bytes "<<source>>/a".
    const std::string output = Normalise(answer.output);
    return text + "answer output " + std::to_string(output.size()) + "\n" + output;
  }
  text += "answer files " + std::to_string(answer.files.size()) + "\n";
  for (const auto& [name, content] : answer.files) {
    const std::string kept = Normalise(content);
    text += "file " + name + " " + std::to_string(kept.size()) + "\n" + kept + "\n";
  }
  return text;
}

// Accepts an entry only if its manifest equals this run's and nothing is left over at the end. On
// false, the answer may be partly filled and must not be used.
bool OracleStore::Parse(const std::string& text, OracleAnswer* answer) const {
  if (text.compare(0, manifest_.size(), manifest_) != 0) return false;
  size_t at = manifest_.size();
  auto line = [&](std::string* out) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    *out = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  auto bytes = [&](const std::string& size_text, std::string* out) {
    char* end = nullptr;
    const unsigned long long size = std::strtoull(size_text.c_str(), &end, 10);
    if (size_text.empty() || *end != '\0' || size > text.size() - at) return false;
    *out = Restore(text.substr(at, size));
    at += size;
    return true;
  };
  std::string head;
  if (!line(&head)) return false;
  *answer = OracleAnswer();
  if (head == "answer none") {
    answer->none = true;
    return at == text.size();
  }
  if (head.rfind("answer output ", 0) == 0) return bytes(head.substr(14), &answer->output) && at == text.size();
  if (head.rfind("answer files ", 0) != 0) return false;
  const unsigned long count = std::strtoul(head.c_str() + 13, nullptr, 10);
  for (unsigned long k = 0; k < count; ++k) {
    std::string file;
    if (!line(&file) || file.rfind("file ", 0) != 0) return false;
    // The last space separates the size, so names may contain spaces: "file a b.txt 12" gives the
    // name "a b.txt" and the size 12.
    const size_t space = file.rfind(' ');
    if (space <= 5) return false;
    std::string content;
    if (!bytes(file.substr(space + 1), &content) || at >= text.size() || text[at] != '\n') return false;
    ++at;
    answer->files.emplace_back(file.substr(5, space - 5), content);
  }
  // A count of 0 is rejected because Serialise writes an answer without files as an output answer.
  return count > 0 && at == text.size();
}

// A kept answer is served in refresh mode as well, where MarkUsed also records that its entry is
// still needed.
bool OracleStore::Find(OracleAnswer* answer) {
  if (key_.empty() || drawn_) return false;
  const std::string text = ReadText(path_);
  if (text.empty() || !Parse(text, answer)) return false;
  MarkUsed();
  return true;
}

void OracleStore::Answered(const OracleAnswer& answer) {
  if (key_.empty()) return;
  if (drawn_) {
    // Both sides are in token form, so differing folders do not count as a difference; a missing
    // entry does.
    const bool same = ReadText(path_) == Serialise(answer);
    const std::string line = std::string(same ? "same " : "differs ") + key_ + " " + Normalise(script_) + "\n";
    std::string log = Env("OFFICINA_ORACLE_CHECK_LOG");
    if (log.empty()) log = std::string(OFFICINA_BINARY_DIR) + "/oracle-store-check.log";
    // Append mode with one write per line lets cases running at the same time share the log.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::write(fd, line.data(), line.size()) < 0) std::perror(log.c_str());
      ::close(fd);
    }
    if (same) return;
    // The oracle's answer is kept beside the log, to be compared with the store's.
    const std::string folder = fs::path(log).parent_path().string() + "/oracle-store-differs";
    std::error_code ec;
    fs::create_directories(folder, ec);
    WriteText(folder + "/" + key_, Serialise(answer));
    std::fprintf(stderr, "oracle store: the kept answer %s of %s differs from the oracle's (%s/%s)\n", key_.c_str(),
                 script_.c_str(), folder.c_str(), key_.c_str());
    return;
  }
  // Only refresh mode adds to the store; in the default mode a new answer is left unsaved here.
  if (mode_ != "refresh" || !Storable(answer)) return;
  std::error_code ec;
  fs::create_directories(StoreDir(), ec);
  if (WriteText(path_, Serialise(answer))) MarkUsed();
}

// Leaves an empty file named after the key in the build tree, so the entries a refresh run served
// or wrote can be told from the rest.
void OracleStore::MarkUsed() const {
  if (mode_ != "refresh") return;
  const std::string folder = std::string(OFFICINA_BINARY_DIR) + "/oracle-store-used";
  ::mkdir(folder.c_str(), 0700);
  WriteFileBytes(folder + "/" + key_, {});
}

}  // namespace officina::test
