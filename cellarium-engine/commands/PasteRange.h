// The arithmetic of a paste: where it lands, whether ranges share cells, and how the references of
// a cut cell follow it.
#pragma once

#include "cellarium-engine/commands/XlsCmd.h"

// The paste range of a paste command's source range and destination selection: a copy whose
// selection is a whole multiple of the source repeats it; a cut, or any other selection, is pasted
// once at the selection's first corner. generalErrUnknownError for an empty source, 0x07371713 when
// the paste would leave the sheet.
BrmResult xls_calc_paste_range(bool is_cut, const log_paste_operands* paste, xls_orange* out);
// 1 when the two ranges share a cell.
int xls_range_overlap(const xls_orange& a, const xls_orange& b);
// Whether the two ranges have the same corners.
bool xls_range_same(const xls_orange& a, const xls_orange& b);
// 1 when any cell of the rectangle (corners in either order) is locked on its protected sheet.
int xls_range_has_protected_cell(xls_sheet_t* sheet, const cell_rect_t* rect);
// 1 when the range meets one of the sheet's merged ranges.
int xls_range_meets_merged(xls_sheet_t* sheet, const xls_orange& range);

// A cut cell's formula, parsed at its destination: references (without a sheet or on the source
// sheet) that lie wholly inside the source range move by the shifts; others stay. With
// onto_other_sheet the moved references lose their sheet: they point at the moved cells, which now
// lie on the formula's own sheet.
void xls_move_src_references(xls_value_t* value, uint32_t column, uint32_t row, xls_sheet_t* source_sheet,
                             const xls_orange& source, int32_t column_shift, int32_t row_shift, bool onto_other_sheet);
// References without a sheet get the sheet, so that a cell cut onto another sheet keeps reading the
// cells it read.
void xls_overwrite_relative_sheet_refs(xls_value_t* value, xls_sheet_t* sheet);

// Whether a formula on a sheet at a cell would change after cells were cut from the source range of
// the source sheet and pasted over the paste range of the target sheet; with rewrite, makes the
// change. References meeting the paste range become #REF!; within one sheet, references wholly
// inside the source range move with it (this comes first, so that a paste overlapping its own
// source keeps them); references to other sheets stay. 1 when anything changed.
int xls_move_sheet_references(xls_value_t* formula, xls_sheet_t* formula_sheet, const cell_t& cell,
                              xls_sheet_t* source_sheet, xls_sheet_t* target_sheet, const xls_orange& paste,
                              const xls_orange& source);
// The formula cells of the workbook's worksheets, outside the cut range and the paste range, that
// such a cut and paste changes, with their formula-bar texts as they are now (the paste's undo puts
// them back). The list and its texts are malloc'd (xls_cmd_free_saved).
BrmResult xls_apos_sheets_to_log(xls_file* wb, log_fbar_apos_sheet_cells_t* out, xls_sheet_t* source_sheet,
                                 const xls_orange& source, xls_sheet_t* target_sheet, const xls_orange& paste,
                                 const xls_locale* locale);
void xls_cmd_free_saved(log_fbar_apos_sheet_cells_t* saved);
// A paste_cut's recorded foreign cells rewritten after the cells moved (each must still hold a
// formula, else generalErrUnknownError), and their recorded texts put back by undo.
BrmResult xls_cmd_move_foreign_formulas(xls_cmd* cmd, const log_paste_operands& paste_operands, const xls_orange& paste);
BrmResult xls_cmd_restore_foreign_formulas(xls_cmd* cmd, const log_paste_operands& paste_operands);
