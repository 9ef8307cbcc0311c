// The find-and-replace steps: the model searches; a hit on a slide goes into the find hit list, which
// the slide view draws, and a hit in a text view is shown by a show-selection message to the views.
// Find failures are returned as they are.
#include <cstring>
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/DPresFindResult.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "package/messages/DListenerManager.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// Drives a find-and-replace session on the model and makes its hits visible. The session is set up
// first with the procedure flags and the search strings; then FindNext and the replace calls run
// against it, and EndFindReplace closes it. A slide hit is stored in findResults, and
// GetFoundRegion later reads its rectangles from there, while an outline or notes hit is worked
// out afresh from that view's flattener. Each step needs a model and answers
// ssActionErrInvalidParam without one.
constexpr uint32_t kSlideViewKind = 0;
// The status a replace step reports when the model says nothing else.
constexpr lntr_find_status kNoStatus = static_cast<lntr_find_status>(5);

}  // namespace

// Having no extender or no listener manager counts as success, so an edit or search without
// listeners does not fail here. The reference created by new is dropped after the broadcast
// whatever the broadcast returned.
BrmResult DActionManager::SendShowSelection() {
  DListenerManager* listeners = extender != nullptr ? extender->GetListenerManager() : nullptr;
  if (listeners == nullptr) return NO_ERROR;
  DShowSelectionMessage* message = new (std::nothrow) DShowSelectionMessage();
  if (message == nullptr) return generalErrMemoryError;
  const BrmResult result = listeners->BroadcastMessage(kPptSelectionChannel, message);
  message->Release();
  return result;
}

BrmResult DActionManager::InitializeFindReplace(lntr_view_mode mode, int32_t slide, lntr_find_procedure_flags flags) {
  if (model == nullptr) return ssActionErrInvalidParam;
  return model->InitializeFindReplace(mode, slide, flags);
}

BrmResult DActionManager::SetFindReplaceParameters(VString* search, VString* replacement,
                                                   lntr_find_replace_flags flags) {
  if (model == nullptr) return ssActionErrInvalidParam;
  return model->SetFindReplaceParameters(search, replacement, flags);
}

BrmResult DActionManager::FindNext(lntr_find_status* status, lntr_find_result* result) {
  if (model == nullptr) return ssActionErrInvalidParam;
  lntr_find_status found = kNoStatus;
  lntr_find_result hit{};
  BrmResult code = model->FindNext(&found, &hit);
  // hit starts zeroed, and 0 is the slide view kind, so a search that leaves hit untouched also
  // enters this branch. That is why state->found, and not hit.view, decides whether there is a hit
  // to store.
  if (code == NO_ERROR && hit.view == kSlideViewKind) {
    const DPresFindResult* state = model->GetFindResult();
    if (state != nullptr && state->found) {
      // The list is emptied before the new hit is added, so it holds the latest slide hit and not
      // a history. If the slide id lookup then fails, the list stays empty.
      findResults.Reset();
      uint32_t id = 0;
      code = model->GetSlideID(static_cast<uint16_t>(state->slide), &id, true);
      FindResultData data;
      data.viewKind = state->viewKind;
      data.slideIndex = state->slide;
      data.textBlock = state->block;
      data.characterStart = state->start;
      data.slideId = id;
      if (code == NO_ERROR) code = findResults.AddFindResult(data);
      // The search string is stored only after the hit went in; a null string leaves the hit in
      // the list and is not an error.
      const VString* search = model->GetSearchString();
      if (code == NO_ERROR && search != nullptr) code = findResults.SetSearchString(*search);
    }
  } else if (code == NO_ERROR && found == LNTR_FIND_FOUND) {
    code = SendShowSelection();
  }
  // The outputs are written on failure too. They hold kNoStatus and a zeroed hit if the model set
  // neither.
  if (status != nullptr) *status = found;
  if (result != nullptr) *result = hit;
  return code;
}

BrmResult DActionManager::Replace(lntr_find_status* status, lntr_find_result* result) {
  if (model == nullptr) return ssActionErrInvalidParam;
  lntr_find_status found = kNoStatus;
  lntr_find_result hit{};
  bool replaced = false;
  BrmResult code = model->DoReplace(&found, &hit, &replaced);
  // Only a hit outside the slide view is announced; findResults is not touched by a replace.
  if (code == NO_ERROR && found == LNTR_FIND_FOUND && hit.view != kSlideViewKind) code = SendShowSelection();
  if (status != nullptr) *status = found;
  if (result != nullptr) *result = hit;
  return code;
}

BrmResult DActionManager::ReplaceAll(lntr_find_status* status, int32_t* count) {
  if (model == nullptr) return ssActionErrInvalidParam;
  lntr_find_status found = kNoStatus;
  uint32_t replaced = 0;
  BrmResult code = model->DoReplaceAll(&found, &replaced);
  // One message covers the whole run, however many places changed, and none is sent when nothing
  // was replaced. If the broadcast fails, its code is returned although the replacements are
  // already made; count still reports them.
  if (code == NO_ERROR && replaced > 0) code = SendShowSelection();
  if (status != nullptr) *status = found;
  if (count != nullptr) *count = static_cast<int32_t>(replaced);
  return code;
}

// NO_ERROR does not promise a region: with no hit, no view for the mode or no stored rectangles,
// rects and count are left untouched. Callers should therefore set both before the call. When an
// array is returned, the caller frees it with delete[].
BrmResult DActionManager::GetFoundRegion(DRect** rects, uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return ssActionErrInvalidParam;
  const DPresFindResult* state = model->GetFindResult();
  if (state == nullptr || !state->found) return NO_ERROR;
  if (state->viewKind == LNTR_VIEW_OUTLINE || state->viewKind == LNTR_VIEW_NOTES) {
    // The whole block that holds the hit, in the flow of the view that shows it.
    const auto mode = static_cast<lntr_view_mode>(state->viewKind);
    if (views[mode] == nullptr) return NO_ERROR;
    const DPowerPointFlattener* flow = mode == LNTR_VIEW_OUTLINE
                                           ? static_cast<const DPowerPointFlattener*>(model->GetOutlineViewFlattener())
                                           : static_cast<const DPowerPointFlattener*>(model->GetNotesViewFlattener());
    if (flow == nullptr) return NO_ERROR;
    uint32_t first = 0;
    uint32_t end = 0;
    BrmResult result = flow->MapSlideIdToCharOffset(static_cast<uint16_t>(state->slide),
                                                    static_cast<uint16_t>(state->block), &first, &end);
    return result != NO_ERROR ? result : GetCharOffsetRegion(mode, first, end, rects, count);
  }
  // Past the outline and notes case only slide hits have rectangles, and those come from the list
  // FindNext filled.
  if (state->viewKind != kSlideViewKind) return NO_ERROR;
  FindRegion* regions = nullptr;
  int regionCount = 0;
  BrmResult result = findResults.GetFindResultRegions(&regions, &regionCount);
  // An empty region list returns here, which keeps the reads of regions[0] below within the array.
  if (result != NO_ERROR || regionCount == 0) return result;
  // The caller gets an array of its own, so freeing it with delete[] does not touch the rectangles
  // the region points to. Only the first region is handed out.
  DRect* copy = new (std::nothrow) DRect[regions[0].count];
  if (copy == nullptr) return generalErrMemoryError;
  std::memcpy(copy, regions[0].rects, regions[0].count * sizeof(DRect));
  *rects = copy;
  *count = regions[0].count;
  return NO_ERROR;
}

BrmResult DActionManager::EndFindReplace() {
  if (model == nullptr) return ssActionErrInvalidParam;
  // The hit is forgotten before the model is told, so the list is empty even if the model reports
  // an error.
  findResults.Reset();
  return model->EndFindReplace();
}

}  // namespace lanternarium
