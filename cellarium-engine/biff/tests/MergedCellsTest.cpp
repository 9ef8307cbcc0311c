/*
 * Checks how the merged ranges of a sheet are read and how they follow inserted and deleted rows
 * or columns. The tests build a small sheet stream from record bytes, run the engine on it through
 * an overlay, and compare the ranges, read back as text, with the expected ones. Since a record
 * that loses its last range disappears from the stream, the shift callback is checked as well.
 * Other tests cover the right edge of the sheet, an embedded chart and damaged records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/biff/MergedCells.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/calc/CellRef.h"

namespace officina::test {
namespace {

// The fields stand in the order in which the record stores them.
struct Range {
  uint16_t first_row, last_row, first_column, last_column;
};

// The body is a 2-byte count and 8 bytes for each range, so a record with one range takes 4 + 2 +
// 8 = 14 bytes.
Bytes Merged(std::initializer_list<Range> ranges) {
  Bytes body;
  PutU16(&body, static_cast<uint16_t>(ranges.size()));
  for (const Range& r : ranges) {
    PutU16(&body, r.first_row);
    PutU16(&body, r.last_row);
    PutU16(&body, r.first_column);
    PutU16(&body, r.last_column);
  }
  return Rec(BIFF_MERGEDCELLS, body);
}

Bytes Sheet(std::initializer_list<Bytes> merged) {
  // Takes 14 bytes, so the first merged record starts at position 14.
  Bytes all = Rec(0x0041, Bytes(10, 0));  // a record before, left alone
  for (const Bytes& m : merged) all = Cat({all, m});
  return Cat({all, Rec(BIFF_EOF, {})});
}

// Gives the ranges of the whole sheet as "rows:columns" joined by spaces, in stream order. Two
// records therefore read like one, and the text says nothing about which record held a range.
std::string Read(OverlayStream* s) {
  xls_pool pool = TestPool();
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  xls_simple_array out{};
  EXPECT_EQ(NO_ERROR, xls_MERGEDCELLS_read(&pool, &s->io, buffer.data(), 0, &out));
  std::string text;
  for (uint32_t k = 0; k < out.count; ++k) {
    const cell_rect_t& r = static_cast<const cell_rect_t*>(out.data)[k];
    text += (k ? " " : "") + std::to_string(r.first_row) + "-" + std::to_string(r.last_row) + ":" +
            std::to_string(r.first_column) + "-" + std::to_string(r.last_column);
  }
  xls_simple_array_free(&out);
  return text;
}

struct Shifts {
  std::vector<std::pair<uint32_t, int32_t>> calls;
  static BrmResult Callback(void* c, uint32_t position, int32_t delta) {
    static_cast<Shifts*>(c)->calls.push_back({position, delta});
    return NO_ERROR;
  }
};

TEST(MergedCells, DeletionsMoveShrinkAndRemoveRanges) {
  struct Case {
    std::vector<Range> ranges;
    uint32_t first;
    int32_t count;
    const char* expected;
    bool columns = false;
  };
  // A count of -5 at 5 deletes rows 5 to 9. In the first case 3-6 keeps rows 3 and 4, 5-9
  // vanishes, 7-12 keeps rows 10 to 12, which become 5-7, and 10-11 moves up to 5-6. An insertion
  // at a range's first row moves the whole range: with 3 rows inserted at 4, 4-6 becomes 7-9.
  const Case cases[] = {
      {{{3, 6, 0, 1}, {5, 9, 0, 1}, {7, 12, 0, 1}, {10, 11, 0, 1}}, 5, -5, "3-4:0-1 5-7:0-1 5-6:0-1"},
      // Shrunk to one cell: removed; to one row of two columns: kept.
      {{{7, 10, 2, 2}, {5, 10, 2, 3}, {7, 9, 0, 0}, {6, 8, 1, 1}}, 5, -5, "5-5:2-3"},
      {{{1, 2, 0, 0}, {4, 6, 0, 0}}, 5, -5, "1-2:0-0"},  // ends before: untouched; straddles: one cell left
      {{{1, 2, 0, 0}, {4, 6, 0, 1}}, 5, -5, "1-2:0-0 4-4:0-1"},  // straddles: shrinks
      {{{1, 2, 0, 0}, {4, 6, 0, 0}}, 4, 3, "1-2:0-0 7-9:0-0"},
      {{{4, 4, 1, 1}, {8, 8, 2, 2}}, 5, -2, "4-4:1-1 6-6:2-2"},  // one cell already: kept, moved
      {{{2, 2, 3, 5}, {2, 3, 3, 5}}, 4, -2, "2-3:3-3", true},  // columns: one cell goes, one column stays
  };
  for (const Case& c : cases) {
    Bytes body;
    PutU16(&body, static_cast<uint16_t>(c.ranges.size()));
    for (const Range& r : c.ranges) {
      // Written by hand because Merged takes an initializer list, not the vector a case holds.
      for (uint16_t v : {r.first_row, r.last_row, r.first_column, r.last_column}) PutU16(&body, v);
    }
    OverlayStream s(Sheet({Rec(BIFF_MERGEDCELLS, body)}));
    xls_pool pool = TestPool();
    std::vector<uint8_t> buffer(kBiffRecordBufferSize);
    Shifts shifts;
    ASSERT_EQ(NO_ERROR, xls_MERGEDCELLS_insdel_colrow(&pool, &s.io, buffer.data(), 0, c.first, c.count,
                                                      c.columns ? kMergedColumns : kMergedRows, Shifts::Callback,
                                                      &shifts));
    EXPECT_EQ(Read(&s), c.expected);
  }
}

TEST(MergedCells, AnEmptiedRecordIsRemovedAndReported) {
  OverlayStream s(Sheet({Merged({{2, 3, 0, 0}}), Merged({{20, 21, 0, 0}})}));
  xls_pool pool = TestPool();
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  Shifts shifts;
  // Deleting rows 2 and 3 empties the first record and moves 20-21 to 18-19 in the second.
  ASSERT_EQ(NO_ERROR, xls_MERGEDCELLS_insdel_colrow(&pool, &s.io, buffer.data(), 0, 2, -2, kMergedRows,
                                                    Shifts::Callback, &shifts));
  ASSERT_EQ(shifts.calls.size(), 1u);  // the second record keeps its size
  // The removed record is reported at its start, 14, with its full 14 bytes. Without that report
  // the caller could not move the positions it keeps for what follows.
  EXPECT_EQ(shifts.calls[0], (std::pair<uint32_t, int32_t>{14, -14}));
  EXPECT_EQ(Read(&s), "18-19:0-0");
  EXPECT_EQ(s.All().size(), 14u + 14u + 4u);
}

TEST(MergedCells, ColumnInsertionsThatWouldLeaveTheSheetAreRefused) {
  OverlayStream s(Sheet({Merged({{0, 1, 250, 254}})}));
  xls_pool pool = TestPool();
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  // The last column is 255. Two columns inserted at 10 would push 254 to 256, while one gives 255
  // and still fits; a count of 0 moves nothing.
  EXPECT_EQ(kXlsErrPushedOffSheet,
            xls_MERGEDCELLS_check_insert(&pool, &s.io, buffer.data(), 0, 10, 2, kMergedColumns));
  EXPECT_EQ(NO_ERROR, xls_MERGEDCELLS_check_insert(&pool, &s.io, buffer.data(), 0, 10, 1, kMergedColumns));
  EXPECT_EQ(NO_ERROR, xls_MERGEDCELLS_check_insert(&pool, &s.io, buffer.data(), 0, 10, 0, kMergedColumns));
  OverlayStream fits(Sheet({Merged({{0, 1, 250, 253}})}));
  // Ends exactly at the edge, 253 + 2 = 255. The record keeps its size, so the call works without
  // a callback.
  ASSERT_EQ(NO_ERROR, xls_MERGEDCELLS_insdel_colrow(&pool, &fits.io, buffer.data(), 0, 10, 2, kMergedColumns,
                                                    nullptr, nullptr));
  EXPECT_EQ(Read(&fits), "0-1:252-255");
}

TEST(MergedCells, RangesOnBothSidesOfAnEmbeddedChartAreRead) {
  // A chart substream between the cell table and WINDOW2 ends with an EOF of its own; ranges
  // inside it are the chart's business.
  const Bytes chart = Cat({Rec(BIFF_BOF, Bytes(16, 0)), Merged({{40, 41, 0, 0}}), Rec(BIFF_EOF, {})});
  OverlayStream s(Sheet({Merged({{1, 2, 0, 1}}), chart, Merged({{5, 6, 3, 3}})}));
  // The chart's range 40-41 is left out, and its EOF does not end the search, or 5-6 would be
  // missing.
  EXPECT_EQ(Read(&s), "1-2:0-1 5-6:3-3");
}

TEST(MergedCells, DamagedRecordsGiveCodes) {
  xls_pool pool = TestPool();
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  xls_simple_array out{};
  // The first row, 5, lies behind the last, 2.
  OverlayStream backwards(Sheet({Merged({{5, 2, 0, 0}})}));
  EXPECT_EQ(kBiffErrDamaged, xls_MERGEDCELLS_read(&pool, &backwards.io, buffer.data(), 0, &out));
  Bytes body;
  // Forty ranges would need a body of 2 + 40 * 8 = 322 bytes, but this one has 10.
  PutU16(&body, 40);  // claims more ranges than the record holds
  PutU32(&body, 0);
  PutU32(&body, 0);
  OverlayStream overlong(Sheet({Rec(BIFF_MERGEDCELLS, body)}));
  EXPECT_EQ(kBiffErrDamaged, xls_MERGEDCELLS_read(&pool, &overlong.io, buffer.data(), 0, &out));
  xls_simple_array_free(&out);
}

}  // namespace
}  // namespace officina::test
