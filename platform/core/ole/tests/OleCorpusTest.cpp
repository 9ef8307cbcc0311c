// Every compound file of the shared corpus, read through the public interface and compared with
// what python3-olefile reads from the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/ole/tests/OleTreeWalk.h"
#include "testsupport/TestSupport.h"

namespace {

// Goes by content, whatever the extension. A file that cannot be opened or holds fewer than 8
// bytes fails the length check and is left out.
bool HasSignature(const std::string& path) {
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return in.gcount() == 8 && std::equal(head, head + 8, kSignature);
}

std::vector<std::string> CompoundFiles(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file() && HasSignature(item.path().string())) out.push_back(item.path().string());
  }
  // Directory iteration has no fixed order; sorting keeps the listing and the failure reports the
  // same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

struct OracleFile {
  std::string status;  // ok, strict-fail or fail
  std::vector<std::string> lines;
};

// Splits the script's output into one entry per "FILE <path> <status>" header, with the lines
// below it belonging to that file. Lines ahead of the first header are dropped.
std::map<std::string, OracleFile> ParseOracle(const std::string& text) {
  std::map<std::string, OracleFile> files;
  std::istringstream in(text);
  std::string line;
  OracleFile* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("FILE ", 0) == 0) {
      // The status follows the last space, so paths may contain spaces: "FILE a b.doc ok" gives "a
      // b.doc" and "ok".
      const size_t space = line.rfind(' ');
      // The pointer stays valid while more files are added, because std::map does not move its
      // elements.
      current = &files[line.substr(5, space - 5)];
      current->status = line.substr(space + 1);
    } else if (current != nullptr) {
      current->lines.push_back(line);
    }
  }
  return files;
}

// A stream olefile reads only by tolerating damage ("LAX:<sha1>") may be refused or read alike.
void ResolveLax(const std::vector<std::string>& ours, std::vector<std::string>* theirs) {
  // "x LAX:ab" becomes "x ERR" if our list holds exactly that line, and otherwise "x ab", which
  // demands the same hash from us.
  for (std::string& line : *theirs) {
    const size_t lax = line.find(" LAX:");
    if (lax == std::string::npos) continue;
    const std::string refused = line.substr(0, lax) + " ERR";
    const bool oursRefused = std::find(ours.begin(), ours.end(), refused) != ours.end();
    line = oursRefused ? refused : line.substr(0, lax) + " " + line.substr(lax + 5);
  }
}

TEST(OleCorpus, TreesAndStreamsMatchOlefile) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus folder absent";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile not installed";
  const std::vector<std::string> files = CompoundFiles(corpus);
  const std::string dir = officina::test::MakeTempDir();
  const std::string listing = dir + "/files.txt";
  {
    // The inner scope closes the listing, and so flushes it, before the script reads it.
    std::ofstream out(listing);
    for (const auto& f : files) out << f << "\n";
  }
  std::string output;
  const std::string script = officina::test::SourceDir() + "/platform/core/ole/tests/ole_tree.py";
  ASSERT_EQ(officina::test::RunPython(script, {listing}, &output), 0);
  const auto oracle = ParseOracle(output);

  size_t read = 0, streams = 0, mismatches = 0, refusedByBoth = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    // The lookup needs the script to repeat each path exactly as the listing gave it.
    const auto found = oracle.find(path);
    ASSERT_NE(found, oracle.end());
    const OracleFile& expected = found->second;
    oletest::TreeWalk walk = oletest::WalkFile(path);
    std::vector<std::string> ours = walk.lines, theirs = expected.lines;
    ResolveLax(ours, &theirs);
    // Sorting comes after the LAX lines are rewritten, since that changes their text, and makes
    // the comparison independent of the order in which each side walks the tree.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    bool ok = true;
    // For "fail" our walk must report an error too. For "strict-fail" either an error or an equal
    // tree will do. Any other status demands equal trees, whatever error the walk reported.
    if (expected.status == "fail") {
      ok = walk.firstError != 0;
      if (ok) ++refusedByBoth;
    } else if (expected.status == "strict-fail") {
      ok = walk.firstError != 0 || ours == theirs;
    } else {
      ok = ours == theirs;
    }
    if (walk.firstError == 0 || ours == theirs) ++read;
    streams += walk.streams;
    if (!ok) {
      ++mismatches;
      ADD_FAILURE() << "olefile " << expected.status << ", ours 0x" << std::hex << walk.firstError
                    << std::dec << ", " << ours.size() << " entries against " << theirs.size();
      // The shorter list is padded with empty strings. Only the first difference is shown, because
      // one missing entry shifts all the sorted lines after it.
      for (size_t i = 0; i < ours.size() || i < theirs.size(); ++i) {
        const std::string a = i < ours.size() ? ours[i] : "", b = i < theirs.size() ? theirs[i] : "";
        if (a != b) {
          ADD_FAILURE() << "ours:    " << a << "\nolefile: " << b;
          break;
        }
      }
    }
  }
  std::printf("compound files: %zu, files read: %zu, streams compared: %zu, mismatches: %zu, "
              "refused by both: %zu\n",
              files.size(), read, streams, mismatches, refusedByBoth);
  // Mismatches do not stop the loop, so the totals above are printed even when some files differ.
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
