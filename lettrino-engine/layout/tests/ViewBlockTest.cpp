/*
 * Checks the lists that map character ranges to laid-out blocks with pixel heights, and the
 * manager that keeps one such list per level. Hand-written cases pin down updates, shifts and
 * look-ups; a random run then applies the same operations to the real lists and to a slow
 * vector-based model, comparing them after every step. A block stores its start but no end, so the
 * list end is compared separately. The last tests cover the seeding of deeper levels and the saved
 * byte form.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lettrino-engine/layout/DVerticalBlockList.h"
#include "lettrino-engine/layout/DViewBlockListManager.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/model/tests/TestBytes.h"
#include "platform/core/VFile.h"

namespace lettrino {
namespace {

// One expected or copied-out block. Its range runs to the next block's start, or to the list end
// for the last block. The height is U while it isn't known.
struct Block {
  uint32_t start;
  int32_t height;
  uint32_t type;
  bool operator==(const Block& o) const { return start == o.start && height == o.height && type == o.type; }
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << "{" << b.start << "," << b.height << "," << b.type << "}";
}

constexpr int32_t U = kUnsetHeight;

// The plain reference: a vector of blocks and the list end, updated by the same rules.
struct ReferenceBlocks {
  std::vector<Block> blocks;
  uint32_t end = 0;

  uint32_t NextStart(size_t i) const { return i + 1 < blocks.size() ? blocks[i + 1].start : end; }
  // First block starting at or after the offset, or the size if there is none. With starts 0, 10,
  // 20 the offset 10 gives 1 and 11 gives 2, so finding the block that holds 11 takes one step
  // back.
  size_t LowerBound(uint32_t offset) const {
    size_t i = 0;
    while (i < blocks.size() && blocks[i].start < offset) ++i;
    return i;
  }
  // Puts [start, stop) into the list as one block and drops later blocks that start before stop. A
  // dropped block that reached past stop isn't split; the new block takes over its remainder. With
  // starts 0, 10, 20 and end 30, an update of 0 to 25 leaves one block that ends at 30.
  void Update(uint32_t type, uint32_t start, uint32_t stop, int32_t height) {
    size_t at = LowerBound(start);
    bool reuse = at < blocks.size() && blocks[at].start == start;
    // A type-3 mark that begins behind the start of a type-3 block extends that block instead of
    // adding one: with such a block at 10, marking 15 to 30 goes back to start 10.
    if (type == 3 && !reuse && at > 0 && blocks[at - 1].type == 3) {
      reuse = true;
      --at;
      start = blocks[at].start;
    }
    // The end is set from stop below, so a mark on part of the last block would shorten the list.
    // With a last type-3 block of 10 to 30, marking 15 to 20 raises stop to 30.
    if (type == 3 && reuse && at + 1 == blocks.size() && stop < end) stop = end;
    if (reuse) {
      // Laying out the front of a type-3 block leaves the rest still to do, so a new type-3 block
      // starts at stop: 0 to 100 updated at 0 to 20 gives starts 0 and 20. The old type decides
      // this, so it must run before the slot is overwritten.
      if (blocks[at].type == 3 && type != 3 && stop < NextStart(at))
        blocks.insert(blocks.begin() + static_cast<long>(at) + 1, Block{stop, U, 3});
      blocks[at] = Block{start, height, type};
    } else {
      // Read before the inserts move the blocks. The tail goes in first and the new block then
      // lands in front of it at the same index: 40 to 60 inside 0 to 100 gives starts 0, 40, 60.
      const uint32_t next = at < blocks.size() ? blocks[at].start : end;
      if (at > 0 && blocks[at - 1].type == 3 && stop < next) blocks.insert(blocks.begin() + static_cast<long>(at), Block{stop, U, 3});
      blocks.insert(blocks.begin() + static_cast<long>(at), Block{start, height, type});
    }
    // Taken before the erasures, to tell a block that was already last from one that becomes last
    // by swallowing others. The former sets the end even downwards, from 20 to 15 for instance;
    // the latter can just raise it.
    const bool wasLast = at + 1 == blocks.size();
    while (at + 1 < blocks.size() && blocks[at + 1].start < stop) blocks.erase(blocks.begin() + static_cast<long>(at) + 1);
    if (wasLast || (at + 1 == blocks.size() && stop > end)) end = stop;
  }
  // Follows a text edit of delta characters at offset. The block holding the offset keeps its
  // start; later ones move, and those landing on or before the edit are removed. With starts 0,
  // 10, 20, 30, a delta of -20 at 5 gives -10, 0 and 10, so block 0 and the last one survive.
  void Shift(uint32_t offset, int32_t delta) {
    if (blocks.empty() || offset >= end) return;
    size_t holder = LowerBound(offset);
    if (holder == blocks.size() || blocks[holder].start != offset) holder = holder == 0 ? 0 : holder - 1;
    // True when the edit lies ahead of the first block. No block then holds the offset, so all of
    // them move and one may land on the offset itself; hence the floor is one lower.
    const bool before = blocks[holder].start > offset;
    const size_t next = before ? holder : holder + 1;
    const int64_t floor = before ? int64_t{offset} - 1 : int64_t{offset};
    while (next < blocks.size() && int64_t{blocks[next].start} + delta <= floor) blocks.erase(blocks.begin() + static_cast<long>(next));
    for (size_t i = next; i < blocks.size(); ++i) blocks[i].start = static_cast<uint32_t>(int64_t{blocks[i].start} + delta);
    const int64_t moved = int64_t{end} + delta;
    end = moved < int64_t{offset} ? offset : static_cast<uint32_t>(moved);
    // A deletion up to the end can leave the last block empty: end 40 with a delta of -30 at
    // offset 10 becomes 10, so the block at 10 goes too.
    if (!blocks.empty() && blocks.back().start >= end) blocks.pop_back();
    if (blocks.empty()) end = 0;
  }
  // Clears heights from the block holding start to the last one starting before stop. The holder
  // counts even for an empty range inside it: 15 to 15 clears a block at 10, while 10 to 10
  // doesn't. A start past the list end falls back to the last block.
  void ForgetHeights(uint32_t start, uint32_t stop) {
    size_t i = LowerBound(start);
    if (i == blocks.size() || blocks[i].start != start) i = i == 0 ? 0 : i - 1;
    for (; i < blocks.size() && blocks[i].start < stop; ++i) blocks[i].height = U;
  }
  int64_t Top(size_t index) const {
    int64_t top = 0;
    for (size_t i = 0; i < index; ++i) top += blocks[i].height == U ? 0 : blocks[i].height;
    return top;
  }
};

std::vector<Block> Contents(const DViewBlockList& list) {
  std::vector<Block> out;
  for (uint32_t i = 0; i < list.GetNumBlocks(); ++i) {
    Block b{};
    EXPECT_EQ(NO_ERROR, list.GetBlockInfoForIndex(i, &b.start, nullptr, &b.height, nullptr, &b.type));
    out.push_back(b);
  }
  return out;
}

// Runs each step list on the real list and on the model, so the table also checks the model used
// by the random test. In the third case the mark ends at 10 but its block runs to 20, as the rest
// of the paragraph gets no block of its own.
TEST(ViewBlockTest, TypeThreeSplitsAndMerges) {
  struct Step {
    uint32_t type, start, end;
    int32_t height;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Block> after;
    uint32_t end;
  } cases[] = {
      {"a paragraph inside a not-laid-out range splits it",
       {{3, 0, 100, U}, {1, 0, 20, 5}},
       {{0, 5, 1}, {20, U, 3}},
       100},
      {"a paragraph in the middle of a not-laid-out range",
       {{3, 0, 100, U}, {1, 40, 60, 5}},
       {{0, U, 3}, {40, 5, 1}, {60, U, 3}},
       100},
      {"marking inside a laid-out paragraph keeps one type-3 block",
       {{1, 0, 20, 5}, {1, 20, 50, 6}, {3, 5, 10, U}},
       {{0, 5, 1}, {5, U, 3}, {20, 6, 1}},
       50},
      {"marking whole paragraphs: each keeps its block",
       {{1, 0, 20, 5}, {1, 20, 50, 6}, {3, 0, 20, U}, {3, 20, 50, U}},
       {{0, U, 3}, {20, U, 3}},
       50},
      {"consecutive type-3 marks merge",
       {{1, 0, 10, 5}, {3, 10, 20, U}, {3, 15, 30, U}},
       {{0, 5, 1}, {10, U, 3}},
       30},
      {"a wide paragraph swallows the blocks it covers",
       {{1, 0, 10, 1}, {1, 10, 20, 2}, {1, 20, 30, 3}, {1, 0, 25, 9}},
       {{0, 9, 1}},
       30},
      {"the last paragraph laid out again shorter",
       {{1, 0, 10, 1}, {1, 10, 20, 2}, {1, 10, 15, 4}},
       {{0, 1, 1}, {10, 4, 1}},
       15},
      {"a row block", {{2, 0, 40, 30}}, {{0, 30, 2}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVerticalBlockList list;
    ReferenceBlocks reference;
    for (const Step& s : c.steps) {
      ASSERT_EQ(NO_ERROR, list.UpdateViewBlock(s.type, s.start, s.end, s.height, 100));
      reference.Update(s.type, s.start, s.end, s.height);
    }
    EXPECT_EQ(c.after, Contents(list));
    EXPECT_EQ(c.after, reference.blocks);
    EXPECT_EQ(c.end, list.GetListEnd());
  }
}

TEST(ViewBlockTest, ShiftsAfterEdits) {
  struct Case {
    const char* name;
    uint32_t offset;
    int32_t delta;
    std::vector<Block> after;
    uint32_t end;
  } cases[] = {
      {"insertion: the holder keeps its start", 15, 5, {{0, 1, 1}, {10, 2, 1}, {25, 3, 1}, {35, 4, 1}}, 45},
      {"insertion at a block start", 10, 5, {{0, 1, 1}, {10, 2, 1}, {25, 3, 1}, {35, 4, 1}}, 45},
      {"deletion across blocks", 5, -20, {{0, 1, 1}, {10, 4, 1}}, 20},
      {"deletion of a whole block: the next block's start lands on the edit", 10, -10,
       {{0, 1, 1}, {10, 2, 1}, {20, 4, 1}}, 30},
      {"deletion to the end", 10, -30, {{0, 1, 1}}, 10},
      {"an edit after the list end", 40, 7, {{0, 1, 1}, {10, 2, 1}, {20, 3, 1}, {30, 4, 1}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVerticalBlockList list;
    for (uint32_t i = 0; i < 4; ++i) list.UpdateViewBlock(1, i * 10, i * 10 + 10, static_cast<int32_t>(i + 1), 100);
    ASSERT_EQ(NO_ERROR, list.InvalidateViewBlocks(c.offset, c.delta));
    EXPECT_EQ(c.after, Contents(list));
    EXPECT_EQ(c.end, list.GetListEnd());
    int64_t total = 0;
    for (const Block& b : c.after) total += b.height;
    EXPECT_EQ(total, list.GetTotalHeight());
  }
}

TEST(ViewBlockTest, LookUpsAndPixelSearch) {
  DVerticalBlockList list;
  uint32_t index = 0;
  int32_t top = 0;
  EXPECT_EQ(wpViewErrPaginationNotComplete, list.GetIndexForPixelPos(0, &index));
  EXPECT_EQ(wpViewErrPaginationNotComplete, list.GetBlockLocationForIndex(0, &top));
  EXPECT_EQ(wpViewErrPaginationNotComplete, list.GetIndexForCharOffset(0, true, &index));
  EXPECT_EQ(wpViewErrPaginationNotComplete, list.GetIndexForCharOffset(0, false, &index));
  for (uint32_t i = 0; i < 5; ++i) list.UpdateViewBlock(1, 10 + i * 10, 20 + i * 10, 10, 100);
  list.SetViewBlockHeight(2, U);  // not measured: counts 0
  EXPECT_EQ(40, list.GetTotalHeight());
  // The tops are 0, 10, 20, 20 and 30, as block 2 adds nothing. At y 20 blocks 2 and 3 share a
  // top, and the one with pixels, 3, is the answer. A y outside the view gives the first or last
  // block.
  struct PixelCase {
    int32_t y;
    uint32_t index;
  } pixels[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 3}, {29, 3}, {30, 4}, {39, 4}, {5000, 4}, {-7, 0}, {25, 3}};
  for (const PixelCase& p : pixels) {
    ASSERT_EQ(NO_ERROR, list.GetIndexForPixelPos(p.y, &index));
    EXPECT_EQ(p.index, index) << p.y;
  }
  ASSERT_EQ(NO_ERROR, list.GetBlockLocationForIndex(4, &top));
  EXPECT_EQ(30, top);
  EXPECT_EQ(wpViewErrIndexOutOfRange, list.GetBlockLocationForIndex(5, &top));
  // Offsets: before the first block, inside, beyond the list end.
  EXPECT_EQ(wpViewErrIndexOutOfRange, list.GetIndexForCharOffset(3, false, &index));
  // With true, an offset before the first block gives block 0, and one at or past the end gives
  // the block count, 5 here, which isn't a valid index. With false both are errors.
  EXPECT_EQ(NO_ERROR, list.GetIndexForCharOffset(3, true, &index));
  EXPECT_EQ(0u, index);
  EXPECT_EQ(NO_ERROR, list.GetIndexForCharOffset(35, false, &index));
  EXPECT_EQ(2u, index);
  EXPECT_EQ(wpViewErrPaginationNotComplete, list.GetIndexForCharOffset(60, false, &index));
  EXPECT_EQ(NO_ERROR, list.GetIndexForCharOffset(60, true, &index));
  EXPECT_EQ(5u, index);
  EXPECT_EQ(generalErrInvalidParameter, list.GetIndexForCharOffset(30, true, nullptr));
  EXPECT_EQ(NO_ERROR, list.GetIndexForCharOffset(59, true, &index));
  EXPECT_EQ(4u, index);
  uint32_t start = 0, end = 0;
  EXPECT_EQ(NO_ERROR, list.GetBlockInfoForIndex(4, &start, &end, nullptr, nullptr, nullptr));
  EXPECT_EQ(50u, start);
  EXPECT_EQ(60u, end);
  EXPECT_EQ(wpViewErrIndexOutOfRange, list.GetBlockInfoForIndex(5, &start, &end, nullptr, nullptr, nullptr));
  uint32_t after = 0;
  // 25 lies in the block at 20 and 41 in the one at 40, so blocks 1 to 3 lose their heights as a
  // whole. The returned offset is the start of the first block left alone; blocks 0 and 4 make up
  // the 20 pixels.
  EXPECT_EQ(NO_ERROR, list.InvalidateViewBlockHeights(25, 41, &after));
  EXPECT_EQ(50u, after);
  EXPECT_EQ(20, list.GetTotalHeight());
}

// Random updates, shifts, invalidations and queries beside the reference, checked after every step.
TEST(ViewBlockTest, RandomOperationsMatchTheReference) {
  std::mt19937 random(8122);
  for (int round = 0; round < 25; ++round) {
    DVerticalBlockList list;
    DViewBlockList plain;
    ReferenceBlocks reference;
    for (int step = 0; step < 250; ++step) {
      const uint32_t span = reference.end + 40;
      // Values 3 to 5 do nothing while the model is empty, as the look-ups would return an error
      // then.
      const int op = static_cast<int>(random() % 6);
      if (op <= 1) {
        const uint32_t type = 1 + random() % 3;
        const uint32_t start = random() % span;
        const uint32_t end = start + 1 + random() % 30;
        const int32_t height = type == 3 ? U : static_cast<int32_t>(random() % 40);
        ASSERT_EQ(NO_ERROR, list.UpdateViewBlock(type, start, end, height, 100));
        ASSERT_EQ(NO_ERROR, plain.UpdateViewBlock(type, start, end, height, 100));
        reference.Update(type, start, end, height);
      } else if (op == 2) {
        const uint32_t offset = random() % span;
        auto delta = static_cast<int32_t>(random() % 31) - 15;
        ASSERT_EQ(NO_ERROR, list.InvalidateViewBlocks(offset, delta));
        ASSERT_EQ(NO_ERROR, plain.InvalidateViewBlocks(offset, delta));
        reference.Shift(offset, delta);
      } else if (op == 3 && !reference.blocks.empty()) {
        const uint32_t start = random() % span;
        const uint32_t end = start + random() % 40;
        uint32_t after = 0;
        ASSERT_EQ(NO_ERROR, list.InvalidateViewBlockHeights(start, end, &after));
        ASSERT_EQ(NO_ERROR, plain.InvalidateViewBlockHeights(start, end, &after));
        reference.ForgetHeights(start, end);
      } else if (op == 4 && !reference.blocks.empty()) {
        // Queries through the cache: by pixel and by offset.
        const int64_t total = reference.Top(reference.blocks.size());
        const auto y = static_cast<int32_t>(random() % (total + 20));
        uint32_t index = 0;
        ASSERT_EQ(NO_ERROR, list.GetIndexForPixelPos(y, &index));
        ASSERT_LT(index, reference.blocks.size());
        // A block of height 0 that isn't last can't contain any y, so the check below also accepts
        // an answer that takes no pixels. A y past the total belongs to the last block.
        const bool inside = y >= reference.Top(index) &&
                            (index + 1 == reference.blocks.size() || y < reference.Top(index + 1));
        EXPECT_TRUE(inside || reference.Top(index + 1) == reference.Top(index)) << y;
        const uint32_t offset = random() % span;
        ASSERT_EQ(NO_ERROR, list.GetIndexForCharOffset(offset, true, &index));
        // The last block starting at or before the offset is one less than the first starting
        // after it. With starts 10 and 20 and end 30, offset 20 gives 2 - 1 = 1, offset 5 gives 0
        // and offset 30 gives the count, 2.
        size_t expected = reference.LowerBound(offset + 1);
        expected = offset >= reference.end ? reference.blocks.size() : (expected == 0 ? 0 : expected - 1);
        EXPECT_EQ(expected, index) << offset;
      } else if (!reference.blocks.empty()) {
        const auto index = static_cast<uint32_t>(random() % reference.blocks.size());
        int32_t top = 0;
        ASSERT_EQ(NO_ERROR, list.GetBlockLocationForIndex(index, &top));
        EXPECT_EQ(reference.Top(index), top);
      }
      ASSERT_EQ(reference.blocks, Contents(list)) << "step " << step << " op " << op;
      ASSERT_EQ(reference.blocks, Contents(plain));
      ASSERT_EQ(reference.end, list.GetListEnd()) << "step " << step << " op " << op;
      ASSERT_EQ(reference.Top(reference.blocks.size()), list.GetTotalHeight());
      for (size_t i = 1; i < reference.blocks.size(); ++i) ASSERT_LT(reference.blocks[i - 1].start, reference.blocks[i].start);
      // The cached position agrees with one summed from the top.
      if (!reference.blocks.empty()) {
        const auto index = static_cast<uint32_t>(random() % reference.blocks.size());
        int32_t top = 0;
        ASSERT_EQ(NO_ERROR, list.GetBlockLocationForIndex(index, &top));
        ASSERT_EQ(reference.Top(index), top);
      }
    }
  }
}

// Levels build on level 0: on an empty manager level 1 can't be created, while an update at level
// 2 makes levels 1 and 2 once level 0 holds blocks. The text has paragraphs 0 to 4 and 4 to 8.
TEST(ViewBlockTest, ManagerLevelsAndSeeds) {
  DViewBlockListManager manager;
  EXPECT_EQ(generalErrInvalidParameter, manager.Init(nullptr));
  testing::FakeDataProvider provider("one\rtwo\r");
  ASSERT_EQ(NO_ERROR, manager.Init(&provider));
  EXPECT_TRUE(manager.IsEmpty());
  EXPECT_EQ(wpViewErrInvalidParam, manager.CreateViewBlockList(1, true));
  uint32_t count = 0;
  EXPECT_EQ(wpViewErrIndexOutOfRange, manager.GetNumBlocks(0, &count));
  EXPECT_EQ(wpViewErrIndexOutOfRange, manager.GetIndexForPixelPosAtLevelZero(0, &count));
  ASSERT_EQ(NO_ERROR, manager.UpdateViewBlock(0, kBlockParagraph, 0, 4, 13, 100));
  ASSERT_EQ(NO_ERROR, manager.UpdateViewBlock(0, kBlockTableRow, 4, 8, 20, 100));
  // Level 2 made on demand: level 1 is seeded from level 0, level 2 from level 1.
  ASSERT_EQ(NO_ERROR, manager.UpdateViewBlock(2, kBlockParagraph, 4, 6, 7, 50));
  EXPECT_EQ(3u, manager.GetNumLevels());
  uint32_t start = 0, end = 0, type = 0;
  ASSERT_EQ(NO_ERROR, manager.GetNumBlocks(1, &count));
  EXPECT_EQ(1u, count);
  ASSERT_EQ(NO_ERROR, manager.GetBlockInfoForIndex(1, 0, &start, &end, nullptr, nullptr, &type));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(8u, end);
  EXPECT_EQ(uint32_t{kBlockNotLaidOut}, type);
  // A paragraph at level 0 marks the deeper levels' range as not laid out.
  ASSERT_EQ(NO_ERROR, manager.UpdateViewBlock(0, kBlockParagraph, 4, 8, 26, 100));
  // Offset 5 was in the level-2 paragraph 4 to 6 before the update above. The index found goes
  // into count.
  ASSERT_EQ(NO_ERROR, manager.GetIndexForCharOffset(2, 5, &count, false));
  ASSERT_EQ(NO_ERROR, manager.GetBlockInfoForIndex(2, count, nullptr, nullptr, nullptr, nullptr, &type));
  EXPECT_EQ(uint32_t{kBlockNotLaidOut}, type);
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, manager.GetMaxPixelHeight(&height));
  // 13 + 26: the paragraph replaced the row at 4, so the row's 20 no longer counts.
  EXPECT_EQ(39, height);
  EXPECT_EQ(wpViewErrIndexOutOfRange, manager.GetBlockInfoForIndex(3, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  // Whole paragraphs: an invalidation inside the second paragraph covers all of it.
  uint32_t after = 0;
  ASSERT_EQ(NO_ERROR, manager.InvalidateViewBlockHeights(kDomainMain, 5, 6, &after, true));
  EXPECT_EQ(8u, after);
  ASSERT_EQ(NO_ERROR, manager.GetMaxPixelHeight(&height));
  EXPECT_EQ(13, height);
}

TEST(ViewBlockTest, SuspendRecordRoundTripAndDamage) {
  testing::FakeDataProvider provider("one\rtwo\r");
  DViewBlockListManager manager;
  manager.Init(&provider);
  manager.UpdateViewBlock(0, kBlockParagraph, 0, 4, 13, 100);
  manager.UpdateViewBlock(0, kBlockParagraph, 4, 8, 26, 100);
  VFile file;
  ASSERT_EQ(NO_ERROR, file.OpenTemp());
  file.SetEndianness(VFile::kLittleEndian);
  ASSERT_EQ(NO_ERROR, manager.SerializeOut(&file));
  const test::Bytes written = test::FileContent(&file);
  // The list count comes first, then the list's end and block count, then 16 bytes a block: start,
  // height, the update's last argument and type. That makes 12 + 2 * 16 = 44 bytes.
  const test::Bytes expected = {1, 0, 0, 0,  8, 0, 0, 0,  2, 0, 0, 0,                           // one list: end 8, 2 blocks
                                         0, 0, 0, 0,  13, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0,            // block 0
                                         4, 0, 0, 0,  26, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0};           // block 1
  EXPECT_EQ(expected, written);
  file.Seek(0u);
  DViewBlockListManager back;
  back.Init(&provider);
  ASSERT_EQ(NO_ERROR, back.SerializeIn(&file));
  int32_t height = 0;
  back.GetMaxPixelHeight(&height);
  EXPECT_EQ(39, height);
  // Rewound, so that the refusal comes from the lists already in back and not from the file
  // position.
  file.Seek(0u);
  EXPECT_EQ(wpViewErrInvalidParam, back.SerializeIn(&file));  // already holds lists

  // Offset 0 is the list count, 8 the block count, 19 the high byte of the first height, 24 the
  // first type and 28 the low byte of the second start. Three blocks would need 48 bytes where 32
  // follow. The second start, 4, becomes 0, equal to the first, or 8, equal to the end.
  struct Damage {
    const char* name;
    size_t at;
    uint8_t value;
  } damages[] = {
      {"list count beyond the bytes", 0, 200}, {"block count beyond the bytes", 8, 3},
      {"starts not rising", 28, 0},            {"start at the list end", 28, 8},
      {"negative height", 19, 0x80},           {"unknown type", 24, 4},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    test::Bytes bytes = written;
    bytes[d.at] = d.value;
    VFile damaged;
    ASSERT_EQ(NO_ERROR, damaged.OpenTemp());
    unsigned count = 0;
    damaged.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &count);
    damaged.Seek(0u);
    DViewBlockListManager fresh;
    fresh.Init(&provider);
    EXPECT_EQ(wpViewErrInvalidParam, fresh.SerializeIn(&damaged));
    EXPECT_EQ(0u, fresh.GetNumLevels());
  }
}

}  // namespace
}  // namespace lettrino
