// This device's texts: the engine's strings translated through gettext in the calling program's
// text domain, and the paths of its icons. The device shows no message boxes: the program reports
// failures from result codes instead.
#pragma once

#include "lettrino-engine/host/DResourceManager.h"

namespace lettrino {

class DLinuxResourceManager : public DResourceManager {
 public:
  DLinuxResourceManager() = default;
  ~DLinuxResourceManager() override;

  using DResourceManager::DisplayCustomMessage;

  // The translation, as UTF-8; an unknown id gives "Missing String Resource!".
  BrmResult GetString(StringID id, VString* text) override;
  BrmResult DisplayMessage(MessageID id, ButtonID* button) override;
  // Shows nothing, leaves the button untouched and gives 0.
  BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text, ButtonOptions buttons,
                                 ButtonID* button) override;

  // The icon's file in the icon folder; *path stays valid until the next call. An unknown id gives
  // 0x07371902, a file that cannot be found 0x07371903.
  BrmResult GetIconBitmapPath(IconID id, const char** path);

 private:
  char* iconPath = nullptr;  // malloc
};

// The English text of a string id, or null for ids without one.
const char* EnglishResourceString(DResourceManager::StringID id);

}  // namespace lettrino
