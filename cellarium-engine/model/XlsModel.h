// The open binary workbook: the decoded globals tables and sheets, beside the record stream that
// stays the store of everything the engine does not decode. An Office Open XML workbook travels
// through the same handle types; its handles start with a non-zero word, and every public operation
// looks at that word first (see XlsDispatch.h).
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/SharedStrings.h"
#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/ExprNodeBlocks.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/RowIndex.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/util/XlsArrayInfo.h"


struct xls_font_t {
  uint16_t height;  // twips
  uint16_t options;
  uint16_t colour;
  uint16_t weight;
  uint16_t escapement;
  uint8_t underline;
  uint8_t family;
  uint8_t charset;
  uint8_t reserved;
  uint32_t stored_name_length;  // 0 for a font the engine created
  uint32_t name_offset;
  uint16_t* name;  // owned
};

struct xls_number_format_t {
  uint16_t index;
  uint16_t* format;  // owned
};

struct biff_xf {
  uint16_t font;
  uint16_t format;
  uint16_t type_protection;
  uint8_t alignment;
  uint8_t rotation;
  uint8_t indent;
  uint8_t used;
  uint32_t borders;
  uint32_t border_colours;
  uint16_t fill_colours;
};

constexpr uint8_t XLS_STYLE_BUILT_IN = 0x01;

struct xls_style_t {
  uint8_t flags;
  uint16_t xf;  // without the built-in bit
  uint8_t built_in_id;
  uint8_t level;
  uint16_t* name;  // owned, user styles only
};

// Sheet words of an internal reference hold sheet pointers or the markers of CellRef.h.
struct xls_extern_sheet_t {
  uint16_t supbook;
  xls_sheet_t* first;
  xls_sheet_t* last;
  uint16_t first_index;  // the file's indexes, for references into other workbooks
  uint16_t last_index;
};

// A defined name of another workbook, as an EXTERNNAME record after its SUPBOOK gives it.
struct xls_external_name_t {
  uint16_t sheet;  // 1-based in the SUPBOOK's sheet names for a sheet's own name, 0 for the workbook's
  uint16_t* text;  // owned; null for an empty or unreadable name
};

// Another workbook a SUPBOOK names, with the sheet names its record holds and the names that follow it.
struct xls_external_book_t {
  uint16_t supbook;        // the SUPBOOK's ordinal in the file
  uint16_t sheet_count;
  uint16_t** sheet_names;  // owned, each owned; null for an empty name
  uint16_t name_count;
  xls_external_name_t* names;  // owned, in record order: a name token numbers them from 1
};

struct xls_defined_name_t {
  uint8_t decoded;
  uint32_t record_offset;
  xls_expr_named_t named;  // sheet, options, text (owned) and formula
};

// An ARRAY record's tokens as read (with the extra data of their array constants), followed in the
// same block by the tokens this engine writes for the formula as read. While the formula still writes
// so, a save writes the record's own tokens: the engine keeps neither the operand classes an array
// formula's writer chose nor its short forms (a one-argument SUM as an attribute).
struct xls_array_tokens {
  uint32_t read_cce;
  uint32_t read_total;
  uint32_t written_cce;
  uint32_t written_total;
};
// The bytes after the header: read_total as read, then written_total as written.
inline uint8_t* xls_array_token_bytes(xls_array_tokens* tokens) { return reinterpret_cast<uint8_t*>(tokens + 1); }

struct xls_shared_formula_t {
  uint16_t first_row;
  uint16_t last_row;
  uint8_t first_column;
  uint8_t last_column;
  uint16_t options;  // of an ARRAY record, written back as read
  xls_shared_expr* shared;  // owned
  xls_array_tokens* as_read;  // owned, one malloc block; of an ARRAY record, null when not kept
  // Of an ARRAY record whose cells no longer refer to it: a clear took the array whole (its cells'
  // results kept here, row-major over the range, for an undo to show again) or its rows or columns
  // were deleted (null). The entry stays in the list, as pages of the swap file name shared formulas
  // by their place in the lists; a save writes nothing for it.
  xls_basic_value_t* cleared_results;  // owned
  uint32_t clear_number;  // the sheet's standing clears once the clear that took it was done
  bool removed;
};

inline cell_rect_t xls_shared_formula_range(const xls_shared_formula_t& f) {
  return cell_rect_t{f.first_row, f.first_column, f.last_row, f.last_column};
}

struct xls_column_t {
  uint16_t width;
  uint16_t xf;
  uint16_t options;
  uint8_t set;
};

struct xls_sheet_t {
  uintptr_t model;  // non-zero: the Office Open XML model's sheet
  struct xls_file* workbook;
  uint32_t bof_offset;
  uint32_t bof_offset_written;
  uint32_t position_field_written;
  uint8_t visibility;
  uint8_t type;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
  uint32_t stored_name_length;
  uint32_t name_offset;
  uint32_t name_offset_written;
  uint16_t* name;  // owned
  uint32_t boundsheet_offset;
  uint32_t boundsheet_offset_written;
  uint32_t index_offset;
  uint32_t index_offset_written;
  uint32_t window2_offset;
  uint32_t window2_offset_written;
  uint32_t note_offset;
  uint32_t note_offset_written;
  uint8_t merged_before_window2;  // some writers put MERGEDCELLS among the cell records
  biff_bof_v8 bof;
  uint16_t window2[7];
  uint32_t window2_extra;
  uint16_t pane[5];
  biff_selection selections[4];
  int32_t first_row;  // -1 when empty
  int32_t last_row_plus_one;
  int32_t first_column;  // -1 when empty
  int32_t last_column_plus_one;
  uint16_t default_column_width;  // 1/256 of a character
  xls_column_t columns[256];
  uint16_t default_row_height;
  uint16_t default_row_options;
  cel_cell_cache_t cells;
  xls_shared_formula_t* shared_formulas;
  xls_array_info shared_info;
  uint32_t standing_clears;  // range clears done and not undone, which numbers the kept clears
  uint16_t protect;
  uint16_t scenprotect;
  uint16_t objprotect;
  uint16_t sheet_protection;
  uint8_t sheet_protection_present;
  int32_t frozen_hidden_area[2];  // kept for the view, which gives them their meaning
  uint32_t* charts;  // stream offsets of embedded chart substreams
  xls_array_info chart_info;
  cel_shape_info_t* shapes;  // one anchor per drawing record of the sheet
  xls_array_info shape_info;
  xls_row_index row_index;  // where rows lie; built on first use
};

struct xls_sst_seek_t {
  uint32_t position;
  uint16_t left;
};

struct xls_file {
  uintptr_t model;  // 0 binary; non-zero: an Office Open XML workbook
  uint8_t write_protected;
  xls_pool pool;  // with swapping, its memory callbacks page cells out when an allocation fails
  brm_mem saved_mem;  // the caller's own callbacks
  uint16_t* password;  // owned; zeroed before it is freed
  uint8_t encrypted;
  filepass_t filepass;
  void* compound_file;
  void* root_storage;
  void* workbook_stream;
  brm_io* stream;  // top of the stream stack; every offset below is in it
  uint8_t owns_stack;  // the stream is a stack the workbook built, discarded when it closes
  brm_io own_stream;  // the table stream points at when the workbook reads a stream directly
  swap_file_t* swap;
  memory_event_global_t memory_hook;  // registered process-wide while the workbook is open
  cel_cell_cache_master_t* cell_master;
  uint32_t swap_shared_hint;  // where the swap file last found a shared formula
  uint32_t window1_offset;
  uint32_t window1_offset_written;
  uint8_t record1[kBiffRecordBufferSize];
  uint8_t record2[kBiffRecordBufferSize];
  dynamic_expr_t formula_scratch;
  expr_node_blocks_t formula_blocks;  // the nodes of the sheets' formulas read from the file
  xls_array_info token_scratch;
  biff_bof_v8 bof;
  uint8_t date1904;
  xls_font_t* fonts;
  xls_array_info font_info;
  xls_number_format_t* formats;
  xls_array_info format_info;
  biff_xf* xfs;
  xls_array_info xf_info;
  xls_style_t* styles;
  xls_array_info style_info;
  uint32_t default_digit_width;
  uint32_t palette[56];
  uint32_t palette_count;
  uint32_t sst_unique;
  uint32_t sst_unique_written;
  uint32_t sst_offset;
  uint32_t sst_offset_written;
  uint16_t** sst;  // the decoded shared strings: pointers into sst_text, null for the empty text
  uint32_t sst_count;
  uint16_t* sst_text;  // every shared string in one block from the pool (XlsSharedStrings.h)
  size_t sst_text_units;
  uint8_t* sst_rich;  // per shared string: it carries formatting runs or phonetic data
  uint32_t* sst_stream_index;  // per shared string: its index in the stream's table since a save; null before
  xls_sst_seek_t* sst_seek;
  uint32_t sst_seek_used;
  uint32_t sst_stride;
  xls_sheet_t** sheets;
  xls_array_info sheet_info;
  mutable uint32_t sheet_found_last;  // where xls_sheet_index last found a sheet; checked before use
  uint16_t internal_supbook;  // 0xFFFF when none
  uint16_t supbook_count;
  uint8_t flags;
  xls_extern_sheet_t* extern_sheets;
  xls_array_info extern_info;
  xls_external_book_t* external_books;  // in SUPBOOK order: formula text numbers them from 1
  xls_array_info external_book_info;
  xls_defined_name_t* names;
  xls_array_info name_info;
  void* unsupported_cells;
  xls_array_info unsupported_info;
  void* dependencies;
  xls_sheet_t* cached_active_sheet;
  uint8_t drawing_flags;
  xls_sheet_t* cached_row_sheet;  // the ROW record the lookup cache holds
  biff_row_v2 cached_row;
  uint8_t cached_row_missing;
  uint32_t drawing_group_offset;  // the MSODRAWINGGROUP record, 0 when there is none
  cel_drawing_group_t drawing_group;  // its counts; clusters is not kept
};

// What the opener asks for when there is no document.
enum cel_format_t : uint32_t {
  CEL_FORMAT_XLS = 0,
  CEL_FORMAT_XLSX = 1,
};

// The workbook code deep in the formula and value layers reads; set by whoever drives the engine.
extern xls_file* g_current_wb;

// Sets g_current_wb for a scope and puts the previous value back.
class current_wb_scope {
 public:
  explicit current_wb_scope(xls_file* wb) : saved_(g_current_wb) { g_current_wb = wb; }
  ~current_wb_scope() { g_current_wb = saved_; }
  current_wb_scope(const current_wb_scope&) = delete;
  current_wb_scope& operator=(const current_wb_scope&) = delete;

 private:
  xls_file* saved_;
};

// A new zero-filled workbook over a copy of the pool (null when memory is short).
xls_file* xls_file_create(const xls_pool* pool);
// Frees everything the workbook owns: the password copy (wiped), the dependency tracker, the sheets
// and tables, the stream stack (the decryption layer's working file goes with it) and the compound
// file, the memory hook, the master and the swap file; then the workbook through the caller's own
// memory callbacks.
void xls_file_destroy(xls_file** wb);
// Pages the workbook's cells out to a swap file over the pool's swap stream: creates the swap file
// and the master, routes the pool's allocations through the master (an allocation that fails pages
// cold cells out and tries again) and registers the process-wide memory hook. Call before any sheet
// exists; on failure the workbook is left as it was.
BrmResult xls_file_start_swapping(xls_file* wb);
// A new sheet with its defaults and an empty cell cache (paged when the workbook has a master),
// appended to the workbook's sheets.
BrmResult xls_file_add_sheet(xls_file* wb, xls_sheet_t** out);
// Frees a sheet that has left the workbook's list: its cells, name, selections, shared and array
// formulas and arrays.
void xls_sheet_release(xls_file* wb, xls_sheet_t* sheet);
// The index of a sheet in its workbook, or -1, found by searching the list.
int32_t xls_sheet_index_searched(const xls_file* wb, const xls_sheet_t* sheet);
// The index of a sheet in its workbook, or -1. The dependency build asks it for the same sheet millions
// of times: the place the last sheet was found at answers inline while the list still holds it there.
// The sheet is only compared, never read, since callers ask it about sheets that may be gone.
inline int32_t xls_sheet_index(const xls_file* wb, const xls_sheet_t* sheet) {
  if (wb != nullptr && wb->model == 0 && sheet != nullptr) {
    const uint32_t at = wb->sheet_found_last;
    if (at < wb->sheet_info.count && wb->sheets[at] == sheet) return static_cast<int32_t>(at);
  }
  return xls_sheet_index_searched(wb, sheet);
}

// Lookups the swap file uses: sheets, defined names and shared formulas by index.
swap_links xls_file_swap_links(xls_file* wb);
