// The tracked-change display commands of the action manager: the application state keeps whether
// tracked changes are shown and the options they are drawn with; the model is told whether deleted
// text shows (not when deletions are drawn hidden, display type 7).
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/view/DLTNView.h"

namespace lettrino {

namespace action_track_changes {

constexpr uint32_t kDeletionsHidden = 7;

}  // namespace action_track_changes

BrmResult DActionManager::GetShowTrackChanges(bool* show) const {
  if (show == nullptr) return generalErrInvalidParameter;
  *show = appState != nullptr && appState->showTrackChanges;
  return NO_ERROR;
}

BrmResult DActionManager::ShowDeletions(bool show, const DTrackChangeOptions& options) {
  if (model == nullptr) return NO_ERROR;
  return model->SetShowTrackDeletions(show && options.GetDeletionType() != action_track_changes::kDeletionsHidden);
}

BrmResult DActionManager::SetShowTrackChangeBalloons(bool show) {
  if (appState == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  DTrackChangeOptions options;
  if (result == NO_ERROR) result = appState->GetTrackChangeOptions(&options);
  if (result == NO_ERROR) result = ShowDeletions(show, options);
  if (result != NO_ERROR) return HandleError(result);
  const bool changed = appState->showTrackChanges != show;
  appState->showTrackChanges = show;
  return changed ? RelayoutForRevisions() : NO_ERROR;
}

BrmResult DActionManager::SetTrackChangeOptions(const DTrackChangeOptions& options) {
  if (appState == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = ShowDeletions(appState->showTrackChanges, options);
  if (result != NO_ERROR) return HandleError(result);
  appState->SetTrackChangeOptions(options);
  return appState->showTrackChanges ? RelayoutForRevisions() : NO_ERROR;
}

// The views lay the stories out again with the revisions' new look; a document without a view has
// nothing laid out.
BrmResult DActionManager::RelayoutForRevisions() {
  if (model == nullptr || view == nullptr) return NO_ERROR;
  const BrmResult result = view->RelayoutStories();
  return result == NO_ERROR ? result : HandleError(result);
}

BrmResult DActionManager::GetTrackChangeOptions(DTrackChangeOptions* options) {
  if (appState == nullptr) return wpActionErrInvalidParam;
  const BrmResult result = EnsureProperMouseEventSequence();
  if (result != NO_ERROR) return HandleError(result);
  return appState->GetTrackChangeOptions(options);
}

}  // namespace lettrino
