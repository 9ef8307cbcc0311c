// The later life of a package's working files: the decision a reopen by id makes (resume the files a
// suspension left, recover the edits a lost session stored, or start again from the package), the
// resume itself, the check for the files a resume needs, the purge of stale working files (kept in a
// leak file when asked), the close with and without discarding them, and the recovery.
#include <memory>
#include <new>
#include <string>

#include "lettrino-engine/doc/DocLeakFile.h"
#include "lettrino-engine/doc/DocOpenDecision.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace xml_word_lifecycle {

// The check value of every package's signature.
constexpr uint32_t kPackageCheck = 1;

// Every working file a package document can have, in the order a purge discards them: the main part's
// working zip and windows, the part files, the table stream, the saved state and change log, the change
// file of each data kind of the table stream, the part objects' change files, the decrypted copy and a
// save's scratch files, and the selection change files.
const char* const kWorkingFileNames[] = {
    "XMLMainDocPart.zip", "XMLMainDocPartTempA.brm", "XMLMainDocPartTempB.brm", "XMLMainDocRelPart.xml",
    "XMLFootnotesDocPart.xml", "XMLFootnotesRelPart.xml", "XMLEndnotesDocPart.xml", "XMLEndnotesRelPart.xml",
    "XMLCommentsDocPart.xml", "XMLCommentsRelPart.xml", "XMLStylesPart.xml", "XMLFontsPart.xml",
    "XMLNumbersPart.xml", "XMLTableStream.brm", "SavedState.brm", "GChange.brm",
    "xmlFootnoteRef.brm", "xmlFootnoteTxt.brm", "xmlEndnoteRef.brm", "xmlEndnoteTxt.brm",
    "xmlCommentRef.brm", "xmlCommentTxt.brm", "xmlTextboxRef.brm", "xmlTextboxTxt.brm",
    "xmlBookmarkF.brm", "xmlBookmarkL.brm", "xmlMainDocField.brm", "xmlTextboxField.brm",
    "xmlFootnoteField.brm", "xmlEndnoteField.brm", "xmlCommentField.brm", "xmlEditable.brm",
    "xmlLvc.brm", "xmlCommentStart.brm", "xmlCommentEnd.brm", "xmlCommentStrTbl.brm",
    "xmlBookmarkStrTbl.brm", "xmlSections.brm", "xmlByteCache.brm",
    "xmlFtntPart.brm", "xmlFtntRelPart.brm", "xmlEndntPart.brm", "xmlEndntRelPart.brm",
    "xmlCommsPart.brm", "xmlCommsRelPart.brm", "xmlMainDocPart.brm", "xmlMainRelPart.brm",
    "xmlFontsPart.brm", "xmlNumsPart.brm", "xmlStylesPart.brm", "authors.brm", "trackInsert.brm",
    "trackDelete.brm", "DecryptedWordFile.brm", "XMLContentTypes.xml", "DecryptedTempFile.brm",
    "EncryptCopyFile.brm", "SelChange.brm", "RSelChange.brm",
};

// The files a resume cannot do without, in the order they are looked for.
const char* const kRequiredFileNames[] = {"XMLMainDocPart.zip", "SavedState.brm", "GChange.brm"};

constexpr unsigned kMainFileCount = 3;

}  // namespace xml_word_lifecycle

using namespace xml_word_lifecycle;

const char* DXmlWordModel::LifecycleId() const { return workingId.empty() ? documentId : workingId.c_str(); }

BrmResult DXmlWordModel::AreRequiredTempFilesPresent(IPlatformExtender* platformExtender, bool* present) {
  if (present == nullptr) return generalErrInvalidParameter;
  *present = false;
  if (platformExtender == nullptr) return generalErrInvalidParameter;
  const std::string id = LifecycleId();
  for (const char* name : kRequiredFileNames) {
    VFile file;
    bool exists = false;
    BrmResult rc = platformExtender->InitWorkingFile(&file, (id + name).c_str());
    if (rc == NO_ERROR) rc = file.Exists(&exists);
    if (rc != NO_ERROR || !exists) return rc;
  }
  // The saved state must open and hold something.
  VFile state;
  unsigned size = 0;
  BrmResult rc = platformExtender->InitWorkingFile(&state, (id + "SavedState.brm").c_str());
  if (rc == NO_ERROR) rc = state.Open(VFile::kReadOnly);
  if (rc == NO_ERROR) rc = state.GetFileSize(&size);
  state.Close();
  *present = rc == NO_ERROR && size > 0;
  return rc;
}

BrmResult DXmlWordModel::PurgeTempFiles(bool keepData) {
  if (extender == nullptr) extender = GetPlatformExtender();
  if (extender == nullptr) return generalErrNotInitialized;
  VFile leak;
  bool keep = keepData;
  BrmResult rc = keep ? OpenLeakFile(extender, &leak) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  const std::string id = LifecycleId();
  for (const char* name : kWorkingFileNames) {
    VFile file;
    bool exists = false, inUse = false;
    rc = extender->InitWorkingFile(&file, (id + name).c_str());
    if (rc == NO_ERROR) rc = file.Exists(&exists);
    if (rc == NO_ERROR && exists) rc = extender->WorkingFileInUse(&file, &inUse);
    if (rc != NO_ERROR) break;
    // An empty file is what a platform that reuses working files keeps; any other platform would
    // never see it again.
    if (!inUse && (!exists || extender->DoReuseWorkingFiles())) continue;
    if (keep && inUse && AppendToLeakFile(extender, &leak, &file, name) != NO_ERROR) keep = false;
    rc = CloseWorkingFile(extender, &file, true);
    if (rc != NO_ERROR) break;
  }
  if (keepData) {
    const BrmResult closed = leak.Close();
    if (rc == NO_ERROR) rc = closed;
  }
  return rc;
}

BrmResult DXmlWordModel::OpenWorkingFiles(unsigned* resumeChange, unsigned* openFlags, bool* newFiles) {
  if (resumeChange == nullptr || openFlags == nullptr || newFiles == nullptr) return generalErrInvalidParameter;
  *resumeChange = 0;
  *newFiles = false;
  if (zip == nullptr) return generalErrInvalidParameter;
  BrmResult rc = NO_ERROR;
  DocOpenChoice choice{DocOpenAction::kFresh, false, false, false, false};
  uint16_t state = 0;
  uint32_t stored = 0;
  if ((*openFlags & kOpenReopening) != 0) {
    rc = GetSavedStateDirect(extender, workingId.c_str(), &state, &stored);
    if (rc != NO_ERROR) {
      ClosePackage();
      return rc;
    }
    choice = DecideDocOpen(checkValue == kPackageCheck, state, stored, *openFlags);
  }
  if (choice.addSave) *openFlags |= kDocOpenSaveAfterOpen;
  switch (choice.action) {
    case DocOpenAction::kUnsuspend:
      *resumeChange = stored;
      rc = UnsuspendStreams();
      break;
    case DocOpenAction::kRecover:
      if (choice.writeRecovering) rc = SetSavedStateDirect(extender, workingId.c_str(), kDocSavedStateRecovering);
      if (rc == NO_ERROR) rc = RecoverFromDataError(openFlags);
      break;
    case DocOpenAction::kNeedsRecovery:
      rc = wdmErrFileNeedsRecovery;
      break;
    case DocOpenAction::kNeedsConflict:
      rc = wdmErrFileNeedsConflictResolution;
      break;
    case DocOpenAction::kFresh:
      if (choice.purge) rc = PurgeTempFiles(choice.keepLeak);
      if (rc != NO_ERROR) break;
      *newFiles = true;
      checkValue = kPackageCheck;
      rc = OpenWorkingFiles();
      break;
  }
  if (rc != NO_ERROR) ClosePackage();
  return rc;
}

BrmResult DXmlWordModel::UnsuspendStreams() {
  const char* id = workingId.c_str();
  BrmResult rc = extender->InitWorkingFile(&mainZip, (workingId + kMainZipName).c_str());
  if (rc == NO_ERROR) rc = extender->InitWorkingFile(&windowA, (workingId + kMainWindowAName).c_str());
  if (rc == NO_ERROR) rc = extender->InitWorkingFile(&windowB, (workingId + kMainWindowBName).c_str());
  if (rc == NO_ERROR) rc = mainStream.Open(&mainZip, kMainStreamSize, &windowA, &windowB);
  mainOpen = rc == NO_ERROR;
  for (unsigned part = 0; rc == NO_ERROR && part < kWorkingPartCount; ++part) {
    VFile* file = &partFiles[part];
    bool inUse = false;
    rc = extender->InitWorkingFile(file, (workingId + kWorkingPartNames[part]).c_str());
    if (rc == NO_ERROR) rc = extender->WorkingFileInUse(file, &inUse);
    if (rc != NO_ERROR || !inUse) continue;
    std::unique_ptr<VFileStream> stream(new (std::nothrow) VFileStream());
    if (stream == nullptr) rc = wdmErrMemoryError;
    if (rc == NO_ERROR) rc = stream->InitWritable(file, false);
    if (rc == NO_ERROR) partStreams[part] = std::move(stream);
  }
  if (rc == NO_ERROR) tableStream = new (std::nothrow) DStream();
  if (rc == NO_ERROR && tableStream == nullptr) rc = wdmErrMemoryError;
  if (rc == NO_ERROR) rc = OpenWorkingFile(extender, tableStream->GetFile(), kTableStreamName, id, false);
  bool open = false;
  if (rc == NO_ERROR) rc = tableStream->GetFile()->IsOpen(&open);
  if (rc == NO_ERROR && !open) rc = vfileErrFileNotFound;
  IBrmStream* relationships = partStreams[kMainRelationships].get();
  if (rc == NO_ERROR && relationships != nullptr) {
    const std::string relationshipPart = GetRelationshipPartName(partNames[kMainDocumentPart]);
    rc = GetSupportingPartNames(relationships, GetRelationshipPartBasePath(relationshipPart));
  }
  if (rc != NO_ERROR) CloseWorkingFiles(false);
  return rc;
}

BrmResult DXmlWordModel::CloseWorkingFiles(bool discard) {
  BrmResult rc = NO_ERROR;
  auto keep = [&rc](BrmResult result) {
    if (rc == NO_ERROR) rc = result;
  };
  // The windows are zipped back first; when that fails they stay as they are.
  bool mainClosed = true;
  if (mainOpen) {
    mainClosed = mainStream.Close() == NO_ERROR;
    mainOpen = false;
  }
  if (extender == nullptr) extender = GetPlatformExtender();
  // Without a host nothing can be discarded; the files are still closed.
  if (extender == nullptr && discard) rc = generalErrNotInitialized;
  discard = discard && extender != nullptr;
  if (mainClosed)
    for (VFile* file : {&mainZip, &windowA, &windowB}) keep(CloseWorkingFile(extender, file, discard));
  for (unsigned part = 0; part < kWorkingPartCount; ++part) {
    partStreams[part].reset();
    keep(CloseWorkingFile(extender, &partFiles[part], discard));
  }
  if (tableStream != nullptr) {
    const BrmResult closed = CloseWorkingFile(extender, tableStream->GetFile(), discard);
    keep(closed);
    if (closed == NO_ERROR) {
      tableStream->ReleaseStream();
      tableStream = nullptr;
    }
  }
  ClosePackage();
  if (!discard) return rc;
  RemovePlaintext();
  // Whatever else the document left: change files, a save's scratch files.
  const std::string id = LifecycleId();
  const unsigned first = mainClosed ? 0 : kMainFileCount;
  for (unsigned i = first; i < sizeof kWorkingFileNames / sizeof kWorkingFileNames[0]; ++i) {
    VFile file;
    if (extender->InitWorkingFile(&file, (id + kWorkingFileNames[i]).c_str()) == NO_ERROR)
      keep(CloseWorkingFile(extender, &file, true));
  }
  return rc;
}

void DXmlWordModel::CloseWorkingFiles() { CloseWorkingFiles(false); }

BrmResult DXmlWordModel::RecoverFromDataError(unsigned* openFlags) {
  if (openFlags == nullptr) return generalErrInvalidParameter;
  // Where the session stood: the change its saved state last recorded.
  uint16_t state = 0;
  uint32_t reached = 0;
  BrmResult rc = GetSavedStateDirect(extender, workingId.c_str(), &state, &reached);
  if (rc == NO_ERROR) rc = DecompressFiles();
  if (rc == NO_ERROR) rc = CreateTableStream();
  if (rc == NO_ERROR) checkValue = kPackageCheck;
  if (rc == NO_ERROR) rc = PrepareObjectsOnOpen(0, false);
  if (rc == NO_ERROR) rc = ReplayCompleteChanges(reached);
  if (rc == NO_ERROR) rc = TruncateChangeFiles();
  if (rc == NO_ERROR) *openFlags |= kOpenRecovered;
  return rc;
}

}  // namespace lettrino
