#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "cellarium-engine/save/tests/SaveTestSupport.h"

namespace {

using save_test::Book;

std::string Hex(BrmResult rc) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08X", rc);
  return buffer;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool Encrypted(const std::string& path) { return BaseName(path) == "password.xls"; }

// The oracle's verdict per original: "OK", or the DIFF lines.
std::map<std::string, std::vector<std::string>> Compare(const std::vector<std::string>& pairs) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/save/tests/xls_roundtrip.py";
  std::vector<std::string> args = {"--password", "password"};
  args.insert(args.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(officina::test::RunPython(script, args, &out), 0);
  std::map<std::string, std::vector<std::string>> verdicts;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("P ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string path, kind;
    fields >> path >> kind;
    std::string rest;
    std::getline(fields, rest);
    if (kind != "OK") verdicts[path].push_back(kind + rest);
    else verdicts[path];
  }
  return verdicts;
}

// Files whose saved copy differs from the original for reasons the save cannot mend.
// Files whose saved copy differs from the original in ways that do not change what is read: ROW
// records of empty rows past the last cell, which the repair of a damaged INDEX does not keep; and
// shared formulas that overlap, of which the later one covers the cells of both.
const std::set<std::string> kKnownDifferences = {
    "47245_test.xls",
    "ex47747-sharedFormula.xls",
    "overlapSharedFormula.xls",
};

// One file at a time, for looking into a failure: SAVE_ONE=<path>.
TEST(XlsSave, SavesTheFileNamedBySaveOne) {
  const char* path = std::getenv("SAVE_ONE");
  if (path == nullptr) GTEST_SKIP() << "SAVE_ONE not set";
  Book book;
  ASSERT_EQ(book.Open(path, Encrypted(path) ? "password" : nullptr), NO_ERROR);
  EXPECT_EQ(Hex(book.Save(true, nullptr)), Hex(NO_ERROR));
}

// Files the save refuses: cells that lie outside every row block the repaired INDEX lists.
const std::set<std::string> kKnownRefusals = {"53984.xls"};

TEST(XlsSave, UnchangedCorpusSavesAsTheOriginalReads) {
  const std::vector<std::string> paths = officina::test::CorpusFiles({".xls"});
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> pairs;
  std::map<BrmResult, size_t> refused;
  std::vector<std::string> failed;
  size_t copies = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    Book book;
    if (book.Open(paths[k], Encrypted(paths[k]) ? "password" : nullptr) != NO_ERROR) {
      continue;
    }
    copies += xls_has_unsupported_cells(book.wb) ? 1 : 0;
    std::vector<uint8_t> saved;
    const BrmResult rc = book.Save(true, &saved);
    if (rc != NO_ERROR) {
      ++refused[rc];
      if (kKnownRefusals.count(BaseName(paths[k])) == 0) failed.push_back(paths[k] + " " + Hex(rc));
      continue;
    }
    const std::string target = dir + "/" + std::to_string(k) + ".xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(target, saved));
    pairs.push_back(paths[k]);
    pairs.push_back(target);
  }
  const auto verdicts = Compare(pairs);
  size_t same = 0;
  std::vector<std::string> differences;
  for (size_t k = 0; k < pairs.size(); k += 2) {
    auto it = verdicts.find(pairs[k]);
    if (it == verdicts.end()) {
      differences.push_back(pairs[k] + ": no verdict");
      continue;
    }
    bool differs = false;
    for (const std::string& line : it->second) {
      if (line.rfind("DIFF", 0) == 0) {
        differs = true;
        if (kKnownDifferences.count(BaseName(pairs[k])) == 0) differences.push_back(pairs[k] + ": " + line);
      }
    }
    same += differs ? 0 : 1;
  }
  std::string codes;
  for (const auto& [rc, count] : refused) codes += " " + Hex(rc) + "x" + std::to_string(count);
  std::printf("xls save round trip: %zu saved (%zu unchanged copies), %zu read back the same, save refused:%s, %zu "
              "differences\n",
              pairs.size() / 2, copies, same, codes.empty() ? " none" : codes.c_str(), differences.size());
  for (size_t i = 0; i < failed.size() && i < 40; ++i) std::printf("  not saved: %s\n", failed[i].c_str());
  for (size_t i = 0; i < differences.size() && i < 60; ++i) std::printf("  %s\n", differences[i].c_str());
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(differences.empty());
}

}  // namespace
