// Drawing a workbook's sheets through the platform's cairo canvas with a font manager over the
// installed Liberation faces, for the pixel tests and the corpus sweep.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/view/CELTable.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/ImageCompare.h"

namespace view_test {

constexpr char kLiberationFolder[] = "/usr/share/fonts/truetype/liberation";

// One font manager for the whole test program, over the Liberation faces; null when it cannot start.
inline DFontManagerOrla* SharedFonts() {
  static DFontManagerOrla* fonts = [] {
    auto* manager = new DFontManagerOrla();
    if (manager->Init() != NO_ERROR || manager->SetFontPath(kLiberationFolder) != NO_ERROR) {
      manager->ReleaseFontManager();
      return static_cast<DFontManagerOrla*>(nullptr);
    }
    return manager;
  }();
  return fonts;
}

// The pixels of one drawn view, 0xAARRGGBB row after row.
using Pixels = officina::test::RgbImage;

// Draws the active sheet of the table's workbook at (x, y) into a cairo canvas of at least width x
// height pixels, as the file's render entry point does; out gets the top width x height pixels.
inline BrmResult DrawOnCanvas(DCanvasOrlaCairo* canvas, CELTable* table, int32_t width, int32_t height, int32_t x,
                              int32_t y, Pixels* out) {
  cel_draw_table_params_t params{};
  params.table = table;
  params.canvas = canvas;
  params.horizontal_resolution = 72;
  params.vertical_resolution = 72;
  params.zoom = table->state.zoom_percent;
  params.font_manager = SharedFonts();
  table->set_rect(0, 0, width - 1, height - 1);
  table->update_cache_on_sheet_change();
  if (!table->is_displaying_chart()) table->move_offset(x, y);
  BrmResult rc = cel_draw_table(&params);
  table->move_offset(0, 0);
  unsigned char* data = nullptr;
  unsigned int stride = 0;
  if (rc == NO_ERROR) rc = canvas->GetImageData(&data, &stride);
  if (rc == NO_ERROR && out != nullptr) {
    out->width = width;
    out->height = height;
    // Copied row by row with memcpy over the vector's room (a caller drawing again reuses it): the
    // sanitizers' memmove, behind std::copy and insert, moves a byte at a time.
    out->data.resize(static_cast<size_t>(width) * height);
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int32_t row = 0; row < height && row_bytes != 0; ++row) {
      std::memcpy(&out->data[static_cast<size_t>(row) * width], data + static_cast<size_t>(row) * stride, row_bytes);
    }
  }
  table->set_draw_callbacks(nullptr);
  return rc;
}

// The same into a new canvas of width x height pixels.
inline BrmResult DrawWithCairo(CELTable* table, int32_t width, int32_t height, int32_t x, int32_t y, Pixels* out) {
  auto* canvas = new DCanvasOrlaCairo();
  BrmResult rc = canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, width, height}, 32, SharedFonts());
  if (rc == NO_ERROR) rc = DrawOnCanvas(canvas, table, width, height, x, y, out);
  canvas->ReleaseCanvas();
  return rc;
}

}  // namespace view_test
