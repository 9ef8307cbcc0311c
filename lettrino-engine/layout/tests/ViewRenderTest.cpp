/*
 * Renders laid-out documents and checks the result in two ways: by the pixels of a cairo canvas
 * with real fonts, and by the log of a recording canvas. The sequence is the same throughout:
 * initialise a DPagination, set the layout, add any table rows to the data provider, paginate in
 * chunks until completion is reported, then render. Rows are added before the first chunk so that
 * the layout can see them. Recorded positions follow from a margin of 1 and a first paragraph 13
 * pixels high.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace viewrendertest {

using testing::FakeDataProvider;
using testing::LayoutHarness;

// Fields not set here are zero. The text is 20 narrower than the view, 780 of 800 for example, and
// the margin of 1 is the x at which paragraph text is recorded.
ltn_pagination_settings Settings(int32_t width) {
  ltn_pagination_settings s{};
  s.width = width;
  s.viewModeMask = 1;
  s.height = 480;
  s.textWidth = width - 20;
  s.margin = 1;
  s.dpi = 72;
  return s;
}

// Paragraphs of random words with a two-row table after every fourth, the first cell of some rows
// holding a nested one-cell table.
void MakeDocument(FakeDataProvider* doc, std::string* text, std::vector<std::vector<unsigned>>* rows, uint32_t seed,
                  int paragraphs) {
  static const char* const kWords[] = {"a", "layout", "of", "words", "breaking", "where", "lines", "end", "the"};
  std::mt19937 random(seed);
  auto words = [&](int n) {
    std::string out;
    for (int w = 0; w < n; ++w) out += std::string(w ? " " : "") + kWords[random() % 9];
    return out;
  };
  for (int p = 0; p < paragraphs; ++p) {
    *text += words(3 + static_cast<int>(random() % 30)) + "\r";
    if (p % 4 != 3) continue;
    for (int r = 0; r < 2; ++r) {
      // Taken before a nested row is written, so that the outer row's range includes it. Both then
      // begin at the same offset, and the nested one is pushed first.
      const auto start = static_cast<unsigned>(text->size());
      const bool nested = r == 0 && p % 8 == 7;
      if (nested) {
        *text += words(2) + "\a\a";
        // Start, end and depth, which is 2 for a nested row. One \a ends its single cell and the
        // second one ends the row.
        rows->push_back({start, static_cast<unsigned>(text->size()), 2});
      }
      *text += words(2 + static_cast<int>(random() % 6)) + "\a" + words(3) + "\a" + words(1) + "\a\a";
      rows->push_back({start, static_cast<unsigned>(text->size()), 1});
    }
  }
  (void)doc;
}

class ViewRender : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;
  void SetUp() override {
    const char* folder = "/usr/share/fonts/truetype/liberation";
    if (!std::ifstream(std::string(folder) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    setenv("OFFICINA_FALLBACK_FONT_DIR", folder, 1);
    factory = BrmLinuxClassFactory();
    void* fonts = nullptr;
    ASSERT_EQ(NO_ERROR, factory->GetInstance(kClassIdFontManager, &fonts));
    fontManager = static_cast<IBrmFontManager*>(fonts);
  }
  // Runs even when SetUp skipped or failed half-way, so either pointer may still be null. The font
  // manager came from the factory and is released first.
  void TearDown() override {
    if (fontManager != nullptr) fontManager->ReleaseFontManager();
    if (factory != nullptr) factory->Release();
  }

  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fontManager = nullptr;
};

// A view drawn as 800 × 320 tiles, and again through update strips of several heights, gives the
// pixels of one 800 × 960 render. (Clips cut vertically are the engine's render's: the platform
// canvas drops a glyph whose origin falls on the clip's last column, and the engine draws such a
// rectangle one column wider, keeping the column beyond.)
TEST_F(ViewRender, TilesEqualTheWhole) {
  std::string text;
  std::vector<std::vector<unsigned>> rows;
  MakeDocument(nullptr, &text, &rows, 7, 48);
  FakeDataProvider doc(text);
  // A 4 by 4 screen is enough, because the drawing goes to buffers handed to InitRenderingCanvas.
  std::vector<uint32_t> screen(16, 0xFFFFFFFFu);
  auto* manager = new DMaemoCanvasManager();
  ASSERT_EQ(NO_ERROR, manager->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, 4, 4}, fontManager, factory));
  DPagination pagination;
  ASSERT_EQ(NO_ERROR, pagination.Init(this, &doc, nullptr, manager));
  ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(kWidth)));
  const int32_t k = manager->Metrics().tableTwipsPerPixel;
  for (const auto& r : rows) {
    wdSmallTAP tap;
    const int cells = r[2] == 1 ? 3 : 1;
    tap.itcMac = static_cast<int16_t>(cells);
    // There is one more boundary than cells, in units of k per pixel: 0, 200, 400 and 600 pixels
    // for outer rows, 0 and 120 for nested ones. 600 * k has to fit in int16_t, so k may be 54 at
    // most.
    for (int i = 0; i <= cells; ++i) tap.rgdxaCenter[i] = static_cast<int16_t>(i * (r[2] == 1 ? 200 : 120) * k);
    doc.AddRow(r[0], r[1], r[2], tap);
  }
  doc.selections = {{40, 90}};
  BrmResult result = NO_ERROR;
  // NO_ERROR means there is more to lay out. The cap turns a pagination that never completes into
  // a failure at the next check.
  for (int i = 0; i < 200 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, pagination.GetViewHeight(0, &height));
  // Taller than the area compared, so that the last tile holds content and not just background.
  ASSERT_GT(height, 960);

  DPaginationRender render(&pagination, &doc);
  // Draws rect, given in buffer coordinates as x, y, width and height, with the buffer's top at
  // originY in the view. Afterwards the clip must be the whole buffer again, even if rect was a
  // strip.
  auto draw = [&](std::vector<uint32_t>* pixels, int bufferHeight, int originY, ofc_rect rect) {
    ASSERT_EQ(NO_ERROR, manager->InitRenderingCanvas(pixels->data(), kPixelFormatARGB32, DRect{0, 0, kWidth, bufferHeight}));
    ASSERT_EQ(NO_ERROR, render.Render(0, 0, originY, &rect));
    DRect clip{0, 0, 0, 0};
    ASSERT_EQ(NO_ERROR, manager->GetClippingRegion(&clip));
    EXPECT_EQ(0, clip.x);
    EXPECT_EQ(bufferHeight, clip.height);
    manager->UnInitRenderingCanvas();
  };
  std::vector<uint32_t> whole(kWidth * 960, 0u);
  draw(&whole, 960, 0, ofc_rect{0, 0, kWidth, 960});
  // Two blank renders would compare equal, so the whole one must first show enough pixels that
  // aren't white.
  int ink = 0;
  for (uint32_t p : whole) ink += p != 0xFFFFFFFFu ? 1 : 0;
  EXPECT_GT(ink, 5000);

  std::vector<uint32_t> tiled(kWidth * 960, 0u);
  // The origin moves and the rectangle stays: tile 2 shows view rows 640 to 959 and is copied in
  // behind 2 * 800 * 320 pixels.
  for (int tile = 0; tile < 3; ++tile) {
    std::vector<uint32_t> pixels(kWidth * 320, 0u);
    draw(&pixels, 320, tile * 320, ofc_rect{0, 0, kWidth, 320});
    std::copy(pixels.begin(), pixels.end(), tiled.begin() + tile * kWidth * 320);
  }
  EXPECT_TRUE(whole == tiled);

  // Here the origin stays and the strip moves. A height of 37 gives 26 strips, the last one 960 -
  // 925 = 35 high, so the cuts fall at varying places in lines and rows. The buffer starts at 0,
  // not white, so background left undrawn would count as differing.
  for (const int side : {37, 160, 333}) {
    SCOPED_TRACE(side);
    std::vector<uint32_t> patched(kWidth * 960, 0u);
    for (int y = 0; y < 960; y += side) draw(&patched, 960, 0, ofc_rect{0, y, kWidth, std::min(side, 960 - y)});
    int differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != patched[i] ? 1 : 0;
    EXPECT_EQ(0, differing);
  }
  manager->Release();
}

// Below the laid-out height only the background is drawn; a view that is not laid out draws nothing.
TEST(ViewRenderRecording, BelowTheLayoutAndViewsNotLaidOut) {
  FakeDataProvider doc("ab\r");
  LayoutHarness harness;
  DPagination pagination;
  ASSERT_EQ(NO_ERROR, pagination.Init(&harness, &doc, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(320)));
  BrmResult laidOut = NO_ERROR;
  for (int i = 0; i < 20 && laidOut == NO_ERROR; ++i) laidOut = pagination.PaginateNextChunk(nullptr);
  ASSERT_EQ(wpViewErrPaginationComplete, laidOut);
  auto* canvas = new officina::canvastest::TextRecordingCanvas();
  canvas->Init(kCanvasTypeImage, DRect{0, 0, 320, 100}, &harness.fonts);
  harness.manager->InitRenderCanvas(canvas);
  DPaginationRender render(&pagination, &doc);
  const ofc_rect rect{0, 0, 320, 40};
  canvas->log.clear();
  // The one paragraph ends far above y 500, so what remains is the clip, the white fill and the
  // clip set back to the whole canvas.
  ASSERT_EQ(NO_ERROR, render.Render(0, 0, 500, &rect));
  EXPECT_EQ((std::vector<std::string>{"Clip{0,0,320,40}", "Fill{0,0,320,40}255/255/255", "Clip{0,0,320,100}"}),
            canvas->log);
  canvas->log.clear();
  // The level is refused before the clip is touched, hence the empty log.
  EXPECT_EQ(wpViewErrViewNotPaginated, render.Render(1, 0, 0, &rect));
  EXPECT_TRUE(canvas->log.empty());
  ASSERT_EQ(NO_ERROR, render.Render(0, 0, 0, &rect));
  bool drewText = false;
  for (const auto& entry : canvas->log) drewText = drewText || entry.find("'ab'") != std::string::npos;
  EXPECT_TRUE(drewText);
  EXPECT_EQ("Clip{0,0,320,100}", canvas->log.back());
  harness.manager->UnInitRenderCanvas();
}

TEST(ViewRenderRecording, SelectedCellsAndBorders) {
  // One row of two cells [3, 8): "x", "y"; the selection covers the first cell.
  FakeDataProvider doc("ab\rx\ay\a\az\r");
  LayoutHarness harness;
  DPagination pagination;
  ASSERT_EQ(NO_ERROR, pagination.Init(&harness, &doc, nullptr, harness.manager));
  ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(320)));
  const int32_t k = harness.manager->Metrics().tableTwipsPerPixel;
  wdSmallTAP tap;
  tap.itcMac = 2;
  tap.rgdxaCenter[1] = static_cast<int16_t>(100 * k);
  tap.rgdxaCenter[2] = static_cast<int16_t>(200 * k);
  doc.AddRow(3, 8, 1, tap);
  // Offsets 3 and 4 are 'x' and its cell mark, so the whole cell is selected and not just its
  // letter.
  doc.selections = {{3, 5}};
  BrmResult result = NO_ERROR;
  for (int i = 0; i < 20 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  auto* canvas = new officina::canvastest::TextRecordingCanvas();
  canvas->Init(kCanvasTypeImage, DRect{0, 0, 320, 100}, &harness.fonts);
  harness.manager->InitRenderCanvas(canvas);
  // Three different channel values, so a swapped channel would show in the log and the selection
  // can't be taken for a black border or the white background.
  harness.manager->selectionColour = DRGBValue{0, 1, 2, 3};
  DPaginationRender render(&pagination, &doc);
  const ofc_rect rect{0, 0, 320, 100};
  ASSERT_EQ(NO_ERROR, render.Render(0, 0, 0, &rect));
  std::vector<std::string> fills;
  for (const auto& entry : canvas->log)
    if (entry.rfind("Fill", 0) == 0) fills.push_back(entry);
  // Row at y 13 (after "ab"), 17 high; margin 1: boundaries at x 1, 101, 201.
  const std::vector<std::string> expected = {
      "Fill{0,0,320,100}255/255/255",
      "Fill{1,13,200,1}0/0/0",         // top border
      "Fill{2,14,99,16}1/2/3",   // the selected cell {3, 15, 97, 14}, inflated by the inset
      "Fill{4,15,6,14}1/2/3",    // its text's selection, the cell's full height
      "Fill{10,15,2,14}1/2/3",   // and the cell mark's
      "Fill{1,13,1,17}0/0/0",   "Fill{101,13,1,17}0/0/0", "Fill{201,13,1,17}0/0/0",  // verticals
      "Fill{1,29,200,1}0/0/0",  // bottom border of the table's last row
  };
  // The order counts too. The selected cell's fill covers y 14 to 30 and with it the bottom rule
  // at 29, which stays visible because it is drawn later.
  EXPECT_EQ(expected, fills);
  harness.manager->UnInitRenderCanvas();
}

// The row of SelectedCellsAndBorders' document at y 13..30, drawn from several places.
struct OneRow {
  // Uses EXPECT because gtest's fatal ASSERT macros return from the function and can't be used in
  // a constructor.
  OneRow() : doc("ab\rx\ay\a\az\r") {
    EXPECT_EQ(NO_ERROR, pagination.Init(&harness, &doc, nullptr, harness.manager));
    EXPECT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(320)));
    const int32_t k = harness.manager->Metrics().tableTwipsPerPixel;
    wdSmallTAP tap;
    tap.itcMac = 2;
    tap.rgdxaCenter[1] = static_cast<int16_t>(100 * k);
    tap.rgdxaCenter[2] = static_cast<int16_t>(200 * k);
    doc.AddRow(3, 8, 1, tap);
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 20 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
    EXPECT_EQ(wpViewErrPaginationComplete, result);
    canvas = new officina::canvastest::TextRecordingCanvas();
    canvas->Init(kCanvasTypeImage, DRect{0, 0, 320, 100}, &harness.fonts);
    harness.manager->InitRenderCanvas(canvas);
  }
  ~OneRow() { harness.manager->UnInitRenderCanvas(); }
  // Renders with the view point (x, y) at the canvas origin and returns text and fills in drawing
  // order, without clip entries and the white background.
  std::vector<std::string> Draw(int32_t x, int32_t y, const ofc_rect& rect) {
    canvas->log.clear();
    DPaginationRender render(&pagination, &doc);
    EXPECT_EQ(NO_ERROR, render.Render(0, x, y, &rect));
    std::vector<std::string> marks;
    for (const auto& entry : canvas->log)
      if ((entry.rfind("Fill", 0) == 0 && entry.find("255/255/255") == std::string::npos) || entry.rfind("Text", 0) == 0)
        marks.push_back(entry);
    return marks;
  }

  // Members are destroyed in reverse order, so the pagination goes before the harness and the
  // document it was initialised with.
  FakeDataProvider doc;
  LayoutHarness harness;
  DPagination pagination;
  officina::canvastest::TextRecordingCanvas* canvas = nullptr;
};

// From y 14 the paragraph 'ab', 0 to 13, is out of view. The rest moves up by 14: 'x' from 15 to
// 1, the bottom border from 29 to 15, 'z' from 30 to 16. The verticals would cover -1 to 16 and
// are cut to 0 to 16.
TEST(ViewRenderRecording, RowsCutByTheTopAndCellsOutsideTheClip) {
  // The second clip spans x 110 to 210, so the horizontal borders run from 110 to 201, 91 pixels,
  // and of the verticals just 201 is inside. 'ab' and 'z' are still logged at x 1: paragraphs
  // outside the table aren't dropped for lying left of the clip.
  OneRow row;
  // Drawn from y 14: the row's top lies one pixel above, no top border; cells one inset lower.
  EXPECT_EQ((std::vector<std::string>{"Text(4,1)'x'0/0/0", "Text(104,1)'y'0/0/0", "Fill{1,0,1,16}0/0/0",
                                      "Fill{101,0,1,16}0/0/0", "Fill{201,0,1,16}0/0/0", "Fill{1,15,200,1}0/0/0",
                                      "Text(1,16)'z'0/0/0"}),
            row.Draw(0, 14, ofc_rect{0, 0, 320, 60}));
  // A clip over the second cell only: the first cell is not drawn, nor the borders left of the
  // clip; the top and bottom borders start at the clip's left edge.
  EXPECT_EQ((std::vector<std::string>{"Text(1,0)'ab'0/0/0", "Fill{110,13,91,1}0/0/0", "Text(104,15)'y'0/0/0",
                                      "Fill{201,13,1,17}0/0/0", "Fill{110,29,91,1}0/0/0", "Text(1,30)'z'0/0/0"}),
            row.Draw(0, 0, ofc_rect{110, 0, 100, 60}));
}

// On cairo: table rules are exact black pixels, the background exact white.
TEST_F(ViewRender, BorderPixelsAreExact) {
  FakeDataProvider doc("ab\rx\ay\a\az\r");
  std::vector<uint32_t> screen(16, 0xFFFFFFFFu);
  auto* manager = new DMaemoCanvasManager();
  ASSERT_EQ(NO_ERROR, manager->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, 4, 4}, fontManager, factory));
  {
    DPagination pagination;
    ASSERT_EQ(NO_ERROR, pagination.Init(this, &doc, nullptr, manager));
    ASSERT_EQ(NO_ERROR, pagination.SetWordWrapLayout(Settings(320)));
    const int32_t k = manager->Metrics().tableTwipsPerPixel;
    wdSmallTAP tap;
    tap.itcMac = 2;
    tap.rgdxaCenter[1] = static_cast<int16_t>(100 * k);
    tap.rgdxaCenter[2] = static_cast<int16_t>(200 * k);
    doc.AddRow(3, 8, 1, tap);
    BrmResult result = NO_ERROR;
    for (int i = 0; i < 20 && result == NO_ERROR; ++i) result = pagination.PaginateNextChunk(nullptr);
    ASSERT_EQ(wpViewErrPaginationComplete, result);
    int32_t top = 0, height = 0;
    // Block 0 is 'ab' and block 1 the table row. Its top and height are read from the layout,
    // since with real fonts they needn't be the 13 and 17 of the recorded tests.
    ASSERT_EQ(NO_ERROR, pagination.Blocks(0)->GetBlockLocationForIndexAtLevelZero(1, &top));
    ASSERT_EQ(NO_ERROR, pagination.Blocks(0)->GetBlockInfoForIndex(0, 1, nullptr, nullptr, &height, nullptr, nullptr));
    std::vector<uint32_t> pixels(320 * 100, 0u);
    ASSERT_EQ(NO_ERROR, manager->InitRenderingCanvas(pixels.data(), kPixelFormatARGB32, DRect{0, 0, 320, 100}));
    DPaginationRender render(&pagination, &doc);
    const ofc_rect rect{0, 0, 320, 100};
    ASSERT_EQ(NO_ERROR, render.Render(0, 0, 0, &rect));
    manager->UnInitRenderingCanvas();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)]; };
    for (int x : {1, 101, 201}) {
      SCOPED_TRACE(x);
      for (int y = top; y < top + height; ++y) EXPECT_EQ(0xFF000000u, at(x, y)) << y;
      // The next column, at mid-height, must be white, which shows that the rule is one pixel
      // wide.
      EXPECT_EQ(0xFFFFFFFFu, at(x + 1, top + height / 2));
    }
    // Stops at 200, as the recorded horizontal rules are 200 wide from x 1. The column at 201
    // belongs to the last vertical, checked above.
    for (int x = 1; x < 201; ++x) {
      EXPECT_EQ(0xFF000000u, at(x, top)) << x;               // top rule
      EXPECT_EQ(0xFF000000u, at(x, top + height - 1)) << x;  // bottom rule of the last row
    }
    EXPECT_EQ(0xFFFFFFFFu, at(250, top + 3));
    EXPECT_EQ(0xFFFFFFFFu, at(0, top));
  }
  manager->Release();
}

}  // namespace viewrendertest
}  // namespace lettrino
