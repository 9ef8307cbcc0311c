/*
 * Reads, writes and clears single cells of a cached sheet, keeping the cell store, the shared XF
 * table and the dependency data in step. A write readies its formula, finds or creates the cell,
 * detaches the old formula, stores the value, relinks and recalculates, and picks the XF last,
 * because the recalculation may suggest a number format. A clear follows the same path with an
 * empty value, and a read turns the cell's XF index into the formats asked for. The dependency
 * data knows cells by their position in the store, so a cell inserted under it must shift those
 * positions before any other step uses them.
 */
#include "cellarium-engine/xlsx-model/CacheCells.h"

#include "cellarium-engine/cells/FormulaCells.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/xlsx-model/ArrayFormulas.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/CacheView.h"

namespace {

constexpr uint8_t kSolid = 1;
// The highest pattern number a read passes on; 19 and above are reported as 0.
constexpr uint8_t kLastPattern = 18;
constexpr DRGBValue kWhite{255, 255, 255, 255};

// True for constant text only: a formula is not text here, whatever its result.
bool IsText(const xls_value_t& value) {
  return value.kind == XLS_KIND_CONSTANT && value.constant.type == XLS_VALUE_TEXT;
}

// What most operations here need from a sheet handle, looked up once; the pointers are borrowed.
struct Target {
  cel_sheet_cache_t* sheet;
  cel_wb_cache_t* model;
  xls_sheet_t* handle;
};

// Writes to out only when the handle leads to a cached workbook, so callers must stop on an error.
BrmResult TargetOf(xls_sheet_t* handle, Target* out) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  *out = Target{sheet, model, handle};
  return NO_ERROR;
}

// A new empty cell at a cache position, of the row's XF, else the column's; the used area grows.
BrmResult InsertEmpty(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, uint32_t position, uint16_t xf) {
  // The position must come from a search for this same cell with no insertion or removal since.
  // The dependency data is not touched: shifting its positions is left to the caller.
  const BrmResult rc = xls_cells_insert_empty(&sheet->cells, position, column, row, xf);
  if (rc == NO_ERROR) cel_update_sheet_dimensions(sheet, column, row);
  return rc;
}

BrmResult FillFormats(cel_wb_cache_t* model, const cel_cache_xf_t& xf, xls_read_cell_info* info,
                      const xls_locale* locale) {
  if ((info->flags & kReadNumberFormat) != 0) {
    info->format = cel_cache_number_format(model, xf.num_fmt_id, locale);
    if (info->format == nullptr) return generalErrUnknownError;
    info->format_index = static_cast<uint16_t>(xf.num_fmt_id);
  }
  if ((info->flags & kReadFont) != 0) {
    const cel_cache_font_t* font = nullptr;
    const BrmResult rc = cel_cache_xf_biff_font(model, xf, &font, &info->font);
    if (rc != NO_ERROR) return rc;
    info->font_colour = font->colour;
  }
  // The XF answer includes the fill pattern, so the fill is fetched for either flag.
  if ((info->flags & (kReadXf | kReadFill)) == 0) return NO_ERROR;
  const cel_cache_fill_t* fill = nullptr;
  BrmResult rc = cel_cache_xf_fill(model, xf, &fill);
  if (rc != NO_ERROR) return rc;
  // Without a pattern the cell shows the sheet's background, whatever colours the fill names.
  if ((info->flags & kReadFill) != 0 && fill->pattern != 0) {
    // A solid fill in this format shows its foreground colour, while the read reports the visible
    // colour as the background, so the two are swapped. A solid fill with yellow foreground and
    // black background reads as background yellow, pattern black.
    const bool solid = fill->pattern == kSolid;
    info->pattern_colour = solid ? fill->background : fill->foreground;
    info->background_colour = solid ? fill->foreground : fill->background;
  }
  if ((info->flags & kReadXf) == 0) return NO_ERROR;
  const cel_cache_border_t* border = nullptr;
  if ((rc = cel_cache_xf_border(model, xf, &border)) != NO_ERROR) return rc;
  info->alignment = static_cast<uint8_t>((xf.horizontal & 7) | ((xf.text_flags & 1) != 0 ? kXfWrap : 0));
  // Added with OR because ReadXf may already have set the quote prefix bit in the same field.
  if ((xf.protection & kCacheXfLocked) != 0) info->type_protection |= kXfLocked;
  info->fill_pattern = static_cast<uint8_t>(fill->pattern <= kLastPattern ? fill->pattern : 0);
  // The border's styles are stored in the order left, right, top, bottom.
  info->border_left = static_cast<uint8_t>(border->style[0]);
  info->border_right = static_cast<uint8_t>(border->style[1]);
  info->border_top = static_cast<uint8_t>(border->style[2]);
  info->border_bottom = static_cast<uint8_t>(border->style[3]);
  return NO_ERROR;
}

// The formats a read starts from: no fill, no protection.
void ClearFormats(xls_read_cell_info* info) {
  // Needed because the fill fields are set only when asked for and the protection bits are added
  // with OR: an info used again would otherwise keep those of the last cell.
  info->pattern_colour = kWhite;
  info->background_colour = kWhite;
  info->type_protection = 0;
  info->fill_pattern = 0;
}

// Fills what the read asks for from the XF of an index.
BrmResult ReadXf(cel_wb_cache_t* model, uint32_t index, xls_read_cell_info* info, const xls_locale* locale) {
  // An XF index the package gave a cell, row or column may point nowhere.
  if (index >= model->cell_xfs.count) return generalErrUnknownError;
  cel_cache_xf_t xf{};
  const BrmResult rc = cel_cache_xf_resolved(model, index, &xf);
  if (rc != NO_ERROR) return rc;
  // Reported whichever flags the caller set, unlike the rest of the formats.
  if ((xf.protection & kCacheXfQuotePrefix) != 0) info->type_protection |= kXfQuotePrefix;
  if ((info->flags & kReadXf) != 0) info->xf = static_cast<uint16_t>(index);
  return FillFormats(model, xf, info, locale);
}

// Step 7 of a write: the number format the write gives or the recalculation suggests, and the quote
// prefix of a typed text, in the cell's XF.
BrmResult ChooseXf(const Target& t, xls_cell_t* cell, const xls_write_cell_info& info, const uint16_t* suggested,
                   const xls_locale* locale) {
  if ((info.flags & kWriteXf) != 0) {
    // Checked before the cell takes it, so a bad index leaves the cell's XF as it was.
    if (info.xf >= t.model->cell_xfs.count) return generalErrUnknownError;
    cell->xf = info.xf;
    xls_cell_touch(cell);
  }
  if (cell->xf >= t.model->cell_xfs.count) return generalErrUnknownError;
  // A copy, because other cells may use the same record; the changed copy is looked up or added as
  // an XF of its own further down.
  cel_cache_xf_t xf = *cel_at<cel_cache_xf_t>(&t.model->cell_xfs, cell->xf);
  bool changed = false;
  const bool given = (info.flags & kWriteNumberFormat) != 0;
  // A given XF without a number format stands as given, as on binary sheets: a pasted or an undone
  // cell keeps the format it had, not the one its result suggests.
  const bool as_given = (info.flags & kWriteXf) != 0 && !given;
  // A suggested format wins over the one the write gives, unless a given XF stands as it is. If
  // neither supplies a code but the write sets a number format, its format_index is used instead.
  const uint16_t* code = suggested != nullptr && !as_given ? suggested : (given ? info.format : nullptr);
  if (code != nullptr) {
    const BrmResult rc = cel_find_or_create_num_fmt(t.model, &xf, code, locale);
    if (rc != NO_ERROR) return rc;
    changed = true;
  } else if (given) {
    xf.num_fmt_id = info.format_index;
    changed = true;
  }
  if (changed) xf.more |= kCacheXfApplyNumberFormat;
  // Looks at the cell's value, as the write's own was moved into the cell and left empty. A number
  // or formula leaves the prefix alone; text sets it or takes it away, depending on how it was
  // entered.
  if ((info.flags & kWriteValue) != 0 && IsText(cell->value)) {
    const bool quoted = (info.flags & kWriteEnteredAsText) != 0;
    const bool has = (xf.protection & kCacheXfQuotePrefix) != 0;
    if (quoted != has) {
      xf.protection = static_cast<uint8_t>(quoted ? xf.protection | kCacheXfQuotePrefix
                                                  : xf.protection & ~kCacheXfQuotePrefix);
      changed = true;
    }
  }
  // Leaves early so that an unchanged format neither searches the XF table nor marks the cell.
  if (!changed) return NO_ERROR;
  uint32_t index = 0;
  // Reuses an equal XF if there is one, so repeated edits do not fill the table with duplicates.
  const BrmResult rc = cel_find_or_add_xf(t.model, xf, &index);
  if (rc != NO_ERROR) return rc;
  cell->xf = static_cast<uint16_t>(index);
  xls_cell_touch(cell);
  return NO_ERROR;
}

}  // namespace

BrmResult cel_sheet_find_cell(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, auto_cell_t* handle) {
  if (sheet == nullptr || handle == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  // The handle takes over the reference the search returns. An empty handle together with NO_ERROR
  // means that there is no such cell.
  handle->reset(cel_cell_cache_find_cell(&sheet->cells, column, row, &rc));
  return rc;
}

// Moves the value into the cell and leaves the caller's empty, so that only one of them owns its
// text or formula. A null value creates an empty cell where there is none, but is refused for a
// cell that exists. An insertion does not shift the dependency data: cel_write_cell does that
// itself.
BrmResult cel_sheet_set_cell_value(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, xls_value_t* value,
                                   uint32_t* position, auto_cell_t* handle) {
  if (sheet == nullptr || position == nullptr) return generalErrNULLPointer;
  auto_cell_t cell;
  BrmResult rc = xls_cells_find(&sheet->cells, column, row, position, &cell);
  if (rc != NO_ERROR) return rc;
  if (cell.get() != nullptr) {
    if (value == nullptr) return generalErrNULLPointer;
    current_wb_scope current(sheet->workbook);  // a shared string stays the pool's
    // The old value must be released before it is overwritten, or what it owns would be lost.
    xls_free_value(&cell->value);
    cell->value = *value;
    *value = xls_value_t{};
    xls_cell_own_value(cell.get());
    xls_cell_touch(cell.get());
  } else {
    const auto xf = static_cast<uint16_t>(cel_sheet_default_xf(sheet, column, row));
    if ((rc = InsertEmpty(sheet, column, row, *position, xf)) != NO_ERROR) return rc;
    cell.reset(cel_cell_cache_access(&sheet->cells, *position, &rc));
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    if (value != nullptr) {
      cell->value = *value;
      *value = xls_value_t{};
      xls_cell_own_value(cell.get());
    }
  }
  // Takes a reference of its own for the caller, since the local handle gives up its reference on
  // return.
  if (handle != nullptr) handle->reset(cel_cell_cache_hold(cell.get()));
  return NO_ERROR;
}

BrmResult cel_sheet_give_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, uint16_t xf) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (column > kCacheLastColumn || row > kCacheLastRow) return generalErrUnknownError;
  uint32_t position = 0;
  auto_cell_t cell;
  BrmResult rc = xls_cells_find(&sheet->cells, column, row, &position, &cell);
  if (rc != NO_ERROR) return rc;
  if (cell.get() != nullptr) {
    // The value and position stay the same, so the dependency data needs no change.
    cell->xf = xf;
    xls_cell_touch(cell.get());
    return NO_ERROR;
  }
  if ((rc = InsertEmpty(sheet, column, row, position, xf)) != NO_ERROR) return rc;
  dep_global_t* dep = cel_sheet_model(sheet)->dependencies;
  if (dep == nullptr) return NO_ERROR;
  xls_sheet_t* handle = cel_sheet_handle_of(sheet);
  // Cells from this position on have moved up by one: after an insertion at 5, the former cell 5
  // is at 6. The shift must come before the link, which names the new cell by its position.
  if ((rc = dep_shift_indices(dep, handle, position, 1)) != NO_ERROR) return rc;
  // Even an empty cell is linked, so that later edits to it reach the formulas that use it.
  return dep_link_cell_to_first_parent_expr(dep, handle, position);
}

BrmResult cel_read_cell(xls_sheet_t* handle, uint32_t column, uint32_t row, xls_read_cell_info* info,
                        const xls_locale* locale) {
  Target t{};
  BrmResult rc = TargetOf(handle, &t);
  if (rc != NO_ERROR) return rc;
  if (column > kCacheLastColumn || row > kCacheLastRow) return generalErrUnknownError;
  // This flag is an answer, not a request, so one left from an earlier read is removed first.
  info->flags = static_cast<uint8_t>(info->flags & ~kReadCellExists);
  ClearFormats(info);
  uint32_t position = 0;
  auto_cell_t cell;
  if ((rc = xls_cells_find(&t.sheet->cells, column, row, &position, &cell)) != NO_ERROR) return rc;
  uint32_t index = 0;
  if (cell.get() != nullptr) {
    info->flags |= kReadCellExists;
    if ((info->flags & kReadCell) != 0) {
      // Releases the cell left by an earlier read, so info->cell must be null or a held reference
      // on entry. If it is the same cell, the local handle keeps it alive meanwhile.
      cel_cell_cache_release(info->cell);
      info->cell = cel_cell_cache_hold(cell.get());  // the caller's own reference
    }
    index = cell->xf;
    info->xf = cell->xf;
  } else {
    // A missing cell reads as its row's, else its column's format, its XF index too, whatever the
    // read asks for: as a binary sheet answers.
    index = cel_sheet_default_xf(t.sheet, column, row);
    info->xf = static_cast<uint16_t>(index);
  }
  // A read that asks for no format ends here, without checking that the XF index is valid.
  if ((info->flags & (kReadNumberFormat | kReadFont | kReadXf | kReadFill)) == 0) return NO_ERROR;
  return ReadXf(t.model, index, info, locale);
}

// Reads the formats of an XF without a cell, so neither info->cell nor the flag for an existing
// cell is set.
BrmResult cel_read_xf(xls_sheet_t* handle, uint16_t xf_index, xls_read_cell_info* info, const xls_locale* locale) {
  Target t{};
  const BrmResult rc = TargetOf(handle, &t);
  if (rc != NO_ERROR) return rc;
  if (info == nullptr) return generalErrNULLPointer;
  ClearFormats(info);
  info->xf = xf_index;
  return ReadXf(t.model, xf_index, info, locale);
}

BrmResult cel_write_cell(xls_sheet_t* handle, uint32_t column, uint32_t row, xls_write_cell_info* info,
                         const xls_locale* locale) {
  Target t{};
  BrmResult rc = TargetOf(handle, &t);
  if (rc != NO_ERROR) return rc;
  if (info == nullptr) return generalErrNULLPointer;
  if (column > kCacheLastColumn || row > kCacheLastRow) return generalErrUnknownError;
  // Without dependency data (unsupported cells) an edit could not reach the formulas that use the cell.
  if (t.model->unsupported.count != 0) return kCellErrUnsupportedCells;
  current_wb_scope current(t.sheet->workbook);
  dep_global_t* dep = t.model->dependencies;
  // Decided now, because storing the value further down leaves info->value empty.
  const bool writes_formula = (info->flags & kWriteValue) != 0 && xls_is_parsed_formula(info->value);
  int rebuild = 0;
  if (writes_formula) {
    // The limits are counts while the call takes last indices: 16384 columns are passed as 16383.
    // This runs before the cell store changes, so a formula refused here creates no cell.
    const cel_wb_cache_driver_t* limits = t.sheet->driver.workbook;
    rc = xls_ready_written_formula(dep, handle, column, row, info, limits->max_columns - 1, limits->max_rows - 1,
                                   &rebuild);
    if (rc != NO_ERROR) return rc;
  }
  uint32_t position = 0;
  auto_cell_t cell;
  if ((rc = xls_cells_find(&t.sheet->cells, column, row, &position, &cell)) != NO_ERROR) return rc;
  const bool created = cell.get() == nullptr;
  if (created) {
    // Created empty first, so that the cell has a position before its value and links are set.
    rc = cel_sheet_set_cell_value(t.sheet, column, row, nullptr, &position, &cell);
    if (rc != NO_ERROR) return rc;
    // Skipped when a rebuild is due, as that sets up the dependency data anew from the stored
    // cells.
    if (dep != nullptr && rebuild == 0 && (rc = dep_shift_indices(dep, handle, position, 1)) != NO_ERROR) return rc;
  }
  // Remembered before the value is replaced, because the links further down depend on what the
  // cell held.
  const bool held_formula = xls_is_parsed_formula(cell->value);
  if ((info->flags & kWriteValue) != 0) {
    // Asked only when the value changes, so a format can be given to a single cell of an array. A
    // cell just created is empty and passes, so a refusal here leaves the cells unchanged.
    if ((rc = cel_array_check_cell_edit(t.sheet, cell.get())) != NO_ERROR) return rc;
    if (held_formula) {
      // The cell leaves its shared formula before being overwritten, so that the other cells
      // sharing it keep theirs. Its old expression must also leave the dependency list while it
      // still exists.
      if ((rc = xls_break_shared_formula(&t.sheet->cells, cell.get())) != NO_ERROR) return rc;
      if (dep != nullptr && rebuild == 0 && (rc = dep_remove_expression_from_list(dep, handle, position)) != NO_ERROR) {
        return rc;
      }
    }
    uint32_t stored_at = 0;
    // The cell exists by now, so nothing is inserted and position stays right; the position
    // returned here is not needed.
    if ((rc = cel_sheet_set_cell_value(t.sheet, column, row, &info->value, &stored_at, nullptr)) != NO_ERROR) return rc;
    if (writes_formula && dep != nullptr) {
      rc = rebuild != 0 ? dep_init_master(dep) : dep_insert_expression_into_list(dep, handle, position);
      if (rc != NO_ERROR) return rc;
    }
  }
  const bool replaced_formula = held_formula && (info->flags & kWriteValue) != 0;
  // A new cell without a formula, or one that has just lost its formula, is linked to the formulas
  // that use it. A written formula was entered into the list above instead.
  if (dep != nullptr && !writes_formula && (created || replaced_formula)) {
    if ((rc = dep_link_cell_to_first_parent_expr(dep, handle, position)) != NO_ERROR) return rc;
  }
  unsigned short* suggested = nullptr;
  // Comes after the links, so that the recalculation reaches the formulas that use the cell. It
  // runs for a change of format too.
  if (dep != nullptr && (rc = dep_recalc(dep, handle, position, &suggested, locale)) != NO_ERROR) return rc;
  // An error here comes after the value is stored and recalculated, and does not take the value
  // back.
  return ChooseXf(t, cell.get(), *info, suggested, locale);
}

namespace {

// Clears a cell's value (and format); whole_array lets a cell of a multi-cell array go, its whole
// range being cleared.
BrmResult ClearCell(xls_sheet_t* handle, uint32_t column, uint32_t row, const xls_locale* locale, bool clear_format,
                    bool recalculate, bool whole_array) {
  Target t{};
  BrmResult rc = TargetOf(handle, &t);
  if (rc != NO_ERROR) return rc;
  if (t.model->unsupported.count != 0) return kCellErrUnsupportedCells;
  // Asked before the cell is looked up, so a locked position is refused even when it holds no
  // cell.
  if (cel_cell_locked(handle, column, row)) return kCellErrLocked;
  if (column > kCacheLastColumn || row > kCacheLastRow) return NO_ERROR;
  current_wb_scope current(t.sheet->workbook);
  uint32_t position = 0;
  auto_cell_t cell;
  rc = xls_cells_find(&t.sheet->cells, column, row, &position, &cell);
  // Clearing a missing cell succeeds and changes nothing.
  if (rc != NO_ERROR || cell.get() == nullptr) return rc;
  if (!whole_array && (rc = cel_array_check_cell_edit(t.sheet, cell.get())) != NO_ERROR) return rc;
  const bool held_formula = xls_is_parsed_formula(cell->value);
  if (held_formula && (rc = xls_break_shared_formula(&t.sheet->cells, cell.get())) != NO_ERROR) return rc;
  xls_free_value(&cell->value);
  // The cell is emptied but stays in the store, so the positions of the other cells hold and no
  // shift is needed.
  cell->value = xls_value_t{};
  xls_cell_own_value(cell.get());
  xls_cell_touch(cell.get());
  // Goes back to the row's format, else the column's, as a new cell at this position would have.
  if (clear_format) cell->xf = static_cast<uint16_t>(cel_sheet_default_xf(t.sheet, column, row));
  dep_global_t* dep = t.model->dependencies;
  if (held_formula && dep != nullptr) {
    // The cell leaves the list as a formula and is linked again as a plain cell, so formulas that
    // use it still follow its changes.
    if ((rc = dep_remove_expression_from_list(dep, handle, position)) != NO_ERROR) return rc;
    if ((rc = dep_link_cell_to_first_parent_expr(dep, handle, position)) != NO_ERROR) return rc;
  }
  // Without this step the formulas that use the cell are not brought up to date here, so a caller
  // passing false has to recalculate later.
  if (recalculate && dep != nullptr) rc = dep_recalc(dep, handle, position, nullptr, locale);
  return rc;
}

}  // namespace

BrmResult cel_clear_cell(xls_sheet_t* handle, uint32_t column, uint32_t row, const xls_locale* locale,
                         bool clear_format, bool recalculate) {
  return ClearCell(handle, column, row, locale, clear_format, recalculate, false);
}

BrmResult cel_clear_cell_of_whole_array(xls_sheet_t* handle, uint32_t column, uint32_t row,
                                        const xls_locale* locale) {
  // Keeps the format and recalculates. The caller must be clearing every cell of the array, or the
  // rest would show a formula that no longer holds.
  return ClearCell(handle, column, row, locale, false, true, true);
}

bool cel_cell_locked(xls_sheet_t* handle, uint32_t column, uint32_t row) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  // Locking counts only while the sheet is protected; before that, a cell with a locked format can
  // be edited.
  if (sheet == nullptr || sheet->protect == 0) return false;
  cel_cache_xf_t xf{};
  // A format that cannot be read leaves the cell editable, as on a binary sheet.
  if (cel_sheet_cell_xf(sheet, column, row, &xf) != NO_ERROR) return false;
  return (xf.protection & kCacheXfLocked) != 0;
}

xls_shared_expr* cel_find_shared_expr_or_array(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  if (sheet == nullptr) return nullptr;
  BrmResult rc = NO_ERROR;
  auto_cell_t cell(cel_cell_cache_find_cell(&sheet->cells, column, row, &rc));
  if (cell.get() == nullptr || !expr_is_shared_formula_or_array(&cell->value)) return nullptr;
  // The pointer is borrowed: the cell's handle is released on return, and nothing here keeps the
  // expression alive for the caller.
  return expr_shared_expr_from_val(&cell->value);
}

BrmResult cel_cache_get_cell_shared_expr_idx(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row,
                                             uint32_t* index) {
  if (sheet == nullptr || index == nullptr) return generalErrNULLPointer;
  *index = 0;
  const xls_shared_expr* shared = cel_find_shared_expr_or_array(sheet, column, row);
  // The answer is one-based, the third shared formula giving 3. It stays 0 when the cell has no
  // such expression or the expression is not in this list.
  for (uint32_t k = 0; shared != nullptr && k < sheet->shared_formulas.count; ++k) {
    if (cel_at<xls_shared_expr>(&sheet->shared_formulas, k) == shared) {
      *index = k + 1;
      break;
    }
  }
  return NO_ERROR;
}

BrmResult cel_break_shared_formula_block(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  if (sheet == nullptr) return generalErrNULLPointer;
  BrmResult rc = NO_ERROR;
  auto_cell_t cell(cel_cell_cache_find_cell(&sheet->cells, column, row, &rc));
  // A missing cell has nothing to break, so this returns the search's own result, an error only if
  // the search failed.
  if (cell.get() == nullptr) return rc;
  return xls_break_shared_formula(&sheet->cells, cell.get());
}

BrmResult cell_cache_loop_update(cel_sheet_cache_t* sheet, void* context, cel_cell_loop_fn callback) {
  if (sheet == nullptr || callback == nullptr) return generalErrNULLPointer;
  // The count is read again on each pass because a removal shrinks the store.
  for (uint32_t position = 0; position < cel_cell_cache_count(&sheet->cells);) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(&sheet->cells, position, &rc));
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    uint32_t operation = kLoopNext;
    if ((rc = callback(context, cell.get(), &operation)) != NO_ERROR) return rc;
    // After a removal the position stays, as the next cell has moved into it: when the cell at 1
    // of three is removed, the former cell 2 is visited at 1.
    if (operation != kLoopRemove) {
      ++position;
      continue;
    }
    // Drops the loop's own reference before the store removes the cell. The dependency data is not
    // shifted here, so a caller that removes cells has to see to that.
    cell.reset(nullptr);
    if ((rc = cel_cell_cache_remove(&sheet->cells, position)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}
