/*
 * Maps the engine's fixed message ids to the type and the title and text ids with which a device
 * shows them. The data is one constant table; the lookup walks it from the top and copies the
 * matching row out, so the object keeps no state for it and only ids leave here, not words.
 */
#include "lettrino-engine/host/DResourceManager.h"

namespace lettrino {

namespace {

struct EngineMessage {
  DResourceManager::MessageID id;
  // Held as a plain number and cast to MessageType when a row is copied out.
  uint32_t type;
  DResourceManager::StringID title;
  DResourceManager::StringID text;
};

// The first match ends the search, so ids must stay unique: a second row with the same id would
// never be reached.
constexpr EngineMessage kEngineMessages[] = {
    {DResourceManager::kMessageUnsupportedFeature, 0, DResourceManager::kStringUnsupportedFeatureTitle,
     DResourceManager::kStringUnsupportedFeature},
    {DResourceManager::kMessageUnsupportedGraphic, 0, DResourceManager::kStringUnsupportedFeatureTitle,
     DResourceManager::kStringUnsupportedGraphic},
    {DResourceManager::kMessageNoFootnotes, 2, DResourceManager::kStringCannotOpenWindowTitle,
     DResourceManager::kStringNoFootnotes},
    {DResourceManager::kMessageNoEndnotes, 2, DResourceManager::kStringCannotOpenWindowTitle,
     DResourceManager::kStringNoEndnotes},
    {DResourceManager::kMessageNoComments, 2, DResourceManager::kStringCannotOpenWindowTitle,
     DResourceManager::kStringNoComments},
    {DResourceManager::kMessage6, 3, DResourceManager::kStringMessage6Title, DResourceManager::kStringMessage6Text},
    {DResourceManager::kMessagePasswordToModify, 2, DResourceManager::kStringPasswordToModifyTitle,
     DResourceManager::kStringPasswordToModify},
    {DResourceManager::kMessageDataRecovery, 0, DResourceManager::kStringDataRecoveryTitle,
     DResourceManager::kStringDataRecovery},
    {DResourceManager::kMessageLowMemory, 2, DResourceManager::kStringLowMemoryTitle,
     DResourceManager::kStringLowMemory},
};

}  // namespace

bool DResourceManager::GetCustomMessageIDs(MessageID id, CustomMessageInfo* info) const {
  for (const EngineMessage& message : kEngineMessages) {
    if (message.id != id) continue;
    // A null info turns the call into a plain test of whether the id is known.
    if (info != nullptr) {
      info->type = static_cast<MessageType>(message.type);
      info->title = message.title;
      info->text = message.text;
      // The table has no column for buttons, so each match writes 0 over whatever the caller had
      // there.
      info->buttons = static_cast<ButtonOptions>(0);
    }
    return true;
  }
  return false;
}

}  // namespace lettrino
