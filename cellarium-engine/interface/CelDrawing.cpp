// The drawing entry points: the caller's buffers and canvases, the resolution, and drawing a sheet
// or an embedded chart through the instance's sheet view into its buffer.
#include "cellarium-engine/interface/CelDrawing.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/os/OsLayer.h"
#include "cellarium-engine/view/CELTable.h"
#include "platform/canvas/ICanvas.h"

namespace {

constexpr int32_t kSmallestCanvas = 10;
constexpr uint16_t kEngineCanvasDepth = 32;
constexpr int64_t kLargestBufferBytes = 0x7FFFFFFF;

uint32_t ZoomOfDpi(int32_t dpi) { return static_cast<uint32_t>(int64_t{dpi} * 100 / 72); }

// Sizes that are not negative and whose 32-bit pixels fit in 31 bits of bytes.
bool SizesFit(int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && int64_t{width} * height * 4 <= kLargestBufferBytes;
}

void ReleaseCanvas(ICanvas** canvas) {
  if (*canvas != nullptr) (*canvas)->ReleaseCanvas();
  *canvas = nullptr;
}

// The view's own canvas goes; the next set-up makes or takes another.
void DropViewCanvas(cel_file* file) {
  ReleaseCanvas(&file->params.canvas);
  file->canvas_pixels = nullptr;
  file->canvas_stride = 0;
}

void ApplyZoom(cel_file* file) {
  const uint32_t zoom = ZoomOfDpi(file->dpi);
  file->table->set_zoom_percentage(zoom);
  file->table->set_min_zoom_percent(zoom);
  file->params.horizontal_resolution = 72;
  file->params.vertical_resolution = 72;
  file->params.zoom = zoom;
  file->table->set_dpi(72, 72);
}

BrmResult SetUpAfterBufferChange(cel_file* file) {
  const BrmResult rc = cel_file_prepare_view(file);
  if (rc == NO_ERROR) file->render_target = kRenderTargetNone;
  return rc;
}

// Lays the view out for the whole buffer when the other buffer was drawn last.
void TargetBuffer(cel_file* file, const cel_pixel_buffer& buffer, cel_render_target target) {
  if (file->render_target == target) return;
  CELTable* table = file->table;
  table->set_rect(0, 0, buffer.width - 1, buffer.height - 1);
  table->update_panes();
  if (!table->is_displaying_chart()) table->update_cache_on_sheet_change();
  file->render_target = target;
}

// Draws the view with its main pane scrolled to (x, y) (a sheet only; a chart fills the view), into
// the buffer's own canvas when the caller gave one, else into the view canvas, whose image is then
// copied into the buffer's pixels.
BrmResult DrawView(cel_file* file, const cel_pixel_buffer& buffer, int32_t x, int32_t y) {
  CELTable* table = file->table;
  ICanvas* view_canvas = file->params.canvas;
  const bool own_canvas = buffer.canvas != nullptr && buffer.canvas != view_canvas;
  if (own_canvas) file->params.canvas = buffer.canvas;
  const bool chart = table->is_displaying_chart();
  if (!chart) table->move_offset(x, y);
  const BrmResult rc = cel_draw_table(&file->params);
  if (!chart) table->move_offset(0, 0);
  file->params.canvas = view_canvas;
  if (rc != NO_ERROR || buffer.canvas != nullptr || buffer.pixels == nullptr) return rc;
  return cel_os_copy_rect(file, file->canvas_pixels, file->canvas_stride, 0, 0, buffer.width, buffer.height,
                          buffer.width, buffer.height, buffer.pixels);
}

// The canvas the view draws into: the sheet buffer's own when the caller gave one, else one of ours.
BrmResult MakeViewCanvas(cel_file* file) {
  if (file->sheet_buffer.canvas != nullptr) {
    file->sheet_buffer.canvas->AddRefCanvas();
    file->params.canvas = file->sheet_buffer.canvas;
    return NO_ERROR;
  }
  // Always 32 bits a pixel: the copy into the caller's buffer moves 4 bytes a pixel.
  const DRect rect{0, 0, std::max({file->sheet_buffer.width, file->chart_buffer.width, kSmallestCanvas}),
                   std::max({file->sheet_buffer.height, file->chart_buffer.height, kSmallestCanvas})};
  BrmResult rc = cel_os_get_canvas(&rect, kEngineCanvasDepth, &file->params.canvas);
  if (rc != NO_ERROR) return rc;
  unsigned stride = 0;
  rc = cel_os_get_canvas_data(file->params.canvas, &file->canvas_pixels, &stride);
  file->canvas_stride = stride;
  return rc;
}

}  // namespace

BrmResult cel_file_list_sheets(cel_file* file) {
  xls_array& list = file->listed_sheets;
  xls_array_free(&list);
  list.memory = &file->mem;
  list.element_size = sizeof(uint32_t);
  file->listed_ready = 1;
  const uint32_t count = xls_sheet_count(file->workbook);
  for (uint32_t k = 0; k < count; ++k) {
    if (!xls_sheet_is_supported_type(xls_sheet_handle(file->workbook, static_cast<int32_t>(k)))) continue;
    const BrmResult rc = xls_array_insert(&list, list.count, &k);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult cel_file_prepare_view(cel_file* file) {
  if (file == nullptr) return generalErrNULLPointer;
  if (file->listed_ready == 0 || file->listed_sheets.count == 0) {
    const BrmResult rc = cel_file_list_sheets(file);
    if (rc != NO_ERROR) return rc;
  }
  if (file->table == nullptr) {
    file->table = new (std::nothrow) CELTable(file->locale);
    if (file->table == nullptr) return generalErrMemoryError;
    file->table->set_workbook(file->workbook);
    file->params.table = file->table;
  }
  if (file->params.font_manager == nullptr) {
    const BrmResult rc = cel_os_get_font_mgr(file->font_folder, &file->params.font_manager);
    if (rc != NO_ERROR) return rc;
  }
  ApplyZoom(file);
  BrmResult rc = file->params.canvas != nullptr ? NO_ERROR : MakeViewCanvas(file);
  // Rows are measured with the view's fonts from here on, before anything is drawn: a journal replayed
  // while the document opens refits them as the live edits did.
  if (rc == NO_ERROR) file->table->set_draw_callbacks(&file->params);
  return rc;
}

void cel_file_release_view(cel_file* file) {
  DropViewCanvas(file);
  ReleaseCanvas(&file->sheet_buffer.canvas);
  ReleaseCanvas(&file->chart_buffer.canvas);
  // The caller's pixels go with the document it showed: the next document's first view, drawn while it
  // opens, must not be copied into memory the caller has freed since.
  file->sheet_buffer.pixels = nullptr;
  file->chart_buffer.pixels = nullptr;
  delete file->table;
  file->table = nullptr;
  file->params = cel_draw_table_params_t{};
  xls_array_free(&file->listed_sheets);
  file->listed_ready = 0;
  file->render_target = kRenderTargetNone;
}

extern "C" {

cel_result cel_set_offscreen_buffer(cel_file* file, int32_t depth, void* pixels, int32_t width, int32_t height) {
  cel_call_scope call(file, true);
  if (file == nullptr || pixels == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (!SizesFit(width, height)) return generalErrInvalidParameter;
  file->sheet_buffer.depth = depth;
  file->sheet_buffer.pixels = pixels;
  file->sheet_buffer.width = width;
  file->sheet_buffer.height = height;
  DropViewCanvas(file);
  ReleaseCanvas(&file->sheet_buffer.canvas);
  return SetUpAfterBufferChange(file);
}

cel_result cel_set_canvas_buffer(cel_file* file, ICanvas* canvas, int32_t width, int32_t height) {
  cel_call_scope call(file, true);
  if (file == nullptr || canvas == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (!SizesFit(width, height)) return generalErrInvalidParameter;
  DropViewCanvas(file);
  canvas->AddRefCanvas();
  ReleaseCanvas(&file->sheet_buffer.canvas);
  file->sheet_buffer.canvas = canvas;
  file->sheet_buffer.width = width;
  file->sheet_buffer.height = height;
  return SetUpAfterBufferChange(file);
}

cel_result cel_chart_set_embedded_chart_buffer(cel_file* file, int32_t depth, void* pixels, int32_t width,
                                               int32_t height) {
  cel_call_scope call(file, true);
  if (file == nullptr || pixels == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (!SizesFit(width, height)) return generalErrInvalidParameter;
  file->chart_buffer.depth = depth;
  file->chart_buffer.pixels = pixels;
  file->chart_buffer.width = width;
  file->chart_buffer.height = height;
  ReleaseCanvas(&file->chart_buffer.canvas);
  DropViewCanvas(file);
  return SetUpAfterBufferChange(file);
}

cel_result cel_chart_set_embedded_canvas_chart_buffer(cel_file* file, ICanvas* canvas, int32_t width, int32_t height) {
  cel_call_scope call(file, true);
  if (file == nullptr || canvas == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (!SizesFit(width, height)) return generalErrInvalidParameter;
  file->chart_buffer.width = width;
  file->chart_buffer.height = height;
  file->chart_buffer.pixels = nullptr;
  canvas->AddRefCanvas();
  ReleaseCanvas(&file->chart_buffer.canvas);
  file->chart_buffer.canvas = canvas;
  return SetUpAfterBufferChange(file);
}

cel_result cel_set_dpi(cel_file* file, int32_t dpi) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  // Zoom 0 would divide by zero when pixels are turned back into twips.
  if (dpi <= 0) return generalErrInvalidParameter;
  file->dpi = dpi;
  if (file->table != nullptr) ApplyZoom(file);
  file->render_target = kRenderTargetNone;
  return NO_ERROR;
}

cel_result cel_render_sheet(cel_file* file, int32_t sheet, int32_t x, int32_t y) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  CELTable* table = file->table;
  if (table == nullptr) return generalErrUnknownError;
  uint32_t index = 0;
  if (cel_listed_to_workbook(file, sheet, &index) != NO_ERROR) return generalErrInvalidParameter;
  cel_sheet_switch active(file);
  const BrmResult switched = active.to(xls_sheet_handle(file->workbook, static_cast<int32_t>(index)));
  if (switched != NO_ERROR) return switched;
  TargetBuffer(file, file->sheet_buffer, kRenderTargetSheet);
  return DrawView(file, file->sheet_buffer, x, y);
}

cel_result cel_chart_render_embedded_chart(cel_file* file, int32_t sheet, int32_t index, int32_t x, int32_t y) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  CELTable* table = file->table;
  if (table == nullptr) return generalErrUnknownError;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  if (index < 0 || uint32_t(index) >= xls_get_embedded_chart_count(file->workbook, target)) {
    return generalErrInvalidParameter;
  }
  cel_sheet_switch active(file);
  const BrmResult switched = active.to(target);
  if (switched != NO_ERROR) return switched;
  table->set_embedded_chart_display(index);
  TargetBuffer(file, file->chart_buffer, kRenderTargetChart);
  const BrmResult rc = DrawView(file, file->chart_buffer, x, y);
  table->set_embedded_chart_display(kNoEmbeddedChart);
  return rc;
}

cel_result cel_os_copy_rect(cel_file* file, const unsigned char* source, uint32_t source_stride, int32_t x, int32_t y,
                            int32_t width, int32_t end_row, int32_t destination_stride, int32_t max_rows,
                            void* destination) {
  if (file == nullptr || source == nullptr || destination == nullptr) return generalErrNULLPointer;
  DRect image{0, 0, 0, 0};
  if (file->params.canvas != nullptr) file->params.canvas->GetCanvasSize(&image);
  // Only what lies in both the canvas image and the destination.
  const int64_t columns = std::min<int64_t>({int64_t{width}, int64_t{image.width} - x, int64_t{destination_stride},
                                             int64_t{source_stride} / 4 - x});
  const int64_t last = std::min<int64_t>({int64_t{end_row}, int64_t{image.height}, int64_t{y} + max_rows});
  if (x < 0 || y < 0 || columns <= 0) return NO_ERROR;
  auto* out = static_cast<unsigned char*>(destination);
  for (int64_t row = y; row < last; ++row) {
    std::memcpy(out + (row - y) * int64_t{destination_stride} * 4, source + row * int64_t{source_stride} + x * 4,
                static_cast<size_t>(columns) * 4);
  }
  return NO_ERROR;
}

}  // extern "C"
