// The clipping rectangle set for a scope comes back when the scope ends, at Restore once only, and a
// second Set keeps the first rectangle kept.
#include <gtest/gtest.h>

#include "platform/canvas/CanvasClip.h"
#include "testsupport/RecordingCanvas.h"

using officina::canvastest::RecordingCanvas;

namespace {

DRect ClipOf(ICanvas* canvas) {
  DRect clip{0, 0, 0, 0};
  EXPECT_EQ(canvas->GetClipRect(&clip), NO_ERROR);
  return clip;
}

bool Same(const DRect& a, const DRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class CanvasClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = new RecordingCanvas();
    ASSERT_EQ(canvas->Init(kCanvasTypeImage, DRect{0, 0, 200, 100}, nullptr), NO_ERROR);
  }
  void TearDown() override { canvas->ReleaseCanvas(); }
  RecordingCanvas* canvas = nullptr;
};

TEST_F(CanvasClipTest, TheKeptRectangleComesBackWhenTheScopeEnds) {
  const DRect whole = ClipOf(canvas);
  {
    CanvasClip clip(canvas);
    ASSERT_EQ(clip.Set(DRect{10, 10, 20, 20}), NO_ERROR);
    EXPECT_TRUE(Same(ClipOf(canvas), DRect{10, 10, 20, 20}));
    ASSERT_EQ(clip.Set(DRect{12, 12, 5, 5}), NO_ERROR);
    EXPECT_TRUE(Same(clip.Previous(), whole));
  }
  EXPECT_TRUE(Same(ClipOf(canvas), whole));
}

TEST_F(CanvasClipTest, RestorePutsTheRectangleBackOnce) {
  const DRect whole = ClipOf(canvas);
  DRect later{5, 5, 5, 5};
  {
    CanvasClip clip(canvas);
    EXPECT_EQ(clip.Restore(), NO_ERROR);
    ASSERT_EQ(clip.Set(DRect{1, 2, 3, 4}), NO_ERROR);
    ASSERT_EQ(clip.Restore(), NO_ERROR);
    EXPECT_TRUE(Same(ClipOf(canvas), whole));
    // What is set after the restore stays when the scope ends.
    ASSERT_EQ(canvas->SetClipRect(&later), NO_ERROR);
  }
  EXPECT_TRUE(Same(ClipOf(canvas), later));
}

TEST(CanvasClip, NoCanvasIsAnInvalidParameter) {
  CanvasClip clip(nullptr);
  EXPECT_EQ(clip.Set(DRect{0, 0, 1, 1}), generalErrInvalidParameter);
  EXPECT_EQ(clip.Restore(), NO_ERROR);
}

}  // namespace
