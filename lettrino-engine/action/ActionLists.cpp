// The list commands of the action manager: the list manager the caller owns, the list format of
// the selection, and applying or removing a list (edit mode 3).
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/store/lists/IListManager.h"

namespace lettrino {

namespace action_lists {

struct ListChange {
  IListFormat* format;
  IListManager* manager;
  bool apply;
};

}  // namespace action_lists

BrmResult DActionManager::GetListManager(IListManager** manager) {
  if (model == nullptr || manager == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->GetListManager(manager));
}

BrmResult DActionManager::IsMatchingListAbove(const IListFormat* format, IListManager* manager, bool* matching) {
  if (model == nullptr || format == nullptr || manager == nullptr || matching == nullptr) return wpActionErrInvalidParam;
  unsigned short answer = 0;
  const BrmResult result = model->IsMatchingListAbove(format, manager, &answer);
  if (result == NO_ERROR) *matching = answer != 0;
  return HandleError(result);
}

BrmResult DActionManager::GetAutoNumberFormat(IListFormat** format, bool* inList, bool* uniform) {
  if (model == nullptr) return wpActionErrInvalidParam;
  if (format == nullptr) return HandleError(wpActionErrInvalidParam);
  *format = nullptr;
  BrmResult result = EnsureProperMouseEventSequence();
  // The model tells whether the selection's paragraphs differ in their lists (some of them in one
  // at least); one format throughout is a format found that does not differ.
  bool mixed = false;
  if (result == NO_ERROR) result = model->GetAutoNumberFormat(format, &mixed, nullptr);
  if (result == NO_ERROR && inList != nullptr) *inList = *format != nullptr || mixed;
  if (result == NO_ERROR && uniform != nullptr) *uniform = *format != nullptr && !mixed;
  return HandleError(result);
}

BrmResult DActionManager::SetAutoNumberFormat(IListFormat* format, IListManager* manager, bool apply) {
  if (manager == nullptr) return wpActionErrInvalidParam;
  action_lists::ListChange change{format, manager, apply};
  return RunEdit(
      [](IModel* m, void* a) {
        const auto* c = static_cast<action_lists::ListChange*>(a);
        return m->SetAutoNumberFormat(c->format, c->manager, c->apply);
      },
      &change);
}

}  // namespace lettrino
