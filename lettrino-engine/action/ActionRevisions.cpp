// The revision commands of the action manager: walking the document's tracked changes, showing
// one, where one lives and the colour of its balloon.
#include "lettrino-engine/action/DActionManager.h"

#include <algorithm>

#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

// Runs one step of the model and sorts its answer. wdmErrErrNoRevision is an ordinary answer when
// there is no revision to give, so it skips HandleError, which could tear the document down; other
// results pass through it. The null checks return before either.
BrmResult DActionManager::StepRevision(BrmResult (*step)(IModel*, Revision*), Revision* revision, bool sequence) {
  if (revision == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = sequence ? EnsureProperMouseEventSequence() : NO_ERROR;
  if (result == NO_ERROR) result = step(model, revision);
  return result == wdmErrErrNoRevision ? result : HandleError(result);
}

BrmResult DActionManager::GetNextRevision(Revision* revision) {
  // The lambda captures nothing, so it converts to the plain function pointer StepRevision takes;
  // a capture would break that.
  return StepRevision([](IModel* m, Revision* r) { return m->GetNextRevision(r); }, revision, false);
}

BrmResult DActionManager::GetPreviousRevision(Revision* revision) {
  return StepRevision([](IModel* m, Revision* r) { return m->GetPreviousRevision(r); }, revision, false);
}

BrmResult DActionManager::GetCurrentRevision(Revision* revision) {
  // The true asks for the pointer check: the current revision is refused while the pointer is
  // down, the next and previous are not.
  return StepRevision([](IModel* m, Revision* r) { return m->GetCurrentRevision(r); }, revision, true);
}

BrmResult DActionManager::ShowRevision(const Revision& revision) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->ShowRevision(revision));
}

// The out is false before the model check, so a caller without a document still reads a defined
// answer.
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
  // The result goes back without HandleError; on failure viewMode stays LTN_VIEW_MODE_NONE.
  const BrmResult result = model->GetDomainAndCharRangeOfRevision(revision, &story, &start, &end);
  if (result == NO_ERROR) *viewMode = static_cast<ltn_view_mode>(MapDomainToViewMode(story));
  return result;
}

BrmResult DActionManager::GetRevisionLocation(DPagination* pagination, const Revision& revision, ofc_rect* rects,
                                              uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  *count = 0;
  if (model == nullptr || view == nullptr) return wpActionErrInvalidParam;
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0;
  BrmResult result = model->GetDomainAndCharRangeOfRevision(revision, &story, &start, &end);
  if (result != NO_ERROR) return result;
  // Story and range come from the same model call and belong together: the view mode mapped from
  // the story tells the view where start and end apply.
  return view->LocateCharacterRange(pagination, static_cast<ltn_view_mode>(MapDomainToViewMode(story)), start, end,
                                    rects, count);
}

BrmResult DActionManager::GetRevisionBalloonLocation(DPagination* pagination, const Revision& revision,
                                                     ofc_rect* rect) {
  if (rect == nullptr) return generalErrInvalidParameter;
  *rect = ofc_rect{};
  if (model == nullptr || view == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  DomainType story = kDomainMain;
  unsigned start = 0, end = 0, count = 0;
  const DSelection* ranges = nullptr;
  if (result == NO_ERROR) result = model->GetDomainAndCharRangeOfRevision(revision, &story, &start, &end);
  if (result == NO_ERROR) result = model->GetSelection(story, &count, &ranges);
  // An empty selection is no failure: result is NO_ERROR then, and the caller gets success with
  // the empty rectangle set at the top.
  if (result != NO_ERROR || count == 0 || ranges == nullptr)
    return result == wdmErrErrNoRevision ? result : HandleError(result);
  const auto viewMode = static_cast<ltn_view_mode>(MapDomainToViewMode(story));
  // A caret inside the revision carries the balloon; otherwise the selection's first character.
  if (count == 1 && ranges[0].IsInsertionPoint() && ranges[0].start >= start && ranges[0].start < end) {
    // GetCursorLocation takes the mode by pointer, so it gets a copy and viewMode stays const.
    ltn_view_mode caretMode = viewMode;
    result = view->GetCursorLocation(pagination, &caretMode, rect);
  } else {
    // The smaller end is taken, so a range that runs backwards works too: start 30 and end 12 give
    // the character from 12 to 13. With several ranges the first one decides.
    const uint32_t lower = std::min(ranges[0].start, ranges[0].end);
    ofc_rect found[3] = {};
    uint32_t located = 0;
    result = view->LocateCharacterRange(pagination, viewMode, lower, lower + 1, found, &located);
    if (result == NO_ERROR && located > 0) *rect = found[0];
  }
  return result == wdmErrErrNoRevision ? result : HandleError(result);
}

// The revision type is ignored, so an author's revisions share one colour whatever their type. No
// model or view is needed.
BrmResult DActionManager::GetRevisionBalloonColor(int32_t author, ltn_revision_type, DRGBValue* colour) {
  if (colour == nullptr) return generalErrInvalidParameter;
  // The balloon takes the author's revision colour.
  DTrackChangeOptions::GetAuthorColor(author, colour);
  return NO_ERROR;
}

}  // namespace lettrino
