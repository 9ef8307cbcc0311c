/*
 * Builds the engine core for this device in a fixed order and takes it down again. Before each
 * step a hook may end the initialisation, and a failing step returns at once, leaving the parts
 * already made in their members. UnInit removes the action manager, extender and resource manager,
 * while the locale table, font manager and class factory stay until the destructor. The order
 * matters because later steps use earlier parts: the extender takes the resource manager, and the
 * action manager's Init takes the extender and the locale.
 */
#include "lettrino-engine/interface/DLTNEngine.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/DLinuxPlatformExtender.h"
#include "lettrino-engine/host/DLinuxResourceManager.h"
#include "lettrino-engine/interface/LTNLocale.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VString.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace lettrino {

// UnInit has to run here and not in the base destructor: it calls the virtual
// CallDestroyPlatformExtender, whose override no longer exists once this class is destroyed. The
// font manager goes before the factory it came from.
DLTNEngine::~DLTNEngine() {
  UnInit();
  delete locale;
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  if (classFactory != nullptr) classFactory->Release();
}

BrmResult DLTNEngine::InitializeCoreCode(const uint16_t* path) {
  BrmResult result = BeforeCoreStep(CoreStep::kFontPath);
  // The path is only stored now; TakeFontManager applies it once a font manager exists.
  if (result == NO_ERROR) result = KeepFontPath(path);
  if (result != NO_ERROR) return result;

  result = BeforeCoreStep(CoreStep::kResourceManager);
  if (result != NO_ERROR) return result;
  resourceManager = new (std::nothrow) DLinuxResourceManager();
  if (resourceManager == nullptr) return generalErrMemoryError;

  result = BeforeCoreStep(CoreStep::kActionManager);
  if (result != NO_ERROR) return result;
  actionManager = new (std::nothrow) DActionManager();
  if (actionManager == nullptr) return generalErrMemoryError;

  result = BeforeCoreStep(CoreStep::kPlatformExtender);
  if (result != NO_ERROR) return result;
  platformExtender = new (std::nothrow) DLinuxPlatformExtender();
  if (platformExtender == nullptr) return generalErrMemoryError;
  result = platformExtender->Init(resourceManager);
  if (result != NO_ERROR) return result;

  result = BeforeCoreStep(CoreStep::kAppState);
  if (result != NO_ERROR) return result;
  // The app state belongs to the extender, so it is borrowed here and must never be deleted
  // through this pointer.
  appState = platformExtender->GetAppState();
  appState->SetAppEditMode(DAppState::kEditModeNormal);

  result = BeforeCoreStep(CoreStep::kLocale);
  if (result == NO_ERROR) result = SetupLocale();
  if (result != NO_ERROR) return result;

  result = BeforeCoreStep(CoreStep::kFontManager);
  if (result == NO_ERROR) result = TakeFontManager();
  if (result != NO_ERROR) return result;

  result = BeforeCoreStep(CoreStep::kActionManagerInit);
  if (result != NO_ERROR) return result;
  // Construction and Init are separate steps, since the extender and locale that Init needs are
  // made after the action manager.
  return actionManager->Init(platformExtender, locale);
}

// Replaces the stored font folder with a UTF-8 copy of path; a null path just clears it. The copy
// comes from strdup, so it must be freed with std::free, not delete.
BrmResult DLTNEngine::KeepFontPath(const uint16_t* path) {
  std::free(fontPath);
  // Cleared at once, so that a failed conversion below leaves no pointer to freed memory.
  fontPath = nullptr;
  if (path == nullptr) return NO_ERROR;
  VString text;
  BrmResult result = text.Copy(path, VString::kEncodingUTF16LE);
  if (result == NO_ERROR) result = text.Convert(VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  fontPath = ::strdup(text.GetNarrowStringPointer());
  return fontPath != nullptr ? NO_ERROR : generalErrMemoryError;
}

BrmResult DLTNEngine::TakeFontManager() {
  classFactory = BrmLinuxClassFactory();
  if (classFactory == nullptr) return generalErrMemoryError;
  void* made = nullptr;
  // The factory is already stored in its member, so the destructor releases it even when this call
  // fails.
  BrmResult result = classFactory->GetInstance(kClassIdFontManager, &made);
  if (result != NO_ERROR) return result;
  fontManager = static_cast<IBrmFontManager*>(made);
  // A font folder that cannot be scanned leaves the fonts found before (the fallback folder's):
  // documents still open and draw with them.
  if (fontPath != nullptr) static_cast<DFontManagerOrla*>(fontManager)->SetFontPath(fontPath);
  return NO_ERROR;
}

// The table is made once and translated on each call, so a repeated call keeps the object that
// GetLocale handed out.
BrmResult DLTNEngine::SetupLocale() {
  if (locale == nullptr) {
    locale = new (std::nothrow) LTNLocale();
    if (locale == nullptr) return generalErrMemoryError;
  }
  return locale->Translate();
}

BrmResult DLTNEngine::CallSetBaseWorkingDirectory(const uint16_t* path) {
  if (platformExtender == nullptr) return generalErrNotInitialized;
  return platformExtender->SetBaseWorkingDirectory(path);
}

BrmResult DLTNEngine::CallCleanWorkingDirectory() {
  if (platformExtender != nullptr) platformExtender->CleanWorkingDirectory();
  return NO_ERROR;
}

void DLTNEngine::CallDestroyPlatformExtender() {
  delete platformExtender;
  // Makes a second call harmless, as when UnInit has run before the destructor calls it again.
  platformExtender = nullptr;
}

}  // namespace lettrino
