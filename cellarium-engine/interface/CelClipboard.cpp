// Cut, copy and paste of the edit menu. Cut and copy mark the selection for the engine's own paste
// and can write its text to a file that the program hands to the system clipboard.
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSelectionText.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr int32_t kEngineClipboard = 0;
constexpr int32_t kTextFile = 1;
constexpr int32_t kPasteEngineClipboard = 0;
constexpr int32_t kPasteExternal = 1;

// Serves the targets in order; a failing target ends the call, the ones before it stay done.
BrmResult ServeTargets(cel_file* file, int32_t count, const cel_copy_target* targets, BrmResult (*mark)(xls_cmd*)) {
  for (int32_t k = 0; k < count; ++k) {
    BrmResult rc = NO_ERROR;
    if (targets[k].kind == kEngineClipboard) {
      rc = mark(file->cmd);
    } else if (targets[k].kind == kTextFile) {
      rc = targets[k].path == nullptr ? generalErrInvalidParameter : cel_write_selection_text(file, targets[k].path);
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

extern "C" {

cel_result cel_copy(cel_file* file, int32_t count, const cel_copy_target* targets) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  if (count <= 0) return NO_ERROR;
  if (targets == nullptr) return generalErrNULLPointer;
  return ServeTargets(file, count, targets, xls_do_copy);
}

cel_result cel_cut(cel_file* file, int32_t count, const cel_copy_target* targets) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  if (count <= 0) return NO_ERROR;
  if (targets == nullptr) return generalErrNULLPointer;
  return ServeTargets(file, count, targets, xls_do_cut);
}

cel_result cel_paste(cel_file* file, const int32_t* mode) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  if (mode == nullptr) return generalErrNULLPointer;
  if (*mode == kPasteExternal) return generalErrNotImplemented;
  if (*mode != kPasteEngineClipboard) return NO_ERROR;
  const BrmResult rc = xls_do_paste(file->cmd);
  // A paste carries row heights and column formats along.
  if (rc == NO_ERROR) file->view_stale = 1;
  return rc;
}

}  // extern "C"
