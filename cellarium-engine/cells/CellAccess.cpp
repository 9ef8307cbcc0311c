/*
 * Reads, writes and clears single worksheet cells, and hands work on an .xlsx workbook to the cel_
 * functions where a call can meet either format. On a binary workbook a read finds the cell or,
 * for an empty position, the row or column XF, resolves that XF and copies out what the flags ask
 * for. A write goes through a fixed order: refusals, readying a formula, finding or creating the
 * cell, detaching the old formula, taking over the value, linking it for calculation,
 * recalculating, and last the choice of XF. These steps share the sheet's cell cache, the
 * dependency data that names cells by their position in that cache, and the workbook's XF table,
 * so a step moved or left out puts them out of step with each other.
 */
#include "cellarium-engine/cells/CellAccess.h"

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/FormulaCells.h"
#include "cellarium-engine/cells/Palette.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/WorkbookPalette.h"
#include "cellarium-engine/cells/XlsArrayFormulas.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSharedStrings.h"
#include "cellarium-engine/xlsx-model/ArrayFormulas.h"
#include "cellarium-engine/xlsx-model/CacheCells.h"

namespace {

// Columns and rows count from 0, so a binary sheet has 256 columns and 65536 rows.
constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 65535;
constexpr uint16_t kQuotedTextType = 9;        // locked and quote prefix
// Split as FillColours splits it, this is foreground 0x40 in the low seven bits and background
// 0x41 in the next seven.
constexpr uint16_t kQuotedTextColours = 0x20C0;
constexpr uint8_t kQuotedTextAlignment = 0x20;  // bottom
constexpr uint8_t kSolidPattern = 1;

// Only a constant counts as text here; a value of any other kind fails the test whatever it
// displays.
bool IsText(const xls_value_t& value) {
  return value.kind == XLS_KIND_CONSTANT && value.constant.type == XLS_VALUE_TEXT;
}

// Hands out a copy, so a caller can alter the record freely without changing the other cells that
// name the same table entry. An index past the table is an error rather than a read beyond it.
BrmResult CellXf(const xls_file* wb, uint16_t index, biff_xf* out) {
  if (index >= wb->xf_info.count) return generalErrUnknownError;
  *out = wb->xfs[index];
  return 0;
}

// Step 7 of a write: the XF the cell ends with.
BrmResult ChooseXf(xls_sheet_t* sheet, xls_cell_t* cell, const xls_write_cell_info& info, const uint16_t* suggested,
                   const xls_locale* locale, uint16_t* chosen) {
  *chosen = cell->xf;
  xls_file* wb = sheet->workbook;
  const bool wrote = (info.flags & kWriteValue) != 0;
  biff_xf xf{};
  // A given XF with a number format is that XF in that format; without one it stands as given.
  if ((info.flags & kWriteXf) != 0 && (info.flags & kWriteNumberFormat) == 0) {
    *chosen = info.xf;
    // Text typed with an apostrophe keeps it under the given XF too, or its formula-bar text would
    // read back as a number or a formula.
    if (!wrote || !IsText(cell->value) || (info.flags & kWriteEnteredAsText) == 0) return 0;
    BrmResult rc = CellXf(wb, info.xf, &xf);
    // A style XF, or one that has the prefix already, stays the choice made above; rc is then 0
    // unless the lookup itself failed.
    if (rc != 0 || (xf.type_protection & (kXfStyle | kXfQuotePrefix)) != 0) return rc;
    xf.type_protection |= kXfQuotePrefix;
    return xls_find_or_create_xf_index(wb, &xf, chosen);
  }
  // From here on attributes may change, starting from the given XF or else from the one the cell
  // has now.
  const uint16_t base = (info.flags & kWriteXf) != 0 ? info.xf : cell->xf;
  *chosen = base;
  BrmResult rc = CellXf(wb, base, &xf);
  if (rc != 0) return rc;
  // Style XFs mark their attributes the other way round from cell XFs, so the steps below branch
  // on this.
  const bool style = (xf.type_protection & kXfStyle) != 0;
  const bool given = (info.flags & kWriteNumberFormat) != 0;
  bool changed = false;
  const uint16_t* format = nullptr;
  bool format_by_index = false;
  // A format text given without a value wins. When a value is written, the format suggested by the
  // recalculation beats the given one, which then serves only if nothing was suggested.
  if (!wrote && given && info.format != nullptr) {
    format = info.format;
  } else if (suggested != nullptr) {
    format = suggested;
  } else if (given) {
    format = info.format;
    // A given format without a text means that info.format_index already names it, so no lookup is
    // needed.
    format_by_index = info.format == nullptr;
  }
  if (format != nullptr || format_by_index) {
    uint16_t index = info.format_index;
    if (format != nullptr && (rc = xls_number_format_index(wb, format, &index, locale)) != 0) return rc;
    xf.format = index;
    // In a cell XF a set bit says that the attribute is its own; in a style XF a clear bit does.
    // InheritFromParent relies on the same inversion.
    xf.used = static_cast<uint8_t>(style ? xf.used & ~kXfUsedNumber : xf.used | kXfUsedNumber);
    changed = true;
  }
  const bool text = wrote && IsText(cell->value);
  if (text && (info.flags & kWriteEnteredAsText) != 0) {
    if (!style) {
      xf.type_protection |= kXfQuotePrefix;
    } else {
      xf = biff_xf{};
      // A style XF cannot carry the prefix itself, so the cell gets a new cell XF with that style
      // as parent. The parent index sits above the low four bits: base 2 gives 2 * 16 + 9 = 41,
      // and xls_xf_parent reads 41 >> 4 = 2 back.
      xf.type_protection = static_cast<uint16_t>(base * 16 + kQuotedTextType);
      xf.fill_colours = kQuotedTextColours;
      xf.alignment = kQuotedTextAlignment;
    }
    changed = true;
  } else if (text && !style && (xf.type_protection & kXfQuotePrefix) != 0) {
    // Text entered without an apostrophe drops the prefix left by an earlier entry; a number or
    // formula written here leaves it alone.
    xf.type_protection = static_cast<uint16_t>(xf.type_protection & ~kXfQuotePrefix);
    changed = true;
  }
  // With nothing changed the base index stands, which spares the search through the XF table.
  if (!changed) return 0;
  return xls_find_or_create_xf_index(wb, &xf, chosen);
}

// Creates the empty cell of a write: the position's XF, a ROW record, the cache entry, the used range.
BrmResult CreateCell(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint32_t position, bool shift_links) {
  uint16_t xf = kXfDefaultCell;
  // The new cell starts with the row or column XF, so the position keeps the look it had while
  // empty.
  BrmResult rc = xls_position_xf(sheet, column, row, &xf);
  if (rc != 0) return rc;
  if ((rc = xls_sheet_write_row(sheet, row, nullptr)) != 0) return rc;
  if ((rc = xls_cells_insert_empty(&sheet->cells, position, column, row, xf)) != 0) return rc;
  xls_update_sheet_dimensions(sheet, column, row);
  dep_global_t* dep = xls_dep_global(sheet->workbook);
  // The insertion moved the later cells of the cache up by one, and the dependency data refers to
  // cells by position, so its positions from here on move too. The caller passes false when it is
  // going to rebuild that data anyway.
  if (dep != nullptr && shift_links) rc = dep_shift_indices(dep, sheet, position, 1);
  return rc;
}

void FillBorders(const biff_xf& xf, xls_read_cell_info* info) {
  const bool borders = (xf.used & kXfUsedBorder) != 0;
  // Each side takes four bits, from the lowest up left, right, top and bottom: 0x2101 reads as
  // left 1, right 0, top 1 and bottom 2. Without the used bit the sides count as having no border.
  info->border_left = borders ? static_cast<uint8_t>(xf.borders & 0x0F) : 0;
  info->border_right = borders ? static_cast<uint8_t>((xf.borders >> 4) & 0x0F) : 0;
  info->border_top = borders ? static_cast<uint8_t>((xf.borders >> 8) & 0x0F) : 0;
  info->border_bottom = borders ? static_cast<uint8_t>((xf.borders >> 12) & 0x0F) : 0;
  info->fill_pattern = (xf.used & kXfUsedFill) != 0 ? static_cast<uint8_t>(xls_xf_fill_pattern(xf)) : 0;
}

void FillColours(const xls_file* wb, const biff_xf& xf, xls_read_cell_info* info) {
  // These system colours stand when the XF has no fill of its own.
  uint32_t background = kXlsColorSystemBackground;
  uint32_t pattern = kXlsColorSystemText;
  if ((xf.used & kXfUsedFill) != 0) {
    const uint32_t foreground = xf.fill_colours & 0x7F;
    const uint32_t back = (xf.fill_colours >> 7) & 0x7F;
    // A solid pattern covers the cell in its foreground colour, so that colour is reported as the
    // background. With fill_colours 0x208A the foreground is 10 and the back colour 65: a solid
    // fill reports background 10, another pattern reports 65.
    const bool solid = xls_xf_fill_pattern(xf) == kSolidPattern;
    background = solid ? foreground : back;
    pattern = solid ? back : foreground;
  }
  xls_workbook_index_to_rgb(wb, background, &info->background_colour);
  xls_workbook_index_to_rgb(wb, pattern, &info->pattern_colour);
}

BrmResult FillFont(const xls_file* wb, const biff_xf& xf, xls_read_cell_info* info) {
  uint32_t entry = 0;
  uint32_t colour = kXlsColorAutomatic;
  if ((xf.used & kXfUsedFont) != 0) {
    entry = xls_font_entry_of_index(xf.font);
    // An XF that names a font outside the table is an error, whereas an XF without a font of its
    // own falls back to entry 0 in the automatic colour.
    if (entry >= wb->font_info.count) return generalErrUnknownError;
    colour = wb->fonts[entry].colour;
  }
  // The pointer leads into the workbook's font table and is not a copy; it is null only when that
  // table is empty.
  info->font = entry < wb->font_info.count ? &wb->fonts[entry] : nullptr;
  xls_workbook_index_to_rgb(wb, colour, &info->font_colour);
  return 0;
}

// The attributes the flags ask for, from a resolved XF.
BrmResult FillFromXf(xls_file* wb, const biff_xf& xf, xls_read_cell_info* info, const xls_locale* locale) {
  if ((info->flags & kReadNumberFormat) != 0) {
    info->format_index = xf.format;
    // The call may set format_index to 0, when the XF's index has no format text, so that index
    // and text still belong together.
    info->format = xls_number_format_or_general(wb, &info->format_index, locale);
  }
  if ((info->flags & kReadFont) != 0) {
    const BrmResult rc = FillFont(wb, xf, info);
    if (rc != 0) return rc;
  }
  if ((info->flags & kReadXf) != 0) {
    info->alignment = xf.alignment;
    info->type_protection = xf.type_protection;
    FillBorders(xf, info);
  }
  if ((info->flags & kReadFill) != 0) FillColours(wb, xf, info);
  return 0;
}

}  // namespace

// The handle takes over the reference the caller passes and adds none of its own; the reference it
// held before is given up.
void auto_value_set(auto_value_t* handle, xls_cell_t* cell) {
  if (handle == nullptr) return;
  cel_cell_cache_release(handle->cell);
  handle->cell = cell;
}

void auto_value_release(auto_value_t* handle) { auto_value_set(handle, nullptr); }

bool xls_has_unsupported_cells(const xls_file* wb) {
  if (xls_is_xlx(wb)) return cel_cache_get(wb)->unsupported.count != 0;
  return wb != nullptr && wb->unsupported_info.count != 0;
}

BrmResult xls_add_unsupported_cell(xls_file* wb, const xls_apos_sheet* position) {
  if (xls_is_xlx(wb)) return cel_cache_add_unsupported_cell(wb, *position);
  if (wb == nullptr || position == nullptr) return generalErrNULLPointer;
  // The array's element size is set on the first addition, since the push needs it to place the
  // record.
  if (wb->unsupported_info.element_size == 0) wb->unsupported_info.element_size = sizeof(xls_apos_sheet);
  return xls_array_push(&wb->unsupported_info, &wb->unsupported_cells, position);
}

const xls_apos_sheet* xls_unsupported_cells(xls_file* wb, uint32_t* count) {
  // Cleared first, so a null workbook reports no cells instead of leaving the caller's count as it
  // was.
  if (count != nullptr) *count = 0;
  if (xls_is_xlx(wb)) return cel_unsupported_cells(wb, count);
  if (wb == nullptr) return nullptr;
  if (count != nullptr) *count = wb->unsupported_info.count;
  return static_cast<const xls_apos_sheet*>(wb->unsupported_cells);
}

// The result may be null; the write and clear code then skips linking and recalculation
// altogether.
dep_global_t* xls_dep_global(xls_file* wb) {
  if (xls_is_xlx(wb)) return cel_cache_get(wb)->dependencies;
  return wb != nullptr ? static_cast<dep_global_t*>(wb->dependencies) : nullptr;
}

cel_cell_cache_t* xls_sheet_cell_info_array(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return &cel_sheet_cast(sheet)->cells;
  return sheet != nullptr ? &sheet->cells : nullptr;
}

bool xls_is_sst_str(xls_file* wb, const uint16_t* text) {
  return xls_is_xlx(wb) ? cel_cache_is_sst(wb, text) : xls_sst_contains(wb, text);
}

BrmResult xls_read_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_read_cell_info* info,
                        const xls_locale* locale) {
  if (xls_is_xlx(sheet)) return cel_read_cell(sheet, column, row, info, locale);
  if (sheet == nullptr || info == nullptr) return generalErrNULLPointer;
  if (column > kLastColumn || row > kLastRow) return generalErrUnknownError;
  xls_file* wb = sheet->workbook;
  uint32_t position = 0;
  auto_cell_t cell;
  BrmResult rc = xls_cells_find(&sheet->cells, column, row, &position, &cell);
  if (rc != 0) return rc;
  biff_xf xf{};
  if (cell.get() != nullptr) {
    info->flags |= kReadCellExists;
    if ((info->flags & kReadCell) != 0) {
      // The local holder gives its reference up on return, so a second one is counted for
      // info->cell. The reference the record held before is released, hence info->cell must be
      // null or a held reference when the call starts.
      cel_cell_cache_access(&sheet->cells, position, &rc);  // the caller's own reference
      cel_cell_cache_release(info->cell);
      info->cell = cell.get();
    }
    info->xf = cell->xf;
    // The attributes come from the XF completed by its parent style, while info->xf keeps the
    // cell's own index.
    rc = xls_get_parent_xf(sheet, cell->xf, column, row, &xf);
  } else {
    // Callers may reuse a record, so the bit from an earlier read has to be taken away.
    info->flags = static_cast<uint8_t>(info->flags & ~kReadCellExists);
    rc = xls_position_xf(sheet, column, row, &info->xf);
    if (rc == 0) rc = CellXf(wb, info->xf, &xf);
  }
  if (rc != 0) return rc;
  return FillFromXf(wb, xf, info, locale);
}

BrmResult xls_read_xf(xls_sheet_t* sheet, uint16_t xf_index, bool of_cell, xls_read_cell_info* info,
                      const xls_locale* locale) {
  if (sheet == nullptr || info == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_read_xf(sheet, xf_index, info, locale);
  biff_xf xf{};
  // Column and row 0 are placeholders: for a binary sheet xls_get_parent_xf looks at them only
  // when the index is 0xFFFF.
  const BrmResult rc = of_cell ? xls_get_parent_xf(sheet, xf_index, 0, 0, &xf) : CellXf(sheet->workbook, xf_index, &xf);
  if (rc != 0) return rc;
  info->xf = xf_index;
  return FillFromXf(sheet->workbook, xf, info, locale);
}

namespace {

BrmResult g_cell_write_answer = 0;  // what a write that took answers; the test seam's

BrmResult WriteBinaryCell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_write_cell_info* info,
                          const xls_locale* locale) {
  if (sheet == nullptr || info == nullptr) return generalErrNULLPointer;
  if (column > kLastColumn || row > kLastRow) return generalErrUnknownError;
  xls_file* wb = sheet->workbook;
  // A save writes an unchanged copy while cells are unsupported, so an edit would be lost.
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  // The old value's text may be one of the workbook's shared strings, which stay with the table.
  current_wb_scope current(wb);
  dep_global_t* dep = xls_dep_global(wb);
  const bool writes_formula = (info->flags & kWriteValue) != 0 && xls_is_parsed_formula(info->value);
  // Non-zero means that the dependency data is rebuilt as a whole after the write, so the steps
  // that would patch it position by position are skipped.
  int reorder = 0;
  BrmResult rc = 0;
  if (writes_formula) {
    // This runs before the cell is looked up or created, so a formula refused here leaves no empty
    // cell behind.
    rc = xls_ready_written_formula(dep, sheet, column, row, info, kLastColumn, kLastRow, &reorder);
    if (rc != 0) return rc;
  }
  uint32_t position = 0;
  auto_cell_t cell;
  if ((rc = xls_cells_find(&sheet->cells, column, row, &position, &cell)) != 0) return rc;
  const bool created = cell.get() == nullptr;
  if (created) {
    if ((rc = CreateCell(sheet, column, row, position, reorder == 0)) != 0) return rc;
    // A new cell sits at the position the search gave for it; fetching it there gives the rest of
    // the write a counted reference, as the search does for a cell that exists.
    cell.reset(cel_cell_cache_access(&sheet->cells, position, &rc));
    if (cell.get() == nullptr) return rc != 0 ? rc : generalErrUnknownError;
  }
  const bool held_formula = xls_is_parsed_formula(cell->value);
  if ((info->flags & kWriteValue) != 0) {
    // One cell of an array formula cannot change alone, and the refusal has to come before the old
    // value is freed.
    if (expr_is_array(&cell->value)) return kCellErrArrayFormula;
    if (held_formula) {
      // Leaving the shared formula and the dependency list both work from the cell as it stands,
      // so they come before xls_free_value takes the old expression away.
      if ((rc = xls_break_shared_formula(&sheet->cells, cell.get())) != 0) return rc;
      if (dep != nullptr && reorder == 0 && (rc = dep_remove_expression_from_list(dep, sheet, position)) != 0) {
        return rc;
      }
    }
    xls_cell_touch(cell.get());
    xls_free_value(&cell->value);
    cell->value = info->value;
    // The value now belongs to the cell, and emptying the caller's copy keeps it from being freed
    // twice. A failure before this line leaves the value with the caller; one after it does not.
    info->value = xls_value_t{};
    cell->flags = static_cast<uint8_t>((cell->flags & ~XLS_CELL_SST_RICH) | XLS_CELL_OWN_VALUE);
    if (writes_formula && dep != nullptr) {
      rc = reorder != 0 ? dep_init_master(dep) : dep_insert_expression_into_list(dep, sheet, position);
      if (rc != 0) return rc;
    }
  }
  const bool replaced_formula = held_formula && (info->flags & kWriteValue) != 0;
  // A new cell, or one that just lost its formula, has to be tied to the formulas that refer to
  // its position. Writing 5 over the constant 3 skips this because the link still stands; writing
  // 5 over a formula does not.
  if (dep != nullptr && !writes_formula && (created || replaced_formula)) {
    if ((rc = dep_link_cell_to_first_parent_expr(dep, sheet, position)) != 0) return rc;
  }
  unsigned short* suggested = nullptr;
  // The recalculation has to precede ChooseXf, because it delivers the suggested number format
  // that ChooseXf weighs.
  if (dep != nullptr && (rc = dep_recalc(dep, sheet, position, &suggested, locale)) != 0) return rc;
  uint16_t xf = cell->xf;
  if ((rc = ChooseXf(sheet, cell.get(), *info, suggested, locale, &xf)) != 0) return rc;
  cell->xf = xf;
  xls_cell_touch(cell.get());
  return 0;
}

}  // namespace

BrmResult xls_write_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_write_cell_info* info,
                         const xls_locale* locale) {
  const BrmResult rc = xls_is_xlx(sheet) ? cel_write_cell(sheet, column, row, info, locale)
                                         : WriteBinaryCell(sheet, column, row, info, locale);
  // The answer set by xls_write_cell_answer replaces success only; a failure keeps its own code.
  return rc == 0 ? g_cell_write_answer : rc;
}

void xls_write_cell_answer(BrmResult code) { g_cell_write_answer = code; }

namespace {

// Clears a cell of a binary workbook; whole_array lets a cell of an array formula go, its whole range
// being cleared.
BrmResult ClearBinaryCell(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale,
                          bool reset_format, bool recalculate, bool whole_array) {
  if (sheet == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  if (xls_cell_locked(sheet, column, row)) return kCellErrLocked;
  // A position off the grid holds nothing to clear, so this succeeds, where a write to it is an
  // error.
  if (column > kLastColumn || row > kLastRow) return 0;
  current_wb_scope current(wb);
  uint32_t position = 0;
  auto_cell_t cell;
  BrmResult rc = xls_cells_find(&sheet->cells, column, row, &position, &cell);
  // A missing cell is success as well, and reset_format has nothing to act on.
  if (rc != 0 || cell.get() == nullptr) return rc;
  if (!whole_array && expr_is_array(&cell->value)) return kCellErrArrayFormula;
  xls_cell_touch(cell.get());
  const bool held_formula = xls_is_parsed_formula(cell->value);
  // As in a write, the formula is detached while the cell still holds it.
  if (held_formula && (rc = xls_break_shared_formula(&sheet->cells, cell.get())) != 0) return rc;
  dep_global_t* dep = xls_dep_global(wb);
  if (held_formula && dep != nullptr && (rc = dep_remove_expression_from_list(dep, sheet, position)) != 0) return rc;
  xls_free_value(&cell->value);
  // The entry stays in the cache as an empty cell, so no other position shifts and the dependency
  // data needs no renumbering.
  cell->value = xls_value_t{};
  cell->flags = static_cast<uint8_t>(cell->flags & ~XLS_CELL_SST_RICH);
  if (reset_format) {
    uint16_t xf = kXfDefaultCell;
    if ((rc = xls_position_xf(sheet, column, row, &xf)) != 0) return rc;
    cell->xf = xf;
  }
  // Only a cell that held a formula left the list above and needs a link again; a constant's link
  // was never taken away.
  if (held_formula && dep != nullptr && (rc = dep_link_cell_to_first_parent_expr(dep, sheet, position)) != 0) {
    return rc;
  }
  // A caller clearing many cells can pass false and recalculate once at the end. No suggested
  // format is asked for, since an empty cell has no use for one.
  if (recalculate && dep != nullptr) rc = dep_recalc(dep, sheet, position, nullptr, locale);
  return rc;
}

}  // namespace

BrmResult xls_clear_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale,
                         bool reset_format, bool recalculate) {
  if (xls_is_xlx(sheet)) return cel_clear_cell(sheet, column, row, locale, reset_format, recalculate);
  return ClearBinaryCell(sheet, column, row, locale, reset_format, recalculate, false);
}

BrmResult xls_clear_cell_of_whole_array(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale) {
  if (xls_is_xlx(sheet)) return cel_clear_cell_of_whole_array(sheet, column, row, locale);
  // The format stays, dependents are recalculated, and the test for array cells is lifted.
  return ClearBinaryCell(sheet, column, row, locale, false, true, true);
}

BrmResult xls_check_range_arrays(xls_sheet_t* sheet, const cell_rect_t& range) {
  if (xls_is_xlx(sheet)) return cel_array_check_range_edit(sheet, range);
  return xls_binary_arrays_check_range(sheet, range);
}

BrmResult xls_clear_range_arrays(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale) {
  if (xls_is_xlx(sheet)) return cel_array_clear_range(sheet, range, locale);
  return xls_binary_arrays_clear_range(sheet, range, locale);
}

BrmResult xls_arrays_last_cleared(xls_sheet_t* sheet, std::vector<xls_sheet_array_t>* out) {
  if (xls_is_xlx(sheet)) return cel_array_last_cleared(sheet, out);
  return xls_binary_arrays_last_cleared(sheet, out);
}

void xls_array_clear_undone(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) {
    cel_array_clear_undone(sheet);
  } else {
    xls_binary_arrays_clear_undone(sheet);
  }
}

bool xls_array_was_cleared(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_packed_expr_t* formula) {
  if (xls_is_xlx(sheet)) return cel_array_was_cleared(sheet, array, formula);
  return xls_binary_array_was_cleared(sheet, array, formula);
}

BrmResult xls_restore_array(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_locale* locale) {
  if (xls_is_xlx(sheet)) return cel_array_restore(sheet, array, locale);
  return xls_binary_array_restore(sheet, array, locale);
}

BrmResult xls_get_cell_value(xls_sheet_t* sheet, uint32_t column, uint32_t row, auto_value_t* handle) {
  if (sheet == nullptr || handle == nullptr) return generalErrNULLPointer;
  xls_read_cell_info info{};
  info.flags = kReadCell;
  const BrmResult rc = xls_read_cell(sheet, column, row, &info, nullptr);
  // An empty position is a success that leaves null in the handle; so does a failure, but with its
  // code returned.
  auto_value_set(handle, rc == 0 ? info.cell : nullptr);
  // The read may have stored its reference before failing on the XF, and the handle did not take
  // it.
  if (rc != 0) cel_cell_cache_release(info.cell);
  return rc;
}

bool xls_cell_locked(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_cell_locked(sheet, column, row);
  if (sheet == nullptr || sheet->protect == 0) return false;
  xls_read_cell_info info{};
  info.flags = kReadXf;
  // A failed read answers unlocked. ClearBinaryCell can therefore ask about a position off the
  // grid and still return 0 for it.
  if (xls_read_cell(sheet, column, row, &info, nullptr) != 0) return false;
  // For a position without a cell the bit comes from the row or column XF, so empty cells can be
  // locked too.
  return (info.type_protection & kXfLocked) != 0;
}
