// What formulas of a workbook refer to beyond their own sheet: the defined names and the EXTERNSHEET
// entries with the SUPBOOK they belong to, with the readers of the NAME, SUPBOOK and EXTERNSHEET
// records that fill them, and the table the formula token reader and writer reach them through.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FormulaLinks.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/XlsArrayInfo.h"

// A string number beyond the shared-string table; also a NAME record that is not what it claims.
constexpr BrmResult kBiffErrStringIndex = 0x07371752;
constexpr uint16_t kNoSupbook = 0xFFFF;
constexpr uint16_t kInternalSupbookMark = 0x0401;
constexpr uint16_t kNameBuiltIn = 0x0020;
constexpr unsigned kBuiltInNames = 14;

// For the internal SUPBOOK first and last hold sheets or the markers; for other SUPBOOKs the file's
// sheet indexes are kept in first_index and last_index.
struct xls_externsheet_entry {
  uint16_t supbook;
  uint16_t first_index;
  uint16_t last_index;
  xls_sheet_t* first;
  xls_sheet_t* last;
};

struct xls_externsheets {
  xls_array_info entries;  // of xls_externsheet_entry
  uint16_t internal_supbook;  // kNoSupbook when there is none
  uint16_t supbook_count;
  uint8_t flags;  // kExternsheetMustWrite
};
constexpr uint8_t kExternsheetMustWrite = 0x01;

void xls_externsheets_init(xls_externsheets* table);
void xls_externsheets_free(xls_externsheets* table);

// An entry index beyond the table gives generalErrUnknownError, an entry of another workbook
// kBiffErrExternalWorkbook.
BrmResult xls_externsheet_readref(const xls_externsheets* table, uint32_t entry, xls_sheet_t** first,
                                  xls_sheet_t** last);
// The first entry of the internal SUPBOOK with exactly these sheets; none gives generalErrUnknownError.
BrmResult xls_externsheet_refindex(const xls_externsheets* table, xls_sheet_t* first, xls_sheet_t* last,
                                   uint16_t* entry);
// Makes sure an entry for the sheets exists.
BrmResult xls_externsheet_addref(xls_externsheets* table, xls_sheet_t* first, xls_sheet_t* last);

// decoded: the engine parsed the NAME record; otherwise record_offset keeps where it is (1: deleted).
struct xls_defined_name {
  uint8_t decoded;
  uint32_t record_offset;
  xls_expr_named_t named;
};

struct xls_defined_names {
  xls_array_info entries;  // of xls_defined_name
};

void xls_defined_names_init(xls_defined_names* names);
void xls_defined_names_free(xls_defined_names* names);

// The first decoded name equal to the text without case; index gets its 1-based position.
xls_expr_named_t* xls_named_get_by_name(const xls_defined_names* names, const uint16_t* text, uint32_t* index);
// The decoded name at a 1-based index, or null.
xls_expr_named_t* xls_named_get_by_index(const xls_defined_names* names, uint32_t index);
// Stores the built-in name number of an exact built-in name text in out[0] and 0 in out[1].
BrmResult get_built_in_name_string(const uint16_t* text, uint8_t out[2]);
// The text of built-in name number code, or null beyond the table.
const uint16_t* xls_built_in_name_text(unsigned code);

// Records of the globals, each from a record buffer. SUPBOOK: every one counts and the first internal
// one is remembered; sheet_count gets its sheet count, for another workbook no more than the sheet
// names its record holds.
BrmResult xls_read_SUPBOOK(const uint8_t* record, xls_externsheets* table, uint16_t* sheet_count);
// The sheet names a SUPBOOK of another workbook holds, at most its sheet count: *names gets a new
// array of *count new texts (free() each, null for an empty name, and the array; null for none).
// kBiffErrDamaged when the record holds no address.
BrmResult xls_SUPBOOK_sheet_names(const xls_pool* pool, const uint8_t* record, uint16_t*** names, uint16_t* count);
// EXTERNSHEET: entries appended; internal sheet indexes become the workbook's sheets.
BrmResult xls_read_EXTERNSHEET(const uint8_t* record, xls_externsheets* table, xls_sheet_t* const* sheets,
                               uint32_t sheet_count);

// What reading a NAME record needs of the formula reader.
struct xls_name_reader {
  const xls_formula_links* links;
  xls_sheet_t* const* sheets;
  uint32_t sheet_count;
  dynamic_expr_t* scratch;
  xls_array_info* stack;
};
// NAME: appends a decoded name, or a referenced one when a length is 0 or the formula is one the
// engine does not represent.
BrmResult xls_read_NAME(const xls_name_reader* reader, const uint8_t* record, uint32_t record_offset,
                        xls_defined_names* names);

// The formula reader's view of the tables; shared and array formulas come from the caller's lookup.
struct xls_workbook_refs {
  xls_defined_names* names;
  xls_externsheets* externsheets;
  xls_shared_expr* (*shared_expr_get)(void* context, const xls_apos_sheet* cell);
  void* shared_context;
};
void xls_refs_links(xls_workbook_refs* refs, xls_formula_links* links);

// The shared or array formula anchored at the cell among a sheet's shared formulas, or null.
xls_shared_expr* xls_shared_expr_find(xls_shared_expr* const* list, uint32_t count, const xls_apos_sheet* cell);
