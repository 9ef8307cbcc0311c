// The engine's user-visible texts and messages. The device supplies the strings and shows (or
// silences) the messages; this base knows the engine's fixed messages.
#pragma once

#include <cstdint>

#include "package/host/DResourceManagerBase.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DResourceManager : public DResourceManagerBase {
 public:
  static constexpr StringID kStringTextBox{1};
  static constexpr StringID kStringFootnotes{3};
  static constexpr StringID kStringEndnotes{4};
  static constexpr StringID kStringComments{5};
  static constexpr StringID kStringUnsupportedFeatureTitle{10};
  static constexpr StringID kStringCannotOpenWindowTitle{11};
  static constexpr StringID kStringUnsupportedFeature{12};
  static constexpr StringID kStringUnsupportedGraphic{13};
  static constexpr StringID kStringNoFootnotes{14};
  static constexpr StringID kStringNoEndnotes{15};
  static constexpr StringID kStringNoComments{16};
  static constexpr StringID kStringMessage6Title{17};
  static constexpr StringID kStringMessage6Text{18};
  static constexpr StringID kStringPasswordToModifyTitle{19};
  static constexpr StringID kStringPasswordToModify{20};
  static constexpr StringID kStringDataRecoveryTitle{21};
  static constexpr StringID kStringDataRecovery{22};
  static constexpr StringID kStringLowMemoryTitle{23};
  static constexpr StringID kStringLowMemory{24};

  static constexpr MessageID kMessageUnsupportedFeature{1};
  static constexpr MessageID kMessageUnsupportedGraphic{2};
  static constexpr MessageID kMessageNoFootnotes{3};
  static constexpr MessageID kMessageNoEndnotes{4};
  static constexpr MessageID kMessageNoComments{5};
  static constexpr MessageID kMessage6{6};
  static constexpr MessageID kMessagePasswordToModify{7};  // the document recommends read-only opening
  static constexpr MessageID kMessageDataRecovery{8};
  static constexpr MessageID kMessageLowMemory{9};  // storage runs low

  static constexpr IconID kIconTextBoxAnchor{3};
  static constexpr IconID kIconUnsupportedFeature{4};

  using DResourceManagerBase::DisplayCustomMessage;

  // Fills info for one of the engine's messages; false (info untouched) for any other id.
  bool GetCustomMessageIDs(MessageID id, CustomMessageInfo* info) const;
};

}  // namespace lettrino
