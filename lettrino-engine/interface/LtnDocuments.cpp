// The ltn_ document-file functions.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckPointers;

extern "C" {

// Guards and forwards the calls on a document handle: opening, saving, suspending, selection,
// typing, undo and redo. Apart from close, each function runs the checks of its LtnCall row first
// and returns their error unchanged, since EngineOf is applied to the handle afterwards. File
// operations then go to the engine itself, while editing goes to its action manager and a few
// queries go on to the model behind that. The three ways of resuming a suspended document share
// one helper and differ in the recovery preference they pass.
ltn_result ltn_file_open_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                              ltn_file_signature* signature, ltn_file_format_type* format) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileOpenFile, file, {path});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->OpenFile(path, password, signature, format);
}

ltn_result ltn_file_close_file(ltn_file* file) {
  // A null handle counts as success here, so the usual pointer check, which can report a null
  // handle as an error, is not used.
  if (file == nullptr) return NO_ERROR;
  return EngineOf(file)->CloseFile();
}

// Makes the null checks and the engine-state check as two steps, in the order LtnCheckFile
// describes, and leaves the answer to the action manager.
ltn_result ltn_file_is_file_changed(ltn_file* file, bool* changed) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileIsFileChanged, file, {changed});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  result = engine->VerifyEngineState(LtnCheck(LtnCall::kFileIsFileChanged).state);
  if (result != NO_ERROR) return result;
  return engine->GetActionManager()->IsFileChanged(changed);
}

}  // extern "C"

namespace lettrino {

namespace ltn_documents {

// An unsuspend with a recovery preference.
ltn_result Unsuspend(LtnCall call, ltn_file* file, const uint16_t* path, const uint16_t* password,
                     const ltn_file_signature* signature, ltn_data_recovery_preference preference) {
  // The signature is listed with the path because it is dereferenced below; the rows of all three
  // callers have to demand it.
  const ltn_result result = LtnCheckPointers(call, file, {path, signature});
  if (result != NO_ERROR) return result;
  // The last argument is true only for LTN_RECOVERY_UNSUSPEND; recovering or abandoning edits
  // passes false together with its own preference.
  return EngineOf(file)->UnsuspendHelper(path, password, *signature, preference,
                                         preference == LTN_RECOVERY_UNSUSPEND);
}

}  // namespace ltn_documents

}  // namespace lettrino

using lettrino::LtnCheckFile;
using lettrino::ltn_documents::Unsuspend;

extern "C" {

// The engine-state check runs before the engine is asked to create anything. Only the path is
// offered to the null check; a null signature is passed on as it is.
ltn_result ltn_file_create_file(ltn_file* file, const uint16_t* path, ltn_file_format_type format,
                                ltn_file_signature* signature) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileCreateFile, file, {path});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->CreateFile(path, format, signature);
}

// Makes no engine-state check of its own and forwards the signature pointer unchecked, so both
// matters rest with the engine's SaveFile.
ltn_result ltn_file_save_file(ltn_file* file, ltn_file_signature* signature) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileSaveFile, file);
  if (result != NO_ERROR) return result;
  return EngineOf(file)->SaveFile(signature);
}

// Only the handle and the path go through the null check; the new-file flag, the format and the
// signature pointer reach the engine as given.
ltn_result ltn_file_save_file_as(ltn_file* file, const uint16_t* path, bool is_new_file, ltn_file_format_type format,
                                 ltn_file_signature* signature) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileSaveFileAs, file, {path});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->SaveFileAs(path, is_new_file, format, signature);
}

ltn_result ltn_file_copy_file_as(ltn_file* file, const uint16_t* path, ltn_file_format_type format) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileCopyFileAs, file, {path});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->CopyFileAs(path, format);
}

ltn_result ltn_file_suspend_file(ltn_file* file) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileSuspendFile, file);
  if (result != NO_ERROR) return result;
  return EngineOf(file)->SuspendFile();
}

ltn_result ltn_file_unsuspend_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                                   const ltn_file_signature* signature) {
  return Unsuspend(LtnCall::kFileUnsuspendFile, file, path, password, signature, LTN_RECOVERY_UNSUSPEND);
}

ltn_result ltn_file_recover_suspended_edits(ltn_file* file, const uint16_t* path, const uint16_t* password,
                                            const ltn_file_signature* signature) {
  return Unsuspend(LtnCall::kFileRecoverSuspendedEdits, file, path, password, signature,
                   LTN_RECOVERY_RECOVER_EDITS);
}

ltn_result ltn_file_abandon_suspended_edits(ltn_file* file, const uint16_t* path, const uint16_t* password,
                                            const ltn_file_signature* signature) {
  return Unsuspend(LtnCall::kFileAbandonSuspendedEdits, file, path, password, signature,
                   LTN_RECOVERY_ABANDON_EDITS);
}

// The engine-state check comes before the count is asked for, unlike in
// ltn_file_retrieve_unsuspended_pagination, which makes only the null checks here.
ltn_result ltn_file_get_num_unsuspended_paginations(ltn_file* file, uint32_t* count) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetNumUnsuspendedPaginations, file, {count});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->GetActionManager()->GetNumPaginations(count);
}

ltn_result ltn_file_retrieve_unsuspended_pagination(ltn_file* file, uint32_t index, ltn_pagination** out) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileRetrieveUnsuspendedPagination, file, {out});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  // MakeHandle receives the step that fills the record from the pagination at this index, and a
  // second callback that does nothing. The index is not range-checked here.
  return lettrino::MakeHandle(
      engine, out, [&](ltn_pagination* record) { return engine->RetrieveUnsuspendedPagination(index, record); },
      [](ltn_pagination*) {});
}

ltn_result ltn_file_clear_selection(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileClearSelection, file, {});
  return result != NO_ERROR ? result : lettrino::EngineOf(file)->GetActionManager()->ClearSelection();
}

// The first selection (start at or before end) and the view mode of its story; without any
// selection view mode 5 and 0..0. The text box holding the start of a selection in the text-box
// story is named by its id; elsewhere the id is 0.
ltn_result ltn_file_get_selection(ltn_file* file, ltn_view_mode* view, uint32_t* start, uint32_t* end,
                                  int32_t* textbox_id) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetSelection, file, {});
  if (result != NO_ERROR) return result;
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  // Tested before the story and the selection are asked for, because both calls go through this
  // pointer.
  if (model == nullptr) return generalErrNotInitialized;
  lettrino::DomainType story = lettrino::kDomainMain;
  // The story has to be known first, since GetSelection is asked for the selections of one story.
  BrmResult rc = model->GetSelectionDomain(&story);
  unsigned count = 0;
  const lettrino::DSelection* selections = nullptr;
  if (rc == NO_ERROR) rc = model->GetSelection(story, &count, &selections);
  // Leaves before any output is written, so a failed query keeps the caller's values as they were.
  if (rc != NO_ERROR) return rc;
  // A zero count and a null array both mean no selection, which keeps the next line from reading
  // entry 0 of nothing.
  const bool none = count == 0 || selections == nullptr;
  // Ordered swaps a selection made backwards: one running from 12 to 5 is reported as 5 to 12.
  const lettrino::DSelection first = none ? lettrino::DSelection{0, 0} : selections[0].Ordered();
  // Must come before the view mode is mapped, because the mapping of kDomainNone is what reports
  // the absence of a selection. It also makes the text-box lookup below be skipped.
  if (none) story = lettrino::kDomainNone;
  // Each output is optional: a null pointer skips that value and the others are still written.
  if (view != nullptr) *view = static_cast<ltn_view_mode>(lettrino::MapDomainToViewMode(story));
  if (start != nullptr) *start = first.start;
  if (end != nullptr) *end = first.end;
  // Written before the lookup, so if that fails the caller gets the error with an id of 0, while
  // the view mode and the offsets are already filled in.
  if (textbox_id != nullptr) *textbox_id = 0;
  if (textbox_id == nullptr || story != lettrino::kDomainTextbox) return NO_ERROR;
  int id = 0;
  rc = model->GetTextboxIDByOffset(story, first.start, &id);
  if (rc == NO_ERROR) *textbox_id = id;
  return rc;
}

ltn_result ltn_file_enter_text(ltn_file* file, const uint16_t* text) {
  ltn_result result = LtnCheckFile(LtnCall::kFileEnterText, file, {text});
  if (result != NO_ERROR) return result;
  VString typed;
  // No length is passed, so the text has to end with a zero unit. The copy is a local that lasts
  // until EnterText returns.
  result = typed.Copy(text, VString::kEncodingUTF16LE);
  return result != NO_ERROR ? result : lettrino::EngineOf(file)->GetActionManager()->EnterText(&typed);
}

// Maps each control character to one action of the manager. The flag matters for the tab alone,
// and a value outside the list gives generalErrInvalidParameter without touching the document.
ltn_result ltn_file_enter_control_character(ltn_file* file, ltn_control_char character, bool flag) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileEnterControlCharacter, file, {});
  if (result != NO_ERROR) return result;
  lettrino::DActionManager* manager = lettrino::EngineOf(file)->GetActionManager();
  switch (character) {
    case LTN_CONTROL_BACKSPACE: return manager->EnterBackspace();
    case LTN_CONTROL_FORWARD_DELETE: return manager->EnterForwardDelete();
    case LTN_CONTROL_PARAGRAPH_BREAK: return manager->EnterReturn();
    case LTN_CONTROL_LINE_BREAK: return manager->EnterSoftReturn();
    case LTN_CONTROL_PAGE_BREAK: return manager->EnterPageBreak();
    case LTN_CONTROL_TAB: return manager->EnterSmartTab(flag);
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_file_undo(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileUndo, file, {});
  return result != NO_ERROR ? result : lettrino::EngineOf(file)->GetActionManager()->Undo();
}

ltn_result ltn_file_redo(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileRedo, file, {});
  return result != NO_ERROR ? result : lettrino::EngineOf(file)->GetActionManager()->Redo();
}

ltn_result ltn_file_is_edit_type_possible(ltn_file* file, ltn_conditional_edit_type type, bool* possible) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileIsEditTypePossible, file, {possible});
  if (result != NO_ERROR) return result;
  *possible = false;
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  // When there is no model the caller gets generalErrNotInitialized, with the answer already set
  // to false.
  return model != nullptr ? model->IsEditTypePossible(type, possible) : generalErrNotInitialized;
}

}  // extern "C"

// Keeps C++ linkage: programs link it under a name that carries its parameter types. The view mode
// is not used; the selection's own story is selected.
ltn_result ltn_file_select_all(ltn_file* file, ltn_view_mode) {
  // The row's state check still applies although the view mode is ignored, so the call can be
  // refused before SelectAll runs.
  const ltn_result result = LtnCheckFile(LtnCall::kFileSelectAll, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SelectAll();
}
