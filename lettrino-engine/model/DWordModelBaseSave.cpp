// Saving a word document: in place, under another name or as a copy. Every save writes the whole
// document into a new file beside the target, which replaces the target only once it is complete and
// flushed, so a failure at any point leaves the target as it was and the model open with its history.
#include <new>
#include <string>

#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/IFib.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace word_model_save {

constexpr unsigned kCopyStep = 65536;

// The source's bytes, from its start, into target at its position.
BrmResult CopyContents(VFile* source, VFile* target) {
  // A source found open stays open for whoever opened it; one opened here is closed again, even
  // when the copy fails.
  bool open = false;
  BrmResult rc = source->IsOpen(&open);
  if (rc == NO_ERROR && !open) rc = source->Open(VFile::kReadOnly);
  if (rc == NO_ERROR) rc = CopyFileBytes(source, 0, target, kCopyStep);
  if (!open) source->Close();
  return rc;
}

}  // namespace word_model_save

using namespace word_model_save;

VFile* DWordModelBase::GetFile() { return documentFile; }

// The VFile object is made on first use and then initialised anew for each later file, so a
// pointer handed out by GetFile keeps standing for the document's file.
BrmResult DWordModelBase::Repoint(const VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (documentFile == nullptr) documentFile = new (std::nothrow) VFile();
  if (documentFile == nullptr) return wdmErrMemoryError;
  return documentFile->Init(file);
}

// Asking has a side effect: an open linked change is ended first. A change number of 0 means no
// edits, which is why ForgetHistory sets it back to 0 after a save. Without a word state the
// answer is false.
BrmResult DWordModelBase::HasEdits(bool* edits) {
  *edits = false;
  BrmResult rc = ConditionallyEndLinkedChange();
  DWordState* state = nullptr;
  if (GetWordStatePointer(&state) == NO_ERROR && state != nullptr) *edits = state->GetCurrentChangeNumber() != 0;
  return rc;
}

BrmResult DWordModelBase::GetFileEdited(bool* edited) {
  if (edited == nullptr) return generalErrInvalidParameter;
  return HasEdits(edited);
}

// The id is read from the leading digits of documentId and stops at the first other character:
// "12a7" gives 12, and no leading digit gives 0. The sum is unsigned and wraps at 32 bits, so
// "4294967297" gives 1. A null signature counts as nothing asked, not as an error.
BrmResult DWordModelBase::GetFileSignature(ltn_file_signature* signature) {
  if (signature == nullptr) return NO_ERROR;
  uint32_t id = 0;
  for (const char* digit = documentId; *digit >= '0' && *digit <= '9'; ++digit) {
    id = id * 10 + static_cast<uint32_t>(*digit - '0');
  }
  signature->id = id;
  signature->check = checkValue;
  return NO_ERROR;
}

// With no word state there is nothing to mark, and that counts as success, so saves can call this
// unconditionally.
BrmResult DWordModelBase::SetSavedState(uint16_t value) {
  DWordState* state = nullptr;
  if (GetWordStatePointer(&state) != NO_ERROR || state == nullptr) return NO_ERROR;
  return state->SetState(static_cast<DWordState::WordSaveState>(value));
}

// The first failure ends the chain, and the objects after it stay unflushed. WriteDocumentTo calls
// this after CleanUpMarkers, so that whatever the clean-up changed is flushed too.
BrmResult DWordModelBase::FlushObjects() {
  BrmResult rc = changeLog != nullptr ? changeLog->FlushChangeFile() : NO_ERROR;
  if (rc == NO_ERROR && undoSelections != nullptr) rc = undoSelections->FlushChangeFile();
  if (rc == NO_ERROR && redoSelections != nullptr) rc = redoSelections->FlushChangeFile();
  DDataMessenger* messenger = nullptr;
  if (rc == NO_ERROR && GetDataMessengerPointer(&messenger) == NO_ERROR && messenger != nullptr) {
    rc = messenger->SendFlushNotification();
  }
  IFib* fib = nullptr;
  if (rc == NO_ERROR && GetFibPointer(&fib) == NO_ERROR && fib != nullptr) rc = fib->Flush();
  return rc;
}

BrmResult DWordModelBase::ResetChangeFiles() {
  DDataMessenger* messenger = nullptr;
  BrmResult rc = NO_ERROR;
  if (GetDataMessengerPointer(&messenger) == NO_ERROR && messenger != nullptr) {
    rc = messenger->SendResetChangeFileNotification();
  }
  if (rc == NO_ERROR && changeLog != nullptr) rc = changeLog->ResetChangeFile();
  if (rc == NO_ERROR && undoSelections != nullptr) rc = undoSelections->ResetChangeFile();
  if (rc == NO_ERROR && redoSelections != nullptr) rc = redoSelections->ResetChangeFile();
  return rc;
}

BrmResult DWordModelBase::TruncateChangeFiles() {
  BrmResult rc = changeLog != nullptr ? changeLog->TruncateChangeFile() : NO_ERROR;
  if (rc == NO_ERROR && undoSelections != nullptr) rc = undoSelections->TruncateChangeFile();
  if (rc == NO_ERROR && redoSelections != nullptr) rc = redoSelections->TruncateChangeFile();
  DDataMessenger* messenger = nullptr;
  if (rc == NO_ERROR && GetDataMessengerPointer(&messenger) == NO_ERROR && messenger != nullptr) {
    rc = messenger->SendTruncateChangeFileNotification();
  }
  return rc;
}

// The change files are reset before the numbers go to 0. If the reset fails, the numbers stay, and
// HasEdits goes on reporting the edits.
BrmResult DWordModelBase::ForgetHistory() {
  BrmResult rc = ResetChangeFiles();
  DWordState* state = nullptr;
  if (rc == NO_ERROR && GetWordStatePointer(&state) == NO_ERROR && state != nullptr) {
    state->SetChangeNumbers(0, 0);
    rc = state->Flush();
  }
  return rc;
}

// Leaves checkValue and the history alone, as only the caller knows whether the document moves to
// the target. check is passed on only when there are edits, so callers preset it with the current
// value.
BrmResult DWordModelBase::WriteDocumentTo(VFile* target, bool edits, uint32_t* check) {
  if (documentFile == nullptr) return generalErrNotInitialized;
  std::string path;
  BrmResult rc = file_replace_path_of(target, &path);
  DFileReplacement replacement;
  if (rc == NO_ERROR) rc = replacement.Begin(path.c_str());
  // The current file's bytes are the base; without edits they are already the whole result, and
  // the steps up to the commit are skipped.
  if (rc == NO_ERROR) rc = CopyContents(documentFile, replacement.GetFile());
  if (rc == vfileErrOutOfStorageSpace) rc = wdmErrLowStorageCannotSave;
  if (rc == NO_ERROR && edits) rc = CleanUpMarkers();
  if (rc == NO_ERROR && edits) rc = FlushObjects();
  // Every caller sets the state back to open afterwards, whether the write succeeded or not.
  if (rc == NO_ERROR && edits) rc = SetSavedState(DWordState::kStateSaving);
  if (rc == NO_ERROR && edits) rc = ModelSpecificSave(replacement.GetFile(), 1, check);
  // Checked before the commit, so a copy that fails here never replaces the target.
  if (rc == NO_ERROR && edits) rc = CheckSavedCopy(replacement.GetFile());
  if (rc == NO_ERROR) rc = replacement.Commit();
  return rc;
}

// The write reservation bars only saving over the document's own file; saving elsewhere or as a
// copy does not ask for it.
BrmResult DWordModelBase::SaveFile() {
  if ((protectionFlags & kProtectWriteReservation) != 0) return wdmErrWriteReserved;
  return SaveChangesToFile(documentFile);
}

BrmResult DWordModelBase::SaveChangesToFile(VFile* target) {
  if (target == nullptr) return generalErrInvalidParameter;
  bool edits = false;
  BrmResult rc = HasEdits(&edits);
  // Compares the objects, not their locations. In place with no edits nothing is written; another
  // target is written even then, and the document keeps its edits and history.
  const bool inPlace = target == documentFile;
  if (rc != NO_ERROR || (inPlace && !edits)) return rc;
  uint32_t check = checkValue;
  rc = WriteDocumentTo(target, edits, &check);
  if (rc == NO_ERROR && inPlace) {
    checkValue = check;
    DocumentSaved();
    rc = ForgetHistory();
  }
  BrmResult open = SetSavedState(DWordState::kStateOpen);
  return rc != NO_ERROR ? rc : open;
}

BrmResult DWordModelBase::SaveFileAs(VFile* target, bool deleteOld) {
  if (target == nullptr || documentFile == nullptr) return generalErrInvalidParameter;
  bool same = false;
  BrmResult rc = documentFile->IsFileLocationEqual(target, &same);
  if (rc != NO_ERROR) return rc;
  // Going through SaveFile keeps the write reservation in force, and returning here means
  // deleteOld cannot remove the file just saved.
  if (same) return SaveFile();
  bool edits = false;
  rc = HasEdits(&edits);
  uint32_t check = checkValue;
  if (rc == NO_ERROR) rc = WriteDocumentTo(target, edits, &check);
  // Remembers the former location, both to go back to it if the target cannot be taken on and to
  // delete it at the end.
  VFile old;
  if (rc == NO_ERROR) rc = old.Init(documentFile);
  if (rc == NO_ERROR) {
    documentFile->Close();
    rc = documentFile->Init(target);
    // Written but not taken on: the document keeps the file it came from.
    if (rc != NO_ERROR) documentFile->Init(&old);
  }
  if (rc == NO_ERROR) {
    checkValue = check;
    DocumentSaved();
  }
  if (rc == NO_ERROR && edits) rc = ForgetHistory();
  BrmResult open = SetSavedState(DWordState::kStateOpen);
  if (rc != NO_ERROR) return rc;
  // Deletion comes last: any earlier error has already returned and left the old file in place.
  if (deleteOld) old.Destroy();
  return open;
}

// The document stays with its own file: the new check value is dropped and the history kept, so an
// edited document still counts as edited afterwards.
BrmResult DWordModelBase::CopyFileAs(VFile* target) {
  if (target == nullptr) return generalErrInvalidParameter;
  bool edits = false;
  BrmResult rc = HasEdits(&edits);
  uint32_t check = checkValue;
  if (rc == NO_ERROR) rc = WriteDocumentTo(target, edits, &check);
  BrmResult open = SetSavedState(DWordState::kStateOpen);
  return rc != NO_ERROR ? rc : open;
}

}  // namespace lettrino
