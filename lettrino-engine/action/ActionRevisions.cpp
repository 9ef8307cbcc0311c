// The revision commands of the action manager: walking the document's tracked changes, showing
// one, where one lives and the colour of its balloon.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

BrmResult DActionManager::StepRevision(BrmResult (*step)(IModel*, Revision*), Revision* revision, bool sequence) {
  if (revision == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = sequence ? EnsureProperMouseEventSequence() : NO_ERROR;
  if (result == NO_ERROR) result = step(model, revision);
  return result == wdmErrErrNoRevision ? result : HandleError(result);
}

BrmResult DActionManager::GetNextRevision(Revision* revision) {
  return StepRevision([](IModel* m, Revision* r) { return m->GetNextRevision(r); }, revision, false);
}

BrmResult DActionManager::GetPreviousRevision(Revision* revision) {
  return StepRevision([](IModel* m, Revision* r) { return m->GetPreviousRevision(r); }, revision, false);
}

BrmResult DActionManager::GetCurrentRevision(Revision* revision) {
  return StepRevision([](IModel* m, Revision* r) { return m->GetCurrentRevision(r); }, revision, true);
}

BrmResult DActionManager::ShowRevision(const Revision& revision) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->ShowRevision(revision));
}

BrmResult DActionManager::HasTrackedChange(bool* tracked) {
  if (tracked == nullptr) return generalErrInvalidParameter;
  *tracked = false;
  if (model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->HasTrackedChange(tracked));
}

BrmResult DActionManager::GetRevisionView(const Revision& revision, ltn_view_mode* viewMode) {
  if (viewMode == nullptr) return generalErrInvalidParameter;
  *viewMode = LTN_VIEW_MODE_NONE;
  if (model == nullptr) return wpActionErrInvalidParam;
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  const BrmResult result = model->GetDomainAndCharRangeOfRevision(revision, &story, &start, &end);
  if (result == NO_ERROR) *viewMode = static_cast<ltn_view_mode>(MapDomainToViewMode(story));
  return result;
}

BrmResult DActionManager::GetRevisionBalloonColor(int32_t author, ltn_revision_type, DRGBValue* colour) {
  if (colour == nullptr) return generalErrInvalidParameter;
  // The balloon takes the author's revision colour.
  DTrackChangeOptions::GetAuthorColor(author, colour);
  return NO_ERROR;
}

}  // namespace lettrino
