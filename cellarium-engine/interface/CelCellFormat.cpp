// Cell-format objects: the attributes the selection's cells share, read cell by cell in effect but
// walking only the cells that exist and the rows and columns that carry formats, and the changes the
// program asks for, handed to the format command as they are.
#include "cellarium-engine/interface/CelCellFormat.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelNumberFormat.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

constexpr BrmResult kMixed = 0x07370014;  // generalErrIndeterminateValue
constexpr uint16_t kBoldWeight = 700;
constexpr uint16_t kFontItalic = 0x0002;
constexpr uint8_t kAlignmentMask = 0x07;
constexpr uint32_t kLastAlignment = 3;

// One cell's attributes as the object reports them; the texts are the workbook's.
struct Attributes {
  uint8_t bold, italic, underline, locked, wrap;
  const uint16_t* font_name;
  int32_t size;
  uint8_t font_colour[3];
  uint8_t fill_colour[3];
  uint32_t alignment;
  const uint16_t* number_format;
};

void PutRgb(const DRGBValue& colour, uint8_t* rgb) {
  rgb[0] = colour.red;
  rgb[1] = colour.green;
  rgb[2] = colour.blue;
}

// The attributes of an XF: a cell's (completed from its style) or a row's or column's.
BrmResult ReadAttributes(cel_file* file, xls_sheet_t* sheet, uint16_t xf, bool of_cell, Attributes* out) {
  xls_read_cell_info info{};
  info.flags = kReadNumberFormat | kReadFont | kReadXf | kReadFill;
  const BrmResult rc = xls_read_xf(sheet, xf, of_cell, &info, file->locale);
  if (rc != NO_ERROR) return rc;
  *out = Attributes{};
  // Without a font the name stays null and the style fields and size keep the 0 from the clearing
  // above.
  if (info.font != nullptr) {
    out->bold = info.font->weight >= kBoldWeight ? 1 : 0;
    out->italic = (info.font->options & kFontItalic) != 0 ? 1 : 0;
    out->underline = info.font->underline != 0 ? 1 : 0;
    out->font_name = info.font->name;
    // Heights are in twentieths of a point: 240 gives 12. The division drops fractions, so 210
    // (10.5 points) reads as 10.
    out->size = info.font->height / 20;
  }
  out->locked = (info.type_protection & kXfLocked) != 0 ? 1 : 0;
  out->wrap = (info.alignment & kXfWrap) != 0 ? 1 : 0;
  out->alignment = info.alignment & kAlignmentMask;
  out->number_format = info.format;
  PutRgb(info.font_colour, out->font_colour);
  PutRgb(info.background_colour, out->fill_colour);
  return NO_ERROR;
}

bool SameText(const uint16_t* a, const uint16_t* b) { return ucs2_cmp(a, b) == 0; }

// Raises the mixed marker of every attribute in which a differs from the first cell's.
void MarkDifferences(const Attributes& first, const Attributes& a, cel_cell_format* f) {
  // Markers are ORed, so one raised earlier, here or by TakeFirst, stays raised. Comparing with
  // the first cell alone is enough: cells that all equal it also equal one another.
  f->alignment_mixed |= first.alignment != a.alignment ? 1 : 0;
  f->number_format_mixed |= SameText(first.number_format, a.number_format) ? 0 : 1;
  f->wrap_mixed |= first.wrap != a.wrap ? 1 : 0;
  f->locked_mixed |= first.locked != a.locked ? 1 : 0;
  f->bold_mixed |= first.bold != a.bold ? 1 : 0;
  f->italic_mixed |= first.italic != a.italic ? 1 : 0;
  f->underline_mixed |= first.underline != a.underline ? 1 : 0;
  f->font_name_mixed |= SameText(first.font_name, a.font_name) ? 0 : 1;
  f->size_mixed |= first.size != a.size ? 1 : 0;
  f->font_colour_mixed |= std::memcmp(first.font_colour, a.font_colour, 3) != 0 ? 1 : 0;
  f->fill_colour_mixed |= std::memcmp(first.fill_colour, a.fill_colour, 3) != 0 ? 1 : 0;
}

// Compares the selection's cells with its first, each distinct XF once: a position's attributes
// follow from its XF alone.
class SelectionWalk {
 public:
  // Start has to run before Visit, because it reads the first cell that the rest are measured
  // against. The object holds bare pointers to the file, sheet and format, which must outlive it.
  SelectionWalk(cel_file* file, xls_sheet_t* sheet, cel_cell_format* format)
      : file_(file), sheet_(sheet), format_(format) {}

  BrmResult Start(uint32_t column, uint32_t row) {
    xls_read_cell_info info{};
    // Asked for, the XF of an empty position is its row's or column's in every kind of workbook.
    info.flags = kReadXf;
    BrmResult rc = xls_read_cell(sheet_, column, row, &info, file_->locale);
    if (rc != NO_ERROR) return rc;
    // On return the flags tell whether the position has a cell, which decides between reading the
    // XF as a cell's, completed from its style, and reading it as a row's or column's.
    const bool of_cell = (info.flags & kReadCellExists) != 0;
    if ((rc = ReadAttributes(file_, sheet_, info.xf, of_cell, &first_)) != NO_ERROR) return rc;
    seen_.insert(Key(info.xf, of_cell));
    return NO_ERROR;
  }

  BrmResult Visit(uint16_t xf, bool of_cell) {
    const uint32_t key = Key(xf, of_cell);
    // An XF met before has already been compared, so it is passed over. last_ spares the set
    // lookup in a run of cells sharing the XF that was new most recently.
    if (key == last_ || !seen_.insert(key).second) return NO_ERROR;
    last_ = key;
    Attributes other{};
    const BrmResult rc = ReadAttributes(file_, sheet_, xf, of_cell, &other);
    if (rc == NO_ERROR) MarkDifferences(first_, other, format_);
    return rc;
  }

  const Attributes& first() const { return first_; }

 private:
  // The same XF may read differently for a cell and for a row or column, so the lowest bit holds
  // the kind: XF 5 gives 11 for a cell and 10 otherwise.
  static uint32_t Key(uint16_t xf, bool of_cell) { return (uint32_t(xf) << 1) | (of_cell ? 1u : 0u); }

  cel_file* file_;
  xls_sheet_t* sheet_;
  cel_cell_format* format_;
  Attributes first_{};
  std::unordered_set<uint32_t> seen_;
  // No key can equal this start value, since a 16-bit XF shifted by one reaches 0x1FFFF at most.
  uint32_t last_ = UINT32_MAX;
};

// Visits the XF of every position of the rectangle: the cells that exist, the row format of rows
// with one where a position has no cell, and the column format of columns where a row without a
// format of its own has no cell. Only the cells inside the rectangle and the rows with formats are
// looked at: a whole column has 65,536 positions but seldom as many cells.
BrmResult WalkRectangle(xls_sheet_t* sheet, const cell_rect_t& r, SelectionWalk* walk) {
  cel_cell_cache_t* cache = xls_sheet_cell_info_array(sheet);
  // First must not exceed last in either direction, as the counts below are unsigned differences;
  // BuildFromSelection passes a normalized range.
  const uint32_t first_row = uint32_t(r.first_row), last_row = uint32_t(r.last_row);
  const uint32_t first_column = uint32_t(r.first_column), last_column = uint32_t(r.last_column);
  std::vector<std::pair<uint32_t, uint16_t>> formatted;  // rows with a format, in order
  BrmResult rc = xls_formatted_rows(sheet, first_row, last_row, &formatted);
  if (rc != NO_ERROR) return rc;
  // Counts the rectangle's cells per formatted row, and the array below counts them per column
  // over the rows without a format. Comparing a count with the room available shows whether an
  // empty position remains, without visiting one.
  std::vector<uint32_t> cells_in_formatted(formatted.size(), 0);
  std::array<uint32_t, kCelLastColumn + 1> cells_in_bare_rows{};
  const uint32_t count = cel_cell_cache_count(cache);
  size_t f = 0;  // the first formatted row at or after the current cell's
  // The loop relies on the cache being ordered by row and then by column: it stops at the first
  // cell past last_row, and f moves in one direction.
  uint32_t position = cel_cell_cache_find_pos(cache, first_column, first_row, &rc);
  while (rc == NO_ERROR && position < count) {
    auto_cell_t cell(cel_cell_cache_access(cache, position, &rc));
    if (cell.get() == nullptr || cell->row > last_row) break;
    // Cells left or right of the rectangle are jumped over, not walked.
    if (cell->column < first_column || cell->column > last_column) {
      // For columns 2 to 4, a cell at column 0 of row 7 leads to column 2 of row 7, and one at
      // column 9 leads to column 2 of row 8. Both jumps go forward, so the loop ends.
      const uint32_t row = cell->column < first_column ? cell->row : cell->row + 1;
      position = cel_cell_cache_find_pos(cache, first_column, row, &rc);
      continue;
    }
    while (f < formatted.size() && formatted[f].first < cell->row) ++f;
    // Empty positions of a formatted row take the row's format and not the column's, so cells in
    // such rows are left out of the column counts.
    if (f < formatted.size() && formatted[f].first == cell->row) {
      ++cells_in_formatted[f];
    } else {
      ++cells_in_bare_rows[cell->column];
    }
    if ((rc = walk->Visit(cell->xf, true)) != NO_ERROR) return rc;
    ++position;
  }
  if (rc != NO_ERROR) return rc;
  const uint32_t width = last_column - first_column + 1;
  for (size_t k = 0; k < formatted.size(); ++k) {
    // A formatted row with as many cells as the rectangle is wide shows its format nowhere: with
    // width 3 and 3 cells it is skipped, with 2 it is compared.
    if (cells_in_formatted[k] < width && (rc = walk->Visit(formatted[k].second, false)) != NO_ERROR) return rc;
  }
  // Rows 0 to 9 with two formatted leave 8 bare rows, so a column with 8 cells in them has no gap.
  // With no bare rows at all, the test below skips the columns altogether.
  const uint32_t bare_rows = last_row - first_row + 1 - uint32_t(formatted.size());
  for (uint32_t column = first_column; column <= last_column; ++column) {
    if (cells_in_bare_rows[column] >= bare_rows) continue;
    // Stands for a column without a format of its own, unless xls_get_col_xf puts another XF here.
    uint16_t column_xf = kXfDefaultCell;
    xls_get_col_xf(sheet, column, &column_xf);
    if ((rc = walk->Visit(column_xf, false)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Fills the current half from the first cell's attributes; the texts become the object's own.
BrmResult TakeFirst(const Attributes& a, cel_cell_format* f) {
  f->bold = a.bold;
  f->italic = a.italic;
  f->underline = a.underline;
  f->font_size = a.size;
  f->locked = a.locked;
  f->wrap = a.wrap;
  std::memcpy(f->font_colour, a.font_colour, 3);
  std::memcpy(f->fill_colour, a.fill_colour, 3);
  f->alignment = a.alignment;
  // The accessors deal in alignments 0 to 3. A larger one is reported as mixed, even for a single
  // cell, until the caller requests one of the four.
  if (a.alignment > kLastAlignment) f->alignment_mixed = 1;
  f->font_name = a.font_name != nullptr ? ucs2_dup(a.font_name) : nullptr;
  f->number_format = a.number_format != nullptr ? ucs2_dup(a.number_format) : nullptr;
  // A null source is no failure; a null copy of a real text is. What was copied by then belongs to
  // the object and goes with FreeCellFormat.
  if ((a.font_name != nullptr && f->font_name == nullptr) || (a.number_format != nullptr && f->number_format == nullptr)) {
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

BrmResult BuildFromSelection(cel_file* file, cel_cell_format* format) {
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  cell_rect_t rect{};
  BrmResult rc = cel_selection_rect(file, &rect);
  if (rc != NO_ERROR) return rc;
  const cell_rect_t r = cel_normalized_range(rect);
  SelectionWalk walk(file, sheet, format);
  // The order matters: Start reads the first cell, TakeFirst fills the current half from it, and
  // the walk then raises markers. An error on the way leaves a partly filled object for the caller
  // to free.
  if ((rc = walk.Start(uint32_t(r.first_column), uint32_t(r.first_row))) != NO_ERROR) return rc;
  if ((rc = TakeFirst(walk.first(), format)) != NO_ERROR) return rc;
  return WalkRectangle(sheet, r, &walk);
}

// Which of the accessors' kinds each accessor takes.
bool IsBooleanKind(uint32_t kind) {
  return kind == cel_attr_bold || kind == cel_attr_italic || kind == cel_attr_locked || kind == cel_attr_wrap_text;
}
// Underline is a toggle in the change record but goes through the integer accessors, where it
// reads as 0 or 1.
bool IsUintKind(uint32_t kind) {
  return kind == cel_attr_underline || kind == cel_attr_font_size || kind == cel_attr_horizontal_alignment;
}
bool IsRgbKind(uint32_t kind) { return kind == cel_attr_font_colour || kind == cel_attr_fill_colour; }
bool IsStringKind(uint32_t kind) { return kind == cel_attr_font_name || kind == cel_attr_number_format; }

// The mixed marker of an attribute.
uint8_t* MixedMarker(cel_cell_format* f, uint32_t kind) {
  switch (kind) {
    case cel_attr_bold: return &f->bold_mixed;
    case cel_attr_italic: return &f->italic_mixed;
    case cel_attr_underline: return &f->underline_mixed;
    case cel_attr_font_name: return &f->font_name_mixed;
    case cel_attr_font_size: return &f->size_mixed;
    case cel_attr_locked: return &f->locked_mixed;
    case cel_attr_wrap_text: return &f->wrap_mixed;
    case cel_attr_font_colour: return &f->font_colour_mixed;
    case cel_attr_fill_colour: return &f->fill_colour_mixed;
    case cel_attr_horizontal_alignment: return &f->alignment_mixed;
    // Stands for the number format; CheckRead and CheckWrite refuse a wrong kind before the marker
    // is looked up.
    default: return &f->number_format_mixed;
  }
}

// The on and off requests of a two-way attribute, and its current value.
struct Toggle {
  // Both point into the object's change record, so writing through them files a request.
  uint8_t* on;
  uint8_t* off;
  uint8_t current;
};

Toggle ToggleOf(cel_cell_format* f, uint32_t kind) {
  xls_cmd_format_changes& c = f->changes;
  switch (kind) {
    case cel_attr_bold: return {&c.bold, &c.no_bold, f->bold};
    case cel_attr_italic: return {&c.italic, &c.no_italic, f->italic};
    case cel_attr_underline: return {&c.underline, &c.no_underline, f->underline};
    case cel_attr_locked: return {&c.locked, &c.unlocked, f->locked};
    default: return {&c.wordwrap_on, &c.wordwrap_off, f->wrap};
  }
}

// A requested value wins over the current one; on before off.
uint8_t ToggleValue(const Toggle& t) {
  if (*t.on) return 1;
  if (*t.off) return 0;
  return t.current;
}

void SetToggle(const Toggle& t, bool on) { (on ? *t.on : *t.off) = 1; }

uint32_t AlignmentValue(const cel_cell_format* f) {
  const xls_cmd_format_changes& c = f->changes;
  // The results follow the numbering of the setter: 0 general, 1 left, 2 centre, 3 right. A
  // request hides the alignment read from the first cell.
  if (c.halign_general) return 0;
  if (c.halign_center) return 2;
  if (c.halign_left) return 1;
  if (c.halign_right) return 3;
  return f->alignment;
}

// Leaves the mixed marker for the caller's answer: 0 to go on, else the refusal.
BrmResult CheckRead(cel_cell_format* f, uint32_t kind, const void* out, bool (*takes)(uint32_t)) {
  // The pointer and kind tests precede the marker, which is read through f and would take an
  // unknown kind for the number format.
  if (f == nullptr || out == nullptr) return generalErrNULLPointer;
  if (!takes(kind)) return generalErrInvalidParameter;
  if (*MixedMarker(f, kind)) return kMixed;
  return NO_ERROR;
}

// Does not look at the mixed marker: setting an attribute the cells disagree on is allowed, and
// the setters then clear the marker so that the request can be read back.
BrmResult CheckWrite(cel_cell_format* f, uint32_t kind, bool (*takes)(uint32_t)) {
  if (f == nullptr) return generalErrNULLPointer;
  if (!takes(kind)) return generalErrInvalidParameter;
  return NO_ERROR;
}

void FreeCellFormat(cel_cell_format* format) {
  if (format == nullptr) return;
  // The object comes zeroed from calloc, so a partly built one has null texts here, which free
  // ignores.
  std::free(format->font_name);
  std::free(format->number_format);
  std::free(format->changes.font);
  std::free(format->changes.number_format);
  std::free(format);
}

}  // namespace

extern "C" {

cel_result cel_get_cell_format(cel_file* file, cel_cell_format** out) {
  cel_call_scope call(file, true);
  if (file == nullptr || out == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  auto* format = static_cast<cel_cell_format*>(std::calloc(1, sizeof(cel_cell_format)));
  if (format == nullptr) return generalErrMemoryError;
  // An object is handed out only with success: a caller that checks the code alone would otherwise
  // lose it, or read attributes that were never filled.
  const BrmResult rc = BuildFromSelection(file, format);
  if (rc != NO_ERROR) {
    FreeCellFormat(format);
    return rc;
  }
  *out = format;
  return NO_ERROR;
}

// Sends the requests alone; the values read from the selection's cells are not passed on. The
// selection is taken anew here, so it may differ from the one the object was built from.
cel_result cel_set_cell_format(cel_file* file, cel_cell_format* format) {
  cel_call_scope call(file, true);
  if (file == nullptr || format == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  cell_rect_t rect{};
  const BrmResult rc = cel_selection_rect(file, &rect);
  if (rc != NO_ERROR) return rc;
  if (!xls_is_action_permitted(sheet, cel_format_action(rect))) return kCelNotPermitted;
  return xls_do_format_cells(file->cmd, &format->changes);
}

// Accepts a null argument or a pointer already nulled, and nulls the caller's pointer so that a
// second release does nothing.
cel_result cel_release_cell_format(cel_cell_format** format) {
  if (format == nullptr) return NO_ERROR;
  FreeCellFormat(*format);
  *format = nullptr;
  return NO_ERROR;
}

cel_result cel_cell_format_get_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t* value) {
  const BrmResult rc = CheckRead(format, kind, value, IsBooleanKind);
  if (rc != NO_ERROR) return rc;
  *value = ToggleValue(ToggleOf(format, kind));
  return NO_ERROR;
}

cel_result cel_cell_format_set_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t value) {
  const BrmResult rc = CheckWrite(format, kind, IsBooleanKind);
  if (rc != NO_ERROR) return rc;
  SetToggle(ToggleOf(format, kind), value != 0);
  *MixedMarker(format, kind) = 0;
  return NO_ERROR;
}

// A pending request wins over the value read. Sizes are kept in two units, the request in
// twentieths of a point (240 for 12) and the current value in points, so the request alone is
// divided.
cel_result cel_cell_format_get_uint_value(cel_cell_format* format, uint32_t kind, uint32_t* value) {
  const BrmResult rc = CheckRead(format, kind, value, IsUintKind);
  if (rc != NO_ERROR) return rc;
  if (kind == cel_attr_underline) {
    *value = ToggleValue(ToggleOf(format, kind));
  } else if (kind == cel_attr_font_size) {
    *value = format->changes.font_size != 0 ? uint32_t(format->changes.font_size) / 20u : uint32_t(format->font_size);
  } else {
    *value = AlignmentValue(format);
  }
  return NO_ERROR;
}

cel_result cel_cell_format_set_uint_value(cel_cell_format* format, uint32_t kind, uint32_t value) {
  const BrmResult rc = CheckWrite(format, kind, IsUintKind);
  if (rc != NO_ERROR) return rc;
  xls_cmd_format_changes& c = format->changes;
  if (kind == cel_attr_underline) {
    SetToggle(ToggleOf(format, kind), value != 0);
  } else if (kind == cel_attr_font_size) {
    // A height beyond what a font record holds cannot be a request.
    if (value > 0xFFFFu / 20u) return generalErrInvalidParameter;
    // 12 points are stored as 240. The largest size accepted is 65535 / 20 = 3276, stored as
    // 65520.
    c.font_size = int32_t(value * 20u);
  } else {
    // Listed in the order of the alignment values, so value 2 picks halign_center; the range test
    // has to come before the indexing.
    uint8_t* requests[] = {&c.halign_general, &c.halign_left, &c.halign_center, &c.halign_right};
    if (value > kLastAlignment) return generalErrInvalidParameter;
    *requests[value] = 1;
  }
  *MixedMarker(format, kind) = 0;
  return NO_ERROR;
}

cel_result cel_cell_format_get_rgb_value(cel_cell_format* format, uint32_t kind, uint8_t* rgb) {
  const BrmResult rc = CheckRead(format, kind, rgb, IsRgbKind);
  if (rc != NO_ERROR) return rc;
  const xls_cmd_format_changes& c = format->changes;
  const bool fill = kind == cel_attr_fill_colour;
  const bool requested = fill ? c.cell_color != 0 : c.text_color != 0;
  const uint8_t* source = requested ? (fill ? c.cell_rgb : c.text_rgb) : (fill ? format->fill_colour : format->font_colour);
  // Writes three bytes, red, green and blue, which the caller's buffer must have room for.
  std::memcpy(rgb, source, 3);
  return NO_ERROR;
}

cel_result cel_cell_format_set_rgb_value(cel_cell_format* format, uint32_t kind, uint32_t colour) {
  const BrmResult rc = CheckWrite(format, kind, IsRgbKind);
  if (rc != NO_ERROR) return rc;
  xls_cmd_format_changes& c = format->changes;
  const bool fill = kind == cel_attr_fill_colour;
  uint8_t* rgb = fill ? c.cell_rgb : c.text_rgb;
  (fill ? c.cell_color : c.text_color) = 1;
  // Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
  rgb[0] = uint8_t(colour & 0xFF);
  rgb[1] = uint8_t((colour >> 8) & 0xFF);
  rgb[2] = uint8_t((colour >> 16) & 0xFF);
  *MixedMarker(format, kind) = 0;
  return NO_ERROR;
}

cel_result cel_cell_format_get_string_value(cel_cell_format* format, uint32_t kind, uint16_t* buffer,
                                            uint16_t* capacity) {
  if (buffer == nullptr) return generalErrNULLPointer;
  // CheckRead tests capacity for null here, since buffer has been tested above.
  const BrmResult rc = CheckRead(format, kind, capacity, IsStringKind);
  if (rc != NO_ERROR) return rc;
  const bool name = kind == cel_attr_font_name;
  // A request counts by being non-null, so an empty text that was set still wins over the first
  // cell's.
  const uint16_t* requested = name ? format->changes.font : format->changes.number_format;
  const uint16_t* text = requested != nullptr ? requested : (name ? format->font_name : format->number_format);
  cel_copy_text_limited(text, ucs2_len(text), buffer, capacity);
  return NO_ERROR;
}

cel_result cel_cell_format_set_string_value(cel_cell_format* format, uint32_t kind, const uint16_t* text,
                                            int32_t length) {
  BrmResult rc = CheckWrite(format, kind, IsStringKind);
  if (rc != NO_ERROR) return rc;
  if (length < 0) return generalErrInvalidParameter;
  if (text == nullptr && length > 0) return generalErrNULLPointer;
  static const uint16_t kEmpty[] = {0};
  // The copy is made before the old request is freed: a failed allocation leaves that request in
  // place, and text may even point into it. A null text with length 0 becomes an empty request.
  uint16_t* copy = ucs2_ndup(text != nullptr ? text : kEmpty, uint32_t(length));
  if (copy == nullptr) return generalErrMemoryError;
  uint16_t*& slot = kind == cel_attr_font_name ? format->changes.font : format->changes.number_format;
  std::free(slot);
  slot = copy;
  *MixedMarker(format, kind) = 0;
  return NO_ERROR;
}

cel_result cel_cell_format_set_number_format(cel_cell_format* format, cel_number_format* number_format) {
  if (format == nullptr || number_format == nullptr) return generalErrNULLPointer;
  const uint16_t* text = number_format->parser.get_current_number_format(nullptr);
  if (text == nullptr) return generalErrInvalidParameter;
  // The setter stores its own copy and clears the mixed marker, so the number format object keeps
  // its text.
  return cel_cell_format_set_string_value(format, cel_attr_number_format, text, int32_t(ucs2_len(text)));
}

cel_result cel_cell_format_get_number_format(cel_file* file, cel_cell_format* format, cel_number_format** out) {
  if (file == nullptr || format == nullptr || out == nullptr) return generalErrNULLPointer;
  return cel_number_format_init(file, format->number_format, out);
}

}  // extern "C"
