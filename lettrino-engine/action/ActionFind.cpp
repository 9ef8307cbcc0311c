// The find, replace and multi-find commands of the action manager: pass-throughs to the model's
// find state, in any edit mode, after the pointer-sequence check; failures go through HandleError.
#include "lettrino-engine/action/DActionManager.h"

#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

namespace lettrino {

// Drives the model's find state for the caller. InitializeFindReplace starts it,
// SetFindReplaceParameters gives it the strings, FindNext, Replace and ReplaceAll go through
// RunFindStep, and EndFindReplace ends it. The steps need a find that was started; MultiFind and
// GetDefaultFindString do not ask for one. The state belongs to the model, so it is lost when
// HandleError destroys the model.
BrmResult DActionManager::InitializeFindReplace(uint32_t flags, uint32_t start) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->InitializeFindReplace(flags, start);
  return HandleError(result);
}

BrmResult DActionManager::SetFindReplaceParameters(const VString* find, const VString* replace, uint32_t flags) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->SetFindReplaceParameters(find, replace, flags);
  return HandleError(result);
}

// The step is a plain function pointer, so the lambdas passed in cannot capture and get everything
// they use as arguments.
BrmResult DActionManager::RunFindStep(BrmResult (*step)(IModel*, uint32_t*, uint32_t*), uint32_t* status,
                                      uint32_t* count) {
  // The count is not checked here because FindNext and Replace pass null for it.
  if (model == nullptr || status == nullptr) return wpActionErrInvalidParam;
  // A find never started keeps the document.
  if (!model->IsFindReplaceInitialized()) return generalErrNotInitialized;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = step(model, status, count);
  return HandleError(result);
}

BrmResult DActionManager::FindNext(uint32_t* status) {
  return RunFindStep([](IModel* m, uint32_t* s, uint32_t*) { return m->FindNext(s); }, status, nullptr);
}

BrmResult DActionManager::Replace(uint32_t* status) {
  return RunFindStep([](IModel* m, uint32_t* s, uint32_t*) { return m->Replace(s); }, status, nullptr);
}

BrmResult DActionManager::ReplaceAll(uint32_t* status, uint32_t* count) {
  // RunFindStep lets a null count through, so it has to be caught here before the model gets it.
  if (count == nullptr) return wpActionErrInvalidParam;
  return RunFindStep([](IModel* m, uint32_t* s, uint32_t* c) { return m->ReplaceAll(s, c); }, status, count);
}

BrmResult DActionManager::EndFindReplace() {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = model->EndFindReplace();
  return HandleError(result);
}

BrmResult DActionManager::GetDefaultFindString(VString* text) {
  if (model == nullptr || text == nullptr) return wpActionErrInvalidParam;
  // There is no pointer check on this path, so the string can be asked for during a press.
  return HandleError(model->GetDefaultFindString(text));
}

BrmResult DActionManager::MultiFind(const VString& text, ltn_view_mode viewMode, uint32_t* first, uint32_t* last,
                                    ltn_find_result** results, uint32_t* count) {
  if (model == nullptr) return wpActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) {
    // The model searches a domain, not a view mode, so the mode is mapped first.
    result = model->MultiFind(text, MapViewModeToDomain(viewMode), first, last, results, count);
  }
  return HandleError(result);
}

BrmResult DActionManager::EndMultiFind() { return NO_ERROR; }

}  // namespace lettrino
