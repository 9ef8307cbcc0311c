#include "cellarium-engine/cells/CellStream.h"

#include <gtest/gtest.h>

#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/io/IoDiff.h"

namespace {

using officina::test::Bytes;
using officina::test::CellsWorkbook;
using officina::test::GetU16;
using officina::test::GetU32;

std::vector<uint32_t> Dbcells(const Bytes& b, uint32_t index) {
  std::vector<uint32_t> out;
  const uint16_t length = GetU16(b, index + 2);
  for (uint32_t e = 16; e + 4 <= length; e += 4) out.push_back(GetU32(b, index + 4 + e));
  return out;
}

// Inserts bytes into the stream as a record writer does, and reports them.
BrmResult InsertAndReport(CellsWorkbook* book, uint32_t position, uint32_t count) {
  io_diff* diff = biff_stream_diff(book->io());
  const Bytes filler(count, 0);
  BrmResult rc = 0;
  iod_insert(diff, filler.data(), count, position, &rc);
  if (rc != 0) return rc;
  return xls_shift_stream_positions(book->wb(), position, static_cast<int32_t>(count));
}

TEST(CellStream, InsertionBeforeAnIndexMovesItsDbcellsAndTheBof) {
  auto book = CellsWorkbook::Empty();
  xls_sheet_t* first = book->sheet(0);
  xls_sheet_t* second = book->sheet(1);
  // Rows in two blocks give the second sheet an INDEX with two DBCELL positions.
  for (uint32_t row : {1u, 40u}) ASSERT_EQ(xls_sheet_write_row(second, row, nullptr), 0u);
  Bytes before = book->All();
  const uint32_t index = second->index_offset;
  const std::vector<uint32_t> dbcells = Dbcells(before, index);
  ASSERT_EQ(dbcells.size(), 2u);
  const uint32_t bof = second->bof_offset;
  const uint32_t window2 = second->window2_offset;
  const uint32_t first_index = first->index_offset;
  const uint32_t sst = book->wb()->sst_offset;

  // 20 bytes at the end of the first sheet, before the second sheet's BOF.
  const uint32_t at = bof;
  ASSERT_EQ(InsertAndReport(book.get(), at, 20), 0u);
  Bytes after = book->All();
  EXPECT_EQ(second->index_offset, index + 20);
  EXPECT_EQ(GetU16(after, second->index_offset), BIFF_INDEX);
  const std::vector<uint32_t> moved = Dbcells(after, second->index_offset);
  for (size_t k = 0; k < dbcells.size(); ++k) {
    EXPECT_EQ(moved[k], dbcells[k] + 20);
    EXPECT_EQ(GetU16(after, moved[k]), BIFF_DBCELL);
  }
  EXPECT_EQ(second->bof_offset, bof + 20);
  EXPECT_EQ(GetU32(after, second->boundsheet_offset + 4), bof + 20);
  EXPECT_EQ(second->window2_offset, window2 + 20);
  EXPECT_EQ(first->index_offset, first_index);  // before the insertion: unchanged
  EXPECT_EQ(book->wb()->sst_offset, sst);

  // A record rewritten larger at exactly the INDEX position (reported there) leaves the INDEX where
  // it is recorded, and moves the third sheet's.
  const uint32_t current = second->index_offset;
  const uint32_t third = book->sheet(2)->bof_offset;
  BrmResult rc = 0;
  const uint8_t grown[4] = {0, 0, 0, 0};
  iod_insert(biff_stream_diff(book->io()), grown, 4, current + 4 + 16, &rc);
  ASSERT_EQ(rc, 0u);
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), current, 4), 0u);
  EXPECT_EQ(second->index_offset, current);
  EXPECT_EQ(book->sheet(2)->bof_offset, third + 4);
  ASSERT_EQ(iod_delete(biff_stream_diff(book->io()), current + 4 + 16, 4), 0u);
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), current, -4), 0u);
  EXPECT_EQ(book->sheet(2)->bof_offset, third);

  // Removing the bytes again puts everything back.
  ASSERT_EQ(iod_delete(biff_stream_diff(book->io()), at, 20), 0u);
  ASSERT_EQ(xls_shift_stream_positions(book->wb(), at, -20), 0u);
  EXPECT_EQ(book->All(), before);
  EXPECT_EQ(second->index_offset, index);
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), 0, 0), 0u);
}

TEST(CellStream, ABofPositionGoesOnlyIntoABoundsheetRecord) {
  auto book = CellsWorkbook::Empty();
  xls_sheet_t* second = book->sheet(1);
  const uint32_t window1 = book->wb()->window1_offset;
  const Bytes before = book->All();
  const Bytes window1_before(before.begin() + window1, before.begin() + window1 + 22);
  second->boundsheet_offset = window1;  // not a BOUNDSHEET
  const uint32_t bof = second->bof_offset;
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), bof, 0), 0u);
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), bof, 4), generalErrUnknownError);
  Bytes after = book->All();
  EXPECT_EQ(Bytes(after.begin() + window1, after.begin() + window1 + 22), window1_before);  // not written
  second->boundsheet_offset = 0;  // a sheet not yet in the stream
  EXPECT_EQ(xls_shift_stream_positions(book->wb(), bof, -4), 0u);
  after = book->All();
  EXPECT_EQ(Bytes(after.begin() + window1, after.begin() + window1 + 22), window1_before);
  EXPECT_EQ(after, before);  // the third sheet's BOF went out and back
}

TEST(CellStream, GlobalsPositionsMove) {
  auto book = CellsWorkbook::Empty();
  xls_file* wb = book->wb();
  xls_sst_seek_t seek[2] = {{100, 1}, {5000, 2}};
  wb->sst_seek = seek;
  wb->sst_seek_used = 2;
  wb->sst_offset = 4000;
  wb->sheets[0]->stored_name_length = 6;
  wb->sheets[0]->name_offset = 300;
  wb->sheets[1]->name_offset = 320;  // no stored name: not a position
  for (xls_sheet_t* sheet : {wb->sheets[0], wb->sheets[1], wb->sheets[2]}) sheet->bof_offset = 0;  // kept in place
  const uint32_t bounds[3] = {wb->sheets[0]->boundsheet_offset, wb->sheets[1]->boundsheet_offset,
                              wb->sheets[2]->boundsheet_offset};
  // Only position bookkeeping: a position beyond every record, so nothing is written.
  for (xls_sheet_t* sheet : {wb->sheets[0], wb->sheets[1], wb->sheets[2]}) sheet->index_offset = 0;
  ASSERT_EQ(xls_shift_stream_positions(wb, 200, 8), 0u);
  EXPECT_EQ(seek[0].position, 100u);
  EXPECT_EQ(seek[1].position, 5008u);
  EXPECT_EQ(wb->sst_offset, 4008u);
  EXPECT_EQ(wb->sheets[0]->name_offset, 308u);
  EXPECT_EQ(wb->sheets[1]->name_offset, 320u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(wb->sheets[k]->boundsheet_offset, bounds[k] + (bounds[k] >= 200 ? 8 : 0));
  wb->sst_seek = nullptr;
  wb->sst_seek_used = 0;
}

TEST(CellStream, RowsWrittenAfterAnInsertionStillReadBack) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  auto book = CellsWorkbook::Empty();
  // Every sheet gets rows; each write moves the later sheets through the callback.
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t row : {0u, 31u, 32u, 100u}) {
      biff_row_v2 data{};
      int missing = 0;
      ASSERT_EQ(xls_sheet_read_row(book->sheet(k), row, &data, &missing), 0u);
      data.height = static_cast<uint16_t>(300 + row + k);
      ASSERT_EQ(xls_sheet_write_row(book->sheet(k), row, &data), 0u);
    }
  }
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t row : {0u, 31u, 32u, 100u}) {
      biff_row_v2 data{};
      int missing = 1;
      ASSERT_EQ(xls_sheet_read_row(book->sheet(k), row, &data, &missing), 0u);
      EXPECT_EQ(missing, 0);
      EXPECT_EQ(data.height, 300 + row + k);
    }
  }
  const std::string path = officina::test::MakeTempDir() + "/moved.xls";
  ASSERT_TRUE(book->Save(path));
  const std::string rows = officina::test::CellsOracle("rows", path);
  EXPECT_NE(rows.find("Sheet3!100 402 0 0 -1"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Sheet1!0 300 0 0 -1"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Sheet2!32 333 0 0 -1"), std::string::npos) << rows;
}

}  // namespace
