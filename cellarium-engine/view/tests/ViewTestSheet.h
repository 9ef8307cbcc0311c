// A workbook for the sheet view's tests, made by the engine itself (new, or opened from a file),
// cells and formats written through the workbook store, and a sheet view drawing onto a recording
// canvas with fixed metrics.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"
#include "testsupport/TextRecordingCanvas.h"

namespace view_test {

using officina::canvastest::ScriptFontManager;
using officina::canvastest::TextRecordingCanvas;

// Decodes sequences of one to three bytes into one 16-bit unit each: the lead byte gives the top
// bits and each following byte six more. The euro sign E2 82 AC goes 0x2, then 0x82, then 0x20AC.
inline std::vector<uint16_t> Utf16(const std::string& utf8) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    size_t extra = 0;
    if (c >= 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      extra = 1;
    }
    // The bound on i + k keeps a sequence cut off at the end of the string from reading past it.
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    out.push_back(static_cast<uint16_t>(code));
    i += 1 + extra;
  }
  // The closing zero makes data() usable as a zero-terminated string, and gives an empty input one
  // element to point at.
  out.push_back(0);
  return out;
}

class Sheet {
 public:
  Sheet() { Open(""); }
  explicit Sheet(const std::string& path) { Open(path); }
  // The table is reset by hand because members are destroyed only after this body has run, which
  // would leave it pointing at a released workbook.
  ~Sheet() {
    if (canvas_ != nullptr) canvas_->ReleaseCanvas();
    table.reset();
    xls_open_release(&wb);
  }
  // A copy would hold the same raw canvas and workbook pointers, and both destructors would
  // release them.
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // Declared first and so destroyed last: the workbook is opened on this document's pool.
  open_test::Document document;
  xls_file* wb = nullptr;
  std::unique_ptr<CELTable> table;
  ScriptFontManager fonts;
  cel_draw_table_params_t params{};

  xls_sheet_t* sheet(uint32_t k = 0) { return xls_sheet_handle(wb, static_cast<int32_t>(k)); }
  // Valid only after Render or Attach, since there is no canvas before. Each of those calls
  // replaces the canvas, so a reference kept from an earlier one must not be used again.
  TextRecordingCanvas& canvas() { return *canvas_; }

  // Like the other writers below, takes the column before the row and writes to the first sheet. A
  // failed ASSERT returns from this helper only: the test is marked failed but its body runs on.
  void Number(uint32_t column, uint32_t row, double v) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    info.value.constant.type = XLS_VALUE_NUMBER;
    info.value.constant.number = v;
    ASSERT_EQ(NO_ERROR, xls_write_cell(sheet(), column, row, &info, nullptr));
  }
  void Boolean(uint32_t column, uint32_t row, bool v) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    info.value.constant.type = XLS_VALUE_BOOLEAN;
    info.value.constant.boolean = v ? 1 : 0;
    ASSERT_EQ(NO_ERROR, xls_write_cell(sheet(), column, row, &info, nullptr));
  }
  void Text(uint32_t column, uint32_t row, const std::string& utf8) {
    const std::vector<uint16_t> wide = Utf16(utf8);
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    info.value.constant.type = XLS_VALUE_TEXT;
    // The value gets a duplicate of its own, as the local buffer is gone when this method returns.
    info.value.constant.text = ucs2_dup(wide.data());
    ASSERT_EQ(NO_ERROR, xls_write_cell(sheet(), column, row, &info, nullptr));
  }
  void Format(uint32_t column, uint32_t row, const xls_format_cell_p& change) {
    // The position is sheet 0, then row, then column, the reverse of the argument order. The
    // format helpers below, Borders apart, all pass through here.
    const xls_sheet_apos at{0, row, column};
    ASSERT_EQ(NO_ERROR, xls_format_cell(wb, &at, &change));
  }
  void Align(uint32_t column, uint32_t row, uint8_t horizontal) {
    xls_format_cell_p change{};
    change.alignment_given = 1;
    change.horizontal_alignment = horizontal;
    Format(column, row, change);
  }
  void Wrap(uint32_t column, uint32_t row) {
    xls_format_cell_p change{};
    change.protection = 4;
    Format(column, row, change);
  }
  void Fill(uint32_t column, uint32_t row, uint8_t palette_index) {
    xls_format_cell_p change{};
    change.fill_given = 1;
    change.fill_colour = palette_index;
    Format(column, row, change);
  }
  void NumberFormat(uint32_t column, uint32_t row, const std::string& format) {
    const std::vector<uint16_t> wide = Utf16(format);
    xls_format_cell_p change{};
    change.number_format = wide.data();
    Format(column, row, change);
  }
  // Border styles (0 none) of a cell's format: left, right, top, bottom.
  void Borders(uint32_t column, uint32_t row, uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) {
    // Starts from the XF the position gives; a cell that is really there overrides it with its own
    // further down.
    uint16_t xf = 0;
    ASSERT_EQ(NO_ERROR, xls_position_xf(sheet(), column, row, &xf));
    cel_read_cell_scope read;
    ASSERT_EQ(NO_ERROR, read.read(sheet(), column, row, kReadCell, nullptr));
    if (read.info.cell != nullptr) xf = read.info.cell->xf;
    // A copy is changed, not the workbook's record, because other cells may use the same XF.
    biff_xf record = wb->xfs[xf];
    // The low 16 bits hold four bits a side, so styles must stay below 16. Left 1, right 2, top 3
    // and bottom 4 give 0x4321; the upper half of the field is kept.
    record.borders = (record.borders & 0xFFFF0000u) | left | (right << 4) | (top << 8) | (bottom << 12);
    record.used = static_cast<uint8_t>(record.used | kXfUsedBorder);
    uint16_t index = 0;
    ASSERT_EQ(NO_ERROR, xls_find_or_create_xf_index(wb, &record, &index));
    xls_write_cell_info info{};
    info.flags = kWriteXf;
    info.xf = index;
    ASSERT_EQ(NO_ERROR, xls_write_cell(sheet(), column, row, &info, nullptr));
  }

  // A view of width x height pixels on a fresh canvas, scrolled to (x, y), drawn.
  void Render(int32_t width, int32_t height, int32_t x = 0, int32_t y = 0) {
    // The new canvas starts with its own log, so Lines afterwards sees this drawing and nothing of
    // an earlier one.
    NewCanvas(width, height);
    // The rectangle's last pixel is included: a width of 200 gives 0 to 199.
    table->set_rect(0, 0, width - 1, height - 1);
    table->update_cache_on_sheet_change();
    table->move_offset(x, y);
    ASSERT_EQ(NO_ERROR, cel_draw_table(&params));
    table->move_offset(0, 0);
  }
  // Makes the drawing context current without drawing, for measures.
  void Attach(int32_t width = 100, int32_t height = 100) {
    NewCanvas(width, height);
    table->set_rect(0, 0, width - 1, height - 1);
    table->update_cache_on_sheet_change();
    // Hands over the same parameters a drawing uses, so measures are taken with the same
    // resolution, zoom and fonts.
    table->set_draw_callbacks(&params);
  }
  // The log lines that start with one of the prefixes.
  std::vector<std::string> Lines(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& line : canvas_->log) {
      for (const std::string& p : prefixes) {
        if (line.rfind(p, 0) == 0) {
          out.push_back(line);
          // A line that matches several prefixes is returned once. The result follows the order of
          // the log, not that of the prefixes.
          break;
        }
      }
    }
    return out;
  }
  void ClearLog() { canvas_->log.clear(); }
  int32_t ColumnLeft(uint32_t c) const {
    int32_t l = 0;
    table->state.horizontal_col_pos(c, &l, nullptr);
    return l;
  }
  int32_t RowTop(uint32_t r) const {
    int32_t t = 0;
    table->state.vertical_row_pos(r, &t, nullptr);
    return t;
  }

 private:
  // Does the constructors' work, since ASSERT macros return from their function and cannot be used
  // in a constructor. An empty path loads nothing before the workbook is opened.
  void Open(const std::string& path) {
    if (!path.empty()) ASSERT_TRUE(document.Load(path)) << path;
    ASSERT_EQ(NO_ERROR, xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr));
    table = std::make_unique<CELTable>(nullptr);
    table->set_workbook(wb);
    // At 72 dots an inch and zoom 100 one point is one pixel, which keeps expected positions
    // simple. The table and the drawing parameters are given the same resolution.
    table->set_dpi(72, 72);
    params.table = table.get();
    params.horizontal_resolution = 72;
    params.vertical_resolution = 72;
    params.zoom = 100;
    params.font_manager = &fonts;
  }
  void NewCanvas(int32_t width, int32_t height) {
    if (canvas_ != nullptr) canvas_->ReleaseCanvas();
    // Stored before Init is checked, so that the destructor releases the canvas even when Init
    // fails.
    canvas_ = new TextRecordingCanvas();
    ASSERT_EQ(NO_ERROR, canvas_->Init(kCanvasTypeImage, DRect{0, 0, width, height}, nullptr));
    params.canvas = canvas_;
  }
  TextRecordingCanvas* canvas_ = nullptr;
};

}  // namespace view_test
