// The drawing entry points on a workbook opened into an instance: buffers and canvases, the
// resolution, the active sheet kept, and pixels drawn through the platform's cairo canvas checked
// against the arithmetic of the grid, fills and borders, with text only as ink inside its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::Wide;

using entry_test::kInvalid;
using entry_test::kNull;
// Colours are 0xRRGGBB. Canvas pixels carry alpha in the top byte, so they are masked with
// 0xFFFFFF before being compared with these.
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xB6B6B6, kBlack = 0x000000, kYellow = 0xFFFF00;

// An instance holding a new workbook of three sheets, fonts from the Liberation faces.
class Drawing : public ::testing::Test {
 protected:
  // The workbook is made directly in the document's pool and then hung on the instance, without
  // going through cel_open_file. TearDown therefore has to take it off again itself.
  void SetUp() override {
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    const std::u16string work = Wide(officina::test::MakeTempDir());
    ASSERT_EQ(0u, cel_get_file_instance(reinterpret_cast<const uint16_t*>(fonts.c_str()),
                                        reinterpret_cast<const uint16_t*>(work.c_str()), &file));
    ASSERT_EQ(NO_ERROR, xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
    // Sheets are added until there are three, whatever number a new workbook starts with. The
    // tests count on indices 0 to 2 being valid.
    while (xls_sheet_count(wb) < 3) {
      xls_sheet_t* made = nullptr;
      ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb, &made));
    }
    file->workbook = wb;
  }
  // The order runs from the inside out: the view, then the workbook, then the instance, because
  // the first two calls still work through the instance.
  void TearDown() override {
    cel_file_release_view(file);
    xls_open_release(&file->workbook);
    cel_release_file_instance(&file);
  }
  // The index is read under a scope that makes the workbook current and undoes this on return, so
  // the helper does not disturb the tests that expect g_current_wb to be null.
  uint32_t Active() {
    current_wb_scope scope(wb);
    return static_cast<uint32_t>(xls_sheet_index(wb, xls_get_active_sheet(wb)));
  }
  // The result is handed back unchecked, so callers have to assert it.
  BrmResult Activate(int32_t index) {
    current_wb_scope scope(wb);
    return xls_set_active_sheet(wb, xls_sheet_handle(wb, index));
  }
  DRect CanvasSize() {
    DRect size{};
    file->params.canvas->GetCanvasSize(&size);
    return size;
  }

  // The pool in this member is the one the workbook was opened from. wb and file->workbook point
  // to the same workbook, so it is released once, through the instance.
  open_test::Document document;
  xls_file* wb = nullptr;
  cel_file* file = nullptr;
};

TEST_F(Drawing, CanvasSizesAndRefusals) {
  // The filling is a marker that drawing would overwrite. The size is large enough for either of
  // the buffers set below, 256 x 256 and 400 x 100.
  std::vector<uint32_t> pixels(400 * 256, 0x12345678);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 0, 0));
  // An empty buffer is accepted and still gets a canvas of 10 x 10, but rendering then has no
  // pixel to deliver.
  EXPECT_EQ(10, CanvasSize().width);
  EXPECT_EQ(10, CanvasSize().height);
  ASSERT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  EXPECT_EQ(0x12345678u, pixels[0]) << "nothing is copied";
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 256, 256));
  ASSERT_EQ(0u, cel_chart_set_embedded_chart_buffer(file, 0, pixels.data(), 400, 100));
  // One canvas serves both buffers and takes the larger extent in each direction: width from the
  // chart's 400, height from the sheet's 256.
  EXPECT_EQ(400, CanvasSize().width);
  EXPECT_EQ(256, CanvasSize().height);
  short depth = 0;
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 1, pixels.data(), 20, 20));
  file->params.canvas->GetBitDepth(&depth);
  EXPECT_EQ(32, depth) << "a non-zero depth selector still gets a 32-bit canvas";
  struct Refusal {
    int32_t width, height;
  };
  // Besides negative sides, the sizes cover products that grow too large: 40000 * 40000 pixels fit
  // in 32 bits but their 6.4e9 bytes do not, and 0x7FFFFFFF * 2 already overflows a signed 32-bit
  // pixel count.
  for (const Refusal r : {Refusal{-1, 5}, Refusal{5, -1}, Refusal{40000, 40000}, Refusal{0x7FFFFFFF, 2}}) {
    EXPECT_EQ(kInvalid, cel_set_offscreen_buffer(file, 0, pixels.data(), r.width, r.height));
    EXPECT_EQ(kInvalid, cel_chart_set_embedded_chart_buffer(file, 0, pixels.data(), r.width, r.height));
  }
  EXPECT_EQ(kNull, cel_set_offscreen_buffer(nullptr, 0, pixels.data(), 1, 1));
  EXPECT_EQ(kNull, cel_set_offscreen_buffer(file, 0, nullptr, 1, 1));
  EXPECT_EQ(kNull, cel_render_sheet(nullptr, 0, 0, 0));
  // Neither the renders nor the refusals may leave the global workbook or configuration set behind
  // them.
  EXPECT_EQ(nullptr, g_current_wb);
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
}

TEST_F(Drawing, ResolutionGivesTheZoom) {
  struct Case {
    int32_t dpi;
    uint32_t result, zoom;
  };
  std::vector<uint32_t> pixels(16 * 16);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 16, 16));
  // The zoom is dpi * 100 / 72 with the fraction dropped: 100 gives 138.8, so 138. The refused
  // values come after 72 and must find its 100 still in place, so the order of the cases matters.
  for (const Case c : {Case{144, 0, 200}, Case{100, 0, 138}, Case{72, 0, 100}, Case{0, kInvalid, 100},
                       Case{-72, kInvalid, 100}}) {
    EXPECT_EQ(c.result, cel_set_dpi(file, c.dpi)) << c.dpi;
    EXPECT_EQ(c.zoom, file->table->state.zoom_percent) << c.dpi;
  }
  EXPECT_EQ(kNull, cel_set_dpi(nullptr, 72));
}

TEST_F(Drawing, TheActiveSheetStays) {
  std::vector<uint32_t> pixels(64 * 32);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 64, 32));
  // Three listed sheets make 0 to 2 the valid indices. The calls below try both neighbours, 3 and
  // -1.
  ASSERT_EQ(3u, file->listed_sheets.count);
  ASSERT_EQ(NO_ERROR, Activate(0));
  // Sheet 2 is drawn while sheet 0 is active. The render must put the active sheet back, on
  // success as well as after the refusals.
  EXPECT_EQ(0u, cel_render_sheet(file, 2, 0, 0));
  EXPECT_EQ(0u, Active());
  EXPECT_EQ(kInvalid, cel_render_sheet(file, 3, 0, 0));
  EXPECT_EQ(kInvalid, cel_render_sheet(file, -1, 0, 0));
  EXPECT_EQ(0u, Active());
  ASSERT_EQ(NO_ERROR, Activate(1));
  EXPECT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  EXPECT_EQ(1u, Active());
  EXPECT_EQ(nullptr, g_current_wb);
}

TEST_F(Drawing, ACallerCanvasIsDrawnIntoAndTheBufferLeftAlone) {
  std::vector<uint32_t> pixels(50 * 30, 0x12345678);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 50, 30));
  auto* canvas = new DCanvasOrlaCairo();
  ASSERT_EQ(NO_ERROR, canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 50, 30}, 32, nullptr));
  ASSERT_EQ(0u, cel_set_canvas_buffer(file, canvas, 50, 30));
  EXPECT_EQ(canvas, file->params.canvas);
  ASSERT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  // The buffer was set before the canvas and has the same size, so an unchanged marker shows that
  // rendering no longer copies into it once a caller's canvas is in use.
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0x12345678; }));
  unsigned char* data = nullptr;
  unsigned stride = 0;
  ASSERT_EQ(NO_ERROR, canvas->GetImageData(&data, &stride));
  EXPECT_EQ(0xFFFFFFFFu, reinterpret_cast<uint32_t*>(data)[0]) << "white drawn into the caller's canvas";
  canvas->ReleaseCanvas();  // the instance keeps its own reference
}

TEST_F(Drawing, CopyStaysInsideTheCanvasAndTheDestination) {
  std::vector<uint32_t> pixels(20 * 20, 0);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 20, 20));
  ASSERT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  std::vector<uint32_t> wide(40 * 40, 0x12345678);
  // Twice the canvas's width and height asked for: only the canvas's 20 x 20 arrive.
  ASSERT_EQ(0u, cel_os_copy_rect(file, file->canvas_pixels, file->canvas_stride, 0, 0, 40, 40, 40, 40, wide.data()));
  // Rows of the destination are 40 pixels apart. Index 20 is the first pixel right of the copied
  // square in row 0, and 20 * 40 is the first pixel of row 20, just below it.
  EXPECT_EQ(0xFFFFFFFFu, wide[0]);
  EXPECT_EQ(0x12345678u, wide[20]);
  EXPECT_EQ(0x12345678u, wide[20 * 40]);
  // A destination shorter than the rows asked for.
  std::vector<uint32_t> small(5 * 3 + 1, 0x12345678);
  ASSERT_EQ(0u, cel_os_copy_rect(file, file->canvas_pixels, file->canvas_stride, 0, 0, 5, 20, 5, 3, small.data()));
  // The destination is 5 x 3, so indices 0 to 14 may be written. The vector has one extra element,
  // and index 15 would be hit first if a fourth row were copied.
  EXPECT_EQ(0x12345678u, small[15]);
  EXPECT_EQ(kNull, cel_os_copy_rect(file, nullptr, 0, 0, 0, 1, 1, 1, 1, small.data()));
}

// Pixels of an expected picture built from the drawing rules.
struct Picture {
  int32_t width, height;
  std::vector<uint32_t> p;
  // The picture starts white, so a part that no cell paints is expected to be white.
  Picture(int32_t w, int32_t h) : width(w), height(h), p(static_cast<size_t>(w) * h, kWhite) {}
  // The rectangle is half-open and clipped to the picture, which the scrolled cells rely on
  // because they can start at negative positions. With x = -1 and w = 3, pixels 0 and 1 are
  // painted.
  void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t yy = std::max(y, 0); yy < std::min(y + h, height); ++yy) {
      for (int32_t xx = std::max(x, 0); xx < std::min(x + w, width); ++xx) p[yy * width + xx] = colour;
    }
  }
};

TEST_F(Drawing, FillsAndLinesArePixelExact) {
  xls_sheet_t* sheet = xls_sheet_handle(wb, 0);
  const xls_sheet_apos b2{0, 1, 1};
  xls_format_cell_p yellow{};
  yellow.fill_given = 1;
  yellow.fill_colour = 13;
  ASSERT_EQ(NO_ERROR, xls_format_cell(wb, &b2, &yellow));
  // Here the column comes before the row: 2, 1 is C2, the cell that the expected picture treats as
  // styled at r == 1, c == 2.
  uint16_t xf = 0;
  ASSERT_EQ(NO_ERROR, xls_position_xf(sheet, 2, 1, &xf));
  // The record is copied and changed in the copy, and a matching index is looked up or made.
  // Changing wb->xfs in place would restyle the other cells that use the same record.
  biff_xf bordered = wb->xfs[xf];
  // The mask clears the low 16 bits, which hold four line styles of 4 bits each, before the two
  // new ones are set. The upper half of the field is kept.
  bordered.borders = (bordered.borders & 0xFFFF0000u) | (1u << 12) | (1u << 4);  // bottom and right
  bordered.used |= 0x20;
  uint16_t index = 0;
  ASSERT_EQ(NO_ERROR, xls_find_or_create_xf_index(wb, &bordered, &index));
  xls_write_cell_info info{};
  info.flags = kWriteXf;
  info.xf = index;
  ASSERT_EQ(NO_ERROR, xls_write_cell(sheet, 2, 1, &info, nullptr));
  constexpr int32_t kW = 220, kH = 90;
  std::vector<uint32_t> pixels(kW * kH, 0);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), kW, kH));
  // The second pass draws into the same buffer without clearing it, so pixels left over from the
  // first would be counted as wrong.
  for (const int32_t scroll : {0, 30}) {
    ASSERT_EQ(0u, cel_render_sheet(file, 0, scroll, scroll / 2));
    // The rules: white; per cell its interior fill, then its bottom line (from the left edge, from one
    // pixel further for columns after A), then its right line; sheet pixel p at canvas p - 1 - scroll.
    Picture expected(kW, kH);
    // The cells must reach past the canvas at both scroll positions, since anything beyond the
    // last one is expected to be white.
    for (uint32_t r = 0; r < 10; ++r) {
      for (uint32_t c = 0; c < 8; ++c) {
        int32_t l = 0, rr = 0, t = 0, b = 0;
        file->table->state.horizontal_col_pos(c, &l, &rr);
        file->table->state.vertical_row_pos(r, &t, &b);
        // Rows scroll by half as much as columns: at scroll 30, columns move by 31 pixels and rows
        // by 16.
        l -= scroll + 1, rr -= scroll + 1, t -= scroll / 2 + 1, b -= scroll / 2 + 1;
        if (r == 1 && c == 1) expected.Fill(l + 1, t + 1, rr - l - 1, b - t - 1, kYellow);
        const bool styled = r == 1 && c == 2;
        const int32_t s = c > 0 ? 1 : 0;
        // Edges are inclusive here. With l = 10, rr = 20 and s = 1 the bottom line covers 11 to
        // 20, while the fill above covers only 11 to 19 and leaves the line pixels free.
        expected.Fill(l + s, b, rr - l + 1 - s, 1, styled ? kBlack : kGrey);
        expected.Fill(rr, t + 1, 1, b - t, styled ? kBlack : kGrey);
      }
    }
    size_t wrong = 0;
    // Mismatches are counted, so a wrong picture gives one failure and not up to 19800.
    for (int32_t i = 0; i < kW * kH; ++i) wrong += (pixels[i] & 0xFFFFFF) != expected.p[i] ? 1 : 0;
    EXPECT_EQ(0u, wrong) << "scrolled by " << scroll;
  }
}

TEST_F(Drawing, TextIsInkInsideItsCellOnly) {
  xls_sheet_t* sheet = xls_sheet_handle(wb, 0);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  info.value.constant.type = XLS_VALUE_TEXT;
  const std::vector<uint16_t> text = open_test::Wide("Ink");
  info.value.constant.text = ucs2_dup(text.data());
  ASSERT_EQ(NO_ERROR, xls_write_cell(sheet, 1, 1, &info, nullptr));
  constexpr int32_t kW = 200, kH = 60;
  std::vector<uint32_t> pixels(kW * kH, 0);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), kW, kH));
  ASSERT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  int32_t l = 0, r = 0, t = 0, b = 0;
  file->table->state.horizontal_col_pos(1, &l, &r);
  file->table->state.vertical_row_pos(1, &t, &b);
  size_t inside = 0, outside = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t p = pixels[y * kW + x] & 0xFFFFFF;
      // White and grid grey count as background. Any other colour is ink, including the blended
      // edge pixels of the glyphs.
      if (p == kWhite || p == kGrey) continue;
      // The positions are sheet pixels, one more than canvas pixels when nothing is scrolled. The
      // cell's interior is therefore x from l to r - 2, and r - 1 is its right line; the rows work
      // the same way.
      const bool in_cell = x >= l && x < r - 1 && y >= t && y < b - 1;
      (in_cell ? inside : outside) += 1;
    }
  }
  // The test asks for a modest amount of ink and does not fix glyph shapes, which depend on the
  // font rendering.
  EXPECT_GT(inside, 10u);
  EXPECT_EQ(0u, outside);
}

}  // namespace
