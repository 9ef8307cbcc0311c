// The base form of a canvas's picture request: its checks, the detected type and the destination
// scaled for the renderer and given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/MemoryStream.h"
#include "testsupport/RecordingCanvas.h"

namespace {

// Checks what RenderGraphic does before a derived canvas draws. The override notes the picture
// type and destination it is handed and answers 77, so a case can tell whether the call got
// through and with which values. Each case sets a ratio, renders, then compares the answer, the
// note and the caller's rectangle.
class DispatchCanvas : public officina::canvastest::RecordingCanvas {
 public:
  std::vector<std::string> seen;
  BrmResult RenderNativeGraphic(DGraphicParams* p) override {
    // Kept as text at the time of the call, because the rectangle has its old values again once
    // RenderGraphic returns.
    seen.push_back(std::to_string(p->type) + R(p->destRect));
    return 77;
  }
  BrmResult GetNativeGraphicInfo(unsigned short type, IBrmStream*, unsigned int* width, unsigned int*,
                                 unsigned int*) override {
    *width = type;
    return 78;
  }
};

TEST(PictureDispatchBase, ChecksScalesAndGivesTheDestinationBack) {
  // The PNG signature alone is enough for detection: the type is left at 0 in the request and
  // arrives as 4.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  officina::test::MemoryStream stream(png);
  const struct {
    const char* name;
    DRatio ratio;
    DRect destination;
    bool hasStream;
    BrmResult result;
    // Empty when a check refused the request before the renderer. At two thirds, 10 becomes 6.67
    // and arrives as 7.
    const char* seen;
  } cases[] = {
      {"same scale: as it is", {3, 3}, {3, 3, 10, 10}, true, 77, "4{3,3,10,10}"},
      {"two thirds: rounded up", {2, 3}, {3, 3, 10, 10}, true, 77, "4{2,2,7,7}"},
      {"one third: at least 1", {1, 3}, {0, 0, 10, 0}, true, 77, "4{0,0,4,1}"},
      {"a negative width", {1, 1}, {0, 0, -1, 5}, true, canvasErrNegativeSize, ""},
      {"a negative height", {1, 2}, {0, 0, 5, -1}, true, canvasErrNegativeSize, ""},
      {"no stream", {1, 1}, {0, 0, 5, 5}, false, generalErrInvalidParameter, ""},
  };
  for (const auto& c : cases) {
    // A new canvas for each case, so the first note belongs to this one.
    DispatchCanvas canvas;
    canvas.Init(kCanvasTypeImage, DRect{0, 0, 50, 50}, nullptr);
    canvas.SetScaling(c.ratio);
    DRect destination = c.destination;
    DGraphicParams params{};
    params.stream = c.hasStream ? &stream : nullptr;
    params.destRect = &destination;
    EXPECT_EQ(canvas.RenderGraphic(&params), c.result) << c.name;
    std::string seen = canvas.seen.empty() ? "" : canvas.seen[0];
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_EQ(canvas.R(&destination), canvas.R(&c.destination)) << c.name;
  }
  DispatchCanvas canvas;
  canvas.Init(kCanvasTypeImage, DRect{0, 0, 50, 50}, nullptr);
  EXPECT_EQ(canvas.RenderGraphic(nullptr), generalErrInvalidParameter);
  unsigned width = 0;
  // The size query is handed on as it is.
  EXPECT_EQ(canvas.GetGraphicInfo(9, nullptr, &width, nullptr, nullptr), 78u);
  // The override copies the type into the width, which shows that 9 arrived unchanged.
  EXPECT_EQ(width, 9u);
}

}  // namespace
