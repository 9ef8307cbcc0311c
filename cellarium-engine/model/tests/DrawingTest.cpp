/*
 * Checks how the drawing layer of a sheet and the drawing group of a workbook are read from binary
 * records. The test bytes are built from the inside out: little-endian words go into Escher, which
 * adds a drawing header, Record adds a workbook record header around that, and Stream serves the
 * result to the reader from memory. Some tests state a length or count that the bytes do not back
 * and expect a result code or a bounded answer. The last test reads a whole workbook from disk
 * instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReadFile.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::Cat;
using officina::test::MemStream;
using Bytes = std::vector<uint8_t>;

// Low byte first, whatever the byte order of the host: 0x1234 is appended as 34 12.
void U16(Bytes* b, uint16_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void U32(Bytes* b, uint32_t v) {
  U16(b, uint16_t(v));
  U16(b, uint16_t(v >> 16));
}

// The 8-byte header holds the version in the low 4 bits of the first word and the instance in the
// upper 12, then the type and the data length. Instance 3 with version 3 gives 0x0033. A value
// passed as stated replaces the true length, which is how a test builds a header that lies about
// its data; UINT32_MAX means "use the real size" and so cannot itself be stated.
Bytes Escher(uint16_t type, uint16_t instance, uint8_t version, const Bytes& data, uint32_t stated = UINT32_MAX) {
  Bytes b;
  U16(&b, uint16_t((instance << 4) | version));
  U16(&b, type);
  U32(&b, stated == UINT32_MAX ? uint32_t(data.size()) : stated);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The length field has 16 bits and nothing is split here, so a longer body has to be cut into
// several records by the caller.
Bytes Record(uint16_t opcode, const Bytes& body) {
  Bytes r;
  U16(&r, opcode);
  U16(&r, uint16_t(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// Nine words, 18 bytes: flags, then column, x, row and y of the first corner, then the same four
// for the last corner. The first row is 3 with y 4, and the last corner lies two columns to the
// right in row 7.
Bytes Anchor(uint16_t column, uint16_t x) {
  Bytes a;
  for (uint16_t v : {uint16_t(2), column, x, uint16_t(3), uint16_t(4), uint16_t(column + 2), uint16_t(240),
                     uint16_t(7), uint16_t(51)}) {
    U16(&a, v);
  }
  return a;
}

// Keeps the bytes, the I/O over them and the pool together for as long as a test runs. The bytes
// are stored before Io is called on them.
struct Stream {
  MemStream mem;
  brm_io io{};
  xls_pool pool{};
  explicit Stream(const Bytes& bytes) {
    mem.bytes = bytes;
    io = mem.Io(false);
    pool.mem = officina::test::SystemMem();
  }
};

// The file holds offsets in small units and the reader returns them multiplied by 635: x 2 becomes
// 1270 and y 4 becomes 2540. Rows and columns come through unchanged.
TEST(Drawing, AnchorOffsetsReadInEmu) {
  Bytes shape = Escher(ESCHER_SP_CONTAINER, 0, 15,
                       Cat({Escher(ESCHER_SP, 202, 2, Bytes(8)), Escher(ESCHER_CLIENT_ANCHOR, 0, 0, Anchor(5, 2)),
                            Escher(ESCHER_CLIENT_DATA, 0, 0, {})}));
  Stream s(shape);
  cel_shape_info_t info{};
  // The budget is passed by address, apart from the length, and bounds the work of the whole walk.
  uint32_t budget = uint32_t(shape.size());
  ASSERT_EQ(NO_ERROR, cel_xls_parse_drawing_layer(&s.pool, &s.io, 0, 0, uint32_t(shape.size()), &budget, &info));
  EXPECT_EQ(3u, info.kind);
  EXPECT_EQ(5u, info.first_column);
  EXPECT_EQ(1270u, info.first_x);
  EXPECT_EQ(3u, info.first_row);
  EXPECT_EQ(2540u, info.first_y);
  EXPECT_EQ(7u, info.last_row);
}

TEST(Drawing, OverlongAndDeepContainersEndTheWalk) {
  // A container that claims more than the budget, and one nested far deeper than any drawing.
  Bytes overlong = Escher(ESCHER_SP_CONTAINER, 0, 15, Escher(ESCHER_CLIENT_ANCHOR, 0, 0, Anchor(1, 1)), 0xFFFFFFF0);
  Stream s(overlong);
  cel_shape_info_t info{};
  uint32_t budget = uint32_t(overlong.size());
  EXPECT_EQ(NO_ERROR, cel_xls_parse_drawing_layer(&s.pool, &s.io, 0, 0, uint32_t(overlong.size()), &budget, &info));
  EXPECT_EQ(0u, info.kind);
  // The anchor is 26 bytes with its header and each of the 100 containers adds 8, so deep is 826
  // bytes.
  Bytes deep = Escher(ESCHER_CLIENT_ANCHOR, 0, 0, Anchor(1, 1));
  for (int i = 0; i < 100; ++i) deep = Escher(ESCHER_SPGR_CONTAINER, 0, 15, deep);
  Stream d(deep);
  // Two hundred times the data, so that the depth limit ends this walk and not the budget.
  budget = uint32_t(deep.size()) * 200;
  EXPECT_EQ(NO_ERROR, cel_xls_parse_drawing_layer(&d.pool, &d.io, 0, 0, uint32_t(deep.size()), &budget, &info));
  EXPECT_EQ(0u, info.kind);  // the anchor lies below the depth limit
  // Starts at 7 so that the expected 0 proves the call wrote the count.
  uint32_t count = 7;
  EXPECT_EQ(NO_ERROR, count_drawings_in_record(&d.io, 0, uint32_t(deep.size()), &count));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(generalErrNULLPointer, count_drawings_in_record(&d.io, 0, 8, nullptr));
}

// The fixed part is 16 bytes, followed by 8 bytes for each cluster that is present. The stored
// count is one more than the number of clusters, so 2 stated clusters are written as 3. Passing
// different numbers for stated and present gives a count that the data cannot back.
Bytes DrawingGroupData(uint32_t clusters_stated, uint32_t clusters_present) {
  Bytes dgg;
  U32(&dgg, 3074);
  U32(&dgg, clusters_stated + 1);
  U32(&dgg, 5);
  U32(&dgg, 2);
  for (uint32_t i = 0; i < clusters_present; ++i) {
    U32(&dgg, i + 1);
    U32(&dgg, 2 + i);
  }
  Bytes opt;
  for (uint16_t id : {0x00BF, 0x0181, 0x01C0}) {
    U16(&opt, id);
    U32(&opt, 0x08000040);
  }
  return Escher(ESCHER_DGG_CONTAINER, 0, 15, Cat({Escher(ESCHER_DGG, 0, 0, dgg), Escher(ESCHER_OPT, 3, 3, opt)}));
}

// With two clusters the container is 74 bytes, cut into pieces of 20, 20 and 34. The cuts ignore
// the structure inside, so the reader has to drop the record headers between the pieces to get
// back the same bytes.
TEST(Drawing, GroupOverContinueRecordsReadsWhole) {
  Bytes data = DrawingGroupData(2, 2);
  // Split over MSODRAWINGGROUP and two CONTINUE records.
  Bytes stream = Cat({Record(BIFF_MSODRAWINGGROUP, Bytes(data.begin(), data.begin() + 20)),
                      Record(0x003C, Bytes(data.begin() + 20, data.begin() + 40)),
                      Record(0x003C, Bytes(data.begin() + 40, data.end())), Record(0x000A, {})});
  Stream s(stream);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(NO_ERROR, cel_xls_read_drawing_group(&s.pool, &s.io, 0, &buffer, &size));
  ASSERT_EQ(data.size(), size);
  EXPECT_EQ(0, std::memcmp(buffer, data.data(), size));
  cel_drawing_group_t group{};
  ASSERT_EQ(NO_ERROR, cel_xls_parse_drawing_group(buffer, size, &group));
  EXPECT_EQ(3074u, group.largest_shape_id);
  EXPECT_EQ(2u, group.cluster_count);
  EXPECT_EQ(2u, cel_drawing_group_cluster(&group, 1).drawing_id);
  // An index past the last cluster gives a zeroed entry instead of reading beyond the data.
  EXPECT_EQ(0u, cel_drawing_group_cluster(&group, 9).drawing_id);
  // Freed after the last cluster lookup, so the test does not depend on whether group points into
  // buffer.
  xls_pool_free(&s.pool, buffer);
}

// Each case must fail with the same code and leave buffer null, so a caller has nothing to free
// after an error.
TEST(Drawing, DamagedGroupsGiveCodesBeforeAllocating) {
  Bytes data = DrawingGroupData(2, 2);
  struct Case {
    const char* what;
    Bytes stream;
  };
  Bytes huge = data;
  // Bytes 4 to 7 are the container's length field; 0xFFFFFFFF plus the 8-byte header wraps round
  // to 7.
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // length + header overflows 32 bits
  Bytes long_claim = data;
  // Byte 6 is the third byte of the length, so 0x10 there adds 0x100000 to the true 66.
  long_claim[6] = 0x10;  // a megabyte more than the records carry
  std::vector<Case> cases = {
      {"length overflows", Cat({Record(BIFF_MSODRAWINGGROUP, huge), Record(0x000A, {})})},
      {"bytes missing", Cat({Record(BIFF_MSODRAWINGGROUP, long_claim), Record(0x000A, {})})},
      {"foreign record", Cat({Record(BIFF_MSODRAWINGGROUP, Bytes(data.begin(), data.begin() + 20)),
                              Record(0x0200, Bytes(data.begin() + 20, data.end()))})},
      {"not a container", Cat({Record(BIFF_MSODRAWINGGROUP, Escher(ESCHER_DGG, 0, 0, Bytes(16))), Record(0x000A, {})})},
      {"stream ends", Record(BIFF_MSODRAWINGGROUP, Bytes(data.begin(), data.begin() + 20))},
  };
  for (const Case& c : cases) {
    officina::test::LimitedMem limited;
    limited.largest = 1 << 16;  // an allocation of the claimed size would fail loudly
    Stream s(c.stream);
    s.pool.mem = limited.Mem();
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(generalErrUnknownError, cel_xls_read_drawing_group(&s.pool, &s.io, 0, &buffer, &size)) << c.what;
    EXPECT_EQ(nullptr, buffer) << c.what;
  }
}

// The count is stored as 0x80000000, and 8 bytes for each such entry do not fit in 32 bits. The
// answer has to come from the room in the record, which holds three entries.
TEST(Drawing, ClusterCountIsBoundedByTheRecord) {
  Bytes data = DrawingGroupData(0x7FFFFFFF, 3);
  cel_drawing_group_t group{};
  ASSERT_EQ(NO_ERROR, cel_xls_parse_drawing_group(data.data(), uint32_t(data.size()), &group));
  EXPECT_EQ(3u, group.cluster_count);
}

// The scan stops at the final 4-byte record, at offset 76. Two drawing records lie before it and
// the answer is 3, so the id is one more than the number of drawings passed.
TEST(Drawing, DrawingIdCountsDrawingRecords) {
  Bytes dg = Escher(ESCHER_DG_CONTAINER, 0, 15, Escher(ESCHER_DG, 1, 0, Bytes(8)));
  Bytes stream = Cat({Record(0x020B, Bytes(16)), Record(BIFF_MSODRAWING, dg), Record(BIFF_MSODRAWING, dg),
                      Record(0x000A, {})});
  Stream s(stream);
  uint32_t id = 0;
  ASSERT_EQ(NO_ERROR, cel_xls_get_drawing_group_id_from_offset(&s.io, 0, uint32_t(stream.size()) - 4, &id));
  EXPECT_EQ(3u, id);
  EXPECT_EQ(generalErrNULLPointer, cel_xls_get_drawing_group_id_from_offset(&s.io, 0, 4, nullptr));
}

TEST(Drawing, ChartFixtureSheetKeepsItsChartAnchor) {
  MemStream file;
  ASSERT_TRUE(officina::test::ReadFileBytes(
      officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/chart_bar.xls", &file.bytes));
  // The pool carries both the memory functions and the document to read, so both are set before
  // the call.
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  pool.document = file.Io(false);
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_read_document(&pool, &wb));
  EXPECT_NE(0u, wb->drawing_group_offset);
  EXPECT_GE(wb->drawing_group.shapes_saved, 1u);
  xls_sheet_t* sheet = wb->sheets[0];
  ASSERT_GE(sheet->shape_info.count, 1u);
  xls_close(&wb);
}

}  // namespace
