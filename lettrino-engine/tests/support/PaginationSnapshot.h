// What a pagination laid out, for comparing two layouts of one document: every view mode's line
// table, blocks of every level and height; and a pagination over the layout test harness.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DViewBlock.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino::testing {

using LineRow = std::pair<uint32_t, int32_t>;
using BlockRow = std::tuple<uint32_t, uint32_t, int32_t, int32_t, uint32_t>;
struct Snapshot {
  std::vector<LineRow> lines[kNumViewModes];
  std::vector<BlockRow> blocks[kNumViewModes];
  int32_t heights[kNumViewModes] = {};
  uint32_t chars[kNumViewModes] = {};
  bool operator==(const Snapshot& o) const {
    for (uint32_t m = 0; m < kNumViewModes; ++m) {
      if (lines[m] != o.lines[m] || blocks[m] != o.blocks[m] || heights[m] != o.heights[m] || chars[m] != o.chars[m])
        return false;
    }
    return true;
  }
};

inline Snapshot Take(DPagination& pagination) {
  Snapshot s;
  for (uint32_t m = 0; m < kNumViewModes; ++m) {
    DLineManager* lines = pagination.Lines(m);
    s.chars[m] = lines->GetNumChars();
    for (uint32_t i = 0; i < lines->GetNumLines(); ++i) {
      DLineInfo info;
      EXPECT_EQ(NO_ERROR, lines->GetLineInfoByIdx(i, &info));
      s.lines[m].emplace_back(info.start, info.height);
    }
    DViewBlockListManager* blocks = pagination.Blocks(m);
    for (uint32_t level = 0; level < blocks->GetNumLevels(); ++level) {
      uint32_t count = 0;
      blocks->GetNumBlocks(level, &count);
      // Text of outer levels is told by where it lies, not by how it is cut: neighbouring blocks
      // of it count as one, and a level holding nothing else (its tables gone) as none.
      std::vector<BlockRow> rows;
      bool tables = false;
      for (uint32_t i = 0; i < count; ++i) {
        BlockRow row;
        blocks->GetBlockInfoForIndex(level, i, &std::get<0>(row), &std::get<1>(row), &std::get<2>(row),
                                     &std::get<3>(row), &std::get<4>(row));
        const bool outer = std::get<4>(row) == kBlockNotLaidOut;
        tables = tables || !outer;
        if (outer && !rows.empty() && std::get<4>(rows.back()) == kBlockNotLaidOut) {
          std::get<1>(rows.back()) = std::get<1>(row);
          continue;
        }
        rows.push_back(row);
      }
      if (level == 0 || tables) s.blocks[m].insert(s.blocks[m].end(), rows.begin(), rows.end());
    }
    blocks->GetMaxPixelHeight(&s.heights[m]);
  }
  return s;
}

// One view mode's lines (start/height), blocks ([start,end h height w width t type]), height and
// character count, for failure messages.
inline std::string Describe(const Snapshot& s, uint32_t viewMode) {
  std::string out = "lines";
  for (const auto& l : s.lines[viewMode]) out += " " + std::to_string(l.first) + "/" + std::to_string(l.second);
  out += "\nblocks";
  for (const auto& b : s.blocks[viewMode])
    out += " [" + std::to_string(std::get<0>(b)) + "," + std::to_string(std::get<1>(b)) + " h" +
           std::to_string(std::get<2>(b)) + " w" + std::to_string(std::get<3>(b)) + " t" +
           std::to_string(std::get<4>(b)) + "]";
  return out + "\nheight " + std::to_string(s.heights[viewMode]) + " chars " + std::to_string(s.chars[viewMode]);
}

struct Laid {
  LayoutHarness harness;
  DPagination pagination;
  Laid(IDataProvider* doc, const ltn_pagination_settings& settings, uint32_t chunk) {
    EXPECT_EQ(NO_ERROR, harness.initResult);
    EXPECT_EQ(NO_ERROR, pagination.Init(this, doc, nullptr, harness.manager));
    EXPECT_EQ(NO_ERROR, pagination.SetWordWrapLayout(settings));
    EXPECT_EQ(NO_ERROR, pagination.SetCharacterRange(chunk));
  }
  // Chunks until complete; progress checked on the way. Answers the number of calls.
  int Run() {
    uint32_t previous = 0;
    for (int call = 1; call < 100000; ++call) {
      uint32_t progress = 0;
      const BrmResult result = pagination.PaginateNextChunk(&progress);
      if (result == wpViewErrPaginationComplete) {
        EXPECT_EQ(100u, progress);
        return call;
      }
      EXPECT_EQ(NO_ERROR, result);
      if (result != NO_ERROR) return call;
      EXPECT_LE(progress, 99u);
      EXPECT_GE(progress, previous);
      previous = progress;
    }
    ADD_FAILURE() << "the layout never completed";
    return 0;
  }
};

}  // namespace lettrino::testing
