/*
 * Starts and ends the command object and answers simple questions about the open document. Init
 * comes first and supplies the extender, locale and application state. Whether a document is open
 * is read from the model and view pointers. Callbacks live in the manager itself, so they can be
 * registered before there is a view.
 */
#include "lettrino-engine/action/DActionManager.h"

#include <new>

#include "lettrino-engine/action/DPredictiveTextHelper.h"
#include "lettrino-engine/interchange/DTextLiason.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/host/IPlatformExtender.h"

namespace lettrino {

BrmResult DActionManager::Init(IPlatformExtender* givenExtender, LTNLocale* givenLocale) {
  extender = givenExtender;
  locale = givenLocale;
  appState = extender != nullptr ? extender->GetAppState() : nullptr;
  return extender != nullptr && locale != nullptr && appState != nullptr ? NO_ERROR : wpActionErrInvalidParam;
}

// The document goes first, while the helpers, which were made with a reference to this manager,
// still exist.
DActionManager::~DActionManager() {
  DestroyMemberClasses();
  delete textLiaison;
  delete predictiveText;
}

BrmResult DActionManager::GetPredictiveTextHelper(DPredictiveTextHelper** helper) {
  if (helper == nullptr || model == nullptr) return wpActionErrInvalidParam;
  // A failed allocation leaves null here, so the caller gets a memory error and the next call
  // tries again.
  if (predictiveText == nullptr) predictiveText = new (std::nothrow) DPredictiveTextHelper(*this);
  *helper = predictiveText;
  return predictiveText != nullptr ? NO_ERROR : wpActionErrMemoryError;
}

BrmResult DActionManager::RegisterCallback(ltn_callback_type type, ltn_callback function, void* user) {
  // Tested before indexing: callbacks has three slots, so type 3 is refused.
  if (type >= kCallbackCount) return wpActionErrInvalidParam;
  callbacks[type] = Callback{function, user};
  return view != nullptr ? view->RegisterCallback(type, function, user) : NO_ERROR;
}

BrmResult DActionManager::IsFileOpen(bool* open) const {
  if (open != nullptr) *open = model != nullptr && view != nullptr;
  return NO_ERROR;
}

BrmResult DActionManager::IsFileChanged(bool* changed) {
  // A null out counts as success, even without a document.
  if (changed == nullptr) return NO_ERROR;
  if (model == nullptr) return wpActionErrInvalidParam;
  return model->GetFileEdited(changed);
}

BrmResult DActionManager::GetDocProperties(doc_props_t* properties) {
  if (model == nullptr) return wpActionErrInvalidParam;
  return model->GetDocProperties(properties);
}

}  // namespace lettrino
