// Cut, copy and paste of the edit menu. Cut and copy mark the selection for the engine's own paste
// and can write its text to a file that the program hands to the system clipboard; paste takes the
// engine's own marks or, the other way round, text the program took from the system clipboard.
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

// Text from outside the workbook (another program's, from the system clipboard) that the caller wrote
// to the file of a text target, as the copy writes the selection's text.
BrmResult PasteTextFile(cel_file* file, const cel_copy_target* target) {
  if (target->path == nullptr) return generalErrInvalidParameter;
  std::u16string text;
  const BrmResult rc = cel_read_text_file(target->path, &text);
  if (rc != NO_ERROR) return rc;
  if (text.size() > UINT32_MAX) return generalErrMemoryError;
  return xls_do_paste_text(file->cmd, reinterpret_cast<const uint16_t*>(text.data()), uint32_t(text.size()));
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
  if (*mode != kPasteEngineClipboard && *mode != kPasteExternal) return NO_ERROR;
  const BrmResult rc = *mode == kPasteExternal ? PasteTextFile(file, reinterpret_cast<const cel_copy_target*>(mode))
                                               : xls_do_paste(file->cmd);
  // A paste carries row heights and column formats along.
  if (rc == NO_ERROR) file->view_stale = 1;
  return rc;
}

}  // extern "C"
