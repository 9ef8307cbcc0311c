// The bookmark commands of the action manager: changes in edit mode 3 after the pointer check,
// reads in any mode; location and selection failures are returned as they come.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/model/IModel.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace action_bookmarks {

// Adds, renames, deletes, looks up and selects the model's bookmarks. A change packs its arguments
// into one object and hands its address, with a lambda that captures nothing, to RunEdit, which
// does the checks and then calls the model. The other methods call the model directly, and those
// that pass a failure to HandleError may lose the model and view by it.
struct NamedMark {
  uint32_t index;
  const VString* name;
};

}  // namespace action_bookmarks

BrmResult DActionManager::AddBookmark(const VString& name) {
  // The add lambda reads just the name, so the 0 is a filler. The struct keeps the caller's string
  // by address, which holds because RunEdit calls the lambda before it returns.
  action_bookmarks::NamedMark mark{0, &name};
  return RunEdit([](IModel* m, void* a) { return m->AddBookmark(static_cast<action_bookmarks::NamedMark*>(a)->name); },
                 &mark);
}

BrmResult DActionManager::RenameBookmark(uint32_t index, const VString& name) {
  action_bookmarks::NamedMark mark{index, &name};
  return RunEdit(
      [](IModel* m, void* a) {
        const auto* named = static_cast<action_bookmarks::NamedMark*>(a);
        return m->RenameBookmark(named->index, named->name);
      },
      &mark);
}

BrmResult DActionManager::DeleteBookmark(uint32_t index) {
  return RunEdit([](IModel* m, void* i) { return m->DeleteBookmark(*static_cast<uint32_t*>(i)); }, &index);
}

BrmResult DActionManager::IsBookmarkNameValid(const VString& name, bool* valid, bool* used) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->IsValidBookmarkName(&name, valid, used));
}

BrmResult DActionManager::GetBookmarkName(uint32_t index, VString* name) {
  if (model == nullptr || name == nullptr) return wpActionErrInvalidParam;
  return HandleError(model->GetBookmarkName(index, name));
}

BrmResult DActionManager::GetNumBookmarks(uint32_t* count) {
  if (model == nullptr || count == nullptr) return wpActionErrInvalidParam;
  unsigned value = 0;
  const BrmResult result = model->GetNumBookmarks(&value);
  // Written on success alone, so a failed call leaves the caller's value as it was.
  if (result == NO_ERROR) *count = value;
  return HandleError(result);
}

BrmResult DActionManager::GetBookmarkLocation(uint32_t index, DomainType* story, uint32_t* start, uint32_t* end) {
  // The start is required; story and end may be null and are then not reported.
  if (model == nullptr || start == nullptr) return wpActionErrInvalidParam;
  DomainType found = kDomainMain;
  unsigned first = 0, last = 0;
  const BrmResult result = model->GetBookmarkRange(index, &found, &first, &last);
  // Leaving here keeps the three outputs untouched and the document open.
  if (result != NO_ERROR) return result;
  if (story != nullptr) *story = found;
  *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

BrmResult DActionManager::SelectBookmark(uint32_t index) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return model->SelectBookmark(index);
}

}  // namespace lettrino
