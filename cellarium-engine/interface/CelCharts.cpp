// Chart entry points: chart-info objects that describe a chart sheet's chart or an embedded chart,
// their accessors, and the count, names and places of a worksheet's embedded charts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"

// The setters change this description alone; the workbook's chart changes when the object goes
// through cel_chart_commit_chart_info or cel_chart_insert_chart_sheet. The file and sheet pointers
// are borrowed, while the titles and series data in the description are released with the object.
struct cel_chart_info {
  cel_file* file;
  xls_sheet_t* sheet;
  int32_t chart;  // the embedded chart's index, or -1 for a chart sheet's own
  cel_xls_write_chart_data_t description;
};

namespace {

constexpr uint32_t kChartSheet = 2;  // xls_sheet_type
// A double, so that the division in Pixels keeps fractions of an inch.
constexpr double kEmuPerInch = 914400.0;

// Asked through the store: a package workbook's sheet keeps its type in the cached model.
bool IsChartSheet(xls_sheet_t* sheet) { return sheet != nullptr && xls_sheet_type(sheet) == kChartSheet; }

// Makes an object that describes no chart yet: its data range has both corners at row 0, column 0
// of the given sheet, and it counts one chart group. The caller owns it and gives it back through
// cel_chart_release_chart_info.
BrmResult NewInfo(cel_file* file, xls_sheet_t* sheet, cel_chart_info** out) {
  // Zeroed memory matters: CopyTitle frees the title it replaces, so a title never set has to be
  // null.
  auto* info = static_cast<cel_chart_info*>(std::calloc(1, sizeof(cel_chart_info)));
  if (info == nullptr) return generalErrMemoryError;
  info->file = file;
  info->sheet = sheet;
  info->chart = kChartSheetOwn;
  info->description.range.first.sheet = info->description.range.second.sheet = sheet;
  info->description.group_count = 1;
  *out = info;
  return NO_ERROR;
}

// Fills a new object from the sheet's chart through the sheet view, which shows that chart for the
// fill and none afterwards.
// A combination chart is described by its chart group of that index (-1: the one it reports its
// type from).
BrmResult Describe(cel_file* file, xls_sheet_t* sheet, int32_t chart, cel_chart_info* info, int32_t group = -1) {
  // Stored before anything can fail, because cel_chart_set_chart_group and
  // cel_chart_commit_chart_info later use it to find the same chart again.
  info->chart = chart;
  if (file->table == nullptr) return generalErrNULLPointer;
  file->table->set_embedded_chart_display(chart);
  const BrmResult rc = file->table->fill_chart_details(sheet, chart, &info->description, group);
  // Runs whether or not the fill succeeded, so a failed description does not leave the view
  // showing the embedded chart.
  file->table->set_embedded_chart_display(kNoEmbeddedChart);
  return rc;
}

// Replaces an owned title with a terminated copy of length units, so the caller's text needs no
// terminator. A null text with length 0 is accepted and stores an empty title, not a null one.
BrmResult CopyTitle(const uint16_t* text, int32_t length, uint16_t** title) {
  if (text == nullptr && length > 0) return generalErrNULLPointer;
  if (length < 0) return generalErrInvalidParameter;
  // The sum is made in size_t, so the largest int32_t length does not overflow when the terminator
  // is added: 3 units take 4 * 2 = 8 bytes.
  uint16_t* copy = static_cast<uint16_t*>(std::malloc((size_t(length) + 1) * sizeof(uint16_t)));
  if (copy == nullptr) return generalErrMemoryError;
  if (length > 0) std::memcpy(copy, text, size_t(length) * sizeof(uint16_t));
  copy[length] = 0;
  // The old title goes only once the copy is complete. A failed allocation therefore leaves it in
  // place, and the text passed in may even be the old title itself.
  std::free(*title);
  *title = copy;
  return NO_ERROR;
}

// Shared end of the four title getters. A title that was never set reads as an empty text, not as
// an error. Three of the getters pass a null title for a null info and leave the refusal to the
// check here.
BrmResult GetTitle(const cel_chart_info* info, const uint16_t* title, uint16_t* buffer, uint16_t* capacity) {
  if (info == nullptr || capacity == nullptr) return generalErrNULLPointer;
  static const uint16_t kEmpty[1] = {0};
  const uint16_t* text = title != nullptr ? title : kEmpty;
  cel_copy_text_limited(text, ucs2_len(text), buffer, capacity);
  return NO_ERROR;
}

// The file checks every sheet entry point makes: an instance, a document, a listed sheet.
BrmResult Enter(cel_file* file, int32_t listed, xls_sheet_t** sheet) {
  // The order decides which error the program sees: a null file first, then a missing document,
  // then a sheet number that is not listed. In the last case *sheet has been set to null.
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  *sheet = cel_listed_sheet(file, listed);
  return *sheet == nullptr ? generalErrInvalidParameter : NO_ERROR;
}

// The range as a rectangle of its sheet, corners in order; false when it leaves the sheet.
bool RangeOnSheet(const xls_range_ref_t& r, xls_orange* out) {
  // Both corners are checked before any value is narrowed to 16 bits below; without this a column
  // or row beyond the sheet could wrap to a different cell. The corners may come in either order:
  // row 4, column 1 to row 1, column 0 becomes rows 1 to 4, columns 0 to 1. The sheets named in
  // the corners are not looked at, so callers pass the data sheet on separately.
  for (const xls_cell_ref_t* end : {&r.first, &r.second}) {
    if (!cel_valid_column(end->column) || !cel_valid_row(end->row)) return false;
  }
  out->first_row = static_cast<uint16_t>(std::min(r.first.row, r.second.row));
  out->last_row = static_cast<uint16_t>(std::max(r.first.row, r.second.row));
  out->first_column = static_cast<uint16_t>(std::min(r.first.column, r.second.column));
  out->last_column = static_cast<uint16_t>(std::max(r.first.column, r.second.column));
  return true;
}

// Drops the fraction of a pixel: at 96 dpi, 914400 EMU give 96 pixels and 1000000 EMU give 104,
// from 104.99.
uint32_t Pixels(uint32_t emu, int32_t dpi) { return static_cast<uint32_t>(emu / kEmuPerInch * dpi); }

// The point of a cell corner word pair (column, offset, row, offset) on the sheet view, in pixels;
// false for a cell beyond the sheet, which only a damaged drawing names.
bool CornerPoint(cel_file* file, const uint32_t* corner, int32_t* x, int32_t* y) {
  // Checked before the view is asked for a position, and before *x and *y are written.
  if (!cel_valid_column(int32_t(corner[0])) || !cel_valid_row(int32_t(corner[2]))) return false;
  int32_t cw = 0, ch = 0;
  // The words put the column first, but the rectangle is built row first, hence indexes 2, 0, 2, 0
  // for a single cell. Its size is not needed; the two offsets, in EMU, are then added to its top
  // left point.
  cel_range_bounds(file, cell_rect_t{int32_t(corner[2]), int32_t(corner[0]), int32_t(corner[2]), int32_t(corner[0])}, x,
                   y, &cw, &ch);
  *x += int32_t(Pixels(corner[1], file->dpi));
  *y += int32_t(Pixels(corner[3], file->dpi));
  return true;
}

// A grouped chart's edges: its shares of the rectangle its group spans between the anchor's cells.
bool GroupedRectangle(cel_file* file, const cel_chart_anchor_t& anchor, int32_t* left, int32_t* top, int32_t* width,
                      int32_t* height) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The group's words hold two corners of four words each: the top left one at 0 and the bottom
  // right one at 4.
  if (!CornerPoint(file, anchor.group_words, &x0, &y0) || !CornerPoint(file, anchor.group_words + 4, &x1, &y1)) {
    return false;
  }
  // Finds the point at a given share of the way between two edges: from 100 to 300, a quarter of
  // kChartShareWhole gives 150. The product is taken in double, as it could overflow 32 bits.
  // Width and height are then differences of rounded edges, so left plus width lands exactly on
  // the rounded right edge.
  auto along = [](int32_t from, int32_t to, int32_t share) {
    return from + int32_t(std::llround(double(to - from) * share / kChartShareWhole));
  };
  *left = along(x0, x1, anchor.shares[0]);
  *top = along(y0, y1, anchor.shares[1]);
  *width = along(x0, x1, anchor.shares[2]) - *left;
  *height = along(y0, y1, anchor.shares[3]) - *top;
  return true;
}

}  // namespace

extern "C" {

// Gives a blank object to be filled by the setters and handed to cel_chart_insert_chart_sheet. It
// reads no chart, so unlike the two functions that follow it neither switches sheets nor calls
// Describe, and the sheet may be an ordinary worksheet.
cel_result cel_chart_create_chart_info(cel_file* file, int32_t sheet, cel_chart_info** out) {
  if (file == nullptr || out == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  return NewInfo(file, target, out);
}

cel_result cel_chart_get_chart_info(cel_file* file, int32_t sheet, cel_chart_info** out) {
  cel_call_scope call(file, true);
  if (out == nullptr) return generalErrNULLPointer;
  xls_sheet_t* target = nullptr;
  BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  cel_sheet_switch active(file);
  // Describe fills the object through the sheet view, so the target is made the active sheet
  // first.
  if ((rc = active.to(target)) != NO_ERROR) return rc;
  if (!IsChartSheet(target)) return generalErrInvalidParameter;
  if ((rc = NewInfo(file, target, out)) != NO_ERROR) return rc;
  // If this fails, *out already holds the new object, which the caller still has to release.
  return Describe(file, target, kChartSheetOwn, *out);
}

cel_result cel_chart_get_embedded_chart_info(cel_file* file, int32_t sheet, int32_t index, cel_chart_info** out) {
  cel_call_scope call(file, true);
  if (out == nullptr) return generalErrNULLPointer;
  xls_sheet_t* target = nullptr;
  BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  // The sign is tested before the cast to unsigned, and the last valid index is the count less
  // one. As above, a failure in Describe leaves an object in *out for the caller to release.
  if (index < 0 || uint32_t(index) >= xls_get_embedded_chart_count(file->workbook, target)) {
    return generalErrInvalidParameter;
  }
  cel_sheet_switch active(file);
  if ((rc = active.to(target)) != NO_ERROR) return rc;
  if ((rc = NewInfo(file, target, out)) != NO_ERROR) return rc;
  return Describe(file, target, index, *out);
}

// Takes the address of the caller's pointer and sets it to null, so a second release through the
// same variable does nothing. The description is freed first, since its data can be reached only
// through the object.
cel_result cel_chart_release_chart_info(cel_chart_info** info) {
  if (info == nullptr) return generalErrNULLPointer;
  if (*info != nullptr) cel_chart_free_write_data(&(*info)->description);
  std::free(*info);
  *info = nullptr;
  return NO_ERROR;
}

cel_result cel_chart_get_type(cel_chart_info* info, int32_t* type) {
  if (info == nullptr || type == nullptr) return generalErrNULLPointer;
  *type = static_cast<int32_t>(cel_chart_write_data_type(&info->description));
  return NO_ERROR;
}

cel_result cel_chart_set_type(cel_chart_info* info, int32_t type) {
  if (info == nullptr) return generalErrNULLPointer;
  // Valid types run from 0 to CHART_TYPE_COUNT - 1; negatives are refused before the cast could
  // turn them into large unsigned numbers.
  if (type < 0 || type >= int32_t(CHART_TYPE_COUNT)) return generalErrInvalidParameter;
  cel_chart_set_write_data_type(&info->description, uint32_t(type));
  return NO_ERROR;
}

cel_result cel_chart_get_series_direction(cel_chart_info* info, int32_t* direction) {
  if (info == nullptr || direction == nullptr) return generalErrNULLPointer;
  // A direction above CHART_SERIES_IN_COLUMNS is not reported: *direction keeps the caller's value
  // and the result is still NO_ERROR, so a caller that must tell the cases apart sets it
  // beforehand.
  if (info->description.direction <= CHART_SERIES_IN_COLUMNS) *direction = int32_t(info->description.direction);
  return NO_ERROR;
}

cel_result cel_chart_set_series_direction(cel_chart_info* info, int32_t direction) {
  if (info == nullptr) return generalErrNULLPointer;
  if (direction != CHART_SERIES_IN_ROWS && direction != CHART_SERIES_IN_COLUMNS) return generalErrInvalidParameter;
  // Changes this one field and leaves the listed series as they are; cel_chart_set_data_range is
  // the call that generates series.
  info->description.direction = uint32_t(direction);
  return NO_ERROR;
}

cel_result cel_chart_get_series_count(cel_chart_info* info, int32_t* count) {
  if (info == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = info->description.series_count;
  return NO_ERROR;
}

cel_result cel_chart_get_chart_group_count(cel_chart_info* info, int32_t* count) {
  if (info == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = int32_t(info->description.group_count);
  return NO_ERROR;
}

cel_result cel_chart_get_chart_group(cel_chart_info* info, int32_t* group) {
  if (info == nullptr || group == nullptr) return generalErrNULLPointer;
  *group = info->description.group;
  return NO_ERROR;
}

// Describes the same chart again through another of its groups. For a combination chart this
// replaces the whole description, so titles, type or range set but not yet committed are lost.
// With a single group the call returns early and leaves such changes alone.
cel_result cel_chart_set_chart_group(cel_file* file, cel_chart_info* info, int32_t group) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (info == nullptr || info->sheet == nullptr) return generalErrNULLPointer;
  if (group < 0 || uint32_t(group) >= info->description.group_count) return generalErrInvalidParameter;
  // Only a combination chart has another group to describe.
  if (info->description.group_count < 2) return NO_ERROR;
  cel_sheet_switch active(file);
  const BrmResult rc = active.to(info->sheet);
  if (rc != NO_ERROR) return rc;
  // Frees the titles and series of the old group before Describe writes the new ones over them.
  cel_chart_free_write_data(&info->description);
  return Describe(file, info->sheet, info->chart, info, group);
}

cel_result cel_chart_get_series_color(cel_chart_info* info, int32_t index, uint8_t* rgb) {
  if (info == nullptr || rgb == nullptr) return generalErrNULLPointer;
  if (index < 0 || index >= info->description.series_count) return generalErrInvalidParameter;
  // The index was checked against series_count, the length this array is read by; rgb needs room
  // for three bytes.
  const DRGBValue& colour = info->description.series_colours[index];
  rgb[0] = colour.red;
  rgb[1] = colour.green;
  rgb[2] = colour.blue;
  return NO_ERROR;
}

cel_result cel_chart_get_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity) {
  return GetTitle(info, info != nullptr ? info->description.title : nullptr, buffer, capacity);
}

cel_result cel_chart_get_xaxis_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity) {
  return GetTitle(info, info != nullptr ? info->description.x_title : nullptr, buffer, capacity);
}

cel_result cel_chart_get_yaxis_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity) {
  return GetTitle(info, info != nullptr ? info->description.y_title : nullptr, buffer, capacity);
}

cel_result cel_chart_get_series_title(cel_chart_info* info, int32_t index, uint16_t* buffer, uint16_t* capacity) {
  // Checked here as well as in GetTitle, because the series count and title array are read before
  // GetTitle is called.
  if (info == nullptr || capacity == nullptr) return generalErrNULLPointer;
  if (index < 0 || index >= info->description.series_count) return generalErrInvalidParameter;
  return GetTitle(info, info->description.series_titles[index], buffer, capacity);
}

cel_result cel_chart_set_title(cel_chart_info* info, const uint16_t* text, int32_t length) {
  if (info == nullptr) return generalErrNULLPointer;
  return CopyTitle(text, length, &info->description.title);
}

cel_result cel_chart_set_xaxis_title(cel_chart_info* info, const uint16_t* text, int32_t length) {
  if (info == nullptr) return generalErrNULLPointer;
  return CopyTitle(text, length, &info->description.x_title);
}

cel_result cel_chart_set_yaxis_title(cel_chart_info* info, const uint16_t* text, int32_t length) {
  if (info == nullptr) return generalErrNULLPointer;
  return CopyTitle(text, length, &info->description.y_title);
}

cel_result cel_chart_set_series_title(cel_chart_info* info, int32_t index, const uint16_t* text, int32_t length) {
  if (info == nullptr) return generalErrNULLPointer;
  if (index < 0 || index >= info->description.series_count) return generalErrInvalidParameter;
  // Replaces the title inside the description's own array, so the number of series stays the same.
  return CopyTitle(text, length, &info->description.series_titles[index]);
}

cel_result cel_chart_get_data_range(cel_chart_info* info, int32_t* first_sheet, cel_cell_reference* first,
                                    int32_t* last_sheet, cel_cell_reference* last) {
  if (info == nullptr || first_sheet == nullptr || first == nullptr || last_sheet == nullptr || last == nullptr) {
    return generalErrNULLPointer;
  }
  const xls_range_ref_t& r = info->description.range;
  // Turns a sheet pointer into the number the program uses, which counts listed sheets rather than
  // the workbook's own. A null sheet stands for the object's sheet. A sheet not found in the
  // workbook gives the count of listed sheets, one past the last valid number: 3 when sheets 0 to
  // 2 are listed.
  auto listed = [info](xls_sheet_t* sheet) {
    xls_file* wb = info->file != nullptr ? info->file->workbook : nullptr;
    const int32_t index = wb != nullptr ? xls_sheet_index(wb, sheet != nullptr ? sheet : info->sheet) : -1;
    return index >= 0 ? cel_workbook_to_listed(info->file, uint32_t(index))
                      : static_cast<int32_t>(info->file->listed_sheets.count);
  };
  *first_sheet = listed(r.first.sheet);
  *last_sheet = listed(r.second.sheet != nullptr ? r.second.sheet : r.first.sheet);
  *first = cel_cell_reference{r.first.column, r.first.row};
  *last = cel_cell_reference{r.second.column, r.second.row};
  return NO_ERROR;
}

cel_result cel_chart_set_data_range(cel_chart_info* info, int32_t first_sheet, int32_t last_sheet,
                                    const cel_cell_reference* first, const cel_cell_reference* last) {
  if (info == nullptr || first == nullptr || last == nullptr) return generalErrNULLPointer;
  cel_file* file = info->file;
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* from = cel_listed_sheet(file, first_sheet);
  xls_sheet_t* to = cel_listed_sheet(file, last_sheet);
  if (from == nullptr || to == nullptr) return generalErrInvalidParameter;
  // All checks come before the description is touched, so a refused range leaves the previous one
  // in place.
  if (!cel_valid_column(first->column) || !cel_valid_row(first->row) || !cel_valid_column(last->column) ||
      !cel_valid_row(last->row)) {
    return generalErrInvalidParameter;
  }
  // The corners are kept as given, even in reverse order; RangeOnSheet sorts them when the chart
  // is committed or inserted. The series are then generated anew for the range, so series titles
  // are best set after this call.
  xls_range_ref_t& r = info->description.range;
  r.first = xls_cell_ref_t{from, first->row, first->column, 0, 0};
  r.second = xls_cell_ref_t{to, last->row, last->column, 0, 0};
  return cel_chart_autogen_series(&info->description);
}

cel_result cel_chart_commit_chart_info(cel_file* file, cel_chart_info* info) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (info == nullptr || info->sheet == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  cel_sheet_switch active(file);
  BrmResult rc = active.to(info->sheet);
  if (rc != NO_ERROR) return rc;
  // An object from cel_chart_create_chart_info also carries kChartSheetOwn, even for a worksheet.
  // Such an object has no existing chart to edit and is refused here.
  if (info->chart == kChartSheetOwn && !IsChartSheet(info->sheet)) return generalErrInvalidParameter;
  const cel_xls_write_chart_data_t& d = info->description;
  xls_orange range{};
  if (!RangeOnSheet(d.range, &range)) return generalErrInvalidParameter;
  // The command takes one data sheet: that of the range's first corner, or the chart's own sheet
  // when the corner names none.
  xls_sheet_t* data = d.range.first.sheet != nullptr ? d.range.first.sheet : info->sheet;
  // The journal names a chart by a non-negative index: a chart sheet's own chart is its chart 0.
  const int32_t index = info->chart == kChartSheetOwn ? 0 : info->chart;
  // The group is passed on only for a combination chart; -1 tells the command that there is none
  // to choose.
  rc = xls_do_edit_chart(file->cmd, static_cast<int32_t>(cel_chart_write_data_type(&d)), index, data, range,
                         d.title, d.x_title, d.y_title, d.direction == CHART_SERIES_IN_ROWS, d.series_titles,
                         d.series_count, d.group_count > 1 ? d.group : -1);
  // After a failed edit the description is kept, so the program's changes are still in the object.
  if (rc != NO_ERROR) return rc;
  // The edited chart is described again through the group that was edited, where it still has it.
  const int32_t group = d.group;
  // d refers to this same description, which is why the group was copied out before the free.
  cel_chart_free_write_data(&info->description);
  return Describe(file, info->sheet, info->chart, info, group);
}

// Inserts a chart sheet built from the description. The data sheet is the one named by the sheet
// argument, not the one stored in the range. The object is not filled again afterwards; the new
// chart is described through cel_chart_get_chart_info.
cel_result cel_chart_insert_chart_sheet(cel_file* file, int32_t sheet, cel_chart_info* info) {
  cel_call_scope call(file, true);
  xls_sheet_t* data = nullptr;
  BrmResult rc = Enter(file, sheet, &data);
  if (rc != NO_ERROR) return rc;
  if (info == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  const cel_xls_write_chart_data_t& d = info->description;
  xls_orange range{};
  if (!RangeOnSheet(d.range, &range)) return generalErrInvalidParameter;
  rc = xls_do_insert_chart(file->cmd, static_cast<int32_t>(cel_chart_write_data_type(&d)), data, range, d.title,
                           d.x_title, d.y_title, d.direction == CHART_SERIES_IN_ROWS, d.series_titles,
                           d.series_count, file->locale);
  // The sheet list is rebuilt even when the command failed, and the command's error takes
  // precedence over one from the rebuild.
  const BrmResult listed = cel_file_list_sheets(file);
  return rc != NO_ERROR ? rc : listed;
}

cel_result cel_chart_is_chart_sheet(cel_file* file, int32_t sheet, int32_t* chart) {
  cel_call_scope call(file, true);
  xls_sheet_t* target = nullptr;
  const BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  // Tested after Enter, so a missing document is reported ahead of a null result pointer.
  if (chart == nullptr) return generalErrNULLPointer;
  *chart = IsChartSheet(target) ? 1 : 0;
  return NO_ERROR;
}

cel_result cel_chart_embedded_chart_count(cel_file* file, int32_t sheet, int32_t* count) {
  cel_call_scope call(file, true);
  xls_sheet_t* target = nullptr;
  const BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  if (count == nullptr) return generalErrNULLPointer;
  *count = static_cast<int32_t>(xls_get_embedded_chart_count(file->workbook, target));
  return NO_ERROR;
}

cel_result cel_chart_embedded_chart_name(cel_file* file, int32_t sheet, int32_t index, uint16_t* buffer,
                                         uint16_t* capacity) {
  cel_call_scope call(file, true);
  xls_sheet_t* target = nullptr;
  BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  if (capacity == nullptr) return generalErrNULLPointer;
  if (index < 0 || uint32_t(index) >= xls_get_embedded_chart_count(file->workbook, target)) {
    return generalErrInvalidParameter;
  }
  uint16_t* name = nullptr;
  if ((rc = xls_get_embedded_chart_name(target, uint32_t(index), &name)) != NO_ERROR) return rc;
  // A chart without a name text is an error here, unlike an unset title, which reads as empty.
  if (name == nullptr) return generalErrNULLPointer;
  cel_copy_text_limited(name, ucs2_len(name), buffer, capacity);
  // The name was allocated for this call, so it is freed once copied to the caller's buffer.
  std::free(name);
  return NO_ERROR;
}

// Gives the chart's place on the sheet view in pixels at the file's dpi, whichever of the three
// anchor kinds the drawing uses.
cel_result cel_chart_embedded_get_anchor(cel_file* file, int32_t sheet, int32_t index, int32_t* left, int32_t* top,
                                         int32_t* width, int32_t* height) {
  cel_call_scope call(file, true);
  xls_sheet_t* target = nullptr;
  BrmResult rc = Enter(file, sheet, &target);
  if (rc != NO_ERROR) return rc;
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr || file->table == nullptr) {
    return generalErrNULLPointer;
  }
  cel_sheet_switch active(file);
  if ((rc = active.to(target)) != NO_ERROR) return rc;
  // Has to come before CornerPoint, which takes cell positions from the view; a stale view would
  // give outdated ones.
  cel_refresh_stale_view(file);
  cel_chart_anchor_t anchor{};
  if ((rc = xls_get_embedded_chart_anchor(target, index, &anchor)) != NO_ERROR) return rc;
  const uint32_t* w = anchor.words;
  const int32_t dpi = file->dpi;
  switch (anchor.kind) {
    // Kind 1 is tied to no cell: its words are left, top, width and height in EMU, so 1828800 at
    // 96 dpi is 192 pixels.
    case 1:
      *left = int32_t(Pixels(w[0], dpi));
      *top = int32_t(Pixels(w[1], dpi));
      *width = int32_t(Pixels(w[2], dpi));
      *height = int32_t(Pixels(w[3], dpi));
      return NO_ERROR;
    case 2:
    // Kinds 2 and 3 both begin with a top left cell corner in words 0 to 3. Kind 2 follows it with
    // a width and height in EMU, kind 3 with a second corner in words 4 to 7.
    case 3: {
      // Anchor cells beyond the sheet come from a damaged drawing: their edges do not exist.
      const bool two = anchor.kind == 3;
      if (two && anchor.grouped != 0) {
        return GroupedRectangle(file, anchor, left, top, width, height) ? NO_ERROR : generalErrInvalidParameter;
      }
      int32_t x = 0, y = 0;
      // The second corner is worked out only for kind 3, as words 4 and 5 are sizes in kind 2. If
      // only that corner is refused, *left and *top have already been written, so the results
      // count only with NO_ERROR.
      if (!CornerPoint(file, w, left, top) || (two && !CornerPoint(file, w + 4, &x, &y))) {
        return generalErrInvalidParameter;
      }
      if (!two) {
        *width = int32_t(Pixels(w[4], dpi));
        *height = int32_t(Pixels(w[5], dpi));
        return NO_ERROR;
      }
      *width = x - *left;
      *height = y - *top;
      return NO_ERROR;
    }
    default: return generalErrInvalidParameter;
  }
}

}  // extern "C"
