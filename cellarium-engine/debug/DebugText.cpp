/*
 * Formats cells, references, XFs, journal commands and chart enums as text. A constructor picks a
 * capacity, the zeroed buffer is allocated, and print or a narrowing loop fills it. Larger
 * formatters build smaller ones as temporaries inside a print call, where their text lives until
 * that statement ends. Text that does not fit is cut, and a failed allocation shows up as a
 * substitute text from z().
 */
#include "cellarium-engine/debug/DebugText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/journal/LogCmd.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/view/ViewRect.h"

namespace {

constexpr uint32_t kLongestNarrowed = 255;
// Room for "<null>" and its terminator, which take 7 bytes.
constexpr uint32_t kNullCapacity = 21;
constexpr uint16_t kStyleXf = 0x0004;

// Indexed by the command's kind, so order matters: the null entries at 12, 13 and 19 keep the
// later names in place, such as "lc_hide_unhide" at 20.
const char* const kCommandNames[] = {
    "lc_open_file",   "lc_undo",        "lc_redo_undo",      "lc_clear_cells",   "lc_edit_cell",
    "lc_rename_sheet", "lc_insert_sheet", "lc_delete_sheet",   "lc_insert_cells",  "lc_delete_cells",
    "lc_fit_col",     "lc_change_cell_size", nullptr,          nullptr,            "lc_cut",
    "lc_copy",        "lc_paste_copy",  "lc_paste_cut",      "lc_format_cells",  nullptr,
    "lc_hide_unhide", "lc_freeze_unfreeze", "lc_protection",  "lc_sort",          "lc_insert_chart",
    "lc_edit_chart",
};

const char* const kValueRoles[] = {"CEL_CHART_Y_VALUE_ROLE", "CEL_CHART_X_VALUE_ROLE", "CEL_CHART_SERIES_LABEL_ROLE"};
const char* const kChartStates[] = {
    "CEL_CHART_CHART_STATE",   "CEL_CHART_AXIS_STATE",        "CEL_CHART_SERIES_STATE", "CEL_CHART_TEXT_STATE",
    "CEL_CHART_LEGEND_STATE",  "CEL_CHART_CHARTFORMAT_STATE", "CEL_CHART_FRAME_STATE",  "CEL_CHART_DROPBAR_STATE",
    "CEL_CHART_LINE_STATE",    "CEL_CHART_DATAFORMAT_STATE",  "CEL_CHART_PLOTAREA_STATE", "CEL_CHART_NO_STATE",
};
const char* const kAiPurposes[] = {"CEL_CHART_AI_LABELS", "CEL_CHART_AI_VALUES", "CEL_CHART_AI_CATEGORIES",
                                   "CEL_CHART_AI_BUBBLES"};
const char* const kAiTypes[] = {"CEL_CHART_AI_DEFAULT_CAT", "CEL_CHART_AI_DIRECT", "CEL_CHART_AI_LINKED"};

// N comes from the table itself, so a name appended to a table is accepted without changing a
// limit. A null entry gives the same result as an index out of range.
template <size_t N>
const char* NameOr(const char* const (&names)[N], long index, const char* other) {
  return index >= 0 && static_cast<size_t>(index) < N && names[index] != nullptr ? names[index] : other;
}

// Column letters into out (at least 3 bytes).
void ColumnLetters(uint32_t column, char* out) {
  if (column < 26) {
    out[0] = static_cast<char>('A' + column);
    out[1] = 0;
    return;
  }
  // Column 27 gives 27 / 26 - 1 = 0 and 27 % 26 = 1, so "AB"; column 255 gives 8 and 21, so "IV".
  // The outer % 26 keeps the first letter within A to Z, so three bytes are enough for any column.
  out[0] = static_cast<char>('A' + (column / 26 - 1) % 26);
  out[1] = static_cast<char>('A' + column % 26);
  out[2] = 0;
}

// A sheet pointer of a reference may be a marker (deleted sheet, whole workbook) rather than a sheet.
bool RealSheet(const xls_sheet_t* sheet) {
  // The markers are not null, so a null test alone would let them through to xls_sheet_name.
  return sheet != nullptr && sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK;
}

// The text must not be null. The limit is tested before the unit is read, so nothing past the
// first 255 units is touched.
uint32_t NarrowedLength(const uint16_t* text) {
  uint32_t length = 0;
  while (length < kLongestNarrowed && text[length] != 0) ++length;
  return length;
}

}  // namespace

// Zeroed memory makes the buffer an empty string from the start, which is what formatters that
// return early on null leave behind.
dbg_heapbuf::dbg_heapbuf(uint32_t size) : buffer_(static_cast<char*>(std::calloc(size, 1))), size_(size) {}

dbg_heapbuf::~dbg_heapbuf() { std::free(buffer_); }

const char* dbg_heapbuf::z() const { return buffer_ != nullptr ? buffer_ : "<out of mem>"; }

void dbg_text::print(const char* format, ...) {
  // size() is 0 when the allocation failed, so nothing is written through the null pointer.
  if (buffer_.size() == 0) return;
  va_list args;
  va_start(args, format);
  // Writes from the start of the buffer, so a second print replaces the first text instead of
  // adding to it.
  std::vsnprintf(buffer_.data(), buffer_.size(), format, args);
  va_end(args);
}

// The capacity is worked out before the body runs, so null has to be handled here as well as
// below. The extra 1 is for the terminator.
dbg_ucs2::dbg_ucs2(const uint16_t* text) : dbg_text(text == nullptr ? kNullCapacity : NarrowedLength(text) + 1) {
  if (text == nullptr) {
    print("%s", "<null>");
    return;
  }
  const uint32_t length = NarrowedLength(text);
  // The last byte stays zero and ends the text. With no buffer, size() is 0 and the loop never
  // runs. Only the low byte is kept, so 0x0141 comes out as 'A' (0x41).
  for (uint32_t k = 0; k < length && k + 1 < buffer_.size(); ++k) buffer_.data()[k] = static_cast<char>(text[k] & 0xFF);
}

xlsdbg_col_ref::xlsdbg_col_ref(uint32_t column) : dbg_text(128) {
  char letters[4];
  ColumnLetters(column, letters);
  print("%s", letters);
}

xlsdbg_ref::xlsdbg_ref(xls_sheet_t* sheet, uint32_t column, uint32_t row) : dbg_text(128) {
  char letters[4];
  ColumnLetters(column, letters);
  if (RealSheet(sheet)) {
    dbg_ucs2 name(xls_sheet_name(sheet));
    // Rows are counted from 0 but shown from 1: column 1, row 2 is B3.
    print("'%s'!%s%u", name.z(), letters, row + 1);
  } else {
    print("%s%u", letters, row + 1);
  }
}

xlsdbg_rect::xlsdbg_rect(const rect_t& rect) : dbg_text(64) {
  print("x1/y1 %d/%d x2/y2 %d/%d", rect.x1, rect.y1, rect.x2, rect.y2);
}

xlsdbg_xf::xlsdbg_xf(const biff_xf* xf) : dbg_text(512) {
  if (xf == nullptr) return;
  // The low four bits of type_protection hold flags and the rest the parent index: 0xFFF5 has bit
  // 0x0004 set and prints as "style_xf parent fffh".
  print("font %d number %d %s parent %xh used %xh", xf->font, xf->format,
        (xf->type_protection & kStyleXf) != 0 ? "style_xf" : "cell_xf", xf->type_protection >> 4u, xf->used);
}

xlsdbg_basic_value::xlsdbg_basic_value(const xls_basic_value_t* value) : dbg_text(512) {
  if (value == nullptr) return;
  switch (value->type) {
    case XLS_VALUE_EMPTY:
      print("bvt_empty");
      return;
    case XLS_VALUE_INTEGER:
      print("bvt_long: %ld", static_cast<long>(value->integer));
      return;
    case XLS_VALUE_NUMBER:
      print("bvt_double: %g", value->number);
      return;
    case XLS_VALUE_TEXT:
      // A null text is shown as '<null>', because dbg_ucs2 handles it.
      print("bvt_string: '%s'", dbg_ucs2(value->text).z());
      return;
    case XLS_VALUE_ERROR:
      print("bvt_error: %s", dbg_ucs2(xls_error_str(value->error, nullptr)).z());
      return;
    case XLS_VALUE_BOOLEAN:
      print("bvt_bool: %s", value->boolean != 0 ? "true" : "false");
      return;
    case XLS_VALUE_ARRAY:
      print("bvt_array");
      return;
    default:
      print("unexpected value type %u", value->type);
  }
}

xlsdbg_value::xlsdbg_value(const xls_value_t* value) : dbg_text(512) {
  if (value == nullptr) return;
  switch (value->kind) {
    case XLS_KIND_CONSTANT:
      print("basic: %s", xlsdbg_basic_value(&value->constant).z());
      return;
    case XLS_KIND_FORMULA:
      // Shows only the cached result; the formula itself is not printed.
      print("vt_expr: cache %s", xlsdbg_basic_value(&value->formula.cached).z());
      return;
    case XLS_KIND_RANGE:
      if (value->range == nullptr) return;
      // Each end carries its own sheet, so the name appears twice: 'Data'!A1 to 'Data'!B3.
      print("vt_range %s to %s",
            xlsdbg_ref(value->range->first.sheet, static_cast<uint32_t>(value->range->first.column),
                       static_cast<uint32_t>(value->range->first.row)).z(),
            xlsdbg_ref(value->range->second.sheet, static_cast<uint32_t>(value->range->second.column),
                       static_cast<uint32_t>(value->range->second.row)).z());
      return;
    default:
      print("unexpected value type %u", value->kind);
  }
}

xlsdbg_log_command::xlsdbg_log_command(const log_cmd* command) : dbg_text(512) {
  if (command == nullptr) return;
  // The null fallback tells a missing name from a found one, so the number can be printed instead:
  // kind 12 gives "unknown cmd 12".
  const char* name = NameOr(kCommandNames, static_cast<long>(command->kind), nullptr);
  if (name != nullptr) {
    print("%s", name);
  } else {
    print("unknown cmd %u", static_cast<uint32_t>(command->kind));
  }
}

celdbg_chart_value_role::celdbg_chart_value_role(int role) : dbg_text(64) {
  print("%s", NameOr(kValueRoles, role, "<unknown role>"));
}

celdbg_chart_state::celdbg_chart_state(int state) : dbg_text(64) {
  print("%s", NameOr(kChartStates, state, "<unknown state>"));
}

celdbg_chart_ai_purpose::celdbg_chart_ai_purpose(uint8_t purpose) : dbg_text(64) {
  // Four purposes are named, so 3 gives "CEL_CHART_AI_BUBBLES" and 4 the fallback.
  print("%s", NameOr(kAiPurposes, purpose, "<unknown_purpose>"));
}

celdbg_chart_ai_type::celdbg_chart_ai_type(uint8_t type) : dbg_text(64) {
  print("%s", NameOr(kAiTypes, type, "<unknown_type>"));
}
