// The action manager's error policy: what an unexpected failure of an edit or a view operation does to
// the open presentation.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"

namespace lanternarium {

namespace {

bool IsViewError(BrmResult code) { return code >= 0x07372A00 && code <= 0x07372AFF; }

}  // namespace

BrmResult DActionManager::HandleError(BrmResult code) {
  if (code == NO_ERROR || code == ssActionErrNoSelection) return code;
  const BrmResult result = AttemptViewErrorRecovery(code);
  if (result == NO_ERROR) return NO_ERROR;
  // The document is given up with its working files.
  CloseFile();
  return result;
}

BrmResult DActionManager::AttemptViewErrorRecovery(BrmResult code) {
  if (!IsViewError(code)) return code;
  BrmResult result = code;
  for (int mode = LNTR_VIEW_SLIDE; mode <= LNTR_VIEW_NOTES; ++mode) {
    if (views[mode] != nullptr) result = RedrawView(static_cast<lntr_view_mode>(mode));
  }
  return result;
}

void DActionManager::DestroyMemberClasses() {
  DestroyViews();
  if (model != nullptr) model->Release();
  model = nullptr;
  fileFormat = kFormatUnknown;
}

}  // namespace lanternarium
