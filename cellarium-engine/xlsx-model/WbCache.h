// The cached workbook model that serves an Office Open XML workbook: everything the engine shows
// and edits, held in memory and filled by the package readers through two driver tables. The model
// never touches the package or XML itself.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/util/XlsArrayInfo.h"
#include "platform/core/RGBValue.h"

struct xls_locale;
struct dep_global_t;
struct cel_sheet_cache_t;
struct cel_sheet_data_t;
struct cel_wb_cache_data_t;
struct cel_cache_chart_t;
struct cel_chart_t;
struct cel_chart_callbacks;

// Element n of a model array; n must be below its count.
template <typename T>
T* cel_at(const xls_array* array, uint32_t n) {
  return static_cast<T*>(xls_array_slot(array, n));
}

// --- style records, in the order the styles part lists them ------------------------------------

struct cel_cache_num_fmt_t {
  uint32_t id;
  uint16_t* code;  // owned, or null
};

// Style flag bits of a font.
constexpr uint32_t kFontBold = 0x01;
constexpr uint32_t kFontCondense = 0x02;
constexpr uint32_t kFontExtend = 0x04;
constexpr uint32_t kFontItalic = 0x08;
constexpr uint32_t kFontShadow = 0x10;
constexpr uint32_t kFontOutline = 0x20;
constexpr uint32_t kFontStrike = 0x40;

struct cel_cache_font_t {
  uint32_t style;
  uint32_t family;
  uint16_t* name;  // owned, or null
  uint32_t scheme;  // 0 none, 1 major, 2 minor
  uint32_t charset;
  uint32_t size;  // whole points
  uint32_t underline;  // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting
  uint32_t vertical;   // 0 baseline, 1 superscript, 2 subscript
  DRGBValue colour;
};

// A colour as the styles part names it, with what it resolved to.
struct cel_xlx_color_t {
  uint32_t kind;  // 0 rgb, 1 indexed, 2 theme
  DRGBValue colour;
  uint32_t index;
  float tint;
  float shade;
};

struct cel_cache_gradient_stop_t {
  double position;
  cel_xlx_color_t colour;
};

struct cel_cache_fill_t {
  uint32_t pattern;  // 0 none, 1 solid ... 18 gray0625, 19 gradient
  DRGBValue foreground;
  DRGBValue background;
  double bottom;
  double top;
  double left;
  double right;
  double degree;
  uint32_t gradient_kind;  // 0 linear, 1 path
  xls_array stops;         // cel_cache_gradient_stop_t
};

struct cel_cache_border_t {
  cel_xlx_color_t colour[4];  // left, right, top, bottom
  uint32_t style[4];
};

// Protection and apply bits of an XF.
constexpr uint8_t kCacheXfLocked = 0x01;
constexpr uint8_t kCacheXfHidden = 0x02;
constexpr uint8_t kCacheXfQuotePrefix = 0x04;
constexpr uint8_t kCacheXfApplyFont = 0x08;
constexpr uint8_t kCacheXfApplyFill = 0x10;
constexpr uint8_t kCacheXfApplyBorder = 0x20;
constexpr uint8_t kCacheXfApplyAlignment = 0x40;
constexpr uint8_t kCacheXfApplyProtection = 0x80;
// More flags.
constexpr uint8_t kCacheXfApplyNumberFormat = 0x01;
constexpr uint8_t kCacheXfPivotButton = 0x02;

struct cel_cache_xf_t {
  uint32_t num_fmt_id;
  uint32_t font_id;
  uint32_t fill_id;
  uint32_t border_id;
  uint32_t parent;
  uint32_t text_flags;  // bit 0 wrap, 1 justify last line, 2 shrink to fit
  uint32_t horizontal;
  uint32_t vertical;
  uint32_t rotation;
  uint32_t indent;
  uint32_t relative_indent;
  uint32_t reading_order;
  uint8_t protection;
  uint8_t more;
};

struct cel_cache_theme_colour_t {
  DRGBValue colour;
  char* name;  // owned, without its "a:" prefix
};

struct cel_cache_named_t {
  uint32_t in_use;  // 1 when the formula parsed; 0 keeps the package's text
  uint32_t deleted;
  uint16_t local_sheet;  // sheet index + 1; 0 for the whole workbook
  xls_expr_named_t named;
};

// --- drivers ------------------------------------------------------------------------------------

struct cel_zfile_ident_t;
struct cel_sheet_ident_t;

struct cel_wb_cache_driver_t {
  cel_zfile_ident_t* package;
  uint32_t max_columns;
  uint32_t max_rows;
  BrmResult (*read_workbook)(cel_zfile_ident_t* package, xls_file* wb, cel_wb_cache_data_t* data);
  BrmResult (*write_workbook)(cel_zfile_ident_t* package, xls_file* wb, brm_io* target);
  bool (*ident_equal)(const void* a, const void* b);
  BrmResult (*read_doc_props)(cel_zfile_ident_t* package, void* properties);
  // Told once every sheet is read, before the recalculation at open changes results; may be null.
  void (*workbook_read)(xls_file* wb);
};

struct cel_sheet_cache_driver_t {
  const cel_wb_cache_driver_t* workbook;
  BrmResult (*read_sheet)(void* ident, cel_sheet_data_t* data);
  BrmResult (*create_ident)(cel_zfile_ident_t* package, void** out, bool chart_sheet);
  void (*associate)(void* ident, xls_sheet_t* sheet);
  void (*free_ident)(void** ident);
  // Charts: a chart sheet's one entry and a worksheet's embedded ones appended to a list of
  // cel_cache_chart_t; one part parsed into a model; a chart number for a new chart; a drawing
  // relationship for a sheet (the comments' legacy drawing with the flag).
  BrmResult (*chart_sheet_chart)(void* ident, xls_array* entries);
  BrmResult (*embedded_charts)(void* ident, xls_array* entries);
  BrmResult (*read_chart)(void* ident, const char* part, cel_cache_chart_t* entry, cel_chart_t* chart,
                          const cel_chart_callbacks* callbacks);
  void (*new_chart_id)(void* ident, cel_cache_chart_t* entry);
  BrmResult (*add_drawing)(void* ident, bool legacy);
  // Asked before a comment of the sheet changes: a code when the notes' drawing could not take the
  // change without losing other shapes it holds; may be null.
  BrmResult (*notes_editable)(void* ident);
  // The name the package's parts call the sheet by, empty for a sheet new since; may be null.
  const uint16_t* (*read_name)(const void* ident);
};

// Book information the workbook reader fills.
struct cel_book_info_t {
  int32_t active_tab;
  uint8_t* date1904;
  uint8_t* write_reserved;
};

struct cel_wb_cache_data_t {
  xls_array* cell_xfs;
  xls_array* style_xfs;
  xls_array* fonts;
  xls_array* num_fmts;
  xls_array* borders;
  xls_array* fills;
  xls_array* defined_names;
  xls_array* calc_chain;  // always null: the model keeps no calculation chain
  xls_array* theme_colors;
  xls_array* palette;
  cel_book_info_t* book_info;
  BrmResult (*add_sheet)(xls_file* wb, void* ident, cel_sheet_cache_t** out);
  void (*set_sheet_info)(cel_sheet_cache_t* sheet, bool set_type, uint32_t type, bool set_name, const uint16_t* name,
                         bool set_state, uint32_t state);
  BrmResult (*add_shared_string)(xls_file* wb, int reserved, const char* text);
};

// --- the model ----------------------------------------------------------------------------------

struct cel_wb_cache_t {
  xls_pool pool;
  cel_wb_cache_driver_t workbook_driver;
  cel_sheet_cache_driver_t sheet_driver;
  xls_array sheets;  // cel_sheet_cache_t*
  cel_sheet_cache_t* active;
  uint32_t sst_capacity;  // UCS-2 units
  uint32_t sst_length;
  uint16_t* sst;  // every shared string with its terminator, back to back
  xls_array sst_offsets;  // uint32_t
  xls_array cell_xfs;
  xls_array style_xfs;
  xls_array fonts;
  xls_array num_fmts;
  xls_array borders;
  xls_array fills;
  xls_array defined_names;
  xls_array theme_colours;
  xls_array palette;  // DRGBValue; empty: the default palette
  xls_array unsupported;  // xls_apos_sheet
  xls_array deleted_sheets;  // cel_deleted_sheet_t (DeletedSheets.h), in the order made
  uint8_t date1904;
  uint32_t first_sheet;
  uint8_t write_protected;
  // What the rest of the engine reads in BIFF terms: the fonts reads hand out (xls_font_t, one per
  // font, in a chunked array so that each stays where it is while fonts are added) and the dependency
  // tracker (null while unsupported cells keep the stored results).
  xls_array biff_fonts;
  dep_global_t* dependencies;
  // Cell swapping: the swap file, the master that pages cells out and the process-wide hook.
  swap_file_t* swap;
  cel_cell_cache_master_t* cell_master;
  memory_event_global_t memory_hook;
  // The nodes of the formulas the sheets' parts hold, carved from blocks that go when the model
  // does: after every sheet and paged cell, so after every formula that may lie in them.
  expr_node_blocks_t formula_blocks;
};

BrmResult cel_wb_construct(const xls_pool* pool, const xls_locale* locale, xls_file* wb, bool create,
                           const cel_wb_cache_driver_t* workbook_driver, const cel_sheet_cache_driver_t* sheet_driver);
void cel_wb_destruct(xls_file* wb);

cel_wb_cache_t* cel_cache_get(xls_file* wb);
cel_wb_cache_t* cel_cache_get(const xls_file* wb);
uint32_t cel_wb_sheet_count(xls_file* wb);
cel_sheet_cache_t* cel_wb_sheet(xls_file* wb, uint32_t index);
cel_sheet_cache_t* cel_wb_active_sheet(xls_file* wb);
bool cel_wb_use_1904(xls_file* wb);
// The shared string at an index, pointing into the pool; generalErrUnknownError when out of range.
BrmResult cel_sst_string_at(xls_file* wb, uint32_t index, const uint16_t** text);
uint32_t cel_sst_count(xls_file* wb);
// Whether a text points into the shared-string pool (both ends included).
bool cel_cache_is_sst(xls_file* wb, const uint16_t* text);
BrmResult cel_cache_add_unsupported_cell(xls_file* wb, const xls_apos_sheet& cell);
// The unsupported-cell entries; count (may be null) gets their number.
const xls_apos_sheet* cel_unsupported_cells(xls_file* wb, uint32_t* count);
// The defined name of a text (compared without case) that a formula on the sheet sees, and its 1-based
// index; or null. The sheet's own name comes before the workbook's and names local to other sheets
// are not seen; a null sheet sees the workbook's names only. Deleted names are never found, names
// kept as their package text only with kept_too.
xls_expr_named_t* cel_get_named_expr_by_name(xls_file* wb, const xls_sheet_t* sheet, const uint16_t* text,
                                             bool kept_too, uint16_t* index);
// The defined name of a 1-based index when it is in use, else null.
xls_expr_named_t* cel_get_named_expr_by_index(xls_file* wb, uint32_t index);
// The package's document properties through the workbook driver.
BrmResult cel_get_document_properties(xls_file* wb, void* properties);
// A theme colour by its scheme name, the built-in table, or {255, 0, 0, 0}.
DRGBValue cel_get_theme_color_by_name(xls_file* wb, const char* name);
