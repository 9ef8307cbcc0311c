/*
 * Reaches the charts of a sheet by index, in a binary workbook or a package. Each public function
 * branches on xls_is_xlx: a package is served from the cel_ functions and the cached charts, a
 * binary sheet from the record stream. There xls_chart_position turns the index into the offset of
 * the chart's BOF, ChartRecordsStart steps past that record, and the reader fills a model from
 * what follows. For an embedded chart, AnchorBefore then walks the sheet again from its own BOF up
 * to the chart's to find the anchor.
 */
#include "cellarium-engine/chart/SheetCharts.h"

#include <cstdlib>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"

namespace {

constexpr uint8_t kChartSheet = 2;  // xls_sheet_t::type

// The anchor of the last drawing record before the chart's BOF: the shape the chart belongs to.
BrmResult AnchorBefore(xls_sheet_t* sheet, uint32_t bof, cel_shape_info_t* shape) {
  xls_file* wb = sheet->workbook;
  uint16_t opcode = 0, length = 0;
  uint32_t at = sheet->bof_offset;
  // The sheet's own BOF is stepped over before the loop, so a BOF met inside the loop opens a
  // nested substream.
  BrmResult rc = cel_read_header(wb->stream, at, &opcode, &length);
  for (at += kBiffHeaderSize + length; rc == NO_ERROR && at < bof;) {
    if ((rc = cel_read_header(wb->stream, at, &opcode, &length)) != NO_ERROR) return rc;
    // An EOF here ends the sheet before the chart's BOF was reached, so the offset does not belong
    // to this sheet.
    if (length > kBiffMaxBody || opcode == BIFF_EOF) return generalErrUnknownError;
    uint32_t step = kBiffHeaderSize + length;
    // Another chart's substream is skipped whole, so that drawing records inside it are not taken
    // for this chart's shape.
    if (opcode == BIFF_BOF) {
      rc = skip_substream(wb->stream, at, step, &step);
    } else if (opcode == BIFF_MSODRAWING) {
      uint32_t budget = length;
      cel_shape_info_t here{};
      rc = cel_xls_parse_drawing_layer(&wb->pool, wb->stream, 0, at + kBiffHeaderSize, length, &budget, &here);
      // A drawing record that yields no shape leaves the earlier one standing; with none at all,
      // the caller's shape keeps kind 0.
      if (here.kind != 0) *shape = here;
    }
    at += step;
  }
  return rc;
}

// Where the chart's BOF stands (*bof) and where its records start, just past it (*records).
BrmResult ChartRecordsStart(xls_sheet_t* sheet, int32_t index, uint32_t* bof, uint32_t* records) {
  BrmResult rc = xls_chart_position(sheet, index, bof);
  if (rc != NO_ERROR) return rc;
  uint16_t length = 0;
  // The BOF's body length is read from its header, not assumed, since the records start right
  // after it.
  if ((rc = cel_read_header(sheet->workbook->stream, *bof, nullptr, &length)) != NO_ERROR) return rc;
  *records = *bof + kBiffHeaderSize + length;
  return NO_ERROR;
}

}  // namespace

// A chart sheet's own chart is not added to the count: with a count of 0, index 0 can still be
// valid in xls_chart_position.
uint32_t xls_get_embedded_chart_count(xls_file*, xls_sheet_t* sheet) {
  if (sheet == nullptr) return 0;
  if (xls_is_xlx(sheet)) return cel_get_embedded_chart_count(sheet);
  return sheet->chart_info.count;
}

BrmResult xls_chart_position(xls_sheet_t* sheet, int32_t index, uint32_t* bof) {
  if (sheet == nullptr || bof == nullptr) return generalErrNULLPointer;
  // A package's sheet is refused because its charts have no BOF in a record stream.
  if (xls_is_xlx(sheet)) return generalErrNotImplemented;
  const uint32_t count = sheet->chart_info.count;
  // The sign is tested before the cast, since -1 would otherwise become a huge unsigned index.
  if (index >= 0 && uint32_t(index) < count) {
    *bof = sheet->charts[index];
    return NO_ERROR;
  }
  // Embedded charts come first: index 0 means the chart sheet's own chart only when the sheet
  // embeds none, while -1 means it in either case.
  if ((index == kChartSheetOwn || (index == 0 && count == 0)) && sheet->type == kChartSheet) {
    *bof = sheet->bof_offset;
    return NO_ERROR;
  }
  return generalErrInvalidParameter;
}

bool xls_chart_exists(xls_sheet_t* sheet, int32_t index) {
  if (sheet == nullptr) return false;
  if (xls_is_xlx(sheet)) return cel_cache_chart_at(sheet, index) != nullptr;
  uint32_t bof = 0;
  return xls_chart_position(sheet, index, &bof) == NO_ERROR;
}

// On failure the caller must still look at *caller_frees: it is false while nothing was read, and
// true from the moment the reader may have put memory into the model.
BrmResult xls_read_chart(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index) {
  if (sheet == nullptr || chart == nullptr || caller_frees == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_read_chart(sheet, chart, caller_frees, index);
  *caller_frees = false;
  uint32_t bof = 0, records = 0;
  BrmResult rc = ChartRecordsStart(sheet, index, &bof, &records);
  if (rc != NO_ERROR) return rc;
  xls_file* wb = sheet->workbook;
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  current_wb_scope scope(wb);
  // A model that already has an allocator keeps it; otherwise it takes the workbook's pool.
  if (chart->memory.alloc == nullptr) cel_chart_init(chart, &wb->pool);
  *caller_frees = true;
  rc = cel_xls_read_chart_records(sheet, &wb->pool, wb->stream, records, buffer.data(), chart);
  // A chart sheet's chart fills the sheet and has no drawing shape to look for.
  if (rc != NO_ERROR || sheet->type == kChartSheet) return rc;
  cel_shape_info_t shape{};
  // The chart itself is already read here, so an error from the walk still leaves a model to free.
  if ((rc = AnchorBefore(sheet, bof, &shape)) != NO_ERROR || shape.kind == 0) return rc;
  chart->anchor.kind = shape.kind;
  // The order is column, x, row, y for the first corner, then the same for the last.
  const uint32_t words[8] = {shape.first_column, shape.first_x, shape.first_row, shape.first_y,
                             shape.last_column,  shape.last_x,  shape.last_row,  shape.last_y};
  for (int k = 0; k < 8; ++k) chart->anchor.words[k] = words[k];
  return NO_ERROR;
}

BrmResult xls_read_chart_to_draw(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index) {
  if (sheet == nullptr || chart == nullptr || caller_frees == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_read_chart_to_draw(sheet, chart, caller_frees, index);
  return xls_read_chart(sheet, chart, caller_frees, index);
}

BrmResult xls_get_embedded_chart_anchor(xls_sheet_t* sheet, int32_t index, cel_chart_anchor_t* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) {
    const cel_cache_chart_t* entry = cel_cache_chart_at(sheet, index);
    if (entry == nullptr) return generalErrInvalidParameter;
    *out = entry->anchor;
    return NO_ERROR;
  }
  // The binary anchor costs a full read of the chart, as the read is what finds the shape.
  cel_chart_t chart{};
  cel_chart_init(&chart, &sheet->workbook->pool);
  bool frees = false;
  const BrmResult rc = xls_read_chart(sheet, &chart, &frees, index);
  if (rc == NO_ERROR) *out = chart.anchor;
  // Freed whatever the result, since the model was initialised above; *out already holds its copy.
  xls_free_chart(&chart);
  return rc;
}

BrmResult xls_chart_type_unsupported(xls_sheet_t* sheet, int32_t index, bool* unsupported) {
  if (sheet == nullptr || unsupported == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_chart_type_unsupported(sheet, index, unsupported);
  uint32_t bof = 0, records = 0;
  const BrmResult rc = ChartRecordsStart(sheet, index, &bof, &records);
  if (rc != NO_ERROR) return rc;
  xls_file* wb = sheet->workbook;
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  return cel_xls_chart_type_unsupported(sheet, &wb->pool, wb->stream, records, buffer.data(), unsupported);
}

BrmResult xls_get_embedded_chart_name(xls_sheet_t* sheet, uint32_t index, uint16_t** name) {
  if (sheet == nullptr || name == nullptr) return generalErrNULLPointer;
  *name = nullptr;
  // This bound also covers the cache lookup below, whose result is dereferenced without a null
  // test.
  if (index >= xls_get_embedded_chart_count(xls_wb_from_sheet(sheet), sheet)) return generalErrInvalidParameter;
  cel_chart_t chart{};
  bool frees = false;
  BrmResult rc = NO_ERROR;
  const uint16_t* title = nullptr;
  if (xls_is_xlx(sheet)) {
    // A package's chart is named by its frame or title without being parsed.
    title = cel_cache_chart_at(sheet, static_cast<int32_t>(index))->title.text;
  } else {
    cel_chart_init(&chart, &sheet->workbook->pool);
    rc = xls_read_chart(sheet, &chart, &frees, static_cast<int32_t>(index));
    title = chart.title.text;
  }
  if (rc == NO_ERROR && title != nullptr) {
    *name = ucs2_dup(title);
    if (*name == nullptr) rc = generalErrMemoryError;
  } else if (rc == NO_ERROR) {
    // Index 0 gives "Chart 1"; even a ten-digit number needs just 17 of the 32 units, terminator
    // included.
    uint16_t text[32];
    *name = ucs2_sprintf(text, 32, "Chart %u", index + 1) == 0 ? ucs2_dup(text) : nullptr;
    if (*name == nullptr) rc = generalErrMemoryError;
  }
  if (frees) xls_free_chart(&chart);
  return rc;
}
