/*
 * Converts between twips and device pixels at the view's zoom and resolution, and places the edges
 * of columns and rows with those conversions. The CELState methods supply the stored dpi and zoom
 * to two free functions, which work in 64-bit steps and saturate instead of wrapping. Division
 * truncates, so a round trip can lose a little. The stored sheet extents are a snapshot: they must
 * be recomputed after the zoom or the active sheet changes.
 */
#include "cellarium-engine/view/CELState.h"

#include <limits>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 65535;
constexpr uint32_t kSmallLimit = 999999;  // beyond it the formulas divide first to stay in range
constexpr uint32_t kLabelColumnTwips = 480;
constexpr uint32_t kChartSheet = 2;

uint32_t Saturate(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : static_cast<uint32_t>(v);
}

// Edges are signed, so a pixel count above INT32_MAX is held there; a plain cast would turn it
// negative.
int32_t ToEdge(uint32_t pixels) {
  return pixels > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(pixels);
}

uint32_t Zoom(uint32_t v, uint32_t zoom) { return Saturate(uint64_t{v} * zoom / 100); }

// A zero zoom would divide by zero; it is read as the smallest zoom, 1 percent.
uint32_t ReverseZoom(uint32_t v, uint32_t zoom) { return Saturate(uint64_t{v} * 100 / (zoom == 0 ? 1 : zoom)); }

}  // namespace

uint32_t cel_twips_to_pixels(uint32_t twips, uint32_t dpi, uint32_t zoom) {
  // Multiplying first keeps the fraction: 480 twips at 96 dpi and 100 percent give 480 * 96 / 20 =
  // 2304, then 2304 / 72 = 32 pixels.
  if (twips <= kSmallLimit) return Saturate(uint64_t{Zoom(Saturate(uint64_t{twips} * dpi / 20), zoom)} / 72);
  return Saturate(uint64_t{Zoom(twips / 20, zoom)} * dpi / 72);
}

uint32_t cel_pixels_to_twips(uint32_t pixels, uint32_t dpi, uint32_t zoom) {
  const uint32_t d = dpi == 0 ? 1 : dpi;
  // The inverse of the small case above: 32 pixels at 96 dpi give 32 * 1440 / 96 = 480 twips. A
  // zero dpi is read as 1.
  if (pixels <= kSmallLimit) return ReverseZoom(Saturate(uint64_t{pixels} * 1440), zoom) / d;
  return Saturate(uint64_t{ReverseZoom(pixels / d, zoom)} * 1440);
}

uint32_t CELState::zoom(uint32_t v) const { return Zoom(v, zoom_percent); }

uint32_t CELState::reverse_zoom(uint32_t v) const { return ReverseZoom(v, zoom_percent); }

uint32_t CELState::vertical_twips_to_pixels(uint32_t twips) const {
  return cel_twips_to_pixels(twips, vertical_dpi, zoom_percent);
}

uint32_t CELState::horizontal_twips_to_pixels(uint32_t twips) const {
  return cel_twips_to_pixels(twips, horizontal_dpi, zoom_percent);
}

uint32_t CELState::vertical_pixels_to_twips(uint32_t pixels) const {
  return cel_pixels_to_twips(pixels, vertical_dpi, zoom_percent);
}

uint32_t CELState::horizontal_pixels_to_twips(uint32_t pixels) const {
  return cel_pixels_to_twips(pixels, horizontal_dpi, zoom_percent);
}

xls_sheet_t* CELState::active_sheet() const { return workbook != nullptr ? xls_get_active_sheet(workbook) : nullptr; }

void CELState::horizontal_col_pos(uint32_t column, int32_t* left, int32_t* right) const {
  uint32_t l = 0, r = 0;
  // A column past the last one gets the edges of column 255.
  xls_get_col_width(active_sheet(), column > kLastColumn ? kLastColumn : column, &l, &r);
  if (left != nullptr) *left = ToEdge(horizontal_twips_to_pixels(l));
  if (right != nullptr) *right = ToEdge(horizontal_twips_to_pixels(r));
}

void CELState::vertical_row_pos(uint32_t row, int32_t* top, int32_t* bottom) const {
  int32_t t = 0;
  uint32_t height = xls_get_row_height(active_sheet(), row > kLastRow ? kLastRow : row, &t);
  // A row that is not found counts as zero high, so its top and bottom coincide.
  if (height == kRowNotFound) height = 0;
  const uint32_t first = t < 0 ? 0 : static_cast<uint32_t>(t);
  if (top != nullptr) *top = ToEdge(vertical_twips_to_pixels(first));
  // The height is added in twips before converting, so rounding does not pile up: at 72 dpi two
  // rows of 255 twips end at pixel 25, not at 12 + 12.
  if (bottom != nullptr) *bottom = ToEdge(vertical_twips_to_pixels(Saturate(uint64_t{first} + height)));
}

int32_t CELState::get_label_col0_width() const { return ToEdge(horizontal_twips_to_pixels(kLabelColumnTwips)); }

int32_t CELState::get_label_row0_height() const {
  const uint32_t count = xls_sheet_count(workbook);
  for (uint32_t k = 0; k < count; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(workbook, static_cast<int32_t>(k));
    // The height comes from the first sheet that is not a chart, whichever sheet is active; with
    // no such sheet it is 0.
    if (sheet == nullptr || xls_sheet_type(sheet) == kChartSheet) continue;
    return ToEdge(vertical_twips_to_pixels(xls_get_default_row_height(sheet)));
  }
  return 0;
}

void CELState::update_sheet_extents() {
  horizontal_col_pos(kLastColumn, nullptr, &sheet_width);
  vertical_row_pos(kLastRow, nullptr, &sheet_height);
}

int32_t CELState::convert_pixel_twips_func(void* context, int32_t twips) {
  const auto* state = static_cast<const CELState*>(context);
  return ToEdge(state->vertical_twips_to_pixels(twips < 0 ? 0 : static_cast<uint32_t>(twips)));
}
