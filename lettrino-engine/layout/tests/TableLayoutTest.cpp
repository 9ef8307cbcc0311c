#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace tablelayouttest {

using testing::FakeDataProvider;
using testing::LayoutHarness;

wdSmallTAP Row(std::vector<int16_t> boundaries) {
  wdSmallTAP row;
  row.itcMac = static_cast<int16_t>(boundaries.size() - 1);
  for (size_t i = 0; i < boundaries.size(); ++i) row.rgdxaCenter[i] = boundaries[i];
  return row;
}

std::vector<int16_t> Boundaries(const wdSmallTAP& row) {
  return std::vector<int16_t>(row.rgdxaCenter, row.rgdxaCenter + row.itcMac + 1);
}

// Ten twips a pixel, 100 pixels available, margin 1.
TEST(TableRows, FittingToTheWidth) {
  struct Case {
    const char* name;
    uint32_t level;
    std::vector<int16_t> before;
    std::vector<int16_t> after;
  };
  const std::vector<Case> cases = {
      {"10 % too wide: fitted, right edge at w - 2", 1, {10, 500, 1100}, {10, 451, 980}},
      {"twice as wide: halved, then fitted", 1, {10, 1010, 2010}, {10, 500, 980}},
      {"already spanning 1 to w - 1: kept", 1, {10, 500, 990}, {10, 500, 990}},
      {"fitting top-level row: kept", 1, {100, 300, 500}, {100, 300, 500}},
      {"nested row inside its cell: grown to the width", 2, {100, 300, 500}, {100, 545, 980}},
      {"negative start moved to the margin", 1, {-100, 400}, {10, 510}},
      {"negative start of a nested row moved to 0, then fitted", 2, {-100, 400}, {0, 980}},
      {"a row without width is left alone", 2, {50, 50}, {50, 50}},
      {"boundaries saturate instead of wrapping", 1, {-32000, 32000}, {10, 980}},
  };
  const TableWidths widths = MakeTableWidths(1.0, 1, 10, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wdSmallTAP row = Row(c.before);
    AdjustRowFormat(100, c.level, widths, &row);
    EXPECT_EQ(c.after, Boundaries(row));
  }
}

TEST(TableRows, WidthsFollowTheScale) {
  EXPECT_EQ(1, MakeTableWidths(1.0, 1, 10, 1).border);
  EXPECT_EQ(1, MakeTableWidths(1.0, 1, 10, 1).inset);
  EXPECT_EQ(2, MakeTableWidths(2.0, 1, 10, 1).border);
  EXPECT_EQ(4, MakeTableWidths(2.0, 1, 10, 1).inset);
  EXPECT_EQ(1, MakeTableWidths(0.5, 1, 0, 1).inset);
  EXPECT_EQ(1, MakeTableWidths(0.5, 1, 0, 1).twipsPerPixel);
}

// A damaged cell count is clamped to the arrays before any boundary is read.
TEST(TableRows, TheReaderClampsTheCellCount) {
  FakeDataProvider provider("a\a\a");
  for (int16_t count : {int16_t{200}, int16_t{-5}, int16_t{64}}) {
    SCOPED_TRACE(count);
    wdSmallTAP damaged;
    damaged.itcMac = count;
    provider.AddRow(0, 3, 1, damaged);
    uint32_t start = 0, end = 0;
    wdSmallTAP row;
    ASSERT_EQ(NO_ERROR, ReadTableRow(&provider, kDomainMain, 0, 1, &start, &end, &row));
    EXPECT_GE(row.itcMac, 0);
    EXPECT_LE(row.itcMac, 63);
    AdjustRowFormat(100, 1, MakeTableWidths(1.0, 1, 10, 1), &row);
    AdjustRowFormat(100, 2, MakeTableWidths(1.0, 1, 10, 1), &row);
  }
  uint32_t start = 0, end = 0;
  wdSmallTAP row;
  EXPECT_EQ(wpViewErrInvalidParam, ReadTableRow(&provider, kDomainMain, 0, 33, &start, &end, &row));
}

ltn_pagination_settings Settings() {
  ltn_pagination_settings s{};
  s.width = 320;
  s.viewModeMask = 1;
  s.height = 480;
  s.textWidth = 300;
  s.margin = 4;
  s.dpi = 72;
  return s;
}

using Block = std::tuple<uint32_t, uint32_t, int32_t, uint32_t>;  // start, end, height, type

struct Laid {
  explicit Laid(FakeDataProvider* doc) {
    EXPECT_EQ(NO_ERROR, pagination.Init(this, doc, nullptr, harness.manager));
    EXPECT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings()));
    k = harness.manager->Metrics().tableTwipsPerPixel;
  }
  BrmResult Run() {
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 100 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
    return result;
  }
  std::vector<Block> Blocks(uint32_t level) {
    std::vector<Block> out;
    uint32_t count = 0;
    pagination.Blocks(0)->GetNumBlocks(level, &count);
    for (uint32_t i = 0; i < count; ++i) {
      Block b;
      pagination.Blocks(0)->GetBlockInfoForIndex(level, i, &std::get<0>(b), &std::get<1>(b), &std::get<2>(b), nullptr,
                                                 &std::get<3>(b));
      out.push_back(b);
    }
    return out;
  }
  wdSmallTAP Cells(int n, int pixels, uint16_t flags = 0, int mergedCell = -1) const {
    wdSmallTAP row;
    row.itcMac = static_cast<int16_t>(n);
    for (int i = 0; i <= n; ++i) row.rgdxaCenter[i] = static_cast<int16_t>(i * pixels * k);
    if (mergedCell >= 0) row.rgtc[mergedCell].words[0] = flags;
    return row;
  }

  LayoutHarness harness;
  DPagination pagination;
  int32_t k = 1;
};

// "ab" then a table of two rows of two cells, then "z". Each text line is 13 high; a row is a
// border, an inset, its tallest cell and an inset, and the last row adds the bottom border.
TEST(TableLayout, RowsAreAsTallAsTheirTallestCellWithBordersAndInsets) {
  struct Case {
    const char* name;
    bool merged;
    bool hideLast;
    std::vector<Block> top;
  };
  const std::vector<Case> cases = {
      {"plain: the two-line cell sets the height", false, false,
       {{0, 3, 13, 1}, {3, 8, 16, 2}, {8, 15, 30, 2}, {15, 17, 13, 1}}},
      {"the two-line cell continues a merge: height 0", true, false,
       {{0, 3, 13, 1}, {3, 8, 16, 2}, {8, 15, 17, 2}, {15, 17, 13, 1}}},
      {"hidden last row hands the bottom border up", false, true,
       {{0, 3, 13, 1}, {3, 8, 17, 2}, {8, 15, 0, 2}, {15, 17, 13, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider doc("ab\rx\ay\a\ap\vp\aq\a\az\r");
    Laid laid(&doc);
    doc.AddRow(3, 8, 1, laid.Cells(2, 100));
    doc.AddRow(8, 15, 1, laid.Cells(2, 100, 0x20, c.merged ? 0 : -1));
    if (c.hideLast) doc.Hide(8, 15);
    ASSERT_EQ(wpViewErrPaginationComplete, laid.Run());
    EXPECT_EQ(c.top, laid.Blocks(0));
    int32_t height = 0;
    laid.pagination.Blocks(0)->GetMaxPixelHeight(&height);
    int32_t sum = 0;
    for (const Block& b : c.top) sum += std::get<2>(b);
    EXPECT_EQ(sum, height);
  }
}

// The data ranges layout asks for: a table's and its cells' without limits (a table is laid out
// whole); at the top level, first limited to the visible paragraph at the line, so that the model need
// not walk a whole block of text for every paragraph.
TEST(TableLayout, DataRangesAreAskedForWithoutLimitsOrToTheParagraph) {
  FakeDataProvider doc("T\rn\a\a\ay\a\az\r");
  Laid laid(&doc);
  doc.AddRow(2, 9, 1, laid.Cells(2, 100));
  doc.AddRow(2, 5, 2, laid.Cells(1, 40));
  ASSERT_EQ(wpViewErrPaginationComplete, laid.Run());
  ASSERT_GE(doc.dataRangeLimits.size(), 4u);
  int unlimited = 0;
  for (const auto& limits : doc.dataRangeLimits) {
    if (limits.first == 0x7FFE7FFEu && limits.second == 0x7FFE7FFEu) {
      ++unlimited;
      continue;
    }
    // A visible paragraph of the fake document: "T\r" [0, 2) or "z\r" [9, 11) at the top, or one
    // inside the table, whose range is then asked for again without limits.
    EXPECT_LT(limits.first, limits.second);
    EXPECT_LE(limits.second, 11u);
  }
  EXPECT_GE(unlimited, 3);
}

TEST(TableLayout, NestedTablesAndRowsAlreadyLaidOut) {
  // An outer row [2, 9) whose first cell holds a nested one-cell row [2, 5).
  FakeDataProvider doc("T\rn\a\a\ay\a\a");
  Laid laid(&doc);
  doc.AddRow(2, 9, 1, laid.Cells(2, 100));
  doc.AddRow(2, 5, 2, laid.Cells(1, 40));
  ASSERT_EQ(wpViewErrPaginationComplete, laid.Run());
  // Nested row: 1 + 13 + 2 + 1 (its table's last row) = 17; the outer cell adds its mark's line.
  const std::vector<Block> top = {{0, 2, 13, 1}, {2, 9, 1 + 30 + 2 + 1, 2}};
  EXPECT_EQ(top, laid.Blocks(0));
  const std::vector<Block> second = laid.Blocks(2);
  EXPECT_NE(std::find(second.begin(), second.end(), Block{2, 4, 13, 1}), second.end());

  const uint32_t lines = laid.pagination.Lines(0)->GetNumLines();
  DRenderEngine::RenderSettings record;
  ASSERT_EQ(NO_ERROR, laid.pagination.InitRenderParams(&record, kDomainMain, false, 2, 9, 320));
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, laid.pagination.PaginateRow(&record, 1, 2, 9, &height));
  EXPECT_EQ(34, height);
  EXPECT_EQ(9u, record.lineStart);
  EXPECT_EQ(lines, laid.pagination.Lines(0)->GetNumLines());
}

TEST(TableLayout, DeepNestingIsRefusedAndWideRowsLayOut) {
  FakeDataProvider doc("T\r");
  Laid laid(&doc);
  DRenderEngine::RenderSettings record;
  ASSERT_EQ(NO_ERROR, laid.pagination.InitRenderParams(&record, kDomainMain, false, 0, 2, 320));
  EXPECT_EQ(wpViewErrInvalidParam, laid.pagination.PaginateRow(&record, 33, 0, 2, nullptr));

  std::string cells;
  for (int i = 0; i < 63; ++i) cells += "c\a";
  FakeDataProvider wide("T\r" + cells + "\a");
  Laid wideLaid(&wide);
  wdSmallTAP row = wideLaid.Cells(63, 10);
  row.itcMac = 200;  // damaged: read as 63
  wide.AddRow(2, static_cast<unsigned>(2 + cells.size() + 1), 1, row);
  ASSERT_EQ(wpViewErrPaginationComplete, wideLaid.Run());
  const std::vector<Block> top = wideLaid.Blocks(0);
  ASSERT_EQ(2u, top.size());
  EXPECT_EQ(2u, std::get<3>(top[1]));
  EXPECT_GT(std::get<2>(top[1]), 0);
}

}  // namespace tablelayouttest
}  // namespace lettrino
