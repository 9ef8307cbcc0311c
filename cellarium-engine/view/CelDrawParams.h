// The drawing context of the sheet view: the canvas, resolutions, zoom and font manager of one
// render, and the operations through which every pixel of a sheet reaches the canvas. Each maps a
// point (x, y) to the canvas point (x + origin x - 1, y + origin y - 1).
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"
#include "platform/canvas/ICanvas.h"
#include "platform/fonts/IBrmFontManager.h"

class CELTable;
struct CELState;

struct cel_draw_table_params_t {
  CELTable* table;
  ICanvas* canvas;  // not owned
  uint32_t horizontal_resolution;
  uint32_t vertical_resolution;  // divides font sizes
  uint32_t font_resolution;      // when non-zero, divides font sizes instead
  uint32_t zoom;
  IBrmFontManager* font_manager;  // not owned
  int32_t origin_x;
  int32_t origin_y;

  void set_origin(int32_t x, int32_t y);
  // A fill and a line, cut to the clip (canvas pixels) when one is given.
  void draw_rect(int32_t x, int32_t y, int32_t width, int32_t height, const DRGBValue* colour, const DRect* clip);
  void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pen_width, const DRGBValue* colour,
                 const DRect* clip);
  // Selects a cell font for drawing, and the text colour when one is given.
  BrmResult set_font(const CELState* state, const xls_font_t* font, IBrmFontManager::CharacterSet set,
                     const DRGBValue* colour);
  // Selects the font for measuring; any out may be null.
  BrmResult calc_glyph_height(const CELState* state, const xls_font_t* font, uint32_t* line_height,
                              uint32_t* ascent, uint32_t* descent);
  BrmResult calc_str_glyph_width(const uint16_t* text, uint32_t* width);
  BrmResult draw_glyph_on_canvas(uint16_t character, int32_t* x, int32_t y, const DRect* clip, bool measure_only);
  // Draws or measures one run of one script.
  BrmResult draw_string_on_canvas(const CELState* state, const xls_font_t* font, const DRGBValue* colour,
                                  const uint16_t* text, uint32_t count, int32_t x, int32_t y, const DRect* clip,
                                  uint32_t maximum_width, uint32_t* width, bool measure_only);

  // The script of a character, Latin without a font manager.
  IBrmFontManager::CharacterSet character_set(uint16_t character) const;

  // While a render holds the workbook's fonts still (begin_font_memo to end_font_memo), the last
  // request the canvas took and the metrics it gave: the same request is not mapped again. The
  // request is kept by what it asks for (name, family, weight, slant), never by the record's place:
  // a model may hand out one record for several fonts.
  struct font_memo {
    bool on;
    bool valid;
    xls_font_t font;  // a copy; its name stays the workbook's, held still by the render
    int32_t set;
    int32_t twips;
    bool has_metrics;
    unsigned short ascent, descent, line_height;
  };
  font_memo memo;
  void begin_font_memo() { memo = font_memo{true, false, xls_font_t{}, 0, 0, false, 0, 0, 0}; }
  void end_font_memo() { memo = font_memo{}; }

 private:
  BrmResult select_font(const xls_font_t* font, IBrmFontManager::CharacterSet set, uint32_t twips);
};

// The canvas font request for a workbook font.
void cel_font_spec(const xls_font_t* font, IBrmFontManager::CharacterSet set, int32_t twips, DFontSpec* spec);
