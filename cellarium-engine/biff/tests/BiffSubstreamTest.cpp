/*
 * Checks how workbook streams are built and how sheets are added to and taken out of them, mostly
 * by comparing byte positions with the fixed layout of a new three-sheet workbook. The tests start
 * from the bytes that NewWorkbook returns, edit them through an in-memory overlay, and read the
 * result back as one byte vector. Because sheet positions are stored inside BOUNDSHEET records,
 * the tests that move data also check which shifts are reported to the caller. Some results are
 * saved as files and read by the Python oracle, which gives a view independent of the engine.
 */
#include <gtest/gtest.h>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/tests/BiffTestFiles.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/util/Ucs2.h"

namespace officina::test {
namespace {

// Starts from an empty overlay, so the bytes returned are what the engine wrote. A null locale is
// accepted and gives the default sheet names.
Bytes NewWorkbook(const xls_locale* locale) {
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t buffer[kBiffRecordBufferSize];
  EXPECT_EQ(NO_ERROR, xls_create_empty_workbook(&pool, locale, buffer, &s.io));
  return s.All();
}

// Opcodes and positions of the records from a position up to the end of the stream.
std::vector<std::pair<uint32_t, uint16_t>> Walk(const Bytes& b, uint32_t from = 0) {
  // A record is a 4-byte header, opcode then body length, followed by the body. The walk therefore
  // steps by 4 plus the length and stops when fewer than 4 bytes remain.
  std::vector<std::pair<uint32_t, uint16_t>> out;
  for (uint32_t at = from; at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) out.push_back({at, GetU16(b, at)});
  return out;
}

TEST(EmptyWorkbook, Layout) {
  Bytes wb = NewWorkbook(nullptr);
  // The globals take 1152 bytes and the three sheets 117 each: 1152 + 3 * 117 = 1503.
  ASSERT_EQ(1503u, wb.size());
  auto records = Walk(wb);
  size_t k = 0;
  while (records[k].second != BIFF_BOUNDSHEET) ++k;
  EXPECT_EQ(1068u, records[k].first);
  const uint32_t sheets[] = {1152, 1269, 1386};
  for (int i = 0; i < 3; ++i) {
    uint32_t at = records[k + i].first;
    // The 18 bytes are the 4-byte header, a 4-byte sheet position, 2 bytes of state and type, the
    // name's length, its flags byte and 6 one-byte characters. The name thus starts at offset 12.
    EXPECT_EQ(18, 4 + GetU16(wb, at + 2));
    EXPECT_EQ(sheets[i], GetU32(wb, at + 4));
    EXPECT_EQ(BIFF_BOF, GetU16(wb, sheets[i]));
    EXPECT_EQ(kBofWorksheet, GetU16(wb, sheets[i] + 6));
    // The BOF record takes 20 bytes, so the INDEX follows it directly.
    EXPECT_EQ(BIFF_INDEX, GetU16(wb, sheets[i] + 20));
    EXPECT_EQ(BIFF_WINDOW2, GetU16(wb, sheets[i] + 72));
    // The options follow WINDOW2's 4-byte header. The first sheet differs from the other two by
    // the bits 0x0600.
    EXPECT_EQ(i == 0 ? 0x06B6 : 0x00B6, GetU16(wb, sheets[i] + 76));
    EXPECT_EQ(std::string("Sheet") + char('1' + i), std::string(wb.begin() + at + 12, wb.begin() + at + 18));
  }
  EXPECT_EQ(BIFF_COUNTRY, GetU16(wb, 1122));
  EXPECT_EQ(BIFF_EOF, GetU16(wb, 1148));
  EXPECT_EQ(BIFF_EOF, GetU16(wb, 1499));
  int formats = 0, xfs = 0, fonts = 0, styles = 0;
  for (auto& r : records) {
    formats += r.second == BIFF_FORMAT;
    xfs += r.second == BIFF_XF;
    fonts += r.second == BIFF_FONT;
    styles += r.second == BIFF_STYLE;
  }
  EXPECT_EQ(8, formats);
  EXPECT_EQ(21, xfs);
  EXPECT_EQ(4, fonts);
  EXPECT_EQ(6, styles);
}

TEST(EmptyWorkbook, OpensInTheOracleWithTheDefaultSheets) {
  std::string dir = MakeTempDir();
  ASSERT_TRUE(SaveWorkbookFile(NewWorkbook(nullptr), dir + "/new.xls"));
  EXPECT_EQ("sheets Sheet1|Sheet2|Sheet3\nsheet Sheet1 0 0\nsheet Sheet2 0 0\nsheet Sheet3 0 0\n",
            OracleCells(dir + "/new.xls"));
}

TEST(EmptyWorkbook, LocaleNamesWithAMissingOne) {
  // Zero initialization leaves the second name null, and the engine must fill that gap with its
  // default, Sheet2.
  xls_locale locale{};
  uint16_t* first = dup2ucs2("Tabelle1");
  uint16_t* third = dup2ucs2("\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82");  // a name beyond Latin-1
  locale.new_book_sheet_names[0] = first;
  locale.new_book_sheet_names[2] = third;
  Bytes wb = NewWorkbook(&locale);
  // The names can be released here because the workbook's bytes have already been built and copied
  // out.
  std::free(first);
  std::free(third);
  std::string dir = MakeTempDir();
  ASSERT_TRUE(SaveWorkbookFile(wb, dir + "/named.xls"));
  std::string cells = OracleCells(dir + "/named.xls");
  EXPECT_EQ(0u, cells.find("sheets Tabelle1|Sheet2|\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82\n")) << cells;
}

TEST(Substream, InsertWorksheetInFrontOfTheFirst) {
  Bytes wb = NewWorkbook(nullptr);
  xls_pool pool = TestPool();
  OverlayStream s(wb);
  ShiftLog log;
  uint8_t buffer[kBiffRecordBufferSize];
  const uint16_t name[] = {'D', 'a', 't', 'a'};
  uint32_t bof = 0, index = 0, window2 = 0;
  // 1068 is the first BOUNDSHEET and 1152 the first sheet's BOF, both as they stand before the
  // insertion. The new BOUNDSHEET for "Data" takes 4 + 6 + 2 + 4 = 16 bytes, which pushes the new
  // substream to 1168.
  ASSERT_EQ(NO_ERROR, xls_insert_worksheet(&pool, &s.io, buffer, 1068, 1152, &bof, &index, &window2, name, 4,
                                           ShiftLog::Callback, &log));
  EXPECT_EQ(1152u + 16, bof);
  EXPECT_EQ(bof + 20, index);
  EXPECT_EQ(bof + 72, window2);
  // The two insertions are reported in the order they happen, the second position already counting
  // the 16 bytes of the first.
  ASSERT_EQ(2u, log.reports.size());
  EXPECT_EQ(1068u, log.reports[0].position);
  EXPECT_EQ(16, log.reports[0].delta);
  EXPECT_EQ(bof, log.reports[1].position);
  EXPECT_EQ(117, log.reports[1].delta);
  Bytes now = s.All();
  EXPECT_EQ(wb.size() + 16 + 117, now.size());
  EXPECT_EQ(bof, GetU32(now, 1068 + 4));
  EXPECT_EQ(BIFF_BOF, GetU16(now, bof));
  EXPECT_EQ(0x00B6, GetU16(now, window2 + 4));
  // The caller's shift would move the old sheets' positions; do it here to check the file.
  for (int k = 1; k < 4; ++k) {
    // The old records start behind the new 16-byte one, at 1084, 1102 and 1120. Sheet1's stored
    // 1152 becomes 1152 + 16 + 117 = 1285.
    uint32_t at = 1068 + 16 + 18 * (k - 1);
    uint32_t old = GetU32(now, at + 4);
    uint32_t moved = old + 16 + 117;
    // Two bytes are enough because the largest moved position, 1386 + 133 = 1519, fits in 16 bits.
    now[at + 4] = static_cast<uint8_t>(moved);
    now[at + 5] = static_cast<uint8_t>(moved >> 8);
  }
  std::string dir = MakeTempDir();
  ASSERT_TRUE(SaveWorkbookFile(now, dir + "/inserted.xls"));
  EXPECT_EQ(0u, OracleCells(dir + "/inserted.xls").find("sheets Data|Sheet1|Sheet2|Sheet3\n"));
}

TEST(Substream, LongNamesAreCutAndChartSheetsAreShort) {
  OverlayStream s(NewWorkbook(nullptr));
  xls_pool pool = TestPool();
  uint8_t buffer[kBiffRecordBufferSize];
  std::vector<uint16_t> name(300, 'n');
  // index and window2 start at 1 so that the zeros expected below prove the call wrote them: a
  // chart sheet has neither record.
  uint32_t bof = 0, index = 1, window2 = 1;
  // The BOUNDSHEET goes behind the last one, at 1122, and the substream at the end of the stream,
  // 1503. No shift callback is given.
  ASSERT_EQ(NO_ERROR, xls_insert_worksheet(&pool, &s.io, buffer, 1122, 1503, &bof, &index, &window2, name.data(),
                                           300, nullptr, nullptr, kSheetKindChart));
  Bytes now = s.All();
  EXPECT_EQ(255, now[1122 + 10]);
  // The 300 characters are cut to 255, stored one byte each, which makes the whole record 267
  // bytes long.
  EXPECT_EQ(4 + 6 + 2 + 255, 4 + GetU16(now, 1122 + 2));
  EXPECT_EQ(2, now[1122 + 9]);
  EXPECT_EQ(0u, index);
  EXPECT_EQ(0u, window2);
  // The chart substream is just a 20-byte BOF and a 4-byte EOF.
  EXPECT_EQ(now.size(), bof + 24);
  EXPECT_EQ(kBofChart, GetU16(now, bof + 6));
  uint32_t length = 0;
  // The walk starts 20 bytes in, behind the BOF, yet the length returned counts from the BOF and
  // includes the EOF.
  EXPECT_EQ(NO_ERROR, skip_substream(&s.io, bof, 20, &length));
  EXPECT_EQ(24u, length);
  // With 7 as the last argument the call succeeds, and length drops from 24 to 0.
  EXPECT_EQ(NO_ERROR, insert_sheet_substream(&pool, &s.io, buffer, 0, 0, &length, nullptr, nullptr, 7));
  EXPECT_EQ(0u, length);
}

TEST(Substream, DeleteTakesEmbeddedChartsWithIt) {
  Bytes wb = NewWorkbook(nullptr);
  // Embed a chart substream into Sheet2 just before its EOF.
  Bytes chart = Cat({Rec(BIFF_BOF, Bytes(16, 0)), Rec(0x1033, {}), Rec(BIFF_EOF, {})});
  // Sheet2 runs from 1269 to 1386, so its EOF header is at 1382. The embedded chart's own EOF must
  // not be taken for the end of the sheet.
  uint32_t eof2 = 1269 + 117 - 4;
  wb.insert(wb.begin() + eof2, chart.begin(), chart.end());
  xls_pool pool = TestPool();
  OverlayStream s(wb);
  ShiftLog log;
  ASSERT_EQ(NO_ERROR, xls_delete_worksheet(&pool, &s.io, 1068 + 18, ShiftLog::Callback, &log));
  // The chart adds 20 + 4 + 4 = 28 bytes, so 145 bytes go with the sheet.
  uint32_t removed = 117 + static_cast<uint32_t>(chart.size());
  ASSERT_EQ(2u, log.reports.size());
  // A deletion is reported at the old end of the removed bytes. The substream goes first, at 1269
  // + 145 = 1414, then the BOUNDSHEET, whose position in front of it is still valid.
  EXPECT_EQ(1269 + removed, log.reports[0].position);
  EXPECT_EQ(-int32_t(removed), log.reports[0].delta);
  EXPECT_EQ(1068u + 36, log.reports[1].position);
  EXPECT_EQ(-18, log.reports[1].delta);
  Bytes now = s.All();
  // The stream shrinks from 1531 to 1368 bytes, and Sheet3, which began at 1414 with the chart in
  // place, now begins at 1251.
  EXPECT_EQ(wb.size() - removed - 18, now.size());
  // Sheet3 (its BOUNDSHEET now second) starts where the caller's shift moves it.
  EXPECT_EQ(BIFF_BOF, GetU16(now, 1386 + chart.size() - removed - 18));
  EXPECT_EQ(BIFF_EOF, GetU16(now, now.size() - 4));

  // A BOUNDSHEET whose position holds no BOF is damage.
  Bytes bad = NewWorkbook(nullptr);
  // The two bytes make 0x0490, or 1168, which is 16 bytes past the start of Sheet1's BOF record.
  bad[1068 + 4] = 0x90;  // Sheet1 now points into the globals' tail
  bad[1068 + 5] = 0x04;
  OverlayStream b(bad);
  EXPECT_EQ(kBiffErrDamaged, xls_delete_worksheet(&pool, &b.io, 1068, nullptr, nullptr));
}

TEST(Substream, CopyUntilEofAndBofWriter) {
  Bytes wb = NewWorkbook(nullptr);
  xls_pool pool = TestPool();
  OverlayStream from(wb);
  MemStream to;
  brm_io target = to.Io(true);
  uint8_t buffer[kBiffRecordBufferSize];
  // The target starts at 10 rather than 0 to show that source and target positions advance
  // separately, both by the 117 bytes copied, EOF included.
  uint32_t src = 1152, dst = 10;
  ASSERT_EQ(NO_ERROR, xls_copy_until_EOF(&pool, &from.io, &src, buffer, &target, &dst));
  EXPECT_EQ(1269u, src);
  EXPECT_EQ(127u, dst);
  EXPECT_EQ(Bytes(wb.begin() + 1152, wb.begin() + 1269), Bytes(to.bytes.begin() + 10, to.bytes.end()));
  biff_bof_v8 bof = xls_default_bof(kBofGlobals);
  uint32_t at = 0;
  MemStream out;
  brm_io io = out.Io(true);
  ASSERT_EQ(NO_ERROR, xls_write_BOF_v8(&bof, buffer, &io, &at));
  EXPECT_EQ(20u, at);
  // The default globals BOF must match the one a new workbook starts with, header included.
  EXPECT_EQ(Bytes(wb.begin(), wb.begin() + 20), out.bytes);
}

}  // namespace
}  // namespace officina::test
