/*
 * Exercises the row-level rewrites: copying merge flags from a wdSmallTAP into a row's sprms,
 * preparing a row for duplication and rebuilding its definition. The tests assemble grpprls from
 * bytes, put some into the fake data stream, and link to them by a four-byte position in an 0x6646
 * or 0x646B sprm. CreateDataStream must run first, since GetDataStream returns null until then.
 * Results go through ApplyGrpprl, so the checks see expanded cell values as well as raw bytes.
 * Where a duplicated or regenerated row still needs the stream, it gets a new record and the old
 * one keeps its bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/RowDescriptorUpdates.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::FakeSprmProvider;
using test::Join;
using test::Le16;
using test::Le32;
using test::Sprm;

// A definition of two cells whose descriptors carry the given rgf words.
Bytes Definition(uint16_t rgf0, uint16_t rgf1) {
  // The count word is 4 + 4 + 40 = 48, one less than the operand's 49 bytes: 2 for the count, 1
  // for the cell number, 6 for three boundaries and 2 * 20 for the descriptors. A wrong count
  // would send the decoder to the wrong next sprm.
  return Sprm(0xD608, Join({Le16(2 * 2 + 4 + 40), {2}, Le16(0), Le16(1000), Le16(2000), Le16(rgf0), Bytes(18, 0),
                            Le16(rgf1), Bytes(18, 0)}));
}

// The update calls take the address of the pointer, so the block has to come from malloc to match
// the std::free at the end of the test. An empty input still gets one byte, because malloc(0) may
// return null.
uint8_t* Malloced(const Bytes& bytes) {
  uint8_t* block = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value.
unsigned Put(FakeSprmProvider& provider, const Bytes& grpprl) {
  unsigned position = 0;
  EXPECT_EQ(NO_ERROR, AppendDataStreamGrpprl(provider.GetDataStream(), grpprl.data(), unsigned(grpprl.size()),
                                             &position));
  return position;
}

// The read hands over a heap block that the caller must free, so the bytes are copied out first.
Bytes Stored(FakeSprmProvider& provider, unsigned position) {
  uint8_t* bytes = nullptr;
  unsigned length = 0;
  EXPECT_EQ(NO_ERROR, ReadDataStreamGrpprl(provider.GetDataStream(), position, &bytes, &length));
  Bytes out(bytes, bytes + length);
  std::free(bytes);
  return out;
}

TEST(RowDescriptorUpdates, DescriptorsTakeTheRecordsMergeFlags) {
  FakeSprmProvider provider;
  provider.CreateDataStream();
  wdSmallTAP tap;
  tap.itcMac = 2;
  // 0x0020 is the vertical merge bit and 0x0040 marks a restart. Cell 0 has both; cell 1 has only
  // the first, which the extended record expresses as kind 1.
  tap.rgtc[0].words[0] = 0x0061;
  tap.rgtc[1].words[0] = 0x0022;
  const unsigned props = Put(provider, Sprm(0xD62B, {2, 1, 0}));
  const Bytes row = Join({Le16(0), Sprm(0x2417, {1}), Definition(0x0100, 0x0200), Sprm(0x646B, Le32(props))});
  uint8_t* grpprl = Malloced(row);
  uint8_t* work = Malloced(row);
  unsigned length = unsigned(row.size()), workLength = length, position = 0, propsAt = 0;
  // Both flags start opposite to the expected answer, so the checks fail unless the call writes
  // them.
  bool inData = true, hasProps = false;
  ASSERT_EQ(NO_ERROR, UpdateCellDescriptorSprms(&provider, &tap, &grpprl, &length, &work, &workLength, &inData,
                                                &position, &hasProps, &propsAt));
  EXPECT_FALSE(inData);
  EXPECT_TRUE(hasProps);
  EXPECT_EQ(props, propsAt);
  EXPECT_EQ(row, Bytes(grpprl, grpprl + length));
  wdSmallTAP back;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, work + 2, workLength - 2, nullptr, nullptr, &back, nullptr));
  EXPECT_EQ(0x0061, back.rgtc[0].rgf());
  EXPECT_EQ(0x0022, back.rgtc[1].rgf());

  // The same two buffers now receive the record at propsAt, unchanged in grpprl and updated in
  // work. The operand bytes are count, cell and kind, so cell 1 goes from kind 0 to 1.
  ASSERT_EQ(NO_ERROR, UpdateExtendedCellDescriptorSprms(&provider, &tap, propsAt, &grpprl, &length, &work,
                                                        &workLength));
  EXPECT_EQ(Sprm(0xD62B, {2, 1, 1}), Bytes(work, work + workLength));
  EXPECT_EQ(Sprm(0xD62B, {2, 1, 0}), Bytes(grpprl, grpprl + length));
  std::free(grpprl);
  std::free(work);

  // A row kept in the data stream is loaded into both buffers.
  const unsigned huge = Put(provider, Join({Sprm(0x2417, {1}), Definition(0, 0)}));
  const Bytes reference = Join({Le16(0), Sprm(0x6646, Le32(huge))});
  grpprl = Malloced(reference);
  work = Malloced(reference);
  length = workLength = unsigned(reference.size());
  ASSERT_EQ(NO_ERROR, UpdateCellDescriptorSprms(&provider, &tap, &grpprl, &length, &work, &workLength, &inData,
                                                &position, &hasProps, &propsAt));
  EXPECT_TRUE(inData);
  EXPECT_EQ(huge, position);
  EXPECT_FALSE(hasProps);
  // A data stream record has no leading istd, so this starts at work itself and not at work + 2.
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, work, workLength, nullptr, nullptr, &back, nullptr));
  EXPECT_EQ(0x0061, back.rgtc[0].rgf());
  std::free(grpprl);
  std::free(work);
}

TEST(RowDescriptorUpdates, DuplicatedRowsContinueOrDropVerticalMerges) {
  // Cell 0 begins as a restart (0x0060, kind 3). With below set it becomes a continuation, with
  // above set it leaves the merge, and with neither it stays a restart. Cell 1 is already a
  // continuation and keeps 0x0020 in all three cases.
  const struct {
    bool below, above;
    uint16_t rgf;
    uint8_t kind;
  } cases[] = {{true, false, 0x0020, 1}, {false, true, 0x0000, 0}, {false, false, 0x0060, 3}};
  for (const auto& c : cases) {
    FakeSprmProvider provider;
    provider.CreateDataStream();
    const unsigned props = Put(provider, Sprm(0xD62B, {2, 0, 3}));
    Bytes row = Join({Le16(0), Definition(0x0060, 0x0020), Sprm(0xD62B, {2, 0, 3}), Sprm(0x646B, Le32(props))});
    // The size is passed by value, so the row is edited in place and can't change length.
    ASSERT_EQ(NO_ERROR, PrepareRowSprmsForDuplication(&provider, unsigned(row.size()), row.data(), c.below, c.above));
    wdSmallTAP tap;
    ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, row.data() + 2, unsigned(row.size() - 2), nullptr, nullptr, &tap,
                                    nullptr));
    EXPECT_EQ(c.rgf, tap.rgtc[0].rgf());
    EXPECT_EQ(0x0020, tap.rgtc[1].rgf());
    unsigned at = 0, length = 0;
    ASSERT_EQ(NO_ERROR, FindSprm(0xD62B, row.data(), unsigned(row.size()), true, &at, &length));
    // The inline 0xD62B starts at 2 + 51 = 53; its kind follows opcode, count and cell, at
    // row[57].
    EXPECT_EQ(c.kind, row[at + 4]);
    // The reference now names a copy of its own, prepared the same way.
    ASSERT_EQ(NO_ERROR, FindSprm(0x646B, row.data(), unsigned(row.size()), true, &at, &length));
    const unsigned copy = DByteView(row.data(), row.size()).U32(size_t(at + 2));
    EXPECT_NE(props, copy);
    EXPECT_EQ(Sprm(0xD62B, {2, 0, c.kind}), Stored(provider, copy));
    // The source row still refers to props, so changing that record would change both rows.
    EXPECT_EQ(Sprm(0xD62B, {2, 0, 3}), Stored(provider, props));
  }
}

TEST(RowDescriptorUpdates, RegeneratedRowsComeBackInline) {
  FakeSprmProvider provider;
  provider.CreateDataStream();
  wdSmallTAP tap;
  tap.itcMac = 2;
  tap.rgdxaCenter[1] = 700;
  tap.rgdxaCenter[2] = 1400;
  // A long row in the data stream: once regenerated with two cells it is short enough to come back.
  Bytes longRow = Sprm(0x2417, {1});
  // The finished row has 3 + 130 * 4 + 51 = 574 bytes. Its definition already has two cells, so
  // regenerating changes the boundaries but not the size.
  for (int i = 0; i < 130; ++i) longRow = Join({longRow, Sprm(0x4A43, Le16(20))});
  longRow = Join({longRow, Definition(0, 0)});
  const unsigned position = Put(provider, longRow);
  uint8_t buffer[kPapxCapacity];
  const Bytes reference = Sprm(0x6646, Le32(position));
  std::memcpy(buffer, reference.data(), reference.size());
  unsigned length = unsigned(reference.size());
  // Holds the address of length, so the later parts can refill buffer and set length without a new
  // view.
  GrpprlBuffer grpprl(buffer, &length, sizeof(buffer));
  const Bytes before = Stored(provider, position);
  ASSERT_EQ(NO_ERROR, RegenerateRowDef(&provider, &tap, grpprl));
  // Still too long for a page: a new record of the data stream with the two cells, which the
  // reference now names; the old record stays as it was.
  ASSERT_EQ(6u, length);
  EXPECT_EQ(0x6646, DByteView(buffer, length).U16(size_t(0)));
  const unsigned moved = DByteView(buffer, length).U32(size_t(2));
  EXPECT_NE(position, moved);
  EXPECT_EQ(before, Stored(provider, position));
  const Bytes regenerated = Stored(provider, moved);
  wdSmallTAP back;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, regenerated.data(), unsigned(regenerated.size()), nullptr, nullptr, &back,
                                  nullptr));
  EXPECT_EQ(2, back.itcMac);
  EXPECT_EQ(1400, back.rgdxaCenter[2]);

  // A record longer than the editors' spare room (a row with many cell properties) is rewritten the
  // same way, never left unchanged.
  Bytes hugeRow = Sprm(0x2417, {1});
  // This row has 3 + 700 * 4 + 51 = 2854 bytes; the assertion below stops the test if kRowWorkSize
  // ever reaches that, as the case would lose its point.
  for (int i = 0; i < 700; ++i) hugeRow = Join({hugeRow, Sprm(0x4A43, Le16(20))});
  hugeRow = Join({hugeRow, Definition(0, 0)});
  ASSERT_GT(hugeRow.size(), size_t(kRowWorkSize));
  const unsigned hugeAt = Put(provider, hugeRow);
  const Bytes hugeReference = Sprm(0x6646, Le32(hugeAt));
  std::memcpy(buffer, hugeReference.data(), hugeReference.size());
  length = unsigned(hugeReference.size());
  ASSERT_EQ(NO_ERROR, RegenerateRowDef(&provider, &tap, grpprl));
  ASSERT_EQ(6u, length);
  const unsigned hugeMoved = DByteView(buffer, length).U32(size_t(2));
  EXPECT_NE(hugeAt, hugeMoved);
  EXPECT_EQ(hugeRow, Stored(provider, hugeAt));
  const Bytes hugeRegenerated = Stored(provider, hugeMoved);
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, hugeRegenerated.data(), unsigned(hugeRegenerated.size()), nullptr,
                                  nullptr, &back, nullptr));
  EXPECT_EQ(2, back.itcMac);
  EXPECT_EQ(1400, back.rgdxaCenter[2]);

  // An inline row with a table-properties reference loses it and takes the record's definition.
  const Bytes inlineRow = Join({Sprm(0x2417, {1}), Definition(0, 0), Sprm(0x646B, Le32(0))});
  std::memcpy(buffer, inlineRow.data(), inlineRow.size());
  length = unsigned(inlineRow.size());
  ASSERT_EQ(NO_ERROR, RegenerateRowDef(&provider, &tap, grpprl));
  // The dropped sprm is 2 + 4 bytes, so the row shrinks from 60 to 54.
  EXPECT_EQ(inlineRow.size() - 6, length);
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, buffer, length, nullptr, nullptr, &back, nullptr));
  EXPECT_EQ(1400, back.rgdxaCenter[2]);

  // A short row in the data stream comes back inline.
  const unsigned shortAt = Put(provider, Join({Sprm(0x2417, {1}), Definition(0, 0)}));
  const Bytes shortReference = Sprm(0x6646, Le32(shortAt));
  std::memcpy(buffer, shortReference.data(), shortReference.size());
  length = unsigned(shortReference.size());
  ASSERT_EQ(NO_ERROR, RegenerateRowDef(&provider, &tap, grpprl));
  EXPECT_GT(length, 6u);
  EXPECT_EQ(0x2417, DByteView(buffer, length).U16(size_t(0)));
}

}  // namespace
}  // namespace lettrino
