// The slide view's find hits: order, the renderer's walk over one block, rectangles and regions.
#include <gtest/gtest.h>

#include <vector>

#include "lanternarium-engine/action/FindResultListMgr.h"
#include "platform/core/VString.h"

namespace {

using lanternarium::FindRegion;
using lanternarium::FindResultData;
using lanternarium::FindResultListMgr;

// Hits store only their start, so the length of the search string is what gives the walk its end
// offsets and AddRect its character range. It has to be set before either is used.
void Search(FindResultListMgr* list, const char* text) {
  VString search;
  ASSERT_EQ(NO_ERROR, search.Copy(text, VString::kEncodingUTF8));
  ASSERT_EQ(NO_ERROR, list->SetSearchString(search));
}

// The first four arguments follow the list's sort order: view kind, slide index, text block,
// character.
FindResultData Hit(uint32_t kind, uint32_t slide, uint32_t block, uint32_t start, uint32_t id) {
  FindResultData hit;
  hit.viewKind = kind;
  hit.slideIndex = slide;
  hit.textBlock = block;
  hit.characterStart = start;
  hit.slideId = id;
  return hit;
}

// The walk over a block: (start, end) pairs until found stays false.
std::vector<std::pair<int, int>> Walk(FindResultListMgr* list, uint32_t id, uint32_t block) {
  std::vector<std::pair<int, int>> seen;
  // The position of the walk is kept in the list, not here. Ten calls at most, so a walk that
  // fails to end shows up as a wrong result instead of a hang.
  for (int guard = 0; guard < 10; ++guard) {
    // Reset for each call: after the last hit, false lets the walk report its end, while true
    // would give the last hit again.
    bool found = false;
    uint16_t start = 0;
    uint16_t end = 0;
    EXPECT_EQ(NO_ERROR, list->GetNextFindResultInTextBlock(id, block, &found, &start, &end));
    if (!found) break;
    seen.emplace_back(start, end);
  }
  return seen;
}

TEST(FindResultList, Order) {
  FindResultListMgr list;
  // The hit of view kind 2 is added first yet must come out last, as the kind outranks slide,
  // block and character. The two equal hits are both kept, hence six entries.
  const FindResultData added[] = {Hit(2, 1, 0, 3, 11), Hit(0, 1, 2, 9, 11), Hit(0, 0, 5, 1, 10),
                                  Hit(0, 1, 2, 4, 11), Hit(0, 1, 1, 7, 11), Hit(0, 1, 2, 4, 11)};
  for (const FindResultData& hit : added) ASSERT_EQ(NO_ERROR, list.AddFindResult(hit));
  const uint32_t expected[][4] = {{0, 0, 5, 1}, {0, 1, 1, 7}, {0, 1, 2, 4}, {0, 1, 2, 4}, {0, 1, 2, 9}, {2, 1, 0, 3}};
  ASSERT_EQ(6u, list.GetCount());
  for (uint32_t i = 0; i < 6; ++i) {
    const FindResultData& hit = list.GetAt(i);
    EXPECT_EQ(expected[i][0], hit.viewKind) << i;
    EXPECT_EQ(expected[i][1], hit.slideIndex) << i;
    EXPECT_EQ(expected[i][2], hit.textBlock) << i;
    EXPECT_EQ(expected[i][3], hit.characterStart) << i;
  }
}

TEST(FindResultList, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<uint16_t> rectCharacters;  // rectangles added for these characters of block 2
    bool freeAfter;
    int regions;
    uint32_t rects;
  };
  // With "find" the hit starts at 10 and is 4 long, so it covers 10 to 13. Of 9, 10 and 14 only 10
  // falls inside, which leaves one rectangle.
  const Case cases[] = {
      {"never rendered: no region", {}, false, 0, 0},
      {"characters 10 to 13 land on the hit", {10, 11, 12, 13}, false, 1, 4},
      {"character 14 and 9 are ignored", {9, 10, 14}, false, 1, 1},
      {"freed rectangles: no region", {10, 11}, true, 0, 0},
  };
  for (const Case& c : cases) {
    FindResultListMgr list;
    Search(&list, "find");
    ASSERT_EQ(NO_ERROR, list.AddFindResult(Hit(0, 0, 2, 10, 256)));
    // The end is inclusive: 10 + 4 - 1 = 13.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 13}}), Walk(&list, 256, 2)) << c.name;
    EXPECT_TRUE(Walk(&list, 256, 3).empty()) << c.name;
    // The walk matches the slide by its id, 256 here, and not by its index 0.
    EXPECT_TRUE(Walk(&list, 257, 2).empty()) << c.name;
    for (uint16_t character : c.rectCharacters) {
      // A character outside the hit is dropped without an error. The x of each rectangle repeats
      // the character, so the checks below can tell which one was kept.
      EXPECT_EQ(NO_ERROR, list.AddRect(256, 2, character, DRect{character, 0, 1, 1})) << c.name;
    }
    if (c.freeAfter) list.FreeRectangleArray();
    // Both outputs start with values the call must overwrite, so the null and the zero below
    // cannot be leftovers.
    FindRegion* regions = reinterpret_cast<FindRegion*>(1);
    int count = -1;
    ASSERT_EQ(NO_ERROR, list.GetFindResultRegions(&regions, &count)) << c.name;
    EXPECT_EQ(c.regions, count) << c.name;
    if (c.regions == 0) {
      EXPECT_EQ(nullptr, regions) << c.name;
      continue;
    }
    EXPECT_EQ(c.rects, regions[0].count) << c.name;
    EXPECT_EQ(10, regions[0].rects[0].x) << c.name;
    // One block: the rectangles follow the regions.
    EXPECT_EQ(reinterpret_cast<DRect*>(regions + count), regions[0].rects) << c.name;
  }
}

TEST(FindResultList, WalkAndRegionsOverSeveralHits) {
  FindResultListMgr list;
  Search(&list, "ab");
  // "ab" is 2 long, so the hits on slide id 5 cover 0 to 1 and 6 to 7. The third has view kind 2
  // and the fourth lies on another slide id.
  for (const FindResultData& hit : {Hit(0, 0, 1, 0, 5), Hit(0, 0, 1, 6, 5), Hit(2, 0, 1, 3, 5), Hit(0, 1, 1, 0, 6)}) {
    ASSERT_EQ(NO_ERROR, list.AddFindResult(hit));
  }
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {6, 7}}), Walk(&list, 5, 1)) << "notes hits are skipped";
  // Called with found true at the last hit: that hit again.
  EXPECT_EQ(2u, Walk(&list, 5, 1).size());
  bool found = false;
  uint16_t start = 0;
  uint16_t end = 0;
  list.GetNextFindResultInTextBlock(5, 1, &found, &start, &end);
  // found is still true from the first call, yet the walk moves on from 0 to 6; only at the last
  // hit does true repeat a hit.
  list.GetNextFindResultInTextBlock(5, 1, &found, &start, &end);
  EXPECT_EQ(6, start);
  found = true;
  list.GetNextFindResultInTextBlock(5, 1, &found, &start, &end);
  EXPECT_TRUE(found);
  EXPECT_EQ(6, start);

  // Added out of order on purpose: 0 and 1 go to the first hit and 7 to the second, and the
  // regions follow the order of the hits, not of these calls.
  for (uint16_t character : {7, 0, 1}) ASSERT_EQ(NO_ERROR, list.AddRect(5, 1, character, DRect{character, 1, 2, 3}));
  ASSERT_EQ(NO_ERROR, list.AddRect(6, 1, 1, DRect{99, 1, 2, 3}));
  FindRegion* regions = nullptr;
  int count = 0;
  ASSERT_EQ(NO_ERROR, list.GetFindResultRegions(&regions, &count));
  // Four hits but three regions, as the notes hit received no rectangle.
  ASSERT_EQ(3, count);
  EXPECT_EQ(2u, regions[0].count);
  EXPECT_EQ(0, regions[0].rects[0].x);
  EXPECT_EQ(1u, regions[1].count);
  EXPECT_EQ(7, regions[1].rects[0].x);
  EXPECT_EQ(99, regions[2].rects[0].x);
  FindRegion* again = nullptr;
  ASSERT_EQ(NO_ERROR, list.GetFindResultRegions(&again, &count));
  EXPECT_EQ(regions, again) << "kept until the rectangles change";
  // Character 6 is the start of the second hit, whose region grows from one rectangle to two. The
  // array in regions is not read after this, since the next call builds a new one.
  ASSERT_EQ(NO_ERROR, list.AddRect(5, 1, 6, DRect{6, 0, 1, 1}));
  ASSERT_EQ(NO_ERROR, list.GetFindResultRegions(&again, &count));
  EXPECT_EQ(2u, again[1].count) << "rebuilt after a rectangle";
  EXPECT_EQ(generalErrInvalidParameter, list.GetFindResultRegions(nullptr, &count));

  // Reset drops the search string along with the hits, so a new search has to set it again.
  list.Reset();
  EXPECT_EQ(0u, list.GetCount());
  EXPECT_EQ(0u, list.GetSearchLength());
  EXPECT_TRUE(Walk(&list, 5, 1).empty());
}

}  // namespace
