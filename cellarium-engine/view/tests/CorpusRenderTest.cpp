// Every corpus workbook drawn through the cairo canvas: its first view whole and in row bands, and every
// sheet of the .xls workbooks. One walk, one summary line per check.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "cellarium-engine/view/tests/CairoSheet.h"
#include "cellarium-engine/view/tests/ViewTestSheet.h"
#include "testsupport/TestSupport.h"

namespace view_test {
namespace {

// Views whose drawing depends on where it starts for reasons other than fonts, with what was seen.
const std::map<std::string, const char*> kDrawnApart = {
    {"52348.xlsx", "the fill of a row stored 627 points high (shown 15) covers the rows below it"},
    {"style-alternate-content.xlsx", "texts of merged cells A5:A6 and B7:C7 are missing from the whole view"},
};

// Where the bands of a view of the given height begin: the middle of rows 1 and 6, so that each band
// starts inside a row (whose cells it draws first) and holds the edges between the rows below it.
// The band from the top would draw as the whole view does.
std::vector<int32_t> BandCuts(const CELState& state, int32_t height) {
  std::vector<int32_t> cuts;
  for (uint32_t row : {1u, 6u}) {
    int32_t top = 0, bottom = 0;
    state.vertical_row_pos(row, &top, &bottom);
    const int32_t middle = top + (bottom - top) / 2;
    if (middle > (cuts.empty() ? 0 : cuts.back()) && middle < height) cuts.push_back(middle);
  }
  cuts.push_back(height);
  return cuts;
}

// Draws every sheet of an opened .xls workbook, its first view, 800 x 480 pixels at the top left, on the
// cairo canvas given; counts the sheets, those drawn and the chart sheets (left blank).
struct SheetTally {
  size_t opened = 0, sheets = 0, drawn = 0, charts = 0;
};
void DrawEverySheet(const std::string& path, xls_file* wb, CELTable* table, DCanvasOrlaCairo* canvas,
                    SheetTally* tally) {
  ++tally->opened;
  const uint32_t count = xls_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    ++tally->sheets;
    if (xls_set_active_sheet(wb, xls_sheet_handle(wb, static_cast<int32_t>(k))) != NO_ERROR) continue;
    tally->charts += table->is_displaying_chart() ? 1 : 0;
    const BrmResult rc = canvas != nullptr ? DrawOnCanvas(canvas, table, 800, 480, 0, 0, nullptr)
                                              : DrawWithCairo(table, 800, 480, 0, 0, nullptr);
    EXPECT_EQ(NO_ERROR, rc) << path << " sheet " << k;
    tally->drawn += rc == NO_ERROR ? 1 : 0;
  }
}

// One walk over the corpus, each workbook opened once:
//  - the first view of every workbook drawn whole equals the same view's row bands drawn one by one:
//    a cell's font, colour or metrics never depend on what the render drew before it;
//  - then every sheet of every .xls workbook that opens is drawn. One summary line each.
TEST(CorpusRender, FirstViewInBandsThenEverySheetOfEveryWorkbook) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xls", ".xlsx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  if (SharedFonts() == nullptr) GTEST_SKIP() << "no Liberation faces";
  constexpr int32_t kWidth = 800, kHeight = 480;
  size_t compared = 0, listed = 0, workbooks = 0;
  SheetTally tally;
  Pixels whole, band;  // reused by every draw: a fresh vector per band costs the sanitizers' fresh pages
  for (const std::string& path : files) {
    const bool xlsx = path.size() > 5 && path.compare(path.size() - 5, 5, ".xlsx") == 0;
    workbooks += xlsx ? 0 : 1;
    open_test::Document document;
    if (!document.Load(path)) continue;
    xls_file* wb = nullptr;
    if (xls_open(&document.pool, &wb, 1, nullptr, xlsx ? CEL_FORMAT_XLSX : CEL_FORMAT_XLS, nullptr) != NO_ERROR) {
      continue;
    }
    CELTable table(nullptr);
    table.set_workbook(wb);
    // One canvas for the view and its bands: each draw covers the rectangle it is given.
    auto* canvas = new DCanvasOrlaCairo();
    const bool canvas_ready =
        canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, kWidth, kHeight}, 32, SharedFonts()) == NO_ERROR;
    if (canvas_ready && !table.is_displaying_chart() &&
        DrawOnCanvas(canvas, &table, kWidth, kHeight, 0, 0, &whole) == NO_ERROR) {
      ++compared;
      size_t differing_rows = 0;
      const std::vector<int32_t> cuts = BandCuts(table.state, kHeight);
      for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int32_t top = cuts[k], height = cuts[k + 1] - cuts[k];
        if (DrawOnCanvas(canvas, &table, kWidth, height, 0, top, &band) != NO_ERROR) {
          ADD_FAILURE() << path << " band at " << top;
          break;
        }
        for (int32_t y = 0; y < height; ++y) {
          differing_rows += std::memcmp(&band.data[static_cast<size_t>(y) * kWidth],
                                        &whole.data[static_cast<size_t>(top + y) * kWidth], kWidth * 4) != 0;
        }
      }
      const std::string name = path.substr(path.find_last_of('/') + 1);
      if (kDrawnApart.count(name) != 0) {
        listed += differing_rows != 0 ? 1 : 0;
      } else {
        EXPECT_EQ(differing_rows, 0u) << path;
      }
    }
    if (!xlsx) DrawEverySheet(path, wb, &table, canvas_ready ? canvas : nullptr, &tally);
    canvas->ReleaseCanvas();
    table.set_workbook(nullptr);
    xls_open_release(&wb);
  }
  std::printf("corpus bands: %zu first views drawn whole and in bands, %zu listed views apart\n", compared, listed);
  std::printf("corpus render: %zu workbooks, %zu opened, %zu sheets, %zu drawn (%zu chart sheets left blank)\n",
              workbooks, tally.opened, tally.sheets, tally.drawn, tally.charts);
  EXPECT_GT(compared, 0u);
  EXPECT_EQ(tally.sheets, tally.drawn);
}

}  // namespace
}  // namespace view_test
