/*
 * Checks reading, writing, replacing and inserting single records, and the decoding of a few
 * record types. Most stream tests build bytes with Rec and Cat, run one operation on an
 * OverlayStream, and compare the result code, the reported position or delta, and often the full
 * contents from All. Rec puts a 4-byte header before the body, so the literal offsets in the tests
 * are sums of 4 plus body length. The parsing tests need no stream: they pad a record to the full
 * buffer size and pass its address, leaving the length in the header as the only bound.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"

namespace officina::test {
namespace {

// The second record starts at 6, after a 4-byte header and 2 body bytes. A limit of 10 fills body
// bytes 0 to 9 and leaves the next one at its initial zero, while the header still reports 100, so
// a caller can tell that the body was cut.
TEST(BiffRecord, ReadKeepsTheStreamLengthWhenReadingPart) {
  Bytes body(100);
  for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<uint8_t>(k);
  OverlayStream s(Cat({Rec(0x0201, {1, 2}), Rec(0x0203, body)}));
  uint8_t buffer[kBiffRecordBufferSize] = {};
  ASSERT_EQ(NO_ERROR, cel_read_record(&s.io, 6, buffer, 10));
  EXPECT_EQ(0x0203, biff_record_opcode(buffer));
  EXPECT_EQ(100, biff_record_length(buffer));
  EXPECT_EQ(9, buffer[4 + 9]);
  EXPECT_EQ(0, buffer[4 + 10]);
  ASSERT_EQ(NO_ERROR, cel_read_record(&s.io, 6, buffer, kBiffWholeBody));
  EXPECT_EQ(99, buffer[4 + 99]);
  uint16_t opcode = 0, length = 0;
  ASSERT_EQ(NO_ERROR, cel_read_header(&s.io, 0, &opcode, nullptr));
  ASSERT_EQ(NO_ERROR, cel_read_header(&s.io, 0, nullptr, &length));
  EXPECT_EQ(0x0201, opcode);
  EXPECT_EQ(2, length);
}

TEST(BiffRecord, BodiesOverTheLimitAndShortStreamsAreRefused) {
  Bytes over;
  PutU16(&over, 0x003C);
  // One byte more than the 8224 a body may hold. The whole body is present, so the refusal can
  // only come from the limit and not from the end of the stream.
  PutU16(&over, 8225);
  over.resize(over.size() + 8225);
  OverlayStream s(over);
  uint8_t buffer[kBiffRecordBufferSize];
  EXPECT_EQ(kBiffErrDamaged, cel_read_record(&s.io, 0, buffer, kBiffWholeBody));
  // The header announces 16 bytes and 2 follow. A header read at 4 fails as well, with only 2 of
  // its 4 bytes there.
  OverlayStream cut(Bytes{0x03, 0x02, 0x10, 0x00, 1, 2});
  EXPECT_EQ(vfileErrEOF, cel_read_record(&cut.io, 0, buffer, kBiffWholeBody));
  EXPECT_EQ(vfileErrEOF, cel_read_header(&cut.io, 4, nullptr, nullptr));
}

// A body read after its header gives what a whole-record read gives, and refuses the same damage.
TEST(BiffRecord, BodyAfterTheHeaderMatchesTheWholeRecord) {
  Bytes body(300);
  for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<uint8_t>(k * 3);
  OverlayStream s(Cat({Rec(0x0201, {1, 2}), Rec(0x0203, body)}));
  uint8_t whole[kBiffRecordBufferSize] = {}, split[kBiffRecordBufferSize] = {};
  ASSERT_EQ(NO_ERROR, cel_read_record(&s.io, 6, whole, kBiffWholeBody));
  uint16_t opcode = 0, length = 0;
  ASSERT_EQ(NO_ERROR, cel_read_header(&s.io, 6, &opcode, &length));
  ASSERT_EQ(NO_ERROR, cel_read_body(&s.io, 6, opcode, length, split));
  EXPECT_EQ(0, std::memcmp(whole, split, kBiffHeaderSize + body.size()));
  // The stream is too short for this length as well, yet the answer is damage and not end of file:
  // the limit takes precedence over the read.
  EXPECT_EQ(kBiffErrDamaged, cel_read_body(&s.io, 6, opcode, kBiffMaxBody + 1, split));
  // The stream ends 300 bytes after this header, so 400 is a permitted length that runs past the
  // end.
  EXPECT_EQ(vfileErrEOF, cel_read_body(&s.io, 6, opcode, 400, split));
  EXPECT_EQ(generalErrNULLPointer, cel_read_body(&s.io, 6, opcode, length, nullptr));
}

// Through a read-ahead view the header and body reads give the stream's answers, damage included.
TEST(BiffRecord, ReadsThroughAViewMatchTheStream) {
  Bytes body(300);
  for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<uint8_t>(k * 5);
  Bytes over;
  PutU16(&over, 0x003C);
  PutU16(&over, 8225);
  // Records start at 0, 6 and 310, three loose bytes follow at 314, and the size is 317. The
  // oversized header at 310 has no body behind it.
  OverlayStream s(Cat({Rec(0x0201, {1, 2}), Rec(0x0203, body), over, Bytes{0x03, 0x02, 0x10}}));
  brm_mem mem = SystemMem();
  io_readahead* view = nullptr;
  ASSERT_EQ(NO_ERROR, ior_open(&s.io, &mem, &view));
  const unsigned size = static_cast<unsigned>(s.All().size());
  // Covers each record start, the incomplete header at 314 (also size - 3), the exact end, and a
  // position beyond it.
  for (unsigned position : {0u, 6u, 310u, 314u, size - 3, size, size + 9}) {
    uint16_t op = 0, len = 0, view_op = 0, view_len = 0;
    BrmResult rc = cel_read_header(&s.io, position, &op, &len);
    EXPECT_EQ(rc, cel_read_header(view, position, &view_op, &view_len)) << position;
    // Compared even when the read failed, so both routes must also leave the same output values
    // behind on an error.
    EXPECT_EQ(op, view_op) << position;
    EXPECT_EQ(len, view_len) << position;
    if (rc != NO_ERROR) continue;
    uint8_t plain[kBiffRecordBufferSize] = {}, seen[kBiffRecordBufferSize] = {};
    rc = cel_read_body(&s.io, position, op, len, plain);
    EXPECT_EQ(rc, cel_read_body(view, position, op, len, seen)) << position;
    if (rc == NO_ERROR) EXPECT_EQ(0, std::memcmp(plain, seen, kBiffHeaderSize + len)) << position;
  }
  // The cast picks the read-ahead overload; a bare nullptr would fit the stream overload equally
  // well.
  EXPECT_EQ(generalErrNULLPointer, cel_read_header(static_cast<io_readahead*>(nullptr), 0, nullptr, nullptr));
  ior_discard(&view);
}

// Both writes have the same size as what they cover, so the stream keeps its 10 bytes. The second
// record starts at 4 because the first has no body.
TEST(BiffRecord, WriteOverwritesWithoutInserting) {
  OverlayStream s(Cat({Rec(0x000A, {}), Rec(0x0200, {9, 9})}));
  uint8_t buffer[kBiffRecordBufferSize];
  biff_set_record_header(buffer, 0x1033, 0);
  ASSERT_EQ(NO_ERROR, cel_write_record(&s.io, 0, buffer));
  biff_set_record_header(buffer, 0x0201, 2);
  buffer[4] = 7;
  buffer[5] = 8;
  ASSERT_EQ(NO_ERROR, cel_write_record(&s.io, 4, buffer));
  EXPECT_EQ(Cat({Rec(0x1033, {}), Rec(0x0201, {7, 8})}), s.All());
}

// The fourth argument is the body length of the record being replaced, and the position is 8
// because the record before it takes 4 + 4 bytes. Comparing the whole stream shows that the
// neighbours on both sides survive a move.
TEST(BiffRecord, ReplaceOverwritesEqualSizesAndMovesOtherwise) {
  Bytes before = Rec(0x00E0, Bytes(4, 1)), after = Rec(0x000A, {});
  OverlayStream s(Cat({before, Rec(0x0031, {1, 2, 3}), after}));
  Bytes same = Rec(0x0031, {4, 5, 6});
  // Accumulates over the three calls and is not reset between them: 0 for equal sizes, then 9 - 3
  // gives 6, then 0 - 9 brings it to -3. A caller that wants the change of one call must zero it
  // first.
  int32_t delta = 0;
  ASSERT_EQ(NO_ERROR, replace_record(&s.io, 8, same.data(), 3, &delta));
  EXPECT_EQ(0, delta);
  EXPECT_EQ(Cat({before, same, after}), s.All());
  Bytes longer = Rec(0x0031, Bytes(9, 7));
  ASSERT_EQ(NO_ERROR, replace_record(&s.io, 8, longer.data(), 3, &delta));
  EXPECT_EQ(6, delta);
  EXPECT_EQ(Cat({before, longer, after}), s.All());
  Bytes shorter = Rec(0x0031, {});
  ASSERT_EQ(NO_ERROR, replace_record(&s.io, 8, shorter.data(), 9, &delta));
  EXPECT_EQ(-3, delta);
  EXPECT_EQ(Cat({before, shorter, after}), s.All());
}

// The cursor moves by header plus body: 4 for the empty record, 6 more for the 16-bit one, 3 for
// the raw bytes. Consecutive inserts therefore land in call order ahead of the old content. The
// value 0x0102 is stored low byte first, as 2 then 1.
TEST(BiffRecord, InsertsMoveTheCursorPastWhatWasInserted) {
  OverlayStream s(Rec(0x000A, {}));
  uint32_t cursor = 0;
  ASSERT_EQ(NO_ERROR, insert_empty_record(s.diff, 0x1033, &cursor));
  EXPECT_EQ(4u, cursor);
  ASSERT_EQ(NO_ERROR, insert_u16_record(s.diff, 0x0022, 0x0102, &cursor));
  EXPECT_EQ(10u, cursor);
  uint8_t raw[3] = {0xAA, 0xBB, 0xCC};
  ASSERT_EQ(NO_ERROR, insert_at_cursor(s.diff, raw, 3, &cursor));
  EXPECT_EQ(13u, cursor);
  EXPECT_EQ(Cat({Rec(0x1033, {}), Rec(0x0022, {2, 1}), Bytes{0xAA, 0xBB, 0xCC}, Rec(0x000A, {})}), s.All());
  // The stream is 17 bytes long by now. An insert beyond its end is refused and leaves the cursor
  // where it was.
  cursor = 100;
  EXPECT_EQ(kBiffErrDamaged, insert_at_cursor(s.diff, raw, 3, &cursor));
  EXPECT_EQ(100u, cursor);
}

// The type selects which member of the constant is compared with value: the integer or the
// floating-point number.
struct RkCase {
  uint32_t rk;
  uint32_t type;
  double value;
};

TEST(BiffRecord, RkNumbers) {
  // Bit 0 divides by 100 and bit 1 marks a signed integer in the upper 30 bits; without bit 1
  // those bits are the top of a double. So 123 with both bits gives 1.23, while 500 gives the
  // integer 5 because it divides evenly. The 0 in the last row is not compared; the loop builds
  // that expectation from the bits.
  const RkCase cases[] = {
      {0x00000002, XLS_VALUE_INTEGER, 0},
      {(123u << 2) | 3, XLS_VALUE_NUMBER, 1.23},
      {(500u << 2) | 3, XLS_VALUE_INTEGER, 5},
      {(uint32_t(-7) << 2) | 2, XLS_VALUE_INTEGER, -7},
      {(uint32_t(-250) << 2) | 3, XLS_VALUE_NUMBER, -2.5},
      {0x3FF00000, XLS_VALUE_NUMBER, 1.0},
      {0x3FF00001, XLS_VALUE_NUMBER, 0.01},
      {0x405EDD2C, XLS_VALUE_NUMBER, 0},
  };
  for (const RkCase& c : cases) {
    xls_value_t v{};
    // Starts from another value, so a decoder that left the old contents in place would show up.
    xls_value_long(&v, 99);
    cel_xls_value_from_rk(c.rk, &v);
    ASSERT_EQ(XLS_KIND_CONSTANT, v.kind);
    EXPECT_EQ(c.type, v.constant.type) << std::hex << c.rk;
    // Both flag bits are clear here, so the word is the high half of the double unchanged and the
    // comparison can be exact.
    if (c.rk == 0x405EDD2C) {
      uint64_t bits = uint64_t(0x405EDD2C) << 32;
      double expect;
      std::memcpy(&expect, &bits, 8);
      EXPECT_EQ(expect, v.constant.number);
    } else if (c.type == XLS_VALUE_INTEGER) {
      EXPECT_EQ(c.value, v.constant.integer) << std::hex << c.rk;
    } else {
      EXPECT_DOUBLE_EQ(c.value, v.constant.number) << std::hex << c.rk;
    }
  }
}

// The body is 6 + 48 = 54 bytes: three 16-bit words, then 16 bytes each of salt, verifier and
// hash. The counter values 0, 16 and 47 therefore mark the first salt byte, the first verifier
// byte and the last hash byte. One byte less is already refused.
TEST(BiffRecord, FilepassFieldsAndShortBodies) {
  Bytes body = {1, 0, 1, 0, 1, 0};
  for (int k = 0; k < 48; ++k) body.push_back(static_cast<uint8_t>(k));
  Bytes rec = Rec(BIFF_FILEPASS, body);
  rec.resize(kBiffRecordBufferSize);
  filepass_t f{};
  ASSERT_EQ(NO_ERROR, cel_xls_read_FILEPASS(rec.data(), &f));
  EXPECT_EQ(1, f.version);
  EXPECT_EQ(0, f.salt[0]);
  EXPECT_EQ(16, f.verifier[0]);
  EXPECT_EQ(47, f.verifier_hash[15]);
  body.pop_back();
  rec = Rec(BIFF_FILEPASS, body);
  rec.resize(kBiffRecordBufferSize);
  EXPECT_EQ(kBiffErrDamaged, cel_xls_read_FILEPASS(rec.data(), &f));
  rec = Rec(BIFF_FILEPASS, {1, 0});
  rec.resize(kBiffRecordBufferSize);
  EXPECT_EQ(kBiffErrDamaged, cel_xls_read_FILEPASS(rec.data(), &f));
}

TEST(BiffRecord, SelectionRangesMustLieInTheRecord) {
  xls_pool pool = TestPool();
  // Pane 3, row 5, column 2, active range 1 and count 2 take 9 bytes. Each range then takes 6: two
  // 16-bit rows and two 8-bit columns. The word 0x0302 is stored as 2, 3, which makes the first
  // column 2 and the last 3.
  Bytes body = {3, 5, 0, 2, 0, 1, 0, 2, 0};
  for (uint16_t v : {1, 5, 0x0302, 7, 7, 0x0404}) PutU16(&body, v);
  Bytes rec = Rec(BIFF_SELECTION, body);
  rec.resize(kBiffRecordBufferSize);
  biff_selection sel{};
  ASSERT_EQ(NO_ERROR, xls_read_SELECTION(&pool, rec.data(), &sel));
  EXPECT_EQ(3, sel.pane);
  EXPECT_EQ(5, sel.active_row);
  EXPECT_EQ(2, sel.active_column);
  EXPECT_EQ(1, sel.active_range);
  ASSERT_EQ(2, sel.count);
  EXPECT_EQ(1, sel.ranges[0].first_row);
  EXPECT_EQ(5, sel.ranges[0].last_row);
  EXPECT_EQ(2, sel.ranges[0].first_column);
  EXPECT_EQ(3, sel.ranges[0].last_column);
  EXPECT_EQ(4, sel.ranges[1].last_column);

  // A count far beyond the record (the field says 65535 ranges) is refused and changes nothing.
  Bytes big = body;
  big[7] = 0xFF;
  big[8] = 0xFF;
  rec = Rec(BIFF_SELECTION, big);
  rec.resize(kBiffRecordBufferSize);
  EXPECT_EQ(kBiffErrDamaged, xls_read_SELECTION(&pool, rec.data(), &sel));
  EXPECT_EQ(2, sel.count);
  big = body;
  // Leaves 20 of the 21 bytes, so the second range lacks its last column.
  big.pop_back();
  rec = Rec(BIFF_SELECTION, big);
  rec.resize(kBiffRecordBufferSize);
  EXPECT_EQ(kBiffErrDamaged, xls_read_SELECTION(&pool, rec.data(), &sel));

  // A count of zero is valid and gives a null range pointer, so callers must look at the count
  // before using ranges.
  rec = Rec(BIFF_SELECTION, {3, 0, 0, 0, 0, 0, 0, 0, 0});
  rec.resize(kBiffRecordBufferSize);
  ASSERT_EQ(NO_ERROR, xls_read_SELECTION(&pool, rec.data(), &sel));
  EXPECT_EQ(0, sel.count);
  EXPECT_EQ(nullptr, sel.ranges);
}

TEST(BiffRecord, FormatRecordInPlace) {
  OverlayStream s(Bytes(40, 0));
  uint8_t buffer[kBiffRecordBufferSize];
  const uint16_t text[] = {'0', '.', '0', 0};
  biff_format_v4 format{164, text};
  uint32_t position = 2;
  ASSERT_EQ(NO_ERROR, xls_write_FORMAT_v4(&format, buffer, &s.io, &position));
  // Start 2, then the header, the 16-bit index, the string header of a 16-bit count and an option
  // byte, and three 8-bit characters: 14. The stream already has 40 bytes because this writer
  // works in place.
  EXPECT_EQ(2u + 4 + 2 + 3 + 3, position);
  Bytes all = s.All();
  Bytes expect = Rec(BIFF_FORMAT, {164, 0, 3, 0, 0, '0', '.', '0'});
  EXPECT_EQ(expect, Bytes(all.begin() + 2, all.begin() + 2 + expect.size()));
}

}  // namespace
}  // namespace officina::test
