// The sheet view's scale and the active sheet's geometry: twips and pixels converted at the view's
// zoom and resolution, each row and column edge on its own, so that edges never drift.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"
#include "platform/core/RGBValue.h"

struct cel_draw_table_params_t;

struct CELState {
  cel_draw_table_params_t* params = nullptr;  // the drawing context of the current render
  xls_file* workbook = nullptr;
  int32_t sheet_width = 0;   // right edge of column 255
  int32_t sheet_height = 0;  // bottom edge of row 65535
  uint32_t horizontal_dpi = 72;
  uint32_t vertical_dpi = 72;
  uint32_t zoom_percent = 100;
  void* find_state = nullptr;                   // the file's find record while a find runs
  const DRGBValue* selection_colour = nullptr;  // the file's highlight colour

  // v x zoom / 100 and v x 100 / zoom, computed in 64 bits and held at the top of the range.
  uint32_t zoom(uint32_t v) const;
  uint32_t reverse_zoom(uint32_t v) const;
  uint32_t vertical_twips_to_pixels(uint32_t twips) const;
  uint32_t horizontal_twips_to_pixels(uint32_t twips) const;
  uint32_t vertical_pixels_to_twips(uint32_t pixels) const;
  uint32_t horizontal_pixels_to_twips(uint32_t pixels) const;

  // The active sheet, or null.
  xls_sheet_t* active_sheet() const;
  // Edges of a column or row of the active sheet; either out may be null.
  void horizontal_col_pos(uint32_t column, int32_t* left, int32_t* right) const;
  void vertical_row_pos(uint32_t row, int32_t* top, int32_t* bottom) const;
  int32_t get_label_col0_width() const;
  int32_t get_label_row0_height() const;
  // Recomputes the sheet extents of the active worksheet.
  void update_sheet_extents();

  // The row-height callback of the workbook store's row search; context is a CELState.
  static int32_t convert_pixel_twips_func(void* context, int32_t twips);
};

// Twips to pixels and back at a resolution and zoom; the conversions of CELState.
uint32_t cel_twips_to_pixels(uint32_t twips, uint32_t dpi, uint32_t zoom);
uint32_t cel_pixels_to_twips(uint32_t pixels, uint32_t dpi, uint32_t zoom);
