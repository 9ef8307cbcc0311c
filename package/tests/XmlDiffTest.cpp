// The accumulation of byte edits into diffs that both engines' change trackers journal, and the pieces
// an edit is journalled in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "package/journal/JournalPieces.h"
#include "package/journal/XmlDiff.h"

// An insertion continues a diff when it starts at position + length (10 + 3 = 13), a deletion when
// it ends where the diff starts (9 + 1 = 10). The joined length must stay below the limit of 16.
// In the last case 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and falsely meet the diff at 0.
TEST(XmlDiff, ContiguousEditsContinueADiffBelowTheLimit) {
  uint8_t data[16] = {};
  const struct {
    uint8_t kind;
    uint32_t position;
    uint32_t length;
    uint8_t next;
    uint32_t at;
    uint32_t n;
    bool continues;
  } cases[] = {
      {'I', 10, 3, 'I', 13, 1, true},   // typing on
      {'I', 10, 3, 'I', 12, 1, false},  // inside the run
      {'I', 10, 3, 'D', 13, 1, false},  // another kind
      {'D', 10, 3, 'D', 9, 1, true},    // backspacing on
      {'D', 10, 3, 'D', 13, 1, false},  // a forward delete
      {'I', 10, 14, 'I', 24, 1, true},  // 15 bytes stay below 16
      {'I', 10, 15, 'I', 25, 1, false},
      {'D', 0, 3, 'D', 0xFFFFFFFF, 1, false},  // no wrap
  };
  for (const auto& c : cases) {
    const DXmlDiff diff{c.kind, c.position, c.length, data};
    EXPECT_EQ(xml_diff::Continues(diff, c.next, c.at, c.n, 16), c.continues)
        << c.kind << c.position << "+" << c.length << " then " << c.next << c.at;
  }
}

TEST(XmlDiff, MergedBytesStandInTheirOrderInThePart) {
  uint8_t data[16] = {};
  DXmlDiff diff{0, 0, 0, data};
  xml_diff::Set(&diff, xml_diff::kInserted, 4, 2, "ab");
  // Position 6 is 4 + 2, the end of "ab", so the byte is appended and the diff keeps its start.
  xml_diff::Merge(&diff, 6, 1, "c");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), diff.length), "abc");
  EXPECT_EQ(diff.position, 4u);
  // Backspacing: each deleted byte comes before the ones deleted earlier.
  xml_diff::Set(&diff, xml_diff::kDeleted, 9, 1, "z");
  xml_diff::Merge(&diff, 8, 1, "y");
  // Two bytes at 6 and 7 go in front of the y at 8, and the diff's start moves back to 6.
  xml_diff::Merge(&diff, 6, 2, "wx");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), diff.length), "wxyz");
  EXPECT_EQ(diff.position, 6u);
  // Empty is given the buffer's size and clears the bytes as well as the fields; data[0] was 'w'
  // until here.
  xml_diff::Empty(&diff, sizeof data);
  EXPECT_EQ(diff.kind, 0);
  EXPECT_EQ(diff.position, xml_diff::kNoPosition);
  EXPECT_EQ(diff.length, 0u);
  EXPECT_EQ(data[0], 0);
}

TEST(XmlDiff, EditsAreJournalledInPieces) {
  for (const bool lastFirst : {false, true}) {
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    ASSERT_EQ(xml_diff::ForEachPiece(2500, 1024, lastFirst,
                                     [&](uint32_t offset, uint32_t piece) {
                                       pieces.emplace_back(offset, piece);
                                       return NO_ERROR;
                                     }),
              NO_ERROR);
    const std::vector<std::pair<uint32_t, uint32_t>> forward{{0, 1024}, {1024, 1024}, {2048, 452}};
    // Counted from the end: 2500 - 1024 = 1476, 1476 - 1024 = 452, and the short piece is the one
    // at offset 0. Either way the offsets cover all 2500 bytes once.
    const std::vector<std::pair<uint32_t, uint32_t>> backward{{1476, 1024}, {452, 1024}, {0, 452}};
    EXPECT_EQ(pieces, lastFirst ? backward : forward);
  }
  int calls = 0;
  EXPECT_EQ(xml_diff::ForEachPiece(3000, 1024, false,
                                   [&](uint32_t, uint32_t) {
                                     ++calls;
                                     // 3000 bytes would make three pieces; the first error ends
                                     // the walk and is handed to the caller.
                                     return generalErrUnknownError;
                                   }),
            generalErrUnknownError);
  EXPECT_EQ(calls, 1);
  // With no bytes there is no piece, so the callback's error never arises.
  EXPECT_EQ(xml_diff::ForEachPiece(0, 1024, false, [&](uint32_t, uint32_t) { return generalErrUnknownError; }),
            NO_ERROR);
}
