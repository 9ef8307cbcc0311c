// The engine-neutral part of an engine's resource manager: the ids its texts, messages and icons are
// asked by, and the one road from a message given by string ids to the message shown. Each engine
// derives its own, with its texts and its table of messages.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

class DResourceManagerBase {
 public:
  // Ids are numbers; each engine names its own.
  enum StringID : uint32_t {};
  enum MessageID : uint32_t {};
  enum MessageType : uint32_t {};
  enum ButtonOptions : uint32_t {};
  enum ButtonID : uint32_t {};
  enum IconID : uint32_t {};

  struct CustomMessageInfo {
    MessageType type;
    StringID title;  // 0: no title
    StringID text;
    ButtonOptions buttons;
  };

  DResourceManagerBase() = default;
  DResourceManagerBase(const DResourceManagerBase&) = delete;
  DResourceManagerBase& operator=(const DResourceManagerBase&) = delete;
  virtual ~DResourceManagerBase() = default;

  // Sets text to the id's text.
  virtual BrmResult GetString(StringID id, VString* text) = 0;
  // Shows one of the engine's messages.
  virtual BrmResult DisplayMessage(MessageID id, ButtonID* button) = 0;
  // Shows a message; title may be null. The pressed button is written when button is given.
  virtual BrmResult DisplayCustomMessage(MessageType type, VString* title, VString* text,
                                         ButtonOptions buttons, ButtonID* button) = 0;
  // Fetches the title (when its id is not 0) and the text through GetString, then shows them with
  // the operation above; a failure of GetString is returned and nothing is shown.
  virtual BrmResult DisplayCustomMessage(const CustomMessageInfo& info, ButtonID* button);
};
