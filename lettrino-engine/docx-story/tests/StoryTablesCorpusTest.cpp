// The row format of every table row of every corpus package's main story beside row_format_oracle.py
// (python3-docx's package reading and lxml's element tree; one cached run).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace story_test {

// A row format as the oracle writes it: justification, boundaries, merge flags.
std::string RowText(const lettrino::wdSmallTAP& tap) {
  std::string boundaries, merges;
  // A row of n cells has n + 1 boundaries but n merge values, hence the different loop limits. Two
  // cells with boundaries 0, 100 and 200, no merging and justification 0 give "0:0,100,200:0,0".
  // The cap on the cell number keeps both loops within the arrays.
  for (int i = 0; i <= tap.itcMac && i <= lettrino::kMaxTableCells; ++i)
    boundaries += (i > 0 ? "," : "") + std::to_string(tap.rgdxaCenter[i]);
  for (int i = 0; i < tap.itcMac && i < lettrino::kMaxTableCells; ++i)
    merges += (i > 0 ? "," : "") + std::to_string(tap.rgtc[i].rgf());
  return std::to_string(tap.jc) + ":" + boundaries + ":" + merges;
}

TEST(StoryTablesCorpus, RowFormatsBesideTheElementTree) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = StoryCorpusPackages(corpus + "/document");
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  // The oracle runs once for all packages and answers in their order, so the loop below has to
  // consume its lines in step with the list.
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/row_format_oracle.py", packages,
                   &output));
  // Packages whose rows are known to differ, with the reason.
  const std::map<std::string, std::string> known = {};
  std::istringstream lines(output);
  long compared = 0, tables = 0, rows = 0, cells = 0;
  std::vector<std::string> differing;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string head, answer;
    ASSERT_TRUE(std::getline(lines, head)) << name;
    ASSERT_EQ(0u, head.rfind("F ", 0)) << name << ": " << head;
    // A dash means that the oracle has no answer for this package and no second line follows;
    // reading one here would shift every later package.
    if (head.rfind("F - ", 0) == 0) continue;
    ASSERT_TRUE(std::getline(lines, answer)) << name;
    ASSERT_EQ(0u, answer.rfind("W", 0)) << name;
    std::string entry, bytes;
    // The answer line has been consumed by now, so leaving the package out at this point keeps the
    // two sides aligned.
    if (!RecognisedMainPart(path, &entry, &bytes)) continue;
    ASSERT_EQ(head.substr(2), entry) << name;
    StoryPart story(bytes);
    ASSERT_EQ(story.scanned, NO_ERROR) << name;
    std::vector<std::string> ours;
    uint32_t lastTableEnd = 0;
    for (uint32_t i = 0; i < story.lvc.GetCount(); ++i) {
      if (!story.lvc.Entry(i).Has(lettrino::LvcEntry::kRowEnd)) continue;
      uint32_t cp = 0;
      ASSERT_EQ(story.lvc.GetRangeByIndex(i, &cp, nullptr, nullptr), NO_ERROR);
      lettrino::wdSmallTAP tap;
      const BrmResult result = story.part.GetRowFormat(cp, &tap);
      // A row whose format cannot be read still takes its place in the list, so the rows after it
      // are compared with their own counterparts.
      ours.push_back(result == NO_ERROR ? RowText(tap) : "error");
      cells += tap.itcMac;
      uint32_t tableEnd = 0;
      // Counts a table when the end differs from that of the row before. The number goes only into
      // the printed summary and decides no check.
      if (story.lvc.GetTableBounds(cp, story.lvc.Entry(i).depth, lettrino::DLvc::kNotSet, lettrino::DLvc::kNotSet,
                                   nullptr, &tableEnd) == NO_ERROR &&
          tableEnd != lastTableEnd)
        ++tables;
      lastTableEnd = tableEnd;
    }
    const std::vector<std::string> theirs = Words(answer.substr(1));
    ++compared;
    rows += static_cast<long>(ours.size());
    // Finds the first row that differs. If one list is a prefix of the other, this is the shorter
    // length and the missing side is shown as "(none)".
    size_t first = 0;
    while (first < ours.size() && first < theirs.size() && ours[first] == theirs[first]) ++first;
    if (first == ours.size() && first == theirs.size()) continue;
    const std::string here = first < ours.size() ? ours[first] : "(none)";
    const std::string there = first < theirs.size() ? theirs[first] : "(none)";
    const auto reason = known.find(name);
    if (reason != known.end()) {
      differing.push_back(name + " (" + reason->second + ")");
      continue;
    }
    // A failure is recorded without leaving the test, so one run reports every differing package.
    ADD_FAILURE() << name << ": " << ours.size() << " rows here, " << theirs.size() << " in the oracle; row " << first
                  << " here " << here << " oracle " << there;
  }
  std::printf("row formats beside the element tree: %ld packages compared, %ld tables, %ld rows, %ld cells\n",
              compared, tables, rows, cells);
  for (const std::string& d : differing) std::printf("  differs: %s\n", d.c_str());
  // Packages can be skipped above without failing, so these lower limits keep a run that compared
  // next to nothing from passing.
  EXPECT_GT(compared, 50);
  EXPECT_GT(rows, 200);
}

}  // namespace story_test
