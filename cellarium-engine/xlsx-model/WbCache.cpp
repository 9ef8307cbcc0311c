/*
 * Builds, queries and tears down the in-memory model of an Office Open XML workbook.
 * cel_wb_construct allocates the model, hangs it on the workbook handle and then either makes a
 * new book or lets the workbook driver fill it through the callbacks AddSheet, SetSheetInfo and
 * AddSharedString. Those callbacks and the later queries find the model again through
 * cel_cache_get, so it must be attached before reading starts. Shared strings and styles come
 * first, then the sheets, then used areas, and dependency tracking last. cel_wb_destruct undoes
 * whatever part of this was reached, which is also how a failed construction is cleaned up.
 */
#include "cellarium-engine/xlsx-model/WbCache.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/CacheSwap.h"
#include "cellarium-engine/xlsx-model/DeletedSheets.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

// Smallest step, in UTF-16 units, by which the string pool grows, so that a run of short strings
// does not reallocate for each one.
constexpr uint32_t kSstGrowth = 10000;
// The most characters an Excel cell can hold; longer shared strings are cut to this length.
constexpr uint32_t kLongestString = 32767;

// A plain cast without a check. Code that cannot be sure of the workbook's kind goes through
// cel_cache_get, which asks xls_is_xlx first.
cel_xlx_file_t* Xlx(xls_file* wb) { return reinterpret_cast<cel_xlx_file_t*>(wb); }

// The array keeps a pointer to the allocator inside the model, so model->pool must be set before
// this runs and the model must stay at its address for as long as its arrays live.
void InitArray(cel_wb_cache_t* model, xls_array* array, uint32_t element_size, uint32_t step, uint32_t chunking) {
  std::memset(array, 0, sizeof *array);
  array->memory = &model->pool.mem;
  array->element_size = element_size;
  array->step = step;
  array->chunking = chunking;
}

// Address of slot n, without a bounds check. For the sheets array the slot holds a pointer, hence
// the extra dereference where sheets are fetched.
template <typename T>
T* At(xls_array* array, uint32_t n) {
  return static_cast<T*>(xls_array_slot(array, n));
}

// Appends a sheet to the model and hands it back in out, which stays null on failure. The array
// stores pointers, so a sheet keeps its address when later ones are added. Ownership of ident
// passes to the sheet on success and stays with the caller otherwise.
BrmResult AddSheet(xls_file* wb, void* ident, cel_sheet_cache_t** out) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  *out = nullptr;
  auto* sheet = static_cast<cel_sheet_cache_t*>(model->pool.mem.alloc(model->pool.mem.context, sizeof(cel_sheet_cache_t)));
  if (sheet == nullptr) return generalErrMemoryError;
  BrmResult rc = cel_sheet_cache_init(&model->pool, wb, sheet, 0, nullptr, ident, &model->sheet_driver);
  if (rc == NO_ERROR) rc = xls_array_insert(&model->sheets, model->sheets.count, &sheet);
  if (rc != NO_ERROR) {
    sheet->ident = nullptr;  // the caller still owns it
    cel_sheet_cache_free(sheet);
    return rc;
  }
  *out = sheet;
  return NO_ERROR;
}

// Each flag says whether the value after it counts, so a reader can set type, name and state in
// separate calls without disturbing the others. A null sheet is ignored.
void SetSheetInfo(cel_sheet_cache_t* sheet, bool set_type, uint32_t type, bool set_name, const uint16_t* name,
                  bool set_state, uint32_t state) {
  if (sheet == nullptr) return;
  if (set_type) sheet->type = type;
  if (set_name) cel_sheet_cache_set_name(sheet, name);
  if (set_state) sheet->state = state;
}

// Appends one UTF-8 string to the pool as UTF-16 and records where it starts; its index is the
// number of strings added before it. Growing may move the pool, so pointers into it do not outlast
// a call.
BrmResult AddSharedString(xls_file* wb, int reserved, const char* text) {
  if (reserved != 0 || text == nullptr) return generalErrUnknownError;
  cel_wb_cache_t* model = cel_cache_get(wb);
  // The pool's length and offsets are 32-bit: its growth is checked in 64 bits before it happens.
  const uint64_t needed = uint64_t{std::strlen(text)} + 1;
  // The byte count plus terminator is an upper bound for the units needed: UTF-8 sequences of one
  // to three bytes give one unit, those of four bytes give two. With length 9990 and capacity
  // 10000, a 10-byte text needs 11 units, passes the capacity and makes it 9990 + 10000 = 19990.
  const uint64_t grown = uint64_t{model->sst_length} + (needed > kSstGrowth ? needed : kSstGrowth);
  if (grown > UINT32_MAX) return generalErrMemoryError;
  if (model->sst_length + needed >= model->sst_capacity) {
    const auto capacity = static_cast<uint32_t>(grown);
    void* grown = model->pool.mem.realloc(model->pool.mem.context, model->sst, size_t{capacity} * sizeof(uint16_t));
    if (grown == nullptr) return generalErrMemoryError;
    model->sst = static_cast<uint16_t*>(grown);
    model->sst_capacity = capacity;
  }
  const uint32_t start = model->sst_length;
  uint16_t* at = model->sst + start;
  utf8_to_utf16(at, text);
  uint32_t length = ucs2_len(at);
  if (length > kLongestString) {
    // Never leave half of a surrogate pair at the cut.
    length = kLongestString;
    // A high surrogate in the last kept place has its partner beyond the cut, so it goes too and
    // the string ends at 32766 units.
    if (at[length - 1] >= 0xD800 && at[length - 1] <= 0xDBFF) --length;
    at[length] = 0;
  }
  const BrmResult rc = xls_array_insert(&model->sst_offsets, model->sst_offsets.count, &start);
  if (rc != NO_ERROR) return rc;
  // The length moves on only after the offset is stored. If the insertion fails, the text just
  // written lies beyond the used part and the next string overwrites it. The unused space after a
  // cut string is reclaimed the same way.
  model->sst_length += length + 1;
  return NO_ERROR;
}

// Gives back the spare capacity once the strings are read. The block may move, so this has to come
// before cells take pointers into the pool. A string added afterwards still works: length equals
// capacity, so the next addition grows the pool.
BrmResult TrimSharedStrings(cel_wb_cache_t* model) {
  if (model->sst == nullptr || model->sst_length == model->sst_capacity) return NO_ERROR;
  void* trimmed = model->pool.mem.realloc(model->pool.mem.context, model->sst, size_t{model->sst_length} * 2);
  if (trimmed == nullptr) return generalErrMemoryError;
  model->sst = static_cast<uint16_t*>(trimmed);
  model->sst_capacity = model->sst_length;
  return NO_ERROR;
}

// What a package without styles lacks.
BrmResult AddDefaults(cel_wb_cache_t* model) {
  // Each list is judged by itself and filled only when empty, so a package with fonts but no fills
  // keeps its fonts and gains the default fills.
  BrmResult rc = NO_ERROR;
  if (model->cell_xfs.count == 0) {
    // All ids of the zeroed XF are 0, so it refers to the first font, fill and border, which the
    // steps below supply where they are missing.
    cel_cache_xf_t xf{};
    xf.protection = kCacheXfLocked;
    rc = xls_array_insert(&model->cell_xfs, 0, &xf);
  }
  if (rc == NO_ERROR && model->fonts.count == 0) {
    cel_cache_font_t font{};
    font.name = dup2ucs2("Calibri");
    font.size = 11;
    font.family = 2;
    rc = font.name == nullptr ? generalErrMemoryError : xls_array_insert(&model->fonts, 0, &font);
    // The array takes over the name only when the insertion succeeds; from then on FreeStyles
    // releases it.
    if (rc != NO_ERROR) std::free(font.name);
  }
  if (rc == NO_ERROR && model->fills.count == 0) {
    // Pattern 0 (none) must go in first, since the default XF uses fill 0 and would otherwise show
    // a pattern.
    for (uint32_t pattern : {0u, 17u}) {
      cel_cache_fill_t fill{};
      fill.pattern = pattern;
      fill.foreground = fill.background = DRGBValue{255, 255, 255, 255};
      if (rc == NO_ERROR) rc = xls_array_insert(&model->fills, model->fills.count, &fill);
    }
  }
  if (rc == NO_ERROR && model->borders.count == 0) {
    cel_cache_border_t border{};
    rc = xls_array_insert(&model->borders, 0, &border);
  }
  return rc;
}

// Sets the flag 0x0200 on the sheet without clearing it elsewhere, which suits a freshly built
// model; later changes go through cel_set_active_sheet. The index must be below the sheet count.
void MakeActive(cel_wb_cache_t* model, uint32_t index) {
  model->active = *At<cel_sheet_cache_t*>(&model->sheets, index);
  model->active->window.options |= 0x0200;
}

// A new workbook: three empty worksheets named as the locale names them, each with its part made,
// the first one active.
BrmResult CreateWorkbook(cel_wb_cache_t* model, xls_file* wb, const xls_locale* locale) {
  // The sheets take their width unit from the default font.
  BrmResult defaults = AddDefaults(model);
  if (defaults != NO_ERROR) return defaults;
  for (unsigned k = 0; k < 3; ++k) {
    cel_sheet_cache_t* sheet = nullptr;
    BrmResult rc = AddSheet(wb, nullptr, &sheet);
    // Scratch space for a name the locale call may have to compose. It lives for one round of the
    // loop, so the name is used at once.
    uint16_t fallback[8];
    if (rc == NO_ERROR) cel_sheet_cache_set_name(sheet, xls_new_book_sheet_name(locale, k, fallback));
    if (rc == NO_ERROR) rc = cel_sheet_cache_load(model, wb, sheet);
    if (rc != NO_ERROR) return rc;
  }
  MakeActive(model, 0);
  return NO_ERROR;
}

BrmResult ReadWorkbook(cel_wb_cache_t* model, xls_file* wb) {
  // The date system and write protection are written straight into the model through these
  // pointers. The active tab starts at 0, which stands if the reader does not set it.
  cel_book_info_t info{0, &model->date1904, &model->write_protected};
  // Filled by position, so the order must match the fields of cel_wb_cache_data_t; the null is the
  // calculation chain.
  cel_wb_cache_data_t data{&model->cell_xfs, &model->style_xfs,     &model->fonts,  &model->num_fmts,
                           &model->borders,  &model->fills,         &model->defined_names, nullptr,
                           &model->theme_colours, &model->palette,  &info,          AddSheet,
                           SetSheetInfo,     AddSharedString};
  BrmResult rc = model->workbook_driver.read_workbook(model->workbook_driver.package, wb, &data);
  if (rc == NO_ERROR) rc = TrimSharedStrings(model);
  // Before the sheets, which take their width unit from the default font.
  if (rc == NO_ERROR) rc = AddDefaults(model);
  for (uint32_t k = 0; rc == NO_ERROR && k < model->sheets.count; ++k) {
    // By now the pool has its final size, so texts that sheets take from it stay valid for the
    // rest of the load.
    rc = cel_sheet_cache_load(model, wb, *At<cel_sheet_cache_t*>(&model->sheets, k));
  }
  if (rc != NO_ERROR) return rc;
  // Catches a tab outside the book, such as 3 in a book of three sheets, and also a book without
  // sheets, where even tab 0 fails. MakeActive relies on this check.
  if (info.active_tab < 0 || static_cast<uint32_t>(info.active_tab) >= model->sheets.count) {
    return generalErrUnknownError;
  }
  MakeActive(model, static_cast<uint32_t>(info.active_tab));
  return NO_ERROR;
}

// Frees what the records own before the arrays that hold them, since the records are reached
// through those arrays. Arrays left empty by an early failure pass through the loops untouched.
void FreeStyles(cel_wb_cache_t* model) {
  for (uint32_t k = 0; k < model->fonts.count; ++k) std::free(At<cel_cache_font_t>(&model->fonts, k)->name);
  for (uint32_t k = 0; k < model->num_fmts.count; ++k) std::free(At<cel_cache_num_fmt_t>(&model->num_fmts, k)->code);
  for (uint32_t k = 0; k < model->fills.count; ++k) xls_array_free(&At<cel_cache_fill_t>(&model->fills, k)->stops);
  for (uint32_t k = 0; k < model->theme_colours.count; ++k) {
    std::free(At<cel_cache_theme_colour_t>(&model->theme_colours, k)->name);
  }
  for (uint32_t k = 0; k < model->defined_names.count; ++k) {
    cel_cache_named_t* name = At<cel_cache_named_t>(&model->defined_names, k);
    std::free(name->named.text);
    expr_free(&name->named.expr, 1);
  }
  for (xls_array* a : {&model->cell_xfs, &model->style_xfs, &model->fonts, &model->biff_fonts, &model->num_fmts,
                       &model->fills, &model->borders, &model->defined_names, &model->theme_colours,
                       &model->palette}) {
    xls_array_free(a);
  }
}

// The used area of each sheet covers every cell it holds: the dimension a writer stored may say less,
// and range walks skip what lies outside the used area.
BrmResult FitUsedAreasToCells(cel_wb_cache_t* model) {
  // Every access is paired with a release before the next cell is taken. A null cell without an
  // error code is still reported as a failure, so the walk does not end early and look complete.
  for (uint32_t k = 0; k < model->sheets.count; ++k) {
    cel_sheet_cache_t* sheet = *At<cel_sheet_cache_t*>(&model->sheets, k);
    const uint32_t count = cel_cell_cache_count(&sheet->cells);
    for (uint32_t i = 0; i < count; ++i) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, i, &rc);
      if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
      cel_update_sheet_dimensions(sheet, cell->column, cell->row);
      cel_cell_cache_release(cell);
    }
  }
  return NO_ERROR;
}

// Dependency data and recalculation at open, through the binary workbook's tracker and keeper of
// stored results; a workbook holding unsupported cells keeps the results it was saved with.
BrmResult StartTracking(xls_file* wb, const xls_locale* locale) {
  // No tracker is created here, so model->dependencies stays null and code that uses it must
  // expect that.
  if (xls_has_unsupported_cells(wb)) return NO_ERROR;
  const BrmResult rc = xls_dep_create(wb);
  return rc == NO_ERROR ? xls_dep_rebuild(wb, locale, xls_expr_keeps_stored_result) : rc;
}

// A scheme colour name and its colour packed as 0xRRGGBB.
struct BuiltInColour {
  const char* name;
  uint32_t rgb;
};

// Fallback for names the workbook's own theme does not define. The tx and bg entries repeat the
// values of dk and lt: tx1 equals dk1, bg2 equals lt2.
const BuiltInColour kBuiltInTheme[] = {
    {"lt1", 0xFFFFFF},     {"dk1", 0x000000},     {"lt2", 0xEEECE1},     {"dk2", 0x1F497D},
    {"accent1", 0x4F81BD}, {"accent2", 0xC0504D}, {"accent3", 0x9BBB59}, {"accent4", 0x8064A2},
    {"accent5", 0x4BACC6}, {"accent6", 0xF79646}, {"hlink", 0x0000FF},   {"folHlink", 0x800080},
    {"tx1", 0x000000},     {"tx2", 0x1F497D},     {"bg1", 0xFFFFFF},     {"bg2", 0xEEECE1},
};

}  // namespace

// The common gate to the model: null for a null workbook, for one of another format, and before
// construction or after destruction. Callers therefore need only the one null test.
cel_wb_cache_t* cel_cache_get(xls_file* wb) {
  return wb != nullptr && xls_is_xlx(wb) ? cel_cache_xlx_wb_get(Xlx(wb)) : nullptr;
}

// Drops the const of the workbook, so the model returned can be modified even through a const
// handle.
cel_wb_cache_t* cel_cache_get(const xls_file* wb) { return cel_cache_get(const_cast<xls_file*>(wb)); }

cel_wb_cache_t* cel_sheet_model(const cel_sheet_cache_t* sheet) {
  return sheet != nullptr ? cel_cache_get(sheet->workbook) : nullptr;
}

// The workbook must already answer true to xls_is_xlx, because the reading steps look the model up
// through cel_cache_get. On failure the workbook is left without a model.
BrmResult cel_wb_construct(const xls_pool* pool, const xls_locale* locale, xls_file* wb, bool create,
                           const cel_wb_cache_driver_t* workbook_driver, const cel_sheet_cache_driver_t* sheet_driver) {
  if (pool == nullptr || wb == nullptr || workbook_driver == nullptr || sheet_driver == nullptr) {
    return generalErrNULLPointer;
  }
  auto* model = static_cast<cel_wb_cache_t*>(pool->mem.alloc(pool->mem.context, sizeof(cel_wb_cache_t)));
  if (model == nullptr) return generalErrMemoryError;
  // Zeroing matters for the failure path: cel_wb_destruct may run on a half-built model and tells
  // from null pointers and zero counts what there is to release.
  std::memset(static_cast<void*>(model), 0, sizeof *model);
  model->workbook_driver = *workbook_driver;
  model->sheet_driver = *sheet_driver;
  // Points at the model's own copy of the workbook driver, so the caller's table need not outlive
  // this call.
  model->sheet_driver.workbook = &model->workbook_driver;
  model->pool = *pool;
  expr_node_blocks_init(&model->formula_blocks, &model->pool);
  InitArray(model, &model->sheets, sizeof(cel_sheet_cache_t*), 10, 0);
  InitArray(model, &model->sst_offsets, sizeof(uint32_t), 50, 1024);
  InitArray(model, &model->cell_xfs, sizeof(cel_cache_xf_t), 10, 16);
  InitArray(model, &model->style_xfs, sizeof(cel_cache_xf_t), 10, 16);
  InitArray(model, &model->fonts, sizeof(cel_cache_font_t), 10, 16);
  InitArray(model, &model->biff_fonts, sizeof(xls_font_t), 10, 16);
  InitArray(model, &model->num_fmts, sizeof(cel_cache_num_fmt_t), 10, 16);
  InitArray(model, &model->borders, sizeof(cel_cache_border_t), 10, 16);
  InitArray(model, &model->fills, sizeof(cel_cache_fill_t), 10, 16);
  InitArray(model, &model->defined_names, sizeof(cel_cache_named_t), 10, 16);
  InitArray(model, &model->theme_colours, sizeof(cel_cache_theme_colour_t), 10, 0);
  InitArray(model, &model->palette, sizeof(DRGBValue), 10, 0);
  InitArray(model, &model->unsupported, sizeof(xls_apos_sheet), 10, 0);
  InitArray(model, &model->deleted_sheets, sizeof(cel_deleted_sheet_t), 4, 0);
  cel_cache_xlx_wb_set(Xlx(wb), model);
  BrmResult rc = NO_ERROR;
  // Decided before the first cell is loaded, so that the sheets are read with swapping already in
  // place.
  if (cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS)) rc = cel_cache_start_swapping(model, wb);
  if (rc == NO_ERROR) rc = create ? CreateWorkbook(model, wb, locale) : ReadWorkbook(model, wb);
  if (rc == NO_ERROR) rc = FitUsedAreasToCells(model);
  if (rc == NO_ERROR && !create && workbook_driver->workbook_read != nullptr) workbook_driver->workbook_read(wb);
  if (rc == NO_ERROR) rc = StartTracking(wb, locale);
  // Also detaches the model, so a later cel_wb_destruct on the same workbook finds none and
  // returns.
  if (rc != NO_ERROR) cel_wb_destruct(wb);
  return rc;
}

void cel_wb_destruct(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return;
  // Cell texts that point into the shared-string pool are the pool's.
  current_wb_scope current(wb);
  xls_dep_destroy(wb);
  // Sheets go while the string pool, the swap file and the formula blocks still exist, because
  // their cells may refer to all three.
  for (uint32_t k = 0; k < model->sheets.count; ++k) cel_sheet_cache_free(*At<cel_sheet_cache_t*>(&model->sheets, k));
  xls_array_free(&model->sheets);
  FreeStyles(model);
  xls_array_free(&model->unsupported);
  cel_wb_forget_deleted_sheets(wb);
  xls_array_free(&model->sst_offsets);
  if (model->sst != nullptr) model->pool.mem.free(model->pool.mem.context, model->sst);
  cel_cache_stop_swapping(model);
  expr_node_blocks_free(&model->formula_blocks);
  // The allocator is copied out because it lives inside the block about to be freed.
  const brm_mem mem = model->pool.mem;
  cel_cache_xlx_wb_set(Xlx(wb), nullptr);
  mem.free(mem.context, model);
}

uint32_t cel_wb_sheet_count(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  return model == nullptr ? 0 : model->sheets.count;
}

cel_sheet_cache_t* cel_wb_sheet(xls_file* wb, uint32_t index) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || index >= model->sheets.count) return nullptr;
  return *At<cel_sheet_cache_t*>(&model->sheets, index);
}

cel_sheet_cache_t* cel_wb_active_sheet(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  return model == nullptr ? nullptr : model->active;
}

bool cel_wb_use_1904(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  return model != nullptr && model->date1904 != 0;
}

// The pointer handed out belongs to the pool and holds until the pool is next reallocated. On
// failure text is null, provided the caller passed a place for it.
BrmResult cel_sst_string_at(xls_file* wb, uint32_t index, const uint16_t** text) {
  if (text == nullptr) return generalErrNULLPointer;
  *text = nullptr;
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || index >= model->sst_offsets.count) return generalErrUnknownError;
  const uint32_t offset = *At<uint32_t>(&model->sst_offsets, index);
  if (offset >= model->sst_length) return generalErrUnknownError;
  *text = model->sst + offset;
  return NO_ERROR;
}

uint32_t cel_sst_count(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  return model == nullptr ? 0 : model->sst_offsets.count;
}

bool cel_cache_is_sst(xls_file* wb, const uint16_t* text) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || model->sst == nullptr || text == nullptr) return false;
  // Compared as integers, since ordering pointers into different blocks is not defined in C++. The
  // length counts 16-bit units, so a pool of 10 units spans 20 bytes from its start.
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto first = reinterpret_cast<uintptr_t>(model->sst);
  return at >= first && at <= first + uintptr_t{model->sst_length} * 2;
}

BrmResult cel_cache_add_unsupported_cell(xls_file* wb, const xls_apos_sheet& cell) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return generalErrNULLPointer;
  return xls_array_insert(&model->unsupported, model->unsupported.count, &cell);
}

const xls_apos_sheet* cel_unsupported_cells(xls_file* wb, uint32_t* count) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (count != nullptr) *count = model != nullptr ? model->unsupported.count : 0;
  if (model == nullptr || model->unsupported.count == 0) return nullptr;
  return cel_at<xls_apos_sheet>(&model->unsupported, 0);
}

namespace {

// The scope a sheet's own names carry: its position + 1; 0 (the workbook's) for no sheet of the model.
uint16_t ScopeOf(cel_wb_cache_t* model, const xls_sheet_t* sheet) {
  // Stopping at 0xFFFF keeps position + 1 within 16 bits; the largest scope returned is 65535.
  for (uint32_t k = 0; sheet != nullptr && k < model->sheets.count && k < 0xFFFF; ++k) {
    if (cel_sheet_handle_of(*At<cel_sheet_cache_t*>(&model->sheets, k)) == sheet) return static_cast<uint16_t>(k + 1);
  }
  return 0;
}

}  // namespace

// One pass over the names: a workbook name is remembered as a candidate and the search goes on,
// while a name local to the sheet wins at once. With a workbook name in slot 2 and the sheet's own
// in slot 5, index becomes 6 for that sheet and 3 for another. When nothing is found, index is
// left as it was.
xls_expr_named_t* cel_get_named_expr_by_name(xls_file* wb, const xls_sheet_t* sheet, const uint16_t* text,
                                             bool kept_too, uint16_t* index) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || text == nullptr) return nullptr;
  const uint16_t own = ScopeOf(model, sheet);
  int64_t found = -1;
  for (uint32_t k = 0; k < model->defined_names.count && k < 0xFFFF; ++k) {
    const cel_cache_named_t* name = At<cel_cache_named_t>(&model->defined_names, k);
    if ((name->in_use == 0 && !kept_too) || name->deleted != 0 || name->named.text == nullptr) continue;
    if (name->local_sheet != 0 && name->local_sheet != own) continue;
    if (ucs2_cmpi(name->named.text, text) != 0) continue;
    // Among several matching workbook names the first is kept; a local match replaces it wherever
    // it stands.
    if (found < 0 || name->local_sheet != 0) found = k;
    if (name->local_sheet != 0) break;
  }
  if (found < 0) return nullptr;
  if (index != nullptr) *index = static_cast<uint16_t>(found + 1);
  return &At<cel_cache_named_t>(&model->defined_names, static_cast<uint32_t>(found))->named;
}

xls_expr_named_t* cel_get_named_expr_by_index(xls_file* wb, uint32_t index) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || index == 0 || index > model->defined_names.count) return nullptr;
  cel_cache_named_t* name = At<cel_cache_named_t>(&model->defined_names, index - 1);
  // A name whose formula did not parse has only its package text, so there is no expression to
  // hand out.
  return name->in_use != 0 ? &name->named : nullptr;
}

BrmResult cel_get_document_properties(xls_file* wb, void* properties) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || properties == nullptr) return generalErrNULLPointer;
  // The reader is optional in the driver table; without it the caller gets a distinct code rather
  // than a general failure.
  if (model->workbook_driver.read_doc_props == nullptr) return generalErrNotImplemented;
  return model->workbook_driver.read_doc_props(model->workbook_driver.package, properties);
}

// Asks the workbook's theme first, then the built-in table, both by exact, case-sensitive name.
// For accent1 the table's 0x4F81BD splits into {255, 79, 129, 189}.
DRGBValue cel_get_theme_color_by_name(xls_file* wb, const char* name) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (name == nullptr) return DRGBValue{255, 0, 0, 0};
  for (uint32_t k = 0; model != nullptr && k < model->theme_colours.count; ++k) {
    const cel_cache_theme_colour_t* entry = At<cel_cache_theme_colour_t>(&model->theme_colours, k);
    if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry->colour;
  }
  for (const BuiltInColour& c : kBuiltInTheme) {
    if (std::strcmp(c.name, name) == 0) {
      return DRGBValue{255, static_cast<uint8_t>(c.rgb >> 16), static_cast<uint8_t>(c.rgb >> 8),
                       static_cast<uint8_t>(c.rgb)};
    }
  }
  return DRGBValue{255, 0, 0, 0};
}

// --- the workbook store's operations on an Office Open XML workbook ------------------------------

uint32_t cel_sheet_count(cel_xlx_file_t* wb) { return cel_wb_sheet_count(reinterpret_cast<xls_file*>(wb)); }

const uint16_t* cel_sheet_name(cel_xlx_file_t* wb, uint32_t index) {
  cel_sheet_cache_t* sheet = cel_wb_sheet(reinterpret_cast<xls_file*>(wb), index);
  return sheet == nullptr ? nullptr : sheet->name;
}

xls_sheet_t* cel_get_active_sheet(cel_xlx_file_t* wb) {
  return reinterpret_cast<xls_sheet_t*>(cel_wb_active_sheet(reinterpret_cast<xls_file*>(wb)));
}

// The handle is the cached sheet itself under another type. It must belong to this workbook, which
// is not checked here.
BrmResult cel_set_active_sheet(cel_xlx_file_t* wb, xls_sheet_t* sheet) {
  cel_wb_cache_t* model = cel_cache_get(reinterpret_cast<xls_file*>(wb));
  if (model == nullptr || sheet == nullptr) return generalErrNULLPointer;
  auto* target = reinterpret_cast<cel_sheet_cache_t*>(sheet);
  // Cleared before the new flag is set, so choosing the sheet that is already active leaves it
  // flagged. In the other order it would lose the flag.
  if (model->active != nullptr) model->active->window.options &= static_cast<uint16_t>(~0x0200u);
  model->active = target;
  target->window.options |= 0x0200;
  return NO_ERROR;
}
