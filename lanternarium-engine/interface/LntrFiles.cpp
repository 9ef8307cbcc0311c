// The lntr_ entries of one family. Files: open, create, save, copy, suspend and resume.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// Only the path is in the required list. Password, signature and format pass this check even when
// null, and what a null means for them is up to OpenFile.
lntr_result lntr_file_open_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password, lntr_file_signature* signature, lntr_file_format_type* format) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileOpenFile, file, {path});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->OpenFile(path, password, signature, format);
}

// The list follows the order path, then signature. With a good path and a null signature the row's
// check can answer 0x07370003, and CreateFile is then never reached. The format is a value, not a
// pointer, so it is left to the engine.
lntr_result lntr_file_create_file(lntr_file_instance file, const uint16_t* path, lntr_file_format_type format, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCreateFile, file, {path, signature});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->CreateFile(path, format, signature);
}

// The signature is not handed to the check here, while creating a file hands it over.
lntr_result lntr_file_save_file(lntr_file_instance file, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSaveFile, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSaveFile(signature);
}

// The path is in the list but the signature is not, so a null signature goes on to FileSaveFileAs
// together with deleteOld.
lntr_result lntr_file_save_file_as(lntr_file_instance file, const uint16_t* path, bool deleteOld, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSaveFileAs, file, {path});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSaveFileAs(path, deleteOld, signature);
}

lntr_result lntr_file_copy_file_as(lntr_file_instance file, const uint16_t* path) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCopyFileAs, file, {path});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileCopyFileAs(path);
}

// The slide number is a value and so is not covered by the pointer check; its range is for the
// engine to judge.
lntr_result lntr_file_create_single_slide_file(lntr_file_instance file, uint16_t slide, const uint16_t* path) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCreateSingleSlideFile, file, {path});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileCreateSingleSlideFile(slide, path);
}

lntr_result lntr_file_is_file_changed(lntr_file_instance file, bool* changed) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileIsFileChanged, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileIsFileChanged(changed);
}

lntr_result lntr_file_suspend_file(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSuspendFile, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSuspendFile();
}

// This entry and the next two share UnsuspendHelper and differ only in the last argument, here
// kRecoveryResume. All three hand over path and signature in the same order, so a change to the
// helper or to its arguments has to suit all of them. The password is not in the list, so a null
// one is passed on.
lntr_result lntr_file_unsuspend_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileUnsuspendFile, file, {path, signature});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->UnsuspendHelper(path, password, signature, lanternarium::kRecoveryResume);
}

// The same path as resuming, with kRecoveryRecover as the choice.
lntr_result lntr_file_recover_suspended_edits(lntr_file_instance file, const uint16_t* path, const uint16_t* password, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileRecoverSuspendedEdits, file, {path, signature});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->UnsuspendHelper(path, password, signature, lanternarium::kRecoveryRecover);
}

// Even when the edits are to be given up, path and signature are handed to the check, since
// UnsuspendHelper receives them here too.
lntr_result lntr_file_abandon_suspended_edits(lntr_file_instance file, const uint16_t* path, const uint16_t* password, lntr_file_signature* signature) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileAbandonSuspendedEdits, file, {path, signature});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->UnsuspendHelper(path, password, signature, lanternarium::kRecoveryAbandon);
}

// Unlike the three entries above, only the handle is handed to the check, so null path and
// signature pointers reach FileCloseSuspendedFile.
lntr_result lntr_file_close_suspended_file(lntr_file_instance file, const uint16_t* path, const lntr_file_signature* signature, bool flag) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCloseSuspendedFile, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileCloseSuspendedFile(path, signature, flag);
}

}  // extern "C"
