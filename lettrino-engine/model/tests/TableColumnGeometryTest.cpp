// The column geometry of a row: covered cells copied beside themselves, a row grown too wide fitted
// back to the page, and row records of damaged files kept within their arrays.
#include <gtest/gtest.h>

#include <vector>

#include "lettrino-engine/model/TableColumnGeometry.h"

namespace lettrino {
namespace {

// A list of n boundaries encloses n - 1 cells, so {0, 2500, 5000} makes a row of two; the list
// must hold at least one boundary.
wdSmallTAP RowOf(const std::vector<int16_t>& boundaries) {
  wdSmallTAP tap;
  tap.itcMac = static_cast<int16_t>(boundaries.size() - 1);
  for (size_t i = 0; i < boundaries.size(); ++i) tap.rgdxaCenter[i] = boundaries[i];
  // Gives each descriptor a value of its own, so that after an insertion the tests can tell which
  // cell it was copied from.
  for (int i = 0; i < kMaxTableCells; ++i) {
    tap.rgtc[i].words[0] = static_cast<uint16_t>(0x100 + i);
    tap.rgshd80[i] = static_cast<uint16_t>(0x200 + i);
  }
  return tap;
}

std::vector<int16_t> Boundaries(const wdSmallTAP& tap) {
  return std::vector<int16_t>(tap.rgdxaCenter, tap.rgdxaCenter + tap.itcMac + 1);
}

struct RatioCase {
  const char* name;
  std::vector<int16_t> old, fresh, expected;
};

TEST(TableColumnGeometry, RatioFitsAWideRowToThePage) {
  // In the first case 10000 is scaled to 8748, which takes 5000 to 5000 * 8748 / 10000 = 4374. In
  // the last, a width of 100 would shrink to about 43, so both narrow cells are raised to 236 and
  // the third takes what is left up to 8748.
  const std::vector<RatioCase> cases = {
      {"old right edge 5000: the row is limited to 8748", {0, 5000}, {0, 5000, 10000}, {0, 4374, 8748}},
      {"a row that fits stays", {0, 5000}, {0, 3000, 6000}, {0, 3000, 6000}},
      {"a wider old row is the limit", {0, 9000}, {0, 6000, 9000}, {0, 6000, 9000}},
      {"no cell narrower than 236", {0, 5000}, {0, 100, 200, 20000}, {0, 236, 472, 8748}},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the boundaries are changed in place.
    std::vector<int16_t> fresh = c.fresh;
    ASSERT_EQ(ApplyColumnRatio(c.old.data(), static_cast<unsigned>(c.old.size() - 1), fresh.data(),
                               static_cast<unsigned>(fresh.size() - 1)),
              NO_ERROR);
    EXPECT_EQ(fresh, c.expected);
  }
  // 66 entries hold the boundaries of 65 cells, so the first call is refused for its count and not
  // for lack of room in the array.
  int16_t row[66] = {};
  EXPECT_EQ(ApplyColumnRatio(row, 65, row, 1), generalErrInvalidParameter);
  EXPECT_EQ(ApplyColumnRatio(nullptr, 1, row, 1), generalErrNULLPointer);
}

struct InsertionCase {
  const char* name;
  std::vector<int16_t> row;
  int16_t left, right;
  unsigned first, count;
  std::vector<int16_t> expected;
};

TEST(TableColumnGeometry, CoveredCellsAreCopiedBesideThemselves) {
  // A cell is covered when it lies wholly within left..right: 2400..5000 takes the second cell but
  // not the first. With both cells copied the row would end at 10000, so it is scaled to 8748 and
  // each width of 2500 becomes 2187.
  const std::vector<InsertionCase> cases = {
      {"first cell", {0, 2500, 5000}, 0, 2500, 0, 1, {0, 2500, 5000, 7500}},
      {"second cell", {0, 2500, 5000}, 2400, 5000, 1, 1, {0, 2500, 5000, 7500}},
      {"both cells, fitted", {0, 2500, 5000}, 0, 5000, 0, 2, {0, 2187, 4374, 6561, 8748}},
      {"a span covering no whole cell", {0, 2500, 5000}, 100, 2400, 0, 0, {0, 2500, 5000}},
  };
  for (const InsertionCase& c : cases) {
    SCOPED_TRACE(c.name);
    wdSmallTAP tap = RowOf(c.row);
    const wdSmallTAP old = tap;
    unsigned first = 99, count = 99;
    ASSERT_EQ(ApplyColumnInsertionAlgorithm(&tap, c.left, c.right, &first, &count), NO_ERROR);
    EXPECT_EQ(count, c.count);
    if (c.count > 0) EXPECT_EQ(first, c.first);
    EXPECT_EQ(Boundaries(tap), c.expected);
    // Descriptors: the copies follow their block, the cells after move up.
    const unsigned cells = static_cast<unsigned>(c.row.size() - 1);
    for (unsigned i = 0; i < cells + count; ++i) {
      // Entries past the covered block come from count places earlier: with first 1 and count 1,
      // cells 0, 1 and 2 come from 0, 1 and 1.
      const unsigned source = count > 0 && i >= c.first + count ? i - count : i;
      EXPECT_EQ(tap.rgtc[i].words[0], old.rgtc[source].words[0]) << i;
      EXPECT_EQ(tap.rgshd80[i], old.rgshd80[source]) << i;
    }
  }
}

TEST(TableColumnGeometry, ARowNeverGrowsPast63Cells) {
  std::vector<int16_t> boundaries;
  for (int i = 0; i <= 62; ++i) boundaries.push_back(static_cast<int16_t>(i * 100));
  wdSmallTAP tap = RowOf(boundaries);
  unsigned first = 0, count = 0;
  // The row has 62 cells and the span covers them all, but one place is left before 63, so one
  // cell is copied.
  ASSERT_EQ(ApplyColumnInsertionAlgorithm(&tap, 0, 6200, &first, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(tap.itcMac, 63);
  ASSERT_EQ(ApplyColumnInsertionAlgorithm(&tap, 0, 6300, &first, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(tap.itcMac, 63);
}

// Counts a damaged file may claim: at most 63 cells are read, a negative count is none; nothing is
// written past the record (the sanitizers watch).
TEST(TableColumnGeometry, DamagedCountsStayInsideTheRecord) {
  for (int16_t claimed : {int16_t(1000), int16_t(64), int16_t(-3), int16_t(0)}) {
    SCOPED_TRACE(claimed);
    wdSmallTAP tap = RowOf({0, 100});
    tap.itcMac = claimed;
    // With rising boundaries and the widest span, a cell that is read is also covered, so the
    // count of 0 below comes from the row being full or empty.
    for (int i = 0; i <= kMaxTableCells; ++i) tap.rgdxaCenter[i] = static_cast<int16_t>(i * 10);
    unsigned first = 0, count = 0;
    EXPECT_EQ(ApplyColumnInsertionAlgorithm(&tap, -32768, 32767, &first, &count), NO_ERROR);
    EXPECT_EQ(count, 0u);  // a full row (63 read) or an empty one takes no copy
  }
  unsigned first = 0, count = 0;
  EXPECT_EQ(ApplyColumnInsertionAlgorithm(nullptr, 0, 1, &first, &count), generalErrNULLPointer);
}

}  // namespace
}  // namespace lettrino
