/*
 * Puts up a fixed English notice through the extender's resource manager, with both texts built
 * from literals instead of being looked up by string id.
 */
#include "lettrino-engine/host/Unavailable.h"

#include "lettrino-engine/host/DResourceManager.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/VString.h"

namespace lettrino {

BrmResult Unavailable(IPlatformExtender* extender) {
  DResourceManager* resources = extender != nullptr ? extender->GetResourceManager() : nullptr;
  // An extender can exist before it has been given a manager, so both cases end here quietly.
  if (resources == nullptr) return NO_ERROR;
  VString title;
  VString text;
  if (title.Copy("Unavailable", VString::kEncodingWindows1252) != NO_ERROR ||
      text.Copy("This functionality is currently not available", VString::kEncodingWindows1252) != NO_ERROR) {
    return NO_ERROR;
  }
  // The null button pointer means that no answer is asked for.
  resources->DisplayCustomMessage(static_cast<DResourceManager::MessageType>(0), &title, &text,
                                  static_cast<DResourceManager::ButtonOptions>(0), nullptr);
  return NO_ERROR;
}

}  // namespace lettrino
