// The engine's document roads behind the ltn_ document and pagination functions.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace engine_documents {

// A UTF-16 text as a VString in UTF-8.
BrmResult TextOf(const uint16_t* text, VString* out) {
  BrmResult result = out->Copy(text, VString::kEncodingUTF16LE);
  // Runs only on text that was copied, so the first failure is the code returned.
  if (result == NO_ERROR) result = out->Convert(VString::kEncodingUTF8);
  return result == generalErrMemoryError ? generalErrMemoryError : result;
}


// A file object on a path where nothing exists yet (0x0737010C when something does).
BrmResult NewTarget(const uint16_t* path, VFile* target) {
  // Each step runs only while the result is 0, so exists is read only after Exists has answered.
  VString text;
  BrmResult result = TextOf(path, &text);
  if (result == NO_ERROR) result = target->Init(text);
  bool exists = false;
  if (result == NO_ERROR) result = target->Exists(&exists);
  if (result == NO_ERROR && exists) result = vfileErrFileAlreadyExists;
  return result;
}

}  // namespace engine_documents

using engine_documents::NewTarget;
using engine_documents::TextOf;

// Converts and checks the path, then the password, before the action manager opens the document.
// signature is passed on to the action manager, and format may be null when the caller does not
// need it.
BrmResult DLTNEngineBase::OpenFile(const uint16_t* path, const uint16_t* password, ltn_file_signature* signature,
                                   ltn_file_format_type* format) {
  if (actionManager == nullptr) return generalErrNotInitialized;
  actionManager->CloseFile();
  VString pathText;
  BrmResult result = TextOf(path, &pathText);
  if (result == NO_ERROR) {
    // The same VFile member serves one document after another, so it is closed before it is
    // pointed at the new path.
    file.Close();
    result = file.Init(pathText);
  }
  bool exists = false;
  if (result == NO_ERROR) result = file.Exists(&exists);
  // Gives a missing file its own code before the action manager is asked to open anything.
  if (result == NO_ERROR && !exists) result = vfileErrFileNotFound;
  if (result != NO_ERROR) return result;
  VString passwordText;
  if (password != nullptr) {
    result = TextOf(password, &passwordText);
    if (result != NO_ERROR) return result;
  }
  // A null password reaches the action manager as null, which keeps "none given" distinct from an
  // empty password.
  result = actionManager->OpenFile(&file, nullptr, signature, password != nullptr ? &passwordText : nullptr);
  if (result != NO_ERROR) return result;
  if (format != nullptr) *format = actionManager->GetOpenFormat();
  // Failing to read the properties does not fail the open: the code is kept in
  // docPropertiesResult, which callers must check before using docProperties.
  docPropertiesResult = actionManager->GetDocProperties(&docProperties);
  fileOpen = true;
  return NO_ERROR;
}

// An existing path is refused before OpenFile runs, so that refusal leaves the current document
// open. Otherwise the new document is written first and then opened like any other file, without a
// password.
BrmResult DLTNEngineBase::CreateFile(const uint16_t* path, ltn_file_format_type format,
                                     ltn_file_signature* signature) {
  if (actionManager == nullptr) return generalErrNotInitialized;
  VFile target;
  BrmResult result = NewTarget(path, &target);
  if (result == NO_ERROR) result = actionManager->CreateFile(&target, format);
  return result != NO_ERROR ? result : OpenFile(path, nullptr, signature, nullptr);
}

BrmResult DLTNEngineBase::SuspendFile() {
  // Cleared before the check, so a replace-all sequence is forgotten even when the suspend is
  // refused.
  replaceAllInProgress = false;
  // With these two checks skipped, the file-open check is what remains: a document without a view
  // can be suspended too.
  BrmResult result = VerifyEngineState(kStateSkipView | kStateSkipReplaceAll);
  if (result != NO_ERROR) return result;
  result = actionManager->SuspendFile();
  // After a failed suspend the file still counts as open, so later calls are not refused for that
  // reason.
  if (result == NO_ERROR) fileOpen = false;
  return result;
}

BrmResult DLTNEngineBase::SaveFile(ltn_file_signature* signature) {
  BrmResult result = VerifyEngineState(kStateAll);
  if (result == NO_ERROR) result = actionManager->SaveFile(signature);
  // Read again after a successful save, so the cached properties match what the action manager now
  // holds.
  if (result == NO_ERROR) docPropertiesResult = actionManager->GetDocProperties(&docProperties);
  return result;
}

BrmResult DLTNEngineBase::SaveFileAs(const uint16_t* path, bool isNewFile, ltn_file_format_type format,
                                     ltn_file_signature* signature) {
  BrmResult result = VerifyEngineState(kStateAll);
  if (result != NO_ERROR) return result;
  // A local file object, so a refused or failed save leaves the engine's own file on the old path.
  VFile target;
  result = NewTarget(path, &target);
  if (result == NO_ERROR) result = actionManager->SaveFileAs(&target, signature, isNewFile, format);
  if (result != NO_ERROR) return result;
  // The engine's file names the document again.
  file.Close();
  // The properties below are read whatever this gives, and the caller receives this result, not
  // that of the property read.
  result = file.Init(&target);
  docPropertiesResult = actionManager->GetDocProperties(&docProperties);
  return result;
}

// The engine's file and cached properties are left alone, because the document stays at its old
// path after a copy.
BrmResult DLTNEngineBase::CopyFileAs(const uint16_t* path, ltn_file_format_type format) {
  BrmResult result = VerifyEngineState(kStateAll);
  if (result != NO_ERROR) return result;
  VFile target;
  result = NewTarget(path, &target);
  return result == NO_ERROR ? actionManager->CopyFileAs(&target, format) : result;
}

// Reopens the document, reports what recovery could not do, and then, if asked, gives each
// restored pagination a canvas. The signature is the one to be checked against the file, and it is
// not changed for the caller.
BrmResult DLTNEngineBase::UnsuspendHelper(const uint16_t* path, const uint16_t* password,
                                          const ltn_file_signature& signature, ltn_data_recovery_preference preference,
                                          bool giveCanvases) {
  if (actionManager == nullptr) return generalErrNotInitialized;
  replaceAllInProgress = false;
  VString passwordText;
  // Converted before the engine's file is touched, so a password that cannot be converted leaves
  // the file bound as it was.
  BrmResult result = password != nullptr ? TextOf(password, &passwordText) : NO_ERROR;
  if (result != NO_ERROR) return result;
  VString pathText;
  result = TextOf(path, &pathText);
  if (result == NO_ERROR) {
    file.Close();
    result = file.Init(pathText);
  }
  bool exists = false;
  if (result == NO_ERROR) result = file.Exists(&exists);
  if (result == NO_ERROR && !exists) result = vfileErrFileNotFound;
  if (result != NO_ERROR) return result;
  // The action manager takes a pointer it may write through, so it gets a copy and the caller's
  // signature stays as given.
  ltn_file_signature given = signature;
  bool filesMissing = false, recoveryOk = true;
  result = actionManager->UnsuspendFile(&file, &given, preference, password != nullptr ? &passwordText : nullptr,
                                        &filesMissing, &recoveryOk);
  if (result != NO_ERROR) return result;
  // Set before the recovery checks: the two codes below report lost edits, but the document is
  // open when they are returned.
  fileOpen = true;
  // A failed recovery takes precedence: with LTN_RECOVERY_RECOVER_EDITS and files missing as well,
  // the caller gets wdmErrFailedRecovery. Missing files are reported for any preference except
  // abandoning the edits, where they do not matter.
  if (preference == LTN_RECOVERY_RECOVER_EDITS && !recoveryOk) return wdmErrFailedRecovery;
  if (preference != LTN_RECOVERY_ABANDON_EDITS && filesMissing) return wdmErrMissingTempFiles;
  // Stays 0 when no canvases are wanted, so the loop is skipped and the result is 0.
  uint32_t count = 0;
  if (giveCanvases) result = actionManager->GetNumPaginations(&count);
  // The first failure ends the loop; paginations before it keep the canvases they were given.
  for (uint32_t index = 0; result == NO_ERROR && index < count; ++index) {
    DPagination* pagination = nullptr;
    DCanvasManager* canvas = nullptr;
    result = actionManager->GetPagination(index, &pagination);
    if (result == NO_ERROR) result = CreateCanvasManager(&canvas);
    if (result == NO_ERROR) {
      canvas->renderSelections = renderSelections;
      result = actionManager->SetCanvasManager(pagination, canvas);
      // Drops the creator's reference whether or not the canvas was accepted, so it lives on only
      // through references others have taken.
      canvas->Release();
    }
  }
  return result;
}

BrmResult DLTNEngineBase::BindFile(const uint16_t* path, VFile* file) {
  VString text;
  BrmResult result = TextOf(path, &text);
  return result == NO_ERROR ? file->Init(text) : result;
}

// Uses its own file object, so asking about a path does not disturb the document's file. On
// failure *exists is false unless Exists itself wrote to it.
BrmResult DLTNEngineBase::PathExists(const uint16_t* path, bool* exists) {
  *exists = false;
  VFile probe;
  BrmResult result = BindFile(path, &probe);
  if (result == NO_ERROR) result = probe.Exists(exists);
  return result;
}

BrmResult DLTNEngineBase::RetrieveUnsuspendedPagination(uint32_t index, ltn_pagination* record) {
  BrmResult result = VerifyEngineState(kStateAll);
  if (result == NO_ERROR) result = actionManager->GetPagination(index, &record->pagination);
  // The id is the record's address, so the caller must keep the record in place: a copy elsewhere
  // would have a different id.
  if (result == NO_ERROR) result = actionManager->SetPaginationId(record->pagination, record);
  return result;
}

BrmResult DLTNEngineBase::CreateWordWrapPagination(const ltn_pagination_settings& settings, int32_t chunk,
                                                   ltn_pagination* record) {
  const BrmResult state = VerifyEngineState(kStateAll);
  // A wrong layout wins over a bad state: with layout 1 and no file open, the result is
  // wpViewErrInvalidParam.
  if (settings.layout != 0) return wpViewErrInvalidParam;
  if (state != NO_ERROR) return state;
  DCanvasManager* canvas = nullptr;
  BrmResult result = CreateCanvasManager(&canvas);
  if (result != NO_ERROR) return result;
  // A chunk of 0 or less means the limit 0x7FFF7FFF: -1 gives 0x7FFF7FFF, while 500 stays 500.
  // Testing the sign first also keeps the cast from turning a negative value into a huge one.
  const uint32_t characters = chunk <= 0 ? 0x7FFF7FFFu : static_cast<uint32_t>(chunk);
  result = actionManager->CreateWordWrapPagination(canvas, settings, characters, record, &record->pagination);
  // The creator's reference is given up on success and failure alike.
  canvas->Release();
  return result;
}

BrmResult DLTNEngineBase::Render(ltn_pagination* record, ltn_view_mode viewMode, int32_t x, int32_t y,
                                 void* buffer, int32_t width, int32_t height, const ofc_rect* rect) {
  BrmResult result = VerifyEngineState(kStateAll);
  if (result != NO_ERROR) return result;
  // Only a pagination of the open document's view is drawn.
  DCanvasManager* canvas = nullptr;
  result = actionManager->GetCanvasManager(record->pagination, &canvas);
  if (result != NO_ERROR) return result;
  // RenderChecked is enough because the state was verified above. Its result goes through
  // HandleError, while the earlier failures return directly.
  return actionManager->HandleError(RenderChecked(record->pagination, actionManager->GetModel(), viewMode, x, y,
                                                  buffer, width, height, rect));
}

}  // namespace lettrino
