/*
 * Turns a message given by string ids into texts and passes them to the overload that each engine
 * implements.
 */
#include "package/host/DResourceManagerBase.h"

#include "platform/core/VString.h"

BrmResult DResourceManagerBase::DisplayCustomMessage(const CustomMessageInfo& info, ButtonID* button) {
  VString title;
  VString text;
  if (info.title != 0) {
    BrmResult result = GetString(info.title, &title);
    if (result != NO_ERROR) return result;
  }
  BrmResult result = GetString(info.text, &text);
  if (result != NO_ERROR) return result;
  // Title id 0 becomes a null title, not an empty string.
  return DisplayCustomMessage(info.type, info.title != 0 ? &title : nullptr, &text, info.buttons, button);
}
