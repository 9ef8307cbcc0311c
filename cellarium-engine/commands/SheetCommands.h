// What every command does first (finding the sheet it names, showing what it changes), and the
// apply and undo operations of each kind, one family per file, for the executor and for undo.
#pragma once

#include "cellarium-engine/commands/XlsCmd.h"

// The sheet of that name in the command object's workbook, or null.
xls_sheet_t* xls_cmd_find_sheet(xls_cmd* cmd, const uint16_t* name);
// Makes the sheet active and selects the range (first corner the active cell).
BrmResult xls_cmd_show(xls_cmd* cmd, xls_sheet_t* sheet, const xls_orange& range);
// The active sheet and its selection, first corner the active cell; null without a workbook.
xls_sheet_t* xls_cmd_selection(xls_cmd* cmd, xls_orange* selection);
// Starts a builder's record: command becomes an empty command of the kind; returns the active sheet
// with its selection, or null without one.
xls_sheet_t* xls_cmd_begin(xls_cmd* cmd, uint32_t kind, log_cmd* command, xls_orange* selection);
// The range with its corners in order.
xls_orange xls_cmd_normalised(const xls_orange& range);
void xls_cmd_clear_marks(xls_cmd* cmd);

// SheetCommands.cpp
BrmResult xls_cmd_apply_rename_sheet(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_change_cell_size(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_change_cell_size(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_fit_col(xls_cmd* cmd, const log_cmd& command);

// StructureCommands.cpp
BrmResult xls_cmd_apply_insert_cells(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_delete_cells(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_insert_sheet(xls_cmd* cmd, const log_cmd& command, const xls_locale* locale);
BrmResult xls_cmd_apply_delete_sheet(xls_cmd* cmd, const log_cmd& command);

// CommentCommands.cpp
BrmResult xls_cmd_apply_insert_comment(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_insert_comment(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_delete_comment(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_delete_comment(xls_cmd* cmd, const log_cmd& command);

// CellCommands.cpp
BrmResult xls_cmd_apply_edit_cell(xls_cmd* cmd, const log_cmd& command, xls_cmd_parse_error* parse_error);
BrmResult xls_cmd_undo_edit_cell(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_clear_cells(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_clear_cells(xls_cmd* cmd, const log_cmd& command);

// FormatCommands.cpp
BrmResult xls_cmd_apply_format_cells(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_format_cells(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_format_cols_rows(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_format_cols_rows(xls_cmd* cmd, const log_cmd& command);

// ViewCommands.cpp
BrmResult xls_cmd_apply_freeze(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_freeze(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_hide_unhide(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_hide_unhide(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_protection(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_protection(xls_cmd* cmd, const log_cmd& command);

// PasteCommands.cpp
BrmResult xls_cmd_apply_paste(xls_cmd* cmd, const log_cmd& command);
// from_mark: the paste took what a cut or copy mark left pending, which its undo makes pending again;
// a paste from outside the workbook leaves the marks alone.
BrmResult xls_cmd_undo_paste(xls_cmd* cmd, const log_cmd& command, bool from_mark);

// SortCommand.cpp
BrmResult xls_cmd_apply_sort(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_undo_sort(xls_cmd* cmd, const log_cmd& command);

// ChartCommands.cpp
BrmResult xls_cmd_apply_insert_chart(xls_cmd* cmd, const log_cmd& command, const xls_locale* locale);
BrmResult xls_cmd_apply_edit_chart(xls_cmd* cmd, const log_cmd& command);

// Takes back one command of an undo group (CmdUndo.cpp).
BrmResult xls_cmd_reverse(xls_cmd* cmd, const log_cmd& command);
