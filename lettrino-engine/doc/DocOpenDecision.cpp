/*
 * Chooses how a document's working files are opened and carries the choice out. DecideDocOpen is a
 * pure function of the check comparison, the saved state, the resume change number and the flags;
 * OpenDocWorkingFiles gathers these, then calls the matching step or returns a refusal. Fresh
 * copies, with or without a purge before them, are made through MakeFresh.
 */
#include "lettrino-engine/doc/DocOpenDecision.h"

namespace lettrino {

namespace doc_open_decision {

DocOpenChoice Fresh(bool purge, bool keepLeak) {
  return DocOpenChoice{DocOpenAction::kFresh, purge, keepLeak, false, false};
}

DocOpenChoice Only(DocOpenAction action) { return DocOpenChoice{action, false, false, false, false}; }

// The check and change number are set before anything can fail, while *fresh turns true only once
// the streams are flattened.
BrmResult MakeFresh(IPlatformExtender* extender, IDocWorkingFileSteps* steps, uint32_t fileCheck,
                    DocIdentity* identity, uint32_t* resumeChange, bool* fresh) {
  identity->check = fileCheck;
  *resumeChange = 0;
  BrmResult rc = GenerateUniqueID(extender, identity->idText);
  if (rc == NO_ERROR) rc = steps->FlattenStreams();
  if (rc == NO_ERROR) *fresh = true;
  return rc;
}

}  // namespace doc_open_decision

using namespace doc_open_decision;

DocOpenChoice DecideDocOpen(bool checksEqual, uint16_t savedState, uint32_t resumeChange, uint32_t openFlags) {
  const bool recover = (openFlags & kDocOpenPreferRecover) != 0;
  const bool abandon = (openFlags & kDocOpenPreferAbandon) != 0;
  const bool reopening = savedState == kDocSavedStateReopening;
  if (checksEqual) {
    // Tested ahead of the change number, so a suspended document with no recorded changes is still
    // reopened rather than purged.
    if (reopening) return Only(DocOpenAction::kUnsuspend);
    if (resumeChange == 0) return Fresh(true, false);
    // Recover is tested before abandon and wins when both flags are set.
    if (recover) {
      DocOpenChoice choice = Only(DocOpenAction::kRecover);
      choice.writeRecovering = savedState != kDocSavedStateRecovering;
      return choice;
    }
    if (!abandon) return Only(DocOpenAction::kNeedsRecovery);
    // The old files go to a leak file only if a recovery had already been started: state 4, change
    // 7 and flags 0x20 give a purge that keeps them.
    return Fresh(true, savedState == kDocSavedStateRecovering);
  }
  if (resumeChange == 0) return Fresh(true, false);
  if (reopening && recover) {
    DocOpenChoice choice = Only(DocOpenAction::kUnsuspend);
    choice.addSave = true;
    return choice;
  }
  if (reopening && !abandon) return Only(DocOpenAction::kNeedsConflict);
  // Taken for any state but reopening, even with the recover flag, and for reopening with abandon
  // alone.
  return Fresh(true, false);
}

BrmResult OpenDocWorkingFiles(IPlatformExtender* extender, IDocWorkingFileSteps* steps, uint32_t fileCheck,
                              DocIdentity* identity, uint32_t* resumeChange, uint32_t* openFlags, bool* fresh) {
  if (extender == nullptr || steps == nullptr || identity == nullptr || resumeChange == nullptr ||
      openFlags == nullptr || fresh == nullptr) {
    return generalErrInvalidParameter;
  }
  *fresh = false;
  if (DocIdEmpty(identity->idText)) return MakeFresh(extender, steps, fileCheck, identity, resumeChange, fresh);
  uint16_t savedState = 0;
  BrmResult rc = GetSavedStateDirect(extender, identity->idText, &savedState, resumeChange);
  if (rc != NO_ERROR) return rc;
  const DocOpenChoice choice = DecideDocOpen(identity->check == fileCheck, savedState, *resumeChange, *openFlags);
  if (choice.addSave) *openFlags |= kDocOpenSaveAfterOpen;
  switch (choice.action) {
    case DocOpenAction::kUnsuspend:
      return steps->UnsuspendStreams();
    case DocOpenAction::kRecover:
      // The state is written before the recovery starts, so one that breaks off is seen as state 4
      // at the next open.
      if (choice.writeRecovering) rc = SetSavedStateDirect(extender, identity->idText, kDocSavedStateRecovering);
      return rc != NO_ERROR ? rc : steps->RecoverFromDataError(openFlags);
    case DocOpenAction::kNeedsRecovery:
      return wdmErrFileNeedsRecovery;
    case DocOpenAction::kNeedsConflict:
      return wdmErrFileNeedsConflictResolution;
    case DocOpenAction::kFresh:
      break;
  }
  // Has to come before MakeFresh, which overwrites the old id text; a failed purge leaves the
  // identity as it was.
  if (choice.purge) rc = steps->PurgeTempFiles(choice.keepLeak);
  if (rc != NO_ERROR) return rc;
  return MakeFresh(extender, steps, fileCheck, identity, resumeChange, fresh);
}

}  // namespace lettrino
