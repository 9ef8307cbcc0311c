// Opening and closing a presentation, and the questions about the open file.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/view/DPresViewState.h"

namespace lanternarium {

// Opens a file into a newly made model, closes it again and answers simple questions about it. The
// model pointer is the shared state: non-null means a presentation is open, and OpenFile refuses
// to start while it is set. A failure at any step of opening, including reading the signature,
// releases the model again.
BrmResult DActionManager::OpenFile(VFile* file, FileFormatType format, VString* password, FileSignature* signature) {
  // Another presentation stays as it is: it is closed first.
  if (file == nullptr || model != nullptr) return ssActionErrInvalidParam;
  BrmResult result = InitModel(format);
  if (result == NO_ERROR) result = model->OpenFile(file, extender, password, nullptr);
  if (result == NO_ERROR && signature != nullptr) result = model->GetFileSignature(signature);
  if (result != NO_ERROR) DestroyMemberClasses();
  return result;
}

void DActionManager::CloseFile() {
  findResults.Reset();
  // The model must close its file before DestroyMemberClasses releases it and clears the pointer.
  // With nothing open this step is skipped, so closing twice does no harm.
  if (model != nullptr) model->CloseFile();
  DestroyMemberClasses();
}

BrmResult DActionManager::IsFileChanged(bool* changed) {
  // A null output is accepted as success even when no presentation is open.
  if (changed == nullptr) return NO_ERROR;
  if (model == nullptr) return ssActionErrInvalidParam;
  return model->GetFileEdited(changed);
}

BrmResult DActionManager::ReleaseMemory() {
  return model == nullptr ? ssActionErrInvalidParam : model->ReleaseMemory();
}

BrmResult DActionManager::GetDocProperties(doc_props_t* properties) {
  return model == nullptr ? ssActionErrInvalidParam : model->GetDocProperties(properties);
}

BrmResult DActionManager::IsPresentationOpen(bool* open) {
  if (open == nullptr) return generalErrNULLPointer;
  *open = model != nullptr;
  return NO_ERROR;
}

}  // namespace lanternarium
