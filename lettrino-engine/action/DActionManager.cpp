#include "lettrino-engine/action/DActionManager.h"

#include "package/host/IPlatformExtender.h"

namespace lettrino {

BrmResult DActionManager::Init(IPlatformExtender* givenExtender, LTNLocale* givenLocale) {
  extender = givenExtender;
  locale = givenLocale;
  appState = extender != nullptr ? extender->GetAppState() : nullptr;
  return extender != nullptr && locale != nullptr && appState != nullptr ? NO_ERROR : wpActionErrInvalidParam;
}

BrmResult DActionManager::RegisterCallback(ltn_callback_type type, ltn_callback function, void* user) {
  if (type >= kCallbackCount) return wpActionErrInvalidParam;
  callbacks[type] = Callback{function, user};
  return NO_ERROR;
}

BrmResult DActionManager::IsFileOpen(bool* open) const {
  if (open != nullptr) *open = model != nullptr && view != nullptr;
  return NO_ERROR;
}

}  // namespace lettrino
