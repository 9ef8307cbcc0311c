/*
 * Keeps the engine state that does not depend on the device and checks it before calls are let
 * through. VerifyEngineState reads the file and replace-all flags, which opening, closing and
 * suspending maintain, and asks the action manager about the view. UnInit takes the core apart in
 * dependency order, handing the extender's removal to the derived class.
 */
#include "lettrino-engine/interface/DLTNEngineBase.h"

#include <cstdlib>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"

namespace lettrino {

DLTNEngineBase::~DLTNEngineBase() {
  ClearClickInfo();
  std::free(fontPath);
}

// The checks run in a fixed order, and the first that fails gives the code: with no flags set and
// no file open, the result is generalErrFileNotOpen even if a replace-all is running.
BrmResult DLTNEngineBase::VerifyEngineState(uint32_t flags) const {
  if ((flags & kStateSkipFileOpen) == 0 && !fileOpen) return generalErrFileNotOpen;
  if ((flags & kStateSkipView) == 0) {
    // Stays false without an action manager, so passing this check also proves that actionManager
    // is set.
    bool withView = false;
    if (actionManager != nullptr) actionManager->IsFileOpen(&withView);
    if (!withView) return generalErrNoOffscreenBuffer;
  }
  if ((flags & kStateSkipReplaceAll) == 0 && replaceAllInProgress) return wpActionErrReplaceAllInProgress;
  return NO_ERROR;
}

BrmResult DLTNEngineBase::CloseFile() {
  const BrmResult result = actionManager != nullptr ? actionManager->CloseFile() : NO_ERROR;
  // Both flags are cleared even when the close fails; its code is still returned.
  replaceAllInProgress = false;
  fileOpen = false;
  return result;
}

void DLTNEngineBase::UnInit() {
  // Users go before what they use: the action manager was given the extender, and the extender the
  // resource manager.
  delete actionManager;
  actionManager = nullptr;
  appState = nullptr;
  CallDestroyPlatformExtender();
  delete resourceManager;
  resourceManager = nullptr;
  std::free(fontPath);
  fontPath = nullptr;
  renderBuffer = nullptr;
  renderWidth = 0;
  renderHeight = 0;
  ClearClickInfo();
}

BrmResult DLTNEngineBase::RegisterCallback(ltn_callback_type type, ltn_callback function, void* user) {
  BrmResult result = VerifyEngineState(LtnCheck(LtnCall::kFileRegisterCallback).state);
  if (result != NO_ERROR) return result;
  if (actionManager == nullptr) return generalErrNotInitialized;
  return actionManager->RegisterCallback(type, function, user);
}

BrmResult DLTNEngineBase::GetConfigurationBool(ltn_configuration_types type, bool* value) const {
  BrmResult result = VerifyEngineState(LtnCheck(LtnCall::kFileGetConfigurationBool).state);
  if (result != NO_ERROR) return result;
  if (type != LTN_CONFIGURATION_RENDER_SELECTIONS) return generalErrInvalidParameter;
  *value = renderSelections;
  return NO_ERROR;
}

BrmResult DLTNEngineBase::SetConfigurationBool(ltn_configuration_types type, bool value) {
  BrmResult result = VerifyEngineState(LtnCheck(LtnCall::kFileSetConfigurationBool).state);
  if (result != NO_ERROR) return result;
  if (type != LTN_CONFIGURATION_RENDER_SELECTIONS) return generalErrInvalidParameter;
  renderSelections = value;
  // Without an action manager the value simply waits in renderSelections, from which
  // UnsuspendHelper copies it to new canvases.
  return actionManager != nullptr ? actionManager->SetRenderSelections(value) : NO_ERROR;
}

void DLTNEngineBase::ClearClickInfo() {
  // target is a heap address for this kind alone; for others it must not be freed. Zeroing the
  // record afterwards prevents a second free.
  if (clickInfo.kind == LTN_CLICK_EXTERNAL_HYPERLINK) std::free(reinterpret_cast<void*>(clickInfo.target));
  clickInfo = ltn_click_info{};
}

}  // namespace lettrino
