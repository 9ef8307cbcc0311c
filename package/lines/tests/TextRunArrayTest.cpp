/*
 * Checks the text run operations on small arrays whose ends show where runs were split and joined.
 * Splits marked for rejoining are undone by joining, either directly or when a selection is
 * cleared. Counting and trimming go by characters and not by offsets, which differ once there is a
 * gap between runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "package/lines/TextRunArray.h"

namespace {

struct LineRun {
  uint32_t start;
  uint32_t end;
  uint32_t packed;
};

std::vector<uint32_t> Ends(const std::vector<LineRun>& runs) {
  std::vector<uint32_t> ends;
  for (const LineRun& run : runs) ends.push_back(run.end);
  return ends;
}

TEST(TextRunArrayTest, SplitsForASelectionAreJoinedAgain) {
  std::vector<LineRun> runs{{10, 15, 0x10}, {15, 18, 0x20}};
  SplitTextRunByOffset(&runs, 12, true);
  SplitTextRunByOffset(&runs, 15, true);  // a run boundary: nothing
  SplitTextRunByOffset(&runs, 30, true);  // past the runs: nothing
  ASSERT_EQ(Ends(runs), (std::vector<uint32_t>{12, 15, 18}));
  EXPECT_EQ(runs[0].packed, 0x10u | kTextRunRejoin);
  EXPECT_EQ(runs[1].packed, 0x10u);
  // Clearing joins runs only if it finds a selected one, so the mark is set by hand.
  runs[1].packed |= kTextRunSelected;
  UnmarkSelectedCharacters(&runs);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{15, 18}));
  EXPECT_EQ(runs[0].packed, 0x10u);
  // Without a selected run nothing is joined.
  SplitTextRunByOffset(&runs, 16, true);
  UnmarkSelectedCharacters(&runs);
  EXPECT_EQ(runs.size(), 3u);
  CombineTextRuns(&runs);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{15, 18}));
}

TEST(TextRunArrayTest, ChainsOfSplitsJoinIntoOneRun) {
  std::vector<LineRun> runs{{0, 9, 0}};
  SplitTextRunByOffset(&runs, 3, true);
  SplitTextRunByOffset(&runs, 6, true);
  ASSERT_EQ(runs.size(), 3u);
  // Each join takes over the later run's mark: [0, 3) absorbs [3, 6) and with it the mark that
  // pulls in [6, 9).
  CombineTextRuns(&runs);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{9}));
  EXPECT_EQ(runs[0].packed, 0u);
}

TEST(TextRunArrayTest, SplitByCountAndTrim) {
  std::vector<LineRun> runs{{10, 15, 0}, {20, 23, 4}};
  SplitTextRunByCharCount(&runs, 5, true);  // a boundary: nothing
  SplitTextRunByCharCount(&runs, 9, true);  // past the runs: nothing
  EXPECT_EQ(runs.size(), 2u);
  // The first run holds 5 characters, so the sixth is the first of [20, 23) and the cut falls at
  // offset 21.
  SplitTextRunByCharCount(&runs, 6, false);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{15, 21, 23}));
  EXPECT_EQ(runs[1].packed, 4u);
  EXPECT_EQ(CountTextRunCharacters(runs), 8u);
  TrimTextRuns(&runs, 20);  // not below the total: nothing
  EXPECT_EQ(CountTextRunCharacters(runs), 8u);
  TrimTextRuns(&runs, 7);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{15, 21, 22}));
  TrimTextRuns(&runs, 5);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{15}));
  // Trimming to 0 keeps one empty run, [10, 10), and does not empty the array.
  TrimTextRuns(&runs, 0);
  EXPECT_EQ(Ends(runs), (std::vector<uint32_t>{10}));
}

}  // namespace
