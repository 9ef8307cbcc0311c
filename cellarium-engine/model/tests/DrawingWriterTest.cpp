/*
 * Checks the bytes written when a comment box is added to a binary workbook. Adding one takes two
 * calls in a fixed order: the sheet call writes the shape and yields its id and whether the
 * drawing is new, then the document call takes both to create or update the group in the globals.
 * OverlayStream shows the resulting bytes and ShiftLog records each insertion as a position and a
 * size. A group inserted in the globals moves the sheets behind it, so offsets taken earlier have
 * to be moved as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/model/Drawing.h"

namespace {

using officina::test::Bytes;
using officina::test::Cat;
using officina::test::GetU16;
using officina::test::GetU32;
using officina::test::OverlayStream;
using officina::test::Rec;
using officina::test::ShiftLog;

// A globals substream with an SST, then a worksheet whose cell table ends before WINDOW2.
struct Book {
  // With 4-byte record headers the SST starts at 20 + 22 = 42, the globals take 64 bytes and the
  // sheet head 58, so the cell table ends at 122. The two position methods derive these offsets
  // from the same records.
  Bytes globals = Cat({Rec(BIFF_BOF, Bytes(16)), Rec(BIFF_WINDOW1, Bytes(18)), Rec(BIFF_SST, Bytes(8)),
                       Rec(BIFF_EXTSST, Bytes(2)), Rec(BIFF_EOF, {})});
  Bytes sheet_head = Cat({Rec(BIFF_BOF, Bytes(16)), Rec(BIFF_INDEX, Bytes(16)), Rec(BIFF_NUMBER, Bytes(14))});
  Bytes sheet_tail = Cat({Rec(BIFF_WINDOW2, Bytes(18)), Rec(BIFF_EOF, {})});
  Bytes All() const { return Cat({globals, sheet_head, sheet_tail}); }
  uint32_t CellTableEnd() const { return uint32_t(globals.size() + sheet_head.size()); }
  uint32_t SstPosition() const { return uint32_t(Rec(BIFF_BOF, Bytes(16)).size() + Rec(BIFF_WINDOW1, Bytes(18)).size()); }
};

xls_pool Pool() {
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  return pool;
}

// Row 5, column 2 gets a box whose anchor starts one column to the right and one row higher.
TEST(DrawingWriter, FirstCommentCreatesTheDrawingAndTheGroup) {
  Book book;
  OverlayStream s(book.All());
  xls_pool pool = Pool();
  ShiftLog log;
  uint8_t buffer[kBiffRecordBufferSize];
  // A drawing offset of 0 goes in for a sheet that has no drawing; the call replaces it with the
  // place where the new one was written.
  uint32_t shape_id = 0, position = book.CellTableEnd(), drawing = 0;
  bool created = false;
  ASSERT_EQ(NO_ERROR, cel_xls_update_or_insert_sheet_drawing_group(&pool, &s.io, buffer, 5, 2, &shape_id, &created,
                                                                   &position, &drawing, ShiftLog::Callback, &log));
  EXPECT_TRUE(created);
  EXPECT_EQ(1025u, shape_id);
  EXPECT_EQ(book.CellTableEnd(), drawing);
  // 228 is the 4-byte record header plus 224 bytes of body; position ends up just behind them,
  // where WINDOW2 now starts.
  EXPECT_EQ(drawing + 228, position);
  Bytes all = s.All();
  EXPECT_EQ(BIFF_MSODRAWING, GetU16(all, drawing));
  EXPECT_EQ(224, GetU16(all, drawing + 2));
  EXPECT_EQ(BIFF_WINDOW2, GetU16(all, drawing + 228));
  // The insertion is reported in two steps, 84 bytes and then 144, which add up to 228. The second
  // position already counts the first step.
  EXPECT_EQ((std::vector<ShiftLog::Report>{{drawing, 84}, {drawing + 84, 144}}), log.reports);
  // The comment's anchor: column 3, row 4.
  const uint32_t anchor = drawing + 4 + 80 + 8 + 16 + 86 + 8;
  EXPECT_EQ(3u, GetU16(all, anchor + 2));
  EXPECT_EQ(4u, GetU16(all, anchor + 6));

  // Cleared so that the next check sees the group's insertion alone.
  log.reports.clear();
  ASSERT_EQ(NO_ERROR, cel_xls_insert_or_update_document_drawing_group(&pool, &s.io, shape_id, created, 1,
                                                                      ShiftLog::Callback, &log));
  all = s.All();
  // The group takes the place of the SST and pushes it back by 94 bytes, a 4-byte header and a
  // body of 90.
  EXPECT_EQ(BIFF_MSODRAWINGGROUP, GetU16(all, book.SstPosition()));
  EXPECT_EQ(90, GetU16(all, book.SstPosition() + 2));
  EXPECT_EQ(BIFF_SST, GetU16(all, book.SstPosition() + kDefaultDrawingGroupSize));
  EXPECT_EQ((std::vector<ShiftLog::Report>{{book.SstPosition(), 94}}), log.reports);
}

TEST(DrawingWriter, SecondCommentGrowsTheDrawingAndCountsTheShape) {
  Book book;
  OverlayStream s(book.All());
  xls_pool pool = Pool();
  uint8_t buffer[kBiffRecordBufferSize];
  uint32_t shape_id = 0, position = book.CellTableEnd(), drawing = 0;
  bool created = false;
  ASSERT_EQ(NO_ERROR, cel_xls_update_or_insert_sheet_drawing_group(&pool, &s.io, buffer, 5, 2, &shape_id, &created,
                                                                   &position, &drawing, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, cel_xls_insert_or_update_document_drawing_group(&pool, &s.io, shape_id, created, 1, nullptr,
                                                                      nullptr));
  // The group was inserted before the sheet, so the drawing now lies further back by the group's
  // size.
  drawing += kDefaultDrawingGroupSize;
  position = drawing;
  ASSERT_EQ(NO_ERROR, cel_xls_update_or_insert_sheet_drawing_group(&pool, &s.io, buffer, 0, 254, &shape_id, &created,
                                                                   &position, &drawing, nullptr, nullptr));
  // The first call left created true, so this also shows that the flag is written when the drawing
  // already exists.
  EXPECT_FALSE(created);
  EXPECT_EQ(1026u, shape_id);
  Bytes all = s.All();
  // The lengths are nested, so the 152 bytes added for the new shape must appear in the drawing
  // container and in the group container inside it. Missing one would leave the new shape outside
  // its parent.
  EXPECT_EQ(224u + 152u, GetU32(all, drawing + 4 + 4));          // drawing container
  // Three shapes for two comments, because the drawing's own root shape is counted too.
  EXPECT_EQ(3u, GetU32(all, drawing + 4 + 8 + 8));               // shapes in the drawing
  EXPECT_EQ(1026u, GetU32(all, drawing + 4 + 8 + 12));           // last shape id
  EXPECT_EQ(200u + 152u, GetU32(all, drawing + 4 + 24 + 4));     // group container
  // The new shape follows the first MSODRAWING, with its own header; box from column 251, x 49.
  uint32_t shape = drawing + 228;
  EXPECT_EQ(BIFF_MSODRAWING, GetU16(all, shape));
  EXPECT_EQ(kCommentShapeSize, GetU16(all, shape + 2));
  const uint32_t anchor = shape + 4 + 8 + 16 + 86 + 8;
  // One column to the right of 254 is 255, the last column of this format, which leaves no room
  // for the box, so it is moved left. Row 0 has no row above it and stays 0.
  EXPECT_EQ(251u, GetU16(all, anchor + 2));
  EXPECT_EQ(49u, GetU16(all, anchor + 4));
  EXPECT_EQ(0u, GetU16(all, anchor + 6));
  EXPECT_EQ(2u, GetU16(all, anchor + 8));
  // An id far above 1026 shows that the largest id is taken from the argument, while the shape
  // counts grow by the 1 passed as the number of shapes.
  ASSERT_EQ(NO_ERROR, cel_xls_insert_or_update_document_drawing_group(&pool, &s.io, 3000, created, 1, nullptr, nullptr));
  all = s.All();
  // Skips the record header, the container header and the inner header; the first cluster entry
  // starts 16 bytes further on, with its count in its second word.
  const uint32_t dgg = book.SstPosition() + 4 + 8 + 8;
  EXPECT_EQ(3000u, GetU32(all, dgg));      // largest shape id
  EXPECT_EQ(3u, GetU32(all, dgg + 8));     // shapes saved: 2, then 1 more
  EXPECT_EQ(3u, GetU32(all, dgg + 16 + 4));  // the cluster of drawing 1
}

TEST(DrawingWriter, LongGroupIsWrittenBackWithContinueRecords) {
  // A group container holding a large property table, so that it needs two records.
  Bytes dgg;
  // Largest id 1026, one cluster stored as 2, two shapes, one drawing, then the cluster itself:
  // drawing 1 with 2 shapes.
  for (uint32_t v : {1026u, 2u, 2u, 1u, 1u, 2u}) officina::test::PutU32(&dgg, v);
  Bytes data;
  auto header = [](Bytes* b, uint16_t type, uint16_t inst, uint8_t ver, uint32_t len) {
    officina::test::PutU16(b, uint16_t((inst << 4) | ver));
    officina::test::PutU16(b, type);
    officina::test::PutU32(b, len);
  };
  const uint32_t big = 9000;
  header(&data, ESCHER_DGG_CONTAINER, 0, 15, 8 + 24 + 8 + big);
  header(&data, ESCHER_DGG, 0, 0, 24);
  data.insert(data.end(), dgg.begin(), dgg.end());
  header(&data, ESCHER_SPLIT_MENU_COLORS, 0, 0, big);
  data.resize(data.size() + big, 0x11);
  // The container is 9048 bytes and a record body holds at most 8224, so 824 bytes go into the
  // CONTINUE record.
  Bytes stream = Cat({Rec(BIFF_BOF, Bytes(16)), Rec(BIFF_MSODRAWINGGROUP, Bytes(data.begin(), data.begin() + 8224)),
                      Rec(BIFF_CONTINUE, Bytes(data.begin() + 8224, data.end())), Rec(BIFF_EOF, {})});
  OverlayStream s(stream);
  xls_pool pool = Pool();
  ASSERT_EQ(NO_ERROR, cel_xls_insert_or_update_document_drawing_group(&pool, &s.io, 1027, false, 1, nullptr, nullptr));
  Bytes all = s.All();
  // Updating the counters changes values in place, so the size must not change. It is asserted
  // first because the reads below index into the bytes.
  ASSERT_EQ(stream.size(), all.size());
  EXPECT_EQ(BIFF_MSODRAWINGGROUP, GetU16(all, 20));
  EXPECT_EQ(8224u, GetU16(all, 22));
  EXPECT_EQ(BIFF_CONTINUE, GetU16(all, 24 + 8224));
  // The data starts at 24, behind BOF and the record header; the largest id comes after two 8-byte
  // drawing headers.
  EXPECT_EQ(1027u, GetU32(all, 24 + 16));
}

}  // namespace
