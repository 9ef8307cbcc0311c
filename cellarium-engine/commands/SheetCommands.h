// Applying the sheet and size commands, and what every command does first: finding the sheet it
// names.
#pragma once

#include "cellarium-engine/commands/XlsCmd.h"

// The sheet of that name in the command object's workbook, or null.
xls_sheet_t* xls_cmd_find_sheet(xls_cmd* cmd, const uint16_t* name);

BrmResult xls_cmd_apply_rename_sheet(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_change_cell_size(xls_cmd* cmd, const log_cmd& command);
BrmResult xls_cmd_apply_fit_col(xls_cmd* cmd, const log_cmd& command);
