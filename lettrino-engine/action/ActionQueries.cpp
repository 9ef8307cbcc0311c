// The action manager's document queries (tables, word count, widest page, a story's range), the
// whole-story selection and the view's click regions, text box bounds and page sizes.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

// While the pointer is down the selection stays as it is, because the check's error takes the
// place of the view's call. A missing view is answered before HandleError, so that case tears
// nothing down.
BrmResult DActionManager::SelectAll() {
  if (view == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = view->SelectAll();
  return HandleError(result);
}

BrmResult DActionManager::HasTables(bool* tables) {
  // The out is cleared after both null checks, so without a model the caller's value stays
  // untouched. The scan's result goes back directly, not through HandleError.
  if (tables == nullptr || model == nullptr) return wpActionErrInvalidParam;
  *tables = false;
  return model->ScanForTable(tables);
}

BrmResult DActionManager::GetWordCount(WordCountInfo* info) {
  if (info == nullptr || model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->GetWordCount(info));
}

BrmResult DActionManager::GetMaximumPageWidth(int32_t* width) {
  if (width == nullptr || model == nullptr) return wpActionErrInvalidParam;
  // The lettrino:: prefix is needed: inside the class the plain name finds this method, which
  // hides the free function.
  return HandleError(lettrino::GetMaximumPageWidth(model, width));
}

// Unlike the word count and the page width, the range is refused while the pointer is down. start
// and end go to the model unchecked.
BrmResult DActionManager::GetDomainRange(DomainType story, uint32_t* start, uint32_t* end) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->GetDomainRange(story, start, end);
  return HandleError(result);
}

BrmResult DActionManager::LocateTextbox(DPagination* pagination, int32_t id, ofc_rect* rect) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return HandleError(view->LocateTextbox(pagination, id, rect));
}

BrmResult DActionManager::GetPageSize(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point,
                                      int32_t* width, int32_t* height) {
  if (view == nullptr || model == nullptr) return wpActionErrInvalidParam;
  return HandleError(view->GetPageSize(pagination, viewMode, point, width, height));
}

}  // namespace lettrino
