#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/interface/DLTNEngine.h"
#include "lettrino-engine/interface/LtnInstance.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace enginerendertest {

const char kLiberation[] = "/usr/share/fonts/truetype/liberation";
// The engine's font manager is shared by the whole process and scans its folder once, when the
// first instance of any test is made.
const bool kFontFolderSet = setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1) == 0;

// The creator's reference, given back however the test ends.
struct CanvasHold {
  ~CanvasHold() {
    if (canvas != nullptr) canvas->Release();
  }
  DCanvasManager* canvas = nullptr;
};

class EngineRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kFontFolderSet || !std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    base = officina::test::MakeTempDir();
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, nullptr, &file));
    engine = static_cast<DLTNEngine*>(EngineOf(file));
  }
  void TearDown() override {
    if (file != nullptr) ltn_release_file_instance(&file);
    unsetenv("OFFICINA_WORK_DIR");
  }

  // The main text of doc laid out to its end in a view of the size given.
  void LayOut(DPagination* pagination, testing::FakeDataProvider* doc, DCanvasManager* canvas, int32_t width,
              int32_t textWidth, int32_t height, uint32_t dpi) {
    ASSERT_EQ(NO_ERROR, pagination->Init(this, doc, nullptr, canvas));
    ltn_pagination_settings settings{};
    settings.width = width;
    settings.textWidth = textWidth;
    settings.height = height;
    settings.viewModeMask = 1;
    settings.margin = 1;
    settings.dpi = dpi;
    ASSERT_EQ(NO_ERROR, pagination->SetWordWrapLayout(settings));
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 20 && result == NO_ERROR; ++i) result = pagination->PaginateNextChunk(nullptr);
    ASSERT_EQ(wpViewErrPaginationComplete, result);
  }

  std::string base;
  ltn_file* file = nullptr;
  DLTNEngine* engine = nullptr;
};

TEST_F(EngineRender, DrawsAPaginationIntoTheCallersBufferAndReleasesIt) {
  EXPECT_EQ(generalErrInvalidParameter, engine->CreateCanvasManager(nullptr));
  CanvasHold hold;
  ASSERT_EQ(NO_ERROR, engine->CreateCanvasManager(&hold.canvas));
  DCanvasManager* canvas = hold.canvas;
  ASSERT_NE(nullptr, canvas);
  EXPECT_TRUE(canvas->renderSelections);
  ICanvas* screen = canvas->GetActiveCanvas();

  testing::FakeDataProvider doc("Hello world\r");
  doc.selections = {{0, 5}};
  DPagination pagination;
  ASSERT_NO_FATAL_FAILURE(LayOut(&pagination, &doc, canvas, 200, 180, 100, 72));

  std::vector<uint32_t> pixels(200 * 40, 0u);
  EXPECT_EQ(generalErrFileNotOpen, engine->Render(&pagination, &doc, 0, 0, 0, pixels.data(), 200, 40, nullptr));
  ASSERT_EQ(NO_ERROR, engine->RenderChecked(&pagination, &doc, 0, 0, 0, pixels.data(), 200, 40, nullptr));
  EXPECT_EQ(screen, canvas->GetActiveCanvas());  // the buffer is no longer bound
  // No colour chosen: the selection is black behind white text; the rest of the buffer white.
  EXPECT_EQ(0xFF000000u, pixels[0 * 200 + 2]);
  EXPECT_EQ(0xFFFFFFFFu, pixels[39 * 200 + 199]);
  int ink = 0;
  for (uint32_t p : pixels) ink += p != 0xFFFFFFFFu ? 1 : 0;
  EXPECT_GT(ink, 100);

  const ofc_rect outside{150, 0, 100, 10};
  EXPECT_EQ(wpViewErrInvalidParam,
            engine->RenderChecked(&pagination, &doc, 0, 0, 0, pixels.data(), 200, 40, &outside));
  EXPECT_EQ(screen, canvas->GetActiveCanvas());
  EXPECT_EQ(wpViewErrViewNotPaginated,
            engine->RenderChecked(&pagination, &doc, 1, 0, 0, pixels.data(), 200, 40, nullptr));
  EXPECT_EQ(screen, canvas->GetActiveCanvas());
}

// Update rectangles cut vertically, of several widths, give the pixels of one whole render: a glyph
// whose origin falls on a rectangle's last column still leaves its ink there, and nothing is drawn
// right of a rectangle.
TEST_F(EngineRender, ColumnsOfUpdateRectanglesEqualTheWhole) {
  CanvasHold hold;
  ASSERT_EQ(NO_ERROR, engine->CreateCanvasManager(&hold.canvas));
  testing::FakeDataProvider doc(
      "Wide waves of little words wrap where the width ends, mixing WW, iii and mm in every line.\r"
      "A second paragraph, its lines as long, lllll MMMMM iiiii WWWWW, keeps every column busy.\r");
  doc.selections = {{10, 40}};
  DPagination pagination;
  constexpr int32_t kWidth = 240, kHeight = 120;
  ASSERT_NO_FATAL_FAILURE(LayOut(&pagination, &doc, hold.canvas, kWidth, kWidth - 20, kHeight, 96));
  std::vector<uint32_t> whole(kWidth * kHeight, 0u);
  ASSERT_EQ(NO_ERROR, engine->RenderChecked(&pagination, &doc, 0, 0, 0, whole.data(), kWidth, kHeight, nullptr));
  int ink = 0;
  for (uint32_t p : whole) ink += p != 0xFFFFFFFFu ? 1 : 0;
  EXPECT_GT(ink, 500);
  for (const int side : {3, 7, 16, 61}) {
    SCOPED_TRACE(side);
    std::vector<uint32_t> patched(kWidth * kHeight, 0x12345678u);
    for (int x = 0; x < kWidth; x += side) {
      const ofc_rect strip{x, 0, std::min(side, kWidth - x), kHeight};
      ASSERT_EQ(NO_ERROR, engine->RenderChecked(&pagination, &doc, 0, 0, 0, patched.data(), kWidth, kHeight, &strip));
      // Right of the strip nothing has been touched yet.
      for (int column = x + strip.width; column < kWidth; ++column)
        ASSERT_EQ(0x12345678u, patched[column]) << "column " << column;
    }
    int differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != patched[i] ? 1 : 0;
    EXPECT_EQ(0, differing);
  }
}

}  // namespace enginerendertest
}  // namespace lettrino
