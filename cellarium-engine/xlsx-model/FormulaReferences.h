// How the formulas of a cached workbook follow rows, columns and sheets that are inserted or deleted.
// The rewrite itself is the workbook store's (structure/StructureEdit.h): a cached workbook hands it
// the sheet list of the model, and refuses first what the model cannot rewrite.
#pragma once

#include <cstdint>

#include "cellarium-engine/structure/StructureEdit.h"

struct xls_file;

// The context of one update: the edit and the formula being rewritten.
using insert_delete_info_t = xls_structure_edit;

constexpr BrmResult kRefErrCannotRewrite = 0x073700FF;

// 0x073700FF when the formula holds a node whose references the model cannot follow: a defined
// name (whose own formula is rewritten by itself, while the cell keeps only the name) or a shared
// formula not yet copied into its cell. Asked of every formula an edit rewrites before it changes
// anything.
BrmResult cel_expr_check_rewritable(const xls_packed_expr_t* formula, bool allow_shared);
// Rewrites the formula in place; refuses as cel_expr_check_rewritable does, before any change.
BrmResult cel_expr_update_references(const insert_delete_info_t* info, xls_packed_expr_t* formula);
// Rewrites a defined name's formula in place. The names it uses are rewritten by themselves in the
// same pass, so they do not refuse the edit as they do in a cell's formula.
BrmResult cel_expr_update_name_references(const insert_delete_info_t* info, xls_packed_expr_t* formula);
// Moves one reference for a row or column edit.
void cel_cell_ref_shift(xls_cell_ref_t* ref, const insert_delete_info_t* info);
// Whether the formula, or a name or shared formula it uses, names the edited sheet.
bool cel_expr_refers_to_sheet(const insert_delete_info_t* info, const xls_packed_expr_t* formula,
                              xls_sheet_t* formula_sheet);
// Whether the edited sheet lies in a reference's sheets first to last (last null: first alone; both
// null: the formula's own sheet). False for a deleted sheet.
bool cel_sheet_in_span(const insert_delete_info_t* info, xls_sheet_t* first, xls_sheet_t* last,
                       xls_sheet_t* formula_sheet);
