// Saving the open presentation, in place, under another name, as a copy, or one slide alone. A failed
// save never closes the document: the host keeps its edits and may save elsewhere.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"

namespace lanternarium {

BrmResult DActionManager::SaveFile(FileSignature* signature) {
  if (model == nullptr) return ssActionErrInvalidParam;
  BrmResult result = model->SaveFile();
  if (signature != nullptr) model->GetFileSignature(signature);
  return result == vfileErrInvalidOpenMode ? ssActionErrReadOnlyFile : result;
}

BrmResult DActionManager::SaveFileAs(VFile* file, FileSignature* signature, bool deleteOld) {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = model->SaveFileAs(file, deleteOld);
  if (signature != nullptr) model->GetFileSignature(signature);
  return result;
}

BrmResult DActionManager::CopyFileAs(VFile* file) {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (file == nullptr) return generalErrInvalidParameter;
  return model->CopyFileAs(file);
}

BrmResult DActionManager::CreateSingleSlideFile(uint16_t index, const uint16_t* path) {
  if (model == nullptr) return ssActionErrInvalidParam;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return result;
  if (index >= count) return ssActionErrInvalidParam;
  return model->CreateSingleSlideFile(index, path);
}

}  // namespace lanternarium
