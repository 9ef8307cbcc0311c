// The command layer's row fitting: every command that may change how tall text is passes the row
// measure the file instance gave the command object to the store.
#include "cellarium-engine/commands/XlsCmd.h"

BrmResult xls_cmd_fit_rows(xls_cmd* cmd, xls_sheet_t* sheet, int flag, uint32_t first_column, uint32_t first_row,
                           uint32_t last_column, uint32_t last_row) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  for (uint32_t row = first_row; row <= last_row; ++row) {
    BrmResult rc = xls_fit_row_to_contents(sheet, row, first_column, last_column, flag != 0, false, cmd->measure_row,
                                           cmd->measure_user_data);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult xls_cmd_fit_all_rows(xls_cmd* cmd, xls_sheet_t* sheet, int first_flag, int second_flag,
                               uint32_t first_column, uint32_t last_column) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  return xls_fit_all_rows_to_contents(sheet, first_column, last_column, first_flag != 0, second_flag != 0,
                                      cmd->measure_row, cmd->measure_user_data);
}
