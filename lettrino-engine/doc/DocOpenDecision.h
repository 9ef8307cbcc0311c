// How a binary document's working files are opened: fresh copies of its streams, the copies a
// suspension left, a recovery of the edits they hold, or a refusal that lets the caller choose. The
// choice rests on whether the caller resumes a document by its id, whether the document file changed
// since the suspension (its check value), the saved state and resume change number the working files
// recorded, and the caller's preference carried in the open flags.
#pragma once

#include <cstdint>

#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;

namespace lettrino {

// Open flags the decision reads and adds.
constexpr uint32_t kDocOpenSaveAfterOpen = 0x4;
constexpr uint32_t kDocOpenPreferRecover = 0x10;
constexpr uint32_t kDocOpenPreferAbandon = 0x20;

// Saved-state values the decision tests.
constexpr uint16_t kDocSavedStateRecovering = 4;
constexpr uint16_t kDocSavedStateReopening = 8;

enum class DocOpenAction {
  kFresh,               // new id and fresh copies (after a purge when purge is set)
  kUnsuspend,           // reopen the copies the suspension left
  kRecover,             // recover the edits the working files hold
  kNeedsRecovery,       // wdmErrFileNeedsRecovery: the caller chooses between recovering and abandoning
  kNeedsConflict,       // wdmErrFileNeedsConflictResolution: the document changed after a suspension
};

struct DocOpenChoice {
  DocOpenAction action;
  bool purge;               // kFresh: remove the old working files first
  bool keepLeak;            // the purge keeps them in a leak file
  bool writeRecovering;     // kRecover: write saved state 4 first
  bool addSave;             // add kDocOpenSaveAfterOpen to the open flags
};

// The decision for a document resumed by id (a plain open is always kFresh without purge).
DocOpenChoice DecideDocOpen(bool checksEqual, uint16_t savedState, uint32_t resumeChange, uint32_t openFlags);

// The steps the format model performs for the decision.
class IDocWorkingFileSteps {
 public:
  virtual BrmResult FlattenStreams() = 0;
  virtual BrmResult UnsuspendStreams() = 0;
  virtual BrmResult RecoverFromDataError(uint32_t* openFlags) = 0;
  virtual BrmResult PurgeTempFiles(bool keepInLeakFile) = 0;

 protected:
  ~IDocWorkingFileSteps() = default;
};

// The document's identity while its working files are opened: its id text (empty for a plain open)
// and the check value the caller stored when it resumes by id.
struct DocIdentity {
  char idText[kDocIdTextSize];
  uint32_t check;
};

// Opens the working files: reads the saved state of a resumed document, decides, and runs the steps.
// fileCheck is the check value of the document file as it is now. On the fresh road the identity
// takes that check and a new id, and *resumeChange is 0 even when making the id failed.
BrmResult OpenDocWorkingFiles(IPlatformExtender* extender, IDocWorkingFileSteps* steps, uint32_t fileCheck,
                              DocIdentity* identity, uint32_t* resumeChange, uint32_t* openFlags, bool* fresh);

}  // namespace lettrino
