// Resuming a suspended presentation by the caller's recovery preference, and removing a suspended
// presentation's working files.
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/view/DPresViewState.h"

namespace lanternarium {

// Brings a suspended presentation back, or clears away what its suspension left. Both operations
// recognise the file, make a model for it through InitModel and let that model do the work. After
// a successful resume the model stays and any restored view state waits for a view, while
// CloseSuspendedFile drops its model in every case.
BrmResult DActionManager::UnsuspendFile(VFile* file, VString* password, FileSignature* signature, bool* notResumed,
                                        bool, DataRecoveryPrefType preference, bool* tempFilesMissing,
                                        bool* recovered) {
  if (file == nullptr || notResumed == nullptr || signature == nullptr || model != nullptr) {
    return ssActionErrInvalidParam;
  }
  // The record the model restores goes to the views once the presentation is back.
  auto* state = new (std::nothrow) DPresViewState();
  if (state == nullptr) return generalErrMemoryError;
  bool missing = false;
  bool wasRecovered = false;
  bool restored = false;
  *notResumed = false;
  FileFormatType format = kFormatUnknown;
  RecognizeFile(file, &format);
  BrmResult result = InitModel(format);
  if (result == NO_ERROR) {
    result = model->UnsuspendFile(file, password, extender, preference, signature, state, notResumed, &missing,
                                  &wasRecovered, &restored);
  }
  // The signature is read even after a failed resume, and must be read before the cleanup below
  // releases the model.
  if (model != nullptr) model->GetFileSignature(signature);
  if (tempFilesMissing != nullptr) *tempFilesMissing = missing;
  if (recovered != nullptr) *recovered = wasRecovered;
  // A result of NO_ERROR with notResumed set also ends with no presentation open, so callers must
  // check both.
  if (result != NO_ERROR || *notResumed) {
    delete state;
    DestroyMemberClasses();
    return result;
  }
  if (restored) {
    // Ownership of state passes to the action manager here; on the other paths it is deleted.
    SetPendingViewState(state);
  } else {
    delete state;
  }
  return result;
}

BrmResult DActionManager::CloseSuspendedFile(const FileSignature& signature, VFile* file, bool flag) {
  if (file == nullptr) return ssActionErrInvalidParam;
  // With a presentation open, InitModel would keep its model and the cleanup below would then
  // release it.
  if (model != nullptr) return ssActionErrInvalidParam;
  FileFormatType format = kFormatUnknown;
  RecognizeFile(file, &format);
  BrmResult result = InitModel(format);
  if (result == NO_ERROR) result = model->CloseSuspendedFile(extender, signature, flag);
  DestroyMemberClasses();
  // A file of no known format has no model to remove working files, so this counts as done.
  return result == ssdmErrFileNotRecognized ? NO_ERROR : result;
}

}  // namespace lanternarium
