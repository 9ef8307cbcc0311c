// Test support: a resource manager that shows nothing and records the messages asked for, in order,
// for the fake extender to lend to the engine.
#pragma once

#include <vector>

#include "lettrino-engine/host/DResourceManager.h"

namespace lettrino::test {

class RecordingResourceManager : public DResourceManager {
 public:
  BrmResult GetString(StringID, VString*) override { return NO_ERROR; }
  BrmResult DisplayMessage(MessageID id, ButtonID*) override {
    messages.push_back(id);
    return NO_ERROR;
  }
  BrmResult DisplayCustomMessage(MessageType, VString*, VString*, ButtonOptions, ButtonID*) override {
    ++customMessages;
    return NO_ERROR;
  }
  using DResourceManager::DisplayCustomMessage;

  std::vector<MessageID> messages;
  unsigned customMessages = 0;
};

}  // namespace lettrino::test
