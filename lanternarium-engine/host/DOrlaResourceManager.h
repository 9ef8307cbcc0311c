// The presentation engine's resource manager: its fixed English texts, the descriptions of its
// messages and the paths of its installed icons. Showing a message is left to the host: the display
// does nothing, so a model that asks receives no answer.
#pragma once

#include <string>

#include "package/host/DResourceManagerBase.h"

namespace lanternarium {

class DOrlaResourceManager : public DResourceManagerBase {
 public:
  static constexpr StringID kStringInformation{1};
  static constexpr StringID kStringAreYouSure{2};
  static constexpr StringID kStringWarning{3};
  static constexpr StringID kStringError{4};
  static constexpr StringID kStringLowMemoryTitle{5};
  static constexpr StringID kStringLowMemory{6};
  static constexpr StringID kStringTextNotFound{7};
  static constexpr StringID kStringEndOfDocument{8};

  static constexpr MessageID kMessageLowMemory{1};
  static constexpr MessageID kMessageEndOfDocument{2};
  static constexpr MessageID kMessageMissingDataFiles{7};
  static constexpr MessageID kMessageAttemptRecovery{8};
  static constexpr MessageID kMessageEditedElsewhere{9};
  static constexpr MessageID kMessageNoNote{10};
  static constexpr MessageID kMessageNoPlaceholder{11};
  static constexpr MessageID kMessageEndReached{12};

  static constexpr IconID kIconNote{1};

  using DResourceManagerBase::DisplayCustomMessage;

  // The id's text; an unknown id gives "Missing String Resource!".
  BrmResult GetString(StringID id, VString* text) override;
  // A known id through DisplayCustomMessage(info); an unknown one as an error message.
  BrmResult DisplayMessage(MessageID id, ButtonID* button) override;
  // Does nothing and returns 0; the answer is not written.
  BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text, ButtonOptions buttons,
                                 ButtonID* button) override;

  // Fills info for one of the engine's messages; false (info untouched) for any other id.
  bool GetCustomMessageIDs(MessageID id, CustomMessageInfo* info) const;
  // The icon's path (the icon folder, a slash and the file name). An unknown id gives 0x07372902 with
  // the folder and its slash. The path stays valid until the next call; a null path gives 0x07370003.
  BrmResult GetIconBitmapPath(IconID id, const char** path);

 private:
  std::string iconPath;
};

}  // namespace lanternarium
