// The life of an open word document that does not depend on its format: opening it into working
// files and loading the objects every document has, the protection reaction, the low-storage check,
// and closing it with its working files removed.
#include <cstring>
#include <new>

#include "lettrino-engine/doc/DocOpenDecision.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/host/DResourceManager.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/DecimalText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino {

// The id text and its check value belong together: SetDocumentId sets both, and a failed open
// drops both.
void DWordModelBase::ClearDocumentId() {
  documentId[0] = 0;
  checkValue = 0;
}

// The initialised mark is set before the objects are built, so it stands even when one of the
// later steps fails. The format model's own data comes last because it may build on the general
// objects.
BrmResult DWordModelBase::InitGeneral() {
  initialised = true;
  spell.Reset();
  spell.correcting = false;
  BrmResult rc = InitGeneralObjects(extender, domainManager);
  return rc == NO_ERROR ? InitModelSpecificData() : rc;
}

// Steps 2 to 5 of an open: the platform, the general objects, the document's own file and the
// format model's recognition and protection.
BrmResult DWordModelBase::OpenSteps(VFile* file, VString* password, VString* password2, unsigned* openFlags) {
  if (extender->GetListenerManager() == nullptr) return wdmErrMemoryError;
  BrmResult rc = InitGeneral();
  if (rc != NO_ERROR) return rc;
  // An existing file object is reused and pointed at the new file by Init.
  if (documentFile == nullptr) documentFile = new (std::nothrow) VFile();
  if (documentFile == nullptr) return wdmErrMemoryError;
  rc = documentFile->Init(file);
  if (rc != NO_ERROR) return rc;
  return OpenModelSpecificFile(documentFile, &protectionFlags, openFlags, password, password2);
}

// Opens in two stages: OpenSteps recognises the file and settles its protection, and after that
// the working files are opened and the objects loaded. openFlags goes in with the caller's wishes
// and comes back with what happened, such as kOpenRecovered. An object that was already
// initialised refuses with wdmErrFileAlreadyOpen.
BrmResult DWordModelBase::OpenFile(VFile* file, IPlatformExtender* platformExtender, VString* password,
                                   VString* password2, const IOpenFileParams* params, unsigned* openFlags) {
  (void)params;
  if (initialised) return wdmErrFileAlreadyOpen;
  if (file == nullptr || platformExtender == nullptr || openFlags == nullptr) return generalErrInvalidParameter;
  extender = platformExtender;
  BrmResult rc = OpenSteps(file, password, password2, openFlags);
  if (rc != NO_ERROR) {
    // A password failure is the one case at this stage that keeps the document id and check value.
    if (rc != wdmErrPasswordProtected) ClearDocumentId();
    return rc;
  }
  unsigned resumeChange = 0;
  bool newFiles = false;
  rc = OpenWorkingFiles(&resumeChange, openFlags, &newFiles);
  // A recovered open skips this step and the saved state at the end. The steps between run in both
  // cases, so dataChangeMessage must exist by then.
  if (rc == NO_ERROR && (*openFlags & kOpenRecovered) == 0) rc = PrepareObjectsOnOpen(resumeChange, newFiles);
  if (rc == NO_ERROR) rc = dataChangeMessage->InitDataChanges();
  if (rc == NO_ERROR) rc = PerformLowStorageCheck();
  // New working files start with one caret at position 0; with existing files the selection is
  // left as loaded.
  if (rc == NO_ERROR && newFiles) {
    selectionManager->ClearAll();
    rc = selectionManager->Add(0, 0);
  }
  if (rc == NO_ERROR && (*openFlags & kOpenRecovered) == 0) rc = SetSavedState(DWordState::kStateOpen);
  // Only files created by this very open are removed on failure. Working files that were there
  // before may hold edits and stay.
  if (rc != NO_ERROR && newFiles) CloseFile();
  return rc;
}

// The order matters: the domain manager is built on the fib, the change objects and messaging
// follow, and the file objects load after them. The format model concludes when everything else is
// in place.
BrmResult DWordModelBase::PrepareObjectsOnOpen(unsigned resumeChange, bool newFiles) {
  IFib* fib = nullptr;
  BrmResult rc = CreateFib(&fib);
  if (rc != NO_ERROR) return rc;
  delete ownedDomains;
  ownedDomains = new (std::nothrow) DDomainManager(fib);
  // Assigned before the null check, so after a failed allocation domainManager is null and does
  // not point at the deleted manager.
  domainManager = ownedDomains;
  if (ownedDomains == nullptr) return wdmErrMemoryError;
  rc = LoadGeneralChangeObjects(documentId, resumeChange, newFiles);
  if (rc == NO_ERROR) rc = InitMessagingObjects();
  if (rc == NO_ERROR) rc = LoadFileObjects(resumeChange, newFiles);
  DWordState* state = nullptr;
  if (rc == NO_ERROR) rc = GetWordStatePointer(&state);
  // The log can be given the word state only now, after the file objects have been loaded.
  if (rc == NO_ERROR) changeLog->SetWordState(state);
  if (rc == NO_ERROR) rc = ConcludeModelSpecificFileOpening(resumeChange, newFiles);
  return rc;
}

// Encryption can refuse the open, while a write reservation leads at most to a message.
BrmResult DWordModelBase::ReactToProtection(uint32_t protection, unsigned* openFlags, VString* password,
                                            VString* password2) {
  if (openFlags == nullptr) return generalErrInvalidParameter;
  if ((protection & kProtectEncrypted) != 0) {
    *openFlags |= kOpenWithPassword;
    // No password and a wrong one give the same result. The kOpenWithPassword flag is already set
    // by then, so the caller sees it on failure too.
    if (password == nullptr || CheckPassword(password) != NO_ERROR) return wdmErrPasswordProtected;
  }
  // The message is left out when a second password was passed, and when a suspended document is
  // reopened. Its button is not looked at, so the open goes on whatever is pressed.
  if ((protection & kProtectWriteReservation) != 0 && password2 == nullptr && (*openFlags & kOpenReopening) == 0) {
    DResourceManager* resources = extender != nullptr ? extender->GetResourceManager() : nullptr;
    if (resources == nullptr) return NO_ERROR;
    DResourceManager::ButtonID button{};
    return resources->DisplayMessage(DResourceManager::kMessagePasswordToModify, &button);
  }
  return NO_ERROR;
}

// Low storage is a warning, not a failure: once the message is shown without error, the result is
// NO_ERROR.
BrmResult DWordModelBase::PerformLowStorageCheck() {
  if (extender == nullptr) return NO_ERROR;
  uint32_t bytes = 0;
  BrmResult rc = extender->GetFreeDiskSpace(documentFile, &bytes);
  // Exactly kLowStorageBytes free still gives the warning.
  if (rc != NO_ERROR || bytes > kLowStorageBytes) return rc;
  DResourceManager* resources = extender->GetResourceManager();
  if (resources == nullptr) return NO_ERROR;
  DResourceManager::ButtonID button{};
  return resources->DisplayMessage(DResourceManager::kMessageLowMemory, &button);
}

// The closing state is set while the word state object can still be reached, then the objects are
// unloaded and the working files removed. The files are closed even when unloading failed, and the
// unloading result is what the caller gets.
BrmResult DWordModelBase::CloseFile() {
  DWordState* state = nullptr;
  if (GetWordStatePointer(&state) == NO_ERROR && state != nullptr) state->SetState(DWordState::kStateClosing);
  const BrmResult rc = UnloadFileObjects(true);
  CloseWorkingFiles(true);
  documentId[0] = 0;
  return rc;
}

// CloseFile passes true to remove the stored objects, SuspendFile false to keep them. Both halves
// run even if the first fails, and the first error is the one returned.
BrmResult DWordModelBase::UnloadFileObjects(bool remove) {
  BrmResult rc = NO_ERROR;
  DDataMessenger* messenger = nullptr;
  if (GetDataMessengerPointer(&messenger) == NO_ERROR && messenger != nullptr) {
    // Objects must hear of the unloading before they are destroyed.
    rc = messenger->SendUnLoadNotification(remove);
    messenger->DestroyObjects();
  }
  const BrmResult general = UnloadGeneralChangeObjects(remove);
  if (rc == NO_ERROR) rc = general;
  // Takes back the pointer given in PrepareObjectsOnOpen, so the log does not hold on to a state
  // that has been unloaded.
  if (changeLog != nullptr) changeLog->SetWordState(nullptr);
  return rc;
}

// ---- suspending and reopening --------------------------------------------------------------------

// The view, when there is one, writes its state after the document's into the saved-state file.
BrmResult DWordModelBase::SuspendFile(const IViewSuspender* suspender) {
  // An open change is ended first, so that what is flushed ends on a whole edit.
  BrmResult rc = changeLog != nullptr && changeLog->IsInChange() ? EndLinkedChange() : NO_ERROR;
  if (rc == NO_ERROR) rc = SetSavedState(DWordState::kStateSuspending);
  if (rc == NO_ERROR) rc = FlushObjects();
  if (rc == NO_ERROR && suspender != nullptr) rc = WriteViewState(suspender);
  if (rc == NO_ERROR) rc = UnloadFileObjects(false);
  if (rc == NO_ERROR) {
    CloseWorkingFiles(false);
    // The suspended state is written last, straight to the file since the objects are unloaded. If
    // a step breaks off earlier, this final state is not recorded.
    rc = SetSavedStateDirect(extender, documentId, DWordState::kStateSuspended);
  }
  documentId[0] = 0;
  return rc;
}

// The id becomes decimal text, so 1234 is kept as "1234". Zero is refused, and a failure clears
// the old id as well, so that a former document's files are not named by mistake.
BrmResult DWordModelBase::SetDocumentId(const ltn_file_signature& signature) {
  BrmResult rc = signature.id == 0 ? generalErrInvalidParameter
                                   : ConvertDecimalToString(documentId, sizeof documentId, signature.id);
  if (rc != NO_ERROR) {
    ClearDocumentId();
    return rc;
  }
  checkValue = signature.check;
  return NO_ERROR;
}

// Reopens from the working files named by the signature, or opens the document afresh when
// required ones are gone. reopenedFresh and recovered may be null; otherwise both are false unless
// their case occurs.
BrmResult DWordModelBase::UnsuspendFile(VFile* file, IPlatformExtender* platformExtender,
                                        const ltn_file_signature& signature, IViewSuspender* suspender,
                                        ltn_data_recovery_preference preference, VString* password,
                                        bool* reopenedFresh, bool* recovered) {
  if (file == nullptr || platformExtender == nullptr) return generalErrInvalidParameter;
  if (reopenedFresh != nullptr) *reopenedFresh = false;
  if (recovered != nullptr) *recovered = false;
  BrmResult rc = SetDocumentId(signature);
  if (rc != NO_ERROR) return rc;
  unsigned openFlags = kOpenReopening;
  if (preference == LTN_RECOVERY_RECOVER_EDITS) openFlags |= kDocOpenPreferRecover;
  if (preference == LTN_RECOVERY_ABANDON_EDITS) openFlags |= kDocOpenPreferAbandon;
  bool present = false;
  rc = AreRequiredTempFilesPresent(platformExtender, &present);
  if (rc != NO_ERROR) return rc;
  if (!present) {
    // What the old id still has is of no use without the files it lacks, and nothing would ever remove
    // it after the fresh open draws another id. A purge that fails still lets the document open.
    extender = platformExtender;
    PurgeTempFiles(false);
    ClearDocumentId();
    if (reopenedFresh != nullptr) *reopenedFresh = true;
    // The reopening flag and the recovery preference no longer apply, as there is nothing left to
    // reopen.
    openFlags = 0;
    return OpenFile(file, platformExtender, password, nullptr, nullptr, &openFlags);
  }
  uint16_t stored = 0;
  rc = GetSavedStateDirect(platformExtender, documentId, &stored, nullptr);
  if (rc != NO_ERROR) return rc;
  uint16_t written = stored;
  // Both tests look at the stored value, so the steps do not chain. A suspended document becomes
  // reopening; if that attempt breaks off, the next one finds reopening and writes open. Other
  // states are left as they are.
  if (stored == DWordState::kStateReopening) written = DWordState::kStateOpen;
  if (stored == DWordState::kStateSuspended) written = DWordState::kStateReopening;
  if (written != stored) rc = SetSavedStateDirect(platformExtender, documentId, written);
  if (rc != NO_ERROR) return rc;
  // OpenFile clears the id on some failures; the state file keeps the name it had here.
  char idText[sizeof documentId];
  std::memcpy(idText, documentId, sizeof idText);
  rc = OpenFile(file, platformExtender, password, nullptr, nullptr, &openFlags);
  if (rc == wdmErrFileNeedsRecovery || rc == wdmErrFileNeedsConflictResolution ||
      (rc == wdmErrPasswordProtected && stored == DWordState::kStateSuspended)) {
    // The stored state is put back because these failures ask for a decision or a password, and
    // the next attempt has to start from the same state as this one.
    SetSavedStateDirect(platformExtender, idText, stored);
  }
  if (rc == NO_ERROR && (openFlags & kDocOpenSaveAfterOpen) != 0) rc = SaveFile();
  // Read after a requested save, so a failed save also reports false.
  if (recovered != nullptr) *recovered = rc == NO_ERROR && (openFlags & kOpenRecovered) != 0;
  // The view takes its state back only from the same document's files, reopened as they were left.
  if (rc == NO_ERROR && suspender != nullptr && std::strcmp(documentId, idText) == 0 &&
      preference == LTN_RECOVERY_UNSUSPEND)
    rc = ReadViewState(suspender);
  return rc;
}

BrmResult DWordModelBase::WriteViewState(const IViewSuspender* suspender) {
  DWordState* state = nullptr;
  const BrmResult rc = GetWordStatePointer(&state);
  if (rc != NO_ERROR) return rc;
  return state != nullptr ? state->WriteViewState(suspender) : generalErrNotInitialized;
}

BrmResult DWordModelBase::ReadViewState(IViewSuspender* suspender) {
  DWordState* state = nullptr;
  const BrmResult rc = GetWordStatePointer(&state);
  if (rc != NO_ERROR) return rc;
  return state != nullptr ? state->ReadViewState(suspender) : generalErrNotInitialized;
}

// Discards a suspended document's working files without opening it. If the purge fails, the id
// stays set.
BrmResult DWordModelBase::CloseSuspendedFile(IPlatformExtender* platformExtender, const ltn_file_signature& signature,
                                             bool keepLeak) {
  if (platformExtender == nullptr) return generalErrInvalidParameter;
  extender = platformExtender;
  BrmResult rc = SetDocumentId(signature);
  if (rc == NO_ERROR) rc = PurgeTempFiles(keepLeak);
  if (rc == NO_ERROR) ClearDocumentId();
  return rc;
}

// A failure kept from reading the properties is returned here. The two times are written only
// after all three strings were copied, so on a copy failure some strings may be new while the
// times are not.
BrmResult DWordModelBase::GetDocProperties(doc_props_t* properties) {
  if (properties == nullptr) return generalErrInvalidParameter;
  if (documentPropertiesStatus != NO_ERROR) return documentPropertiesStatus;
  BrmResult rc = properties->title.Copy(documentProperties.title);
  if (rc == NO_ERROR) rc = properties->author.Copy(documentProperties.author);
  if (rc == NO_ERROR) rc = properties->description.Copy(documentProperties.description);
  if (rc != NO_ERROR) return rc;
  properties->created = documentProperties.created;
  properties->last_saved = documentProperties.last_saved;
  return NO_ERROR;
}

// ---- autosave -------------------------------------------------------------------------------------

BrmResult DWordModelBase::CreateAutoSaveTimer() {
  DestroyAutoSaveTimer();
  ITimerManager* timers = extender != nullptr ? extender->GetTimerManager() : nullptr;
  if (timers == nullptr) return NO_ERROR;
  unsigned id = kNoTimer;
  BrmResult rc = timers->StartTimer(kAutoSaveInterval, &autoSaveCallback, nullptr, &id);
  // The id is taken over only on success; otherwise autoSaveTimer keeps kNoTimer, and ticks are
  // ignored.
  if (rc == NO_ERROR) autoSaveTimer = id;
  return rc;
}

// May be called with no timer running. The id is forgotten even when no timer manager can be
// reached.
void DWordModelBase::DestroyAutoSaveTimer() {
  ITimerManager* timers = extender != nullptr ? extender->GetTimerManager() : nullptr;
  if (autoSaveTimer != kNoTimer && timers != nullptr) timers->StopTimer(autoSaveTimer);
  autoSaveTimer = kNoTimer;
}

// Closing the open linked change is the whole of the save at this level; with none open there is
// nothing to do.
BrmResult DWordModelBase::AutoSave() {
  return changeLog != nullptr && changeLog->IsInChange() ? EndLinkedChange() : NO_ERROR;
}

void DWordModelBase::TimerCallback(unsigned timerId, void*) {
  // A tick from a timer that was stopped or replaced in the meantime is dropped.
  if (autoSaveTimer == kNoTimer || timerId != autoSaveTimer) return;
  if (AutoSave() == NO_ERROR) PerformLowStorageCheck();
  // Each timer counts for one tick: with the id forgotten, later ticks are ignored until
  // CreateAutoSaveTimer starts another.
  autoSaveTimer = kNoTimer;
}

}  // namespace lettrino
