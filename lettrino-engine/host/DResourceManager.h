// The engine's user-visible texts and messages. The device supplies the strings and shows (or
// silences) the messages; this base knows the engine's fixed messages.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

class DResourceManager {
 public:
  enum StringID : uint32_t {
    kStringTextBox = 1,
    kStringFootnotes = 3,
    kStringEndnotes = 4,
    kStringComments = 5,
    kStringUnsupportedFeatureTitle = 10,
    kStringCannotOpenWindowTitle = 11,
    kStringUnsupportedFeature = 12,
    kStringUnsupportedGraphic = 13,
    kStringNoFootnotes = 14,
    kStringNoEndnotes = 15,
    kStringNoComments = 16,
    kStringMessage6Title = 17,
    kStringMessage6Text = 18,
    kStringPasswordToModifyTitle = 19,
    kStringPasswordToModify = 20,
    kStringDataRecoveryTitle = 21,
    kStringDataRecovery = 22,
    kStringLowMemoryTitle = 23,
    kStringLowMemory = 24,
  };
  enum MessageID : uint32_t {
    kMessageUnsupportedFeature = 1,
    kMessageUnsupportedGraphic = 2,
    kMessageNoFootnotes = 3,
    kMessageNoEndnotes = 4,
    kMessageNoComments = 5,
    kMessage6 = 6,
    kMessagePasswordToModify = 7,  // the document recommends read-only opening
    kMessageDataRecovery = 8,
    kMessageLowMemory = 9,  // storage runs low
  };
  enum MessageType : uint32_t {};
  enum ButtonOptions : uint32_t {};
  enum ButtonID : uint32_t {};
  enum IconID : uint32_t { kIconTextBoxAnchor = 3, kIconUnsupportedFeature = 4 };

  struct CustomMessageInfo {
    MessageType type;
    StringID title;  // 0: no title
    StringID text;
    ButtonOptions buttons;
  };

  DResourceManager() = default;
  DResourceManager(const DResourceManager&) = delete;
  DResourceManager& operator=(const DResourceManager&) = delete;
  virtual ~DResourceManager() = default;

  // The text of a string id; a null text stores nothing and gives 0.
  virtual BrmResult GetString(StringID id, VString* text) = 0;
  // Shows one of the engine's messages.
  virtual BrmResult DisplayMessage(MessageID id, ButtonID* button) = 0;
  // Shows a message; title may be null. The pressed button is written when button is given.
  virtual BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text,
                                         ButtonOptions buttons, ButtonID* button) = 0;
  // Shows a message given by string ids.
  virtual BrmResult DisplayCustomMessage(const CustomMessageInfo& info, ButtonID* button);

  // Fills info for one of the engine's messages; false (info untouched) for any other id.
  bool GetCustomMessageIDs(MessageID id, CustomMessageInfo* info) const;
};

}  // namespace lettrino
