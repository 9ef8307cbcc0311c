// The view helpers: the bundle check, regions as tables of rectangles, and flat data changes over a
// scripted model's outline flow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lanternarium-engine/flow/ViewHelpers.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "platform/core/IBrmClassFactory.h"

// Comparing two Rects with EXPECT_EQ goes through std::vector's own comparison, which needs this
// operator for the elements. The four fields must match exactly.
bool operator==(const DRect& a, const DRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// Lets a failed expectation print a rectangle as (x,y,width,height) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const DRect& r) {
  return out << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
}

namespace lanternarium {
namespace {

using Rects = std::vector<DRect>;

// Owns the array and count that the region helpers update through pointers. The destructor calls
// free, so the array has to come from malloc or realloc, and a Region must not be copied or the
// same array would be freed twice. The null and zero start is a valid empty region.
struct Region {
  DRect* rects = nullptr;
  uint32_t count = 0;
  ~Region() { free(rects); }
  Rects Held() const { return Rects(rects, rects + count); }
};

// Checks three states in turn: no bundle, a bundle without an extender, and one whose extender has
// been through Init.
TEST(ViewHelpers, BundleIsValidWithAnExtenderThatHasListeners) {
  ILinuxClassFactory* factory = BrmLinuxClassFactory();
  auto* extender = new DOrlaPlatformExtender();
  ASSERT_EQ(NO_ERROR, extender->Init(factory, nullptr));
  ViewHelpers helpers;
  EXPECT_FALSE(AreViewHelpersValid(nullptr));
  EXPECT_FALSE(AreViewHelpersValid(&helpers));
  helpers.platformExtender = extender;
  EXPECT_TRUE(AreViewHelpersValid(&helpers));
  // The bundle keeps a plain pointer, so the extender is released only after the last check that
  // reads it.
  extender->Release();
  factory->Release();
}

// A merge yields the bounding box of both rectangles: (0,0,10,10) with (9,9,5,5) reaches 14 both
// ways. Equal left and width also merges across a gap, so tops 0 and 20 with height 4 become one
// height of 24. Otherwise the new rectangle is inserted by its top.
TEST(ViewHelpers, RectanglesMergeOrGoInTopOrder) {
  const struct {
    const char* name;
    Rects start;
    DRect added;
    bool merged;
    Rects result;
  } cases[] = {
      {"empty region takes it", {}, {0, 0, 10, 5}, false, {{0, 0, 10, 5}}},
      {"one pixel overlap both ways merges", {{0, 0, 10, 10}}, {9, 9, 5, 5}, true, {{0, 0, 14, 14}}},
      {"edge touch of another width goes in top order", {{0, 10, 10, 10}}, {0, 0, 5, 10}, false,
       {{0, 0, 5, 10}, {0, 10, 10, 10}}},
      {"edge touch below goes at the end", {{0, 0, 10, 10}}, {0, 10, 4, 3}, false, {{0, 0, 10, 10}, {0, 10, 4, 3}}},
      {"same left and width merges", {{2, 0, 8, 4}}, {2, 20, 8, 4}, true, {{2, 0, 8, 24}}},
      {"inserted between", {{0, 0, 3, 2}, {0, 20, 6, 2}}, {0, 10, 9, 2}, false,
       {{0, 0, 3, 2}, {0, 10, 9, 2}, {0, 20, 6, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Region region;
    // The start list is built through the function under test, so its rectangles must not merge
    // with each other. The two in the last case stay apart because their widths differ.
    for (const DRect& r : c.start) {
      bool merged = true;
      ASSERT_EQ(NO_ERROR, AddRectangleToRegion(r, &region.rects, &region.count, &merged));
    }
    // Preset to the opposite of the expected answer, so a call that never writes the flag fails.
    bool merged = !c.merged;
    ASSERT_EQ(NO_ERROR, AddRectangleToRegion(c.added, &region.rects, &region.count, &merged));
    EXPECT_EQ(c.merged, merged);
    EXPECT_EQ(c.result, region.Held());
  }
  bool merged = false;
  EXPECT_EQ(ssViewErrInvalidParam, AddRectangleToRegion(DRect{0, 0, 1, 1}, nullptr, nullptr, &merged));
}

// With edges 5 and 100, the first line is stretched to the right edge (40 + 60 = 100), middle
// lines span 5 to 100, and the last line starts at 5 but keeps its right end. Neighbours that end
// up with equal left and width become one rectangle.
TEST(ViewHelpers, PaddingGivesTheTextSelectionShape) {
  const struct {
    const char* name;
    Rects start;
    Rects result;
  } cases[] = {
      {"lines 1, 2 to 5 and 6", {{40, 0, 20, 10}, {30, 10, 50, 40}, {5, 50, 25, 10}},
       {{40, 0, 60, 10}, {5, 10, 95, 40}, {5, 50, 25, 10}}},
      {"one line runs to the right edge", {{40, 0, 20, 10}}, {{40, 0, 60, 10}}},
      {"two lines from the left edge merge", {{5, 0, 20, 10}, {30, 10, 70, 10}}, {{5, 0, 95, 20}}},
      {"last line full merges with the middle", {{40, 0, 20, 10}, {5, 10, 95, 40}, {5, 50, 95, 10}},
       {{40, 0, 60, 10}, {5, 10, 95, 50}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Region region;
    region.count = static_cast<uint32_t>(c.start.size());
    // Allocated with malloc because Region frees it. The call below gets both addresses, and the
    // merging cases expect fewer rectangles than they started with.
    region.rects = static_cast<DRect*>(malloc(sizeof(DRect) * c.start.size()));
    std::copy(c.start.begin(), c.start.end(), region.rects);
    ASSERT_EQ(NO_ERROR, PadRectanglesOut(&region.rects, &region.count, 5, 100));
    EXPECT_EQ(c.result, region.Held());
  }
}

// Releases the model at scope end, which also covers an ASSERT that leaves the test early.
struct FlatModel {
  test::FakeModel* model = new test::FakeModel();
  ~FlatModel() { model->Release(); }
};

// The body block starts at flat position 3, so a change at 1 inside it becomes 4, and its new end
// 3 becomes 6. The new range is 2 longer than the old one, which agrees with a delta of 2. A delta
// of 5 does not, so the result falls back to the whole block, 3 to 6 before and 3 to 8 after, with
// the delta worked out as 2.
TEST(ViewHelpers, DataChangesBecomeFlatRanges) {
  FlatModel m;
  test::FakeSlideData slide;
  slide.id = 1;
  slide.blocks = {{0, 0, u"ab"}, {1, 0, u"cde"}};
  m.model->slides = {slide};
  ASSERT_EQ(NO_ERROR, m.model->InitializeFlatteners());
  DPowerPointFlattener* flattener = m.model->GetOutlineViewFlattener();
  // entries: (0,0) [0,3), (0,1) [3,7); two characters typed at 1 of the body
  m.model->slides[0].blocks[1].text = u"cXXde";
  constexpr uint32_t kNo = kNoChangePosition;
  const struct {
    const char* name;
    DataChangeInfo info;
    FlatDataChange flat;
  } cases[] = {
      {"all fields unknown gives the whole block", {{kNo, kNo, kNo, kNo}, 0x7FFF7FFF, 1, 0}, {3, 6, 3, 8, 2, 1}},
      {"all five and agreeing delta", {{1, 1, 1, 3}, 2, 0, 0}, {4, 4, 4, 6, 2, 0}},
      {"a disagreeing delta gives the whole block", {{1, 1, 1, 3}, 5, 0, 0}, {3, 6, 3, 8, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from rebuilt flatteners, since the previous update has already moved the
    // entries, and the pointer is fetched again afterwards.
    ASSERT_EQ(NO_ERROR, m.model->InitializeFlatteners());
    flattener = m.model->GetOutlineViewFlattener();
    // the flattener starts from the text before the edit
    m.model->slides[0].blocks[1].text = u"cde";
    ASSERT_EQ(NO_ERROR, flattener->Initialize(m.model));
    // The edit has to come after Initialize and before the update: the flattener still holds the
    // length of three characters while the model already has five.
    m.model->slides[0].blocks[1].text = u"cXXde";
    auto* message = new DPowerPointDataChangeMessage();
    message->slide = 0;
    message->block = 1;
    message->info = c.info;
    FlatDataChange flat;
    ASSERT_EQ(NO_ERROR, UpdateFlattenerAndCreateFlattenedDataChange(m.model, flattener, message, &flat));
    message->Release();
    EXPECT_EQ(c.flat.oldStart, flat.oldStart);
    EXPECT_EQ(c.flat.oldEnd, flat.oldEnd);
    EXPECT_EQ(c.flat.newStart, flat.newStart);
    EXPECT_EQ(c.flat.newEnd, flat.newEnd);
    EXPECT_EQ(c.flat.delta, flat.delta);
    EXPECT_EQ(c.flat.keepPosition, flat.keepPosition);
  }
  FlatDataChange flat;
  EXPECT_EQ(ssViewErrInvalidParam, UpdateFlattenerAndCreateFlattenedDataChange(m.model, nullptr, nullptr, &flat));
}

}  // namespace
}  // namespace lanternarium
