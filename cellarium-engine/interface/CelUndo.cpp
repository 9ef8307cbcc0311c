// Undo and redo of the edit menu, and whether either has something to take.
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelSheetAccess.h"

namespace {

using CommandStep = BrmResult (*)(xls_cmd* cmd);
using CommandQuery = int (*)(xls_cmd* cmd);

cel_result Step(cel_file* file, CommandStep step) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  const BrmResult rc = step(file->cmd);
  // Undo and redo may change any size, hidden flag or sheet: the view and the listed sheets follow.
  file->view_stale = 1;
  const BrmResult listed = cel_file_list_sheets(file);
  return rc != NO_ERROR ? rc : listed;
}

cel_result More(cel_file* file, int32_t* more, CommandQuery nothing) {
  cel_call_scope call(file, true);
  if (file == nullptr || more == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  *more = 1 - nothing(file->cmd);
  return NO_ERROR;
}

}  // namespace

extern "C" {

cel_result cel_undo(cel_file* file) { return Step(file, xls_undo); }

cel_result cel_redo(cel_file* file) { return Step(file, xls_redo_undo); }

cel_result cel_more_to_undo(cel_file* file, int32_t* more) { return More(file, more, xls_cmd_nothing_to_undo); }

cel_result cel_more_to_redo(cel_file* file, int32_t* more) { return More(file, more, xls_cmd_nothing_to_redo); }

}  // extern "C"
