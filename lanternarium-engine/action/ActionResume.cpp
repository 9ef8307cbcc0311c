// Resuming a suspended presentation by the caller's recovery preference, and removing a suspended
// presentation's working files.
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/view/DPresViewState.h"

namespace lanternarium {

BrmResult DActionManager::UnsuspendFile(VFile* file, VString* password, FileSignature* signature, bool* notResumed,
                                        bool, DataRecoveryPrefType preference, bool* tempFilesMissing,
                                        bool* recovered) {
  if (file == nullptr || notResumed == nullptr || signature == nullptr || model != nullptr) {
    return ssActionErrInvalidParam;
  }
  if (pendingViewState == nullptr) {
    pendingViewState = new (std::nothrow) DPresViewState();
    if (pendingViewState == nullptr) return generalErrMemoryError;
  }
  bool missing = false;
  bool wasRecovered = false;
  bool restored = false;
  *notResumed = false;
  FileFormatType format = kFormatUnknown;
  RecognizeFile(file, &format);
  BrmResult result = InitModel(format);
  if (result == NO_ERROR) {
    result = model->UnsuspendFile(file, password, extender, preference, signature, pendingViewState, notResumed,
                                  &missing, &wasRecovered, &restored);
  }
  if (model != nullptr) model->GetFileSignature(signature);
  if (!restored) {
    delete pendingViewState;
    pendingViewState = nullptr;
  }
  if (tempFilesMissing != nullptr) *tempFilesMissing = missing;
  if (recovered != nullptr) *recovered = wasRecovered;
  if (result != NO_ERROR || *notResumed) {
    DestroyMemberClasses();
    delete pendingViewState;
    pendingViewState = nullptr;
  }
  return result;
}

BrmResult DActionManager::CloseSuspendedFile(const FileSignature& signature, VFile* file, bool flag) {
  if (file == nullptr) return ssActionErrInvalidParam;
  if (model != nullptr) return ssActionErrInvalidParam;
  FileFormatType format = kFormatUnknown;
  RecognizeFile(file, &format);
  BrmResult result = InitModel(format);
  if (result == NO_ERROR) result = model->CloseSuspendedFile(extender, signature, flag);
  DestroyMemberClasses();
  return result == ssdmErrFileNotRecognized ? NO_ERROR : result;
}

}  // namespace lanternarium
