// The public workbook operations that both kinds of workbook share. Each one reads the handle's
// first word: non-zero sends it to the Office Open XML model's operation of the same purpose, whose
// answer comes back unchanged; zero runs the binary workbook's own code.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

struct xls_locale;

// An Office Open XML workbook handle; its first word is 1.
struct cel_wb_cache_t;
struct cel_zfile_ident_t;
struct cel_xlx_file_t {
  uintptr_t model;  // always 1
  uint8_t flag;
  xls_pool pool;  // for an encrypted package its stream reads through the decryption layer
  cel_zfile_ident_t* package;
  cel_wb_cache_t* cache;
};

// The Office Open XML model's side (xlsx-model/, xlsx/). Operations it does not serve yet answer
// generalErrNotImplemented.
uint32_t cel_sheet_count(cel_xlx_file_t* wb);
const uint16_t* cel_sheet_name(cel_xlx_file_t* wb, uint32_t index);
// The name of a sheet of the cached model.
const uint16_t* cel_sheet_name(xls_sheet_t* sheet);
BrmResult cel_sheet_insertnew(cel_xlx_file_t* wb, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                              const xls_locale* locale);
xls_sheet_t* cel_get_active_sheet(cel_xlx_file_t* wb);
BrmResult cel_set_active_sheet(cel_xlx_file_t* wb, xls_sheet_t* sheet);
// Writes the package into target (xlsx/XlxSave.cpp); with switch_to_target the workbook then reads it.
BrmResult cel_save_as(cel_xlx_file_t* wb, const brm_io* target, bool switch_to_target);
BrmResult cel_xlx_close(cel_xlx_file_t* wb);
BrmResult cel_sheet_insertrows(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale);
BrmResult cel_sheet_insertcols(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale);
BrmResult cel_sheet_deleterows(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale);
BrmResult cel_sheet_deletecols(cel_xlx_file_t* wb, xls_sheet_t* sheet, uint32_t first, uint32_t count,
                               const xls_locale* locale);
BrmResult cel_sheet_delete(cel_xlx_file_t* wb, xls_sheet_t* sheet, const xls_locale* locale);
void cel_cache_xlx_wb_set(cel_xlx_file_t* wb, cel_wb_cache_t* cache);
cel_wb_cache_t* cel_cache_xlx_wb_get(cel_xlx_file_t* wb);

// True when the handle belongs to the Office Open XML model.
bool xls_is_xlx(const void* handle);

// 0 for a null workbook.
uint32_t xls_sheet_count(xls_file* wb);
// Null when there is no such sheet.
const uint16_t* xls_sheet_name(xls_file* wb, uint32_t index);
// A new empty sheet of a BOUNDSHEET type (0 worksheet, 1 macro sheet, 2 chart, 6 module) before
// `before`, or after the last sheet when it is null, named "Sheet<n>" or "Chart<n>" with the first
// number no sheet has. The overload without the type inserts a worksheet.
BrmResult xls_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                              const xls_locale* locale);
BrmResult xls_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, const xls_locale* locale);
// The active sheet, or null (null workbook, WINDOW1 unreadable, index out of range).
xls_sheet_t* xls_get_active_sheet(xls_file* wb);
// Makes a sheet active: WINDOW1's index and the sheets' "selected" bits follow.
BrmResult xls_set_active_sheet(xls_file* wb, xls_sheet_t* sheet);
// Writes the workbook to target; with switch_to_target the workbook then goes on over target
// (see save/XlsSave.h).
BrmResult xls_save_as(xls_file* wb, const brm_io* target, bool switch_to_target);
// Frees the workbook and nulls the handle.
BrmResult xls_close(xls_file** wb);
// For a binary workbook set does nothing and get is null.
void cel_cache_wb_set(xls_file* wb, cel_wb_cache_t* cache);
cel_wb_cache_t* cel_cache_wb_get(xls_file* wb);
