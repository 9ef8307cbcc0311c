#include <gtest/gtest.h>

#include <vector>

#include "cellarium-engine/calc/DepRecentCells.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"

namespace {

using Answer = dep_recent_cells::Answer;
using eval_test::Sheet;

// A walk over rows 0..rows-1 of columns 0, 2 and 4 (positions 3 a row): the keys answer for the
// cells they hold, for the gaps between them, and nothing outside them.
TEST(DepRecentCells, AnswersForTheKeysPassedAndNothingElse) {
  dep_recent_cells recent;
  recent.Start(Sheet(0));
  constexpr int32_t kRows = 300;  // more cells than the keys keep: the oldest rows are forgotten
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t column : {0, 2, 4}) {
      recent.Push(static_cast<uint32_t>(row * 3 + column / 2), row, column);
    }
  }
  struct Case {
    const char* what;
    int32_t sheet;
    int32_t row;
    int32_t column;
    Answer answer;
    uint32_t position;
  };
  const Case cases[] = {
      {"the last cell", 0, kRows - 1, 4, Answer::kFound, kRows * 3 - 1},
      {"a cell of the row above", 0, kRows - 2, 2, Answer::kFound, kRows * 3 - 5},
      {"a gap between two cells", 0, kRows - 2, 3, Answer::kMissing, kRows * 3 - 4},
      {"past the last column of a row", 0, kRows - 3, 7, Answer::kMissing, kRows * 3 - 6},
      {"after the last cell", 0, kRows - 1, 5, Answer::kUnknown, 0},
      {"a later row", 0, kRows, 0, Answer::kUnknown, 0},
      {"a row forgotten", 0, 0, 0, Answer::kUnknown, 0},
      {"another sheet", 1, kRows - 1, 4, Answer::kUnknown, 0},
      {"a negative row", 0, -1, 0, Answer::kUnknown, 0},
      {"a negative column", 0, kRows - 1, -1, Answer::kMissing, kRows * 3 - 3},
  };
  for (const Case& c : cases) {
    uint32_t position = 0;
    EXPECT_EQ(recent.Find(Sheet(c.sheet), c.row, c.column, &position), c.answer) << c.what;
    if (c.answer != Answer::kUnknown) {
      EXPECT_EQ(position, c.position) << c.what;
    }
  }
}

// Keys that cannot stand for consecutive cells in order are dropped: a position skipped, a key out
// of order, another sheet started.
TEST(DepRecentCells, AWalkThatDoesNotFollowOnStartsAfresh) {
  struct Step {
    uint32_t position;
    int32_t row;
    int32_t column;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool restart;  // the sheet starts again after the steps
    int32_t row;
    int32_t column;
    Answer answer;
    uint32_t position;
  };
  const Case cases[] = {
      {"consecutive", {{5, 0, 0}, {6, 0, 1}, {7, 1, 0}}, false, 0, 1, Answer::kFound, 6},
      {"a position skipped", {{5, 0, 0}, {7, 0, 1}, {8, 1, 0}}, false, 0, 0, Answer::kUnknown, 0},
      {"kept after the skip", {{5, 0, 0}, {7, 0, 1}, {8, 1, 0}}, false, 0, 1, Answer::kFound, 7},
      {"a key out of order", {{5, 1, 0}, {6, 0, 3}, {7, 0, 4}}, false, 1, 0, Answer::kUnknown, 0},
      {"a key repeated", {{5, 1, 0}, {6, 1, 0}}, false, 1, 0, Answer::kFound, 6},
      {"the sheet started again", {{5, 0, 0}, {6, 0, 1}}, true, 0, 1, Answer::kUnknown, 0},
  };
  for (const Case& c : cases) {
    dep_recent_cells recent;
    recent.Start(Sheet(0));
    for (const Step& step : c.steps) {
      recent.Push(step.position, step.row, step.column);
    }
    if (c.restart) {
      recent.Start(Sheet(0));
    }
    uint32_t position = 0;
    EXPECT_EQ(recent.Find(Sheet(0), c.row, c.column, &position), c.answer) << c.what;
    if (c.answer == Answer::kFound) {
      EXPECT_EQ(position, c.position) << c.what;
    }
  }
}

}  // namespace
