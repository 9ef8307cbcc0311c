// Suspending the open presentation: its views' state goes into the model's working files, which stay
// for a later resume, and the presentation is no longer open.
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/view/DPresViewState.h"

namespace lanternarium {

BrmResult DActionManager::SuspendFile() {
  if (model == nullptr) return ssActionErrInvalidParam;
  DPresViewState* state = new (std::nothrow) DPresViewState();
  if (state == nullptr) {
    DestroyMemberClasses();
    return generalErrMemoryError;
  }
  PptSelection selection{};
  BrmResult result = model->GetSelection(&selection);
  if (result == NO_ERROR) {
    state->SetSelection(selection);
    state->viewMode = selection.start.block == kNotesTextBlock ? 2 : 1;
    result = model->SuspendFile(state);
  }
  findResults.Reset();
  DestroyMemberClasses();
  delete state;
  return result;
}

}  // namespace lanternarium
