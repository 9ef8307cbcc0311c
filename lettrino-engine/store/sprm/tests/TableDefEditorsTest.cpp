/*
 * Runs table editing sprms over small hand-built rows and checks what they leave. Row builds the
 * bytes; Apply runs one editor in a buffer of limited capacity and expands the edited bytes into a
 * wdSmallTAP, so tests can compare boundaries and descriptors as well as raw arrays. The later
 * tests regenerate definitions, create row and cell grpprls from scratch, move long ones to the
 * data stream and merge one grpprl into another.
 */
#include <gtest/gtest.h>

#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/FastSaveMerge.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::FakeSprmProvider;
using test::Join;
using test::Le16;
using test::Le32;
using test::Sprm;

// A row grpprl with istd: in table, row end, and a definition of the boundaries with `descriptors`
// descriptors whose rgf words are 0x0100 + cell and widths 10 * cell.
Bytes Row(std::vector<int> boundaries, unsigned descriptors, Bytes extra = {}) {
  // n + 1 boundaries enclose n cells, so the list must not be empty.
  const unsigned cells = unsigned(boundaries.size() - 1);
  // The count is one less than the operand's length: three cells with one descriptor give 6 + 4 +
  // 20 = 30 for 31 bytes.
  Bytes def = Join({Le16(int(2 * cells + 4 + 20 * descriptors)), {uint8_t(cells)}});
  for (int b : boundaries) def = Join({def, Le16(b)});
  for (unsigned i = 0; i < descriptors; ++i) def = Join({def, Le16(int(0x0100 + i)), Le16(int(10 * i)), Bytes(16, 0)});
  return Join({Le16(0), Sprm(0x2416, {1}), Sprm(0x2417, {1}), Sprm(0xD608, def), extra});
}

// All three members are filled after a refusal too, so a test can compare bytes, istd included,
// with the input row.
struct Edited {
  BrmResult result;
  wdSmallTAP tap;
  Bytes bytes;
};

// Applies one editor to a row in a buffer of the given capacity and expands the result.
Edited Apply(const Bytes& row, unsigned opcode, const Bytes& operand, unsigned capacity = 1024) {
  Edited e;
  // The row must fit into capacity; what is left over is the room an editor has to grow the row.
  Bytes buffer(capacity, 0);
  std::copy(row.begin(), row.end(), buffer.begin());
  unsigned length = unsigned(row.size());
  GrpprlBuffer grpprl(buffer.data(), &length, capacity);
  e.result = ApplyTableEditSprm(opcode, DByteView(operand.data(), operand.size()), grpprl);
  // The editor reports the new size through length, so the copy is cut there.
  e.bytes.assign(buffer.begin(), buffer.begin() + length);
  FakeSprmProvider provider;
  wdSmallPAP pap;
  EXPECT_EQ(NO_ERROR, ApplyGrpprl(&provider, e.bytes.data() + 2, length - 2, &pap, nullptr, &e.tap, nullptr));
  return e;
}

// One entry more than itcMac, since the last cell's right edge counts too.
std::vector<int> Boundaries(const wdSmallTAP& tap) {
  return std::vector<int>(tap.rgdxaCenter, tap.rgdxaCenter + tap.itcMac + 1);
}

TEST(TableDefEditors, Boundaries) {
  // Ranges name the first cell and one past the last. Inserting two 500-wide cells at 1 puts edges
  // at 1500 and 2000 and moves the old edge 2000 by 2 * 500 to 3000. Deleting {1, 2} removes one
  // cell and pulls the rest left. Setting a width keeps the width of cells outside the range: {0,
  // 1500, 2500} still has a second cell of 1000.
  const struct {
    const char* name;
    Bytes row;
    unsigned opcode;
    Bytes operand;
    std::vector<int> expected;
  } cases[] = {
      {"insert 2 at 1", Row({0, 1000, 2000}, 2), sprmTInsert, Join({{1, 2}, Le16(500)}), {0, 1000, 1500, 2000, 3000}},
      {"insert at the end", Row({0, 1000}, 1), sprmTInsert, Join({{1, 1}, Le16(300)}), {0, 1000, 1300}},
      {"insert beyond the row", Row({0, 1000}, 1), sprmTInsert, Join({{2, 1}, Le16(300)}), {0, 1000}},
      {"delete 1..2", Row({0, 1000, 2000, 3000}, 3), sprmTDelete, {1, 2}, {0, 1000, 2000}},
      {"delete all but one", Row({0, 1000, 2000, 3000}, 3), sprmTDelete, {0, 2}, {0, 1000}},
      {"delete beyond itcMac", Row({0, 1000, 2000}, 2), sprmTDelete, {1, 3}, {0, 1000, 2000}},
      {"width 0..1", Row({0, 1000, 2000}, 2), sprmTDxaCol, Join({{0, 1}, Le16(1500)}), {0, 1500, 2500}},
      {"width 0..2", Row({0, 1000, 2000, 2600}, 3), sprmTDxaCol, Join({{0, 2}, Le16(800)}), {0, 800, 1600, 2200}},
  };
  for (const auto& c : cases) {
    const Edited e = Apply(c.row, c.opcode, c.operand);
    EXPECT_EQ(NO_ERROR, e.result) << c.name;
    EXPECT_EQ(c.expected, Boundaries(e.tap)) << c.name;
  }
}

TEST(TableDefEditors, DescriptorsFollowInsertAndDelete) {
  Edited e = Apply(Row({0, 1000, 2000}, 2), sprmTInsert, Join({{1, 2}, Le16(500)}));
  ASSERT_EQ(4, e.tap.itcMac);
  EXPECT_EQ(0x0100, e.tap.rgtc[0].rgf());
  // The new cells get zeroed descriptors, and old cell 1 moves to index 3 with its own.
  EXPECT_EQ(0, e.tap.rgtc[1].rgf());
  EXPECT_EQ(0, e.tap.rgtc[2].rgf());
  EXPECT_EQ(0x0101, e.tap.rgtc[3].rgf());
  e = Apply(Row({0, 1000, 2000, 3000}, 3), sprmTDelete, {1, 2});
  ASSERT_EQ(2, e.tap.itcMac);
  EXPECT_EQ(0x0100, e.tap.rgtc[0].rgf());
  EXPECT_EQ(0x0102, e.tap.rgtc[1].rgf());
  // Descriptors absent from the operand are not invented by insert.
  e = Apply(Row({0, 1000, 2000}, 0), sprmTInsert, Join({{0, 1}, Le16(500)}));
  EXPECT_EQ(3, e.tap.itcMac);
  // Two bytes are one more boundary; a descriptor would have added another 20.
  EXPECT_EQ(e.bytes.size(), Row({0, 1000, 2000}, 0).size() + 2);
}

TEST(TableDefEditors, MergeSplitAndVerticalMerge) {
  // Only cell 0 has a descriptor at first. Merging cells 0 to 2 sets bit 0 in it, 0x0100 to
  // 0x0101, and the definition must grow to hold flags for cells 1 and 2.
  Edited e = Apply(Row({0, 10, 20, 30, 40}, 1), sprmTMerge, {0, 3});
  ASSERT_EQ(4, e.tap.itcMac);
  EXPECT_EQ(0x0101, e.tap.rgtc[0].rgf());
  EXPECT_EQ(kTcMerged, e.tap.rgtc[1].rgf());  // made present, then marked
  EXPECT_EQ(kTcMerged, e.tap.rgtc[2].rgf());
  EXPECT_EQ(0, e.tap.rgtc[3].rgf());
  // This range is shorter than the merge, so cell 2 keeps its flag.
  e = Apply(e.bytes, sprmTSplit, {0, 2});
  EXPECT_EQ(0x0100, e.tap.rgtc[0].rgf());
  EXPECT_EQ(0, e.tap.rgtc[1].rgf());
  EXPECT_EQ(kTcMerged, e.tap.rgtc[2].rgf());
  const struct {
    uint8_t kind;
    uint16_t rgf;
  } kinds[] = {{0, 0x0101}, {1, 0x0121}, {3, 0x0161}, {2, 0x0161}};
  // Every kind is applied to a cell 1 that is already a restart, 0x0101 + 0x0060 = 0x0161. Kind 0
  // clears both merge bits, kind 1 leaves only 0x0020, and kinds 2 and 3 end with both set.
  const Bytes restarted = Apply(Row({0, 10, 20}, 2), sprmTVertMerge, {2, 1, 3}).bytes;
  for (const auto& k : kinds) {
    const Edited v = Apply(restarted, sprmTVertMerge, {2, 1, k.kind});
    EXPECT_EQ(k.rgf, v.tap.rgtc[1].rgf()) << int(k.kind);
    EXPECT_EQ(0x0100, v.tap.rgtc[0].rgf());
  }
}

TEST(TableDefEditors, WidthsBordersAndShading) {
  // After the count come the range 1 up to 3, a unit of 3 and the width. The unit lands at bit 9,
  // so cell 1 reads 0x0101 + 0x0600 = 0x0701.
  Edited e = Apply(Row({0, 10, 20, 30}, 3), sprmTCellWidth, Join({{5, 1, 3, 3}, Le16(1440)}));
  EXPECT_EQ(0x0101 | (3 << 9), e.tap.rgtc[1].rgf());
  EXPECT_EQ(1440, e.tap.rgtc[2].wWidth());
  EXPECT_EQ(0x0100, e.tap.rgtc[0].rgf());

  // Mask 0x5 selects top (1) and bottom (4). The border bytes form little-endian words, 8 and 3
  // giving 0x0308; words[4] belongs to a side not selected and stays zero.
  e = Apply(Row({0, 10, 20}, 2), sprmTSetBrc80, {7, 0, 1, 0x5, 8, 3, 6, 0x21});
  // top (words 2-3) and bottom (words 6-7) of cell 0: width 8, type 3, ico 6, space 0x21
  EXPECT_EQ(0x0308, e.tap.rgtc[0].words[2]);
  EXPECT_EQ(0x2106, e.tap.rgtc[0].words[3]);
  EXPECT_EQ(0x0308, e.tap.rgtc[0].words[6]);
  EXPECT_EQ(0, e.tap.rgtc[0].words[4]);
  EXPECT_EQ(0, e.tap.rgtc[1].words[2]);

  // Mask 0x8 is the right side. Its width 12 and type 1 go into the descriptor as 0x010C, while
  // the 32-bit colour goes into a separate sprm with one entry per cell.
  e = Apply(Row({0, 10, 20, 30}, 3), sprmTSetBrc, Join({{11, 1, 3, 0x8}, Le32(0x00112233), {12, 1, 0, 0}}));
  EXPECT_EQ(0x010C, e.tap.rgtc[1].words[8]);
  EXPECT_EQ(0x010C, e.tap.rgtc[2].words[8]);
  unsigned at = 0, length = 0;
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTCellBrcRightColor, e.bytes.data(), unsigned(e.bytes.size()), true, &at, &length));
  ASSERT_NE(kSprmNotFound, at);
  // Three cells take 3 * 4 = 12 bytes. Cell 0 is outside the range but needs a filler entry, or
  // the colours would shift to the wrong cells.
  EXPECT_EQ(Join({{12}, {0, 0, 0, 0xFF}, Le32(0x00112233), Le32(0x00112233)}),
            Bytes(e.bytes.begin() + at + 2, e.bytes.begin() + at + 2 + length));
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTCellBrcTopColor, e.bytes.data(), unsigned(e.bytes.size()), true, &at, &length));
  EXPECT_EQ(kSprmNotFound, at);

  // Shading cells 2..3 of a four-cell row without an array creates it, cells 0 and 1 automatic.
  const Bytes shd = Join({Le32(0x000000FF), Le32(0x0000FF00), Le16(1)});
  // The count 12 is two range bytes plus 10 of shading; the array that results has 4 * 10 = 40.
  e = Apply(Row({0, 10, 20, 30, 40}, 4), sprmTSetShd, Join({{12, 2, 4}, shd}));
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTDefTableShd, e.bytes.data(), unsigned(e.bytes.size()), true, &at, &length));
  const Bytes autoShd = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0};
  EXPECT_EQ(Join({{40}, autoShd, autoShd, shd, shd}),
            Bytes(e.bytes.begin() + at + 2, e.bytes.begin() + at + 2 + length));

  // This operand has no count byte and starts with the range itself.
  e = Apply(Row({0, 10, 20}, 2), sprmTSetShd80, Join({{1, 2}, Le16(0x0421)}));
  EXPECT_EQ(0, e.tap.rgshd80[0]);
  EXPECT_EQ(0x0421, e.tap.rgshd80[1]);
}

TEST(TableDefEditors, CellArraysFollowInsertAndDelete) {
  // Two bytes per cell. Entries have to move with their cells: the insert turns 1, 2, 3 into 1, 0,
  // 2, 3, and deleting cells 0 and 1 brings entry 3 to cell 0.
  const Bytes shade = Sprm(0xD609, Join({{6}, Le16(1), Le16(2), Le16(3)}));
  Edited e = Apply(Row({0, 10, 20, 30}, 3, shade), sprmTInsert, Join({{1, 1}, Le16(5)}));
  ASSERT_EQ(4, e.tap.itcMac);
  EXPECT_EQ(1, e.tap.rgshd80[0]);
  EXPECT_EQ(0, e.tap.rgshd80[1]);
  EXPECT_EQ(2, e.tap.rgshd80[2]);
  EXPECT_EQ(3, e.tap.rgshd80[3]);
  e = Apply(Row({0, 10, 20, 30}, 3, shade), sprmTDelete, {0, 2});
  EXPECT_EQ(3, e.tap.rgshd80[0]);
  // A shading array of 20 cells grown by 3 stays as it was.
  Bytes twenty = Join({{200}});
  for (int i = 0; i < 20; ++i) twenty = Join({twenty, Bytes(10, uint8_t(i))});
  std::vector<int> bounds;
  for (int i = 0; i <= 20; ++i) bounds.push_back(10 * i);
  const Bytes row = Row(bounds, 0, Sprm(0xD612, twenty));
  // 23 cells would need 230 bytes. The array keeps its 1 + 200, yet the insert succeeds and the
  // definition reaches 23 cells.
  e = Apply(row, sprmTInsert, Join({{0, 3}, Le16(5)}));
  unsigned at = 0, length = 0;
  ASSERT_EQ(NO_ERROR, FindSprm(0xD612, e.bytes.data(), unsigned(e.bytes.size()), true, &at, &length));
  EXPECT_EQ(201u, length);
  EXPECT_EQ(23, e.tap.itcMac);
}

TEST(TableDefEditors, RefusalsLeaveTheRowAsItWas) {
  const Bytes row = Row({0, 10, 20}, 2);
  // Growth past the capacity.
  Edited e = Apply(row, sprmTInsert, Join({{0, 2}, Le16(5)}), unsigned(row.size() + 10));
  // Two cells need 2 * 22 = 44 more bytes and only 10 are free. The row must come back whole, not
  // half edited.
  EXPECT_EQ(generalErrInvalidParameter, e.result);
  EXPECT_EQ(row, e.bytes);
  // More than 64 cells.
  e = Apply(row, sprmTInsert, Join({{0, 63}, Le16(5)}));
  EXPECT_EQ(generalErrInvalidParameter, e.result);
  EXPECT_EQ(row, e.bytes);
  // A border-colour array of 64 cells would pass 255 bytes.
  std::vector<int> bounds;
  for (int i = 0; i <= 64; ++i) bounds.push_back(10 * i);
  const Bytes wide = Row(bounds, 0);
  // 64 * 4 = 256 doesn't fit a one-byte count. The capacity of 4096 makes sure that lack of room
  // isn't the reason for the refusal.
  e = Apply(wide, sprmTSetBrc, Join({{11, 0, 1, 0x1}, Le32(1), {12, 1, 0, 0}}), 4096);
  EXPECT_EQ(generalErrInvalidParameter, e.result);
  EXPECT_EQ(wide, e.bytes);
  // Ranges outside the row, and a row without a definition, change nothing.
  const struct {
    unsigned opcode;
    Bytes operand;
  } outside[] = {{sprmTMerge, {1, 5}},  {sprmTSplit, {2, 1}}, {sprmTVertMerge, {2, 9, 1}},
                 {sprmTDelete, {2, 2}}, {sprmTMerge, {0}},    {sprmTCellWidth, {5, 0, 3, 3}}};
  // These are limits past the last cell, a reversed range, a cell 9 of two, an empty range and
  // operands cut short. Unlike the refusals above, they return NO_ERROR.
  for (const auto& c : outside) {
    e = Apply(row, c.opcode, c.operand);
    EXPECT_EQ(NO_ERROR, e.result) << std::hex << c.opcode;
    EXPECT_EQ(row, e.bytes) << std::hex << c.opcode;
  }
  const Bytes plain = Join({Le16(0), Sprm(0x2416, {1})});
  e = Apply(plain, sprmTMerge, {0, 1});
  EXPECT_EQ(plain, e.bytes);
}

TEST(TableDefEditors, RegenerateFromTheRecord) {
  // The bytes hold a descriptor and a shade for cell 0 only, while the record is changed in cell
  // 1. Regenerating therefore has to write entries for both cells.
  const Bytes row = Row({0, 10, 20}, 1, Sprm(0xD609, {2, 7, 0}));
  FakeSprmProvider provider;
  wdSmallTAP tap;
  ASSERT_EQ(NO_ERROR,
            ApplyGrpprl(&provider, row.data() + 2, unsigned(row.size() - 2), nullptr, nullptr, &tap, nullptr));
  tap.rgtc[1].words[0] = 0x0060;
  tap.rgshd80[1] = 0x33;
  Bytes buffer(kPapxCapacity, 0);
  std::copy(row.begin() + 2, row.end(), buffer.begin());
  unsigned length = unsigned(row.size() - 2);
  GrpprlBuffer g(buffer.data(), &length, kPapxCapacity);
  ASSERT_EQ(NO_ERROR, RegenerateTableDef(&tap, g));
  ASSERT_EQ(NO_ERROR, RegenerateTableShadeDef(&tap, g));
  wdSmallTAP back;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, buffer.data(), length, nullptr, nullptr, &back, nullptr));
  EXPECT_EQ(0x0060, back.rgtc[1].rgf());
  EXPECT_EQ(0x0100, back.rgtc[0].rgf());
  EXPECT_EQ(7, back.rgshd80[0]);
  EXPECT_EQ(0x33, back.rgshd80[1]);
  unsigned at = 0, operand = 0;
  FindSprm(0xD608, buffer.data(), length, false, &at, &operand);
  // Each cell takes 22 bytes, 2 of boundary and 20 of descriptor; the other 5 are the count, the
  // cell number and the first boundary.
  EXPECT_EQ(22u * 2 + 5, operand);
}

TEST(TableDefEditors, CreateRowAndCellPapx) {
  FakeSprmProvider provider;
  uint8_t out[kPapxCapacity];
  unsigned length = 0;
  ASSERT_EQ(NO_ERROR, CreateRowPapx(&provider, 1, 3, 0, 9000, out, &length, sizeof(out)));
  wdSmallPAP pap;
  wdSmallTAP tap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, out + 2, length - 2, &pap, nullptr, &tap, nullptr));
  // Equal cells of 2923 twips: 5 + 2923 = 2928, and so on.
  EXPECT_EQ((std::vector<int>{5, 2928, 5851, 8774}), Boundaries(tap));
  EXPECT_EQ(1, pap.fInTable);
  EXPECT_EQ(1, pap.fTtp);
  EXPECT_EQ(1, pap.itap);
  EXPECT_EQ(0, pap.fInnerTtp);

  ASSERT_EQ(NO_ERROR, CreateRowPapx(&provider, 2, 2, kRowEdgeNotGiven, kRowEdgeNotGiven, out, &length, sizeof(out)));
  wdSmallPAP inner;
  wdSmallTAP innerTap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, out + 2, length - 2, &inner, nullptr, &innerTap, nullptr));
  // Without given edges the row runs from -108 to 8748 in two cells of 4428. At level 2 the row
  // end also shows in fInnerTtp.
  EXPECT_EQ((std::vector<int>{-108, 4320, 8748}), Boundaries(innerTap));
  EXPECT_EQ(2, inner.itap);
  EXPECT_EQ(1, inner.fInnerTtp);
  // Narrow rows get cells of at least 236 twips.
  ASSERT_EQ(NO_ERROR, CreateRowPapx(&provider, 1, 2, 0, 300, out, &length, sizeof(out)));
  wdSmallTAP narrow;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, out + 2, length - 2, nullptr, nullptr, &narrow, nullptr));
  // 5 + 236 = 241 and 241 + 236 = 477, so the row ends beyond the 300 asked for.
  EXPECT_EQ((std::vector<int>{5, 241, 477}), Boundaries(narrow));

  ASSERT_EQ(NO_ERROR, CreateCellPapx(1, out, &length, sizeof(out)));
  // 2 + 3 + 6 bytes at level 1; the deeper cell adds the three-byte 0x244B, which makes 14.
  EXPECT_EQ(11u, length);
  ASSERT_EQ(NO_ERROR, CreateCellPapx(3, out, &length, sizeof(out)));
  EXPECT_EQ(14u, length);
  EXPECT_EQ(Join({Le16(0), Sprm(0x2416, {1}), Sprm(0x6649, Le32(3)), Sprm(0x244B, {1})}), Bytes(out, out + length));
  // A capacity one byte short is an error.
  EXPECT_EQ(generalErrInvalidParameter, CreateCellPapx(3, out, &length, 13));
}

TEST(TableDefEditors, LongRowsMoveToTheDataStream) {
  FakeSprmProvider provider;
  provider.CreateDataStream();
  provider.data.bytes = Bytes(3, 0);  // odd: the record starts at 4
  uint8_t out[kPapxCapacity];
  unsigned length = 0;
  // Thirty cells need 30 * 22 = 660 bytes for boundaries and descriptors alone, so only the istd
  // and a six-byte reference stay in out.
  ASSERT_EQ(NO_ERROR, CreateRowPapx(&provider, 1, 30, 0, 9000, out, &length, sizeof(out)));
  ASSERT_EQ(8u, length);
  EXPECT_EQ(Join({Le16(0), Sprm(0x6646, Le32(4))}), Bytes(out, out + length));
  wdSmallPAP pap;
  wdSmallTAP tap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, out + 2, length - 2, &pap, nullptr, &tap, nullptr));
  EXPECT_EQ(30, tap.itcMac);
  EXPECT_EQ(1, pap.fTtp);

  // The limit: a grpprl of 487 bytes with its istd stays, one of 488 moves.
  for (unsigned size : {487u, 488u}) {
    // Fills the size exactly with three-byte and four-byte sprms. For 487 the rest is 485, and 485
    // % 4 = 1 gives three short ones: 9 + 119 * 4 = 485. For 488 it is 6 + 120 * 4 = 486.
    const unsigned rest = size - 2;
    const unsigned threes = (3 * (rest % 4)) % 4;
    Bytes grpprl = Le16(0);
    for (unsigned i = 0; i < threes; ++i) grpprl = Join({grpprl, Sprm(0x0835, {1})});
    for (unsigned i = 0; i < (rest - 3 * threes) / 4; ++i) grpprl = Join({grpprl, Sprm(0x4A43, Le16(20))});
    ASSERT_EQ(size, grpprl.size());
    ASSERT_EQ(NO_ERROR, CheckHugePapx(&provider, true, grpprl.data(), unsigned(grpprl.size()), out, &length,
                                      sizeof(out)));
    EXPECT_EQ(size < 488 ? size : 8u, length);
  }
  // Without a provider stream one is created.
  FakeSprmProvider fresh;
  const Bytes big(600, 0);
  // With false there is no istd to keep, so the reference alone makes 6 bytes. The stream gets the
  // 600 bytes plus two of the record's own.
  ASSERT_EQ(NO_ERROR, CheckHugePapx(&fresh, false, big.data(), unsigned(big.size()), out, &length, sizeof(out)));
  EXPECT_EQ(6u, length);
  EXPECT_TRUE(fresh.hasData);
  EXPECT_EQ(602u, fresh.data.bytes.size());
}

TEST(TableDefEditors, ExtractTableSprms) {
  const Bytes g = Join({Sprm(0x2403, {1}), Sprm(0x2416, {1}), Sprm(0x6649, Le32(3)), Sprm(0x244B, {1})});
  uint8_t out[64];
  unsigned n = 0;
  // The call is given no capacity, so out must be large enough. 0x2403 is not a table sprm and is
  // left out.
  ASSERT_EQ(NO_ERROR, ExtractTableSprms(g.data(), unsigned(g.size()), false, out, &n));
  EXPECT_EQ(Join({Sprm(0x2416, {1}), Sprm(0x6649, Le32(3)), Sprm(0x244B, {1})}), Bytes(out, out + n));
  // With true the result is one level shallower: 3 becomes 2, and 0x244B is dropped.
  ASSERT_EQ(NO_ERROR, ExtractTableSprms(g.data(), unsigned(g.size()), true, out, &n));
  EXPECT_EQ(Join({Sprm(0x2416, {1}), Sprm(0x6649, Le32(2))}), Bytes(out, out + n));
}

TEST(TableDefEditors, FastSaveMerges) {
  const Bytes base = Join({Sprm(0x0835, {1}), Sprm(0x4A43, Le16(20))});
  const Bytes add = Join({Sprm(0xCA47, {1, 0}), Sprm(0x4A43, Le16(28)), Sprm(0x0836, {1})});
  uint8_t out[kChpxCapacity];
  unsigned n = 0;
  ASSERT_EQ(NO_ERROR, MergeFastSaveChpx(unsigned(base.size()), base.data(), unsigned(add.size()), add.data(), &n, out,
                                        sizeof(out)));
  // The added 0x4A43 replaces the base value instead of appearing twice, and 0xCA47 doesn't reach
  // the output.
  EXPECT_EQ(Join({Sprm(0x0835, {1}), Sprm(0x4A43, Le16(28)), Sprm(0x0836, {1})}), Bytes(out, out + n));

  const Bytes row = Row({0, 10, 20, 30}, 3);
  const Bytes papxAdd = Join({Sprm(0x5624, {0, 2}), Sprm(0x2403, {1})});
  uint8_t papx[kPapxCapacity];
  // 0x5624 is carried out on the definition and not stored: cell 0 goes from 0x0100 to 0x0101, and
  // cell 1 trades bit 0 for bit 1, 0x0101 to 0x0102. 0x2403 is kept and reads back as jc.
  ASSERT_EQ(NO_ERROR, MergeFastSavePapx(unsigned(row.size()), row.data(), unsigned(papxAdd.size()), papxAdd.data(),
                                        &n, papx, sizeof(papx)));
  FakeSprmProvider provider;
  wdSmallPAP pap;
  wdSmallTAP tap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, papx + 2, n - 2, &pap, nullptr, &tap, nullptr));
  EXPECT_EQ(0x0101, tap.rgtc[0].rgf());
  EXPECT_EQ(0x0102, tap.rgtc[1].rgf());
  EXPECT_EQ(1, pap.jc);
  unsigned at = 0, length = 0;
  FindSprm(0x5624, papx, n, true, &at, &length);
  EXPECT_EQ(kSprmNotFound, at);
}

}  // namespace
}  // namespace lettrino
