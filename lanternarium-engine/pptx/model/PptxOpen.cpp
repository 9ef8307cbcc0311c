// Opening a package: checksum, storage, protection and unique id; the package binding (decrypted into a
// private working file when encrypted); the reader; the presentation part, its relationships and the
// content types checked out into working files.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/pptx/files/RelationshipPartName.h"
#include "lanternarium-engine/pptx/files/ZipInfo.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/model/PptxFileFormat.h"
#include "lanternarium-engine/pptx/model/PptxRecognise.h"
#include "package/crypto/DXMLEncryption.h"
#include "package/host/DResourceManagerBase.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/ZipErrors.h"

namespace lanternarium {

namespace pptx_open {

// Opens a package through a chain of steps in which each runs only if the one before succeeded.
// The file is measured, tested for encryption and given an id; then it is bound directly or
// through a decrypted copy, and the zip reader finds the presentation part in it. The saved state
// and the working-file manager follow, and the main parts are checked out last. Steps store what
// they make in members at once and do not clean up after a failure; OpenFile does that for all of
// them through Teardown.
constexpr DResourceManagerBase::MessageID kLowStorageMessage = static_cast<DResourceManagerBase::MessageID>(1);
// Working files besides the saved state whose presence means a document of that id may still need them.
constexpr const char* kDocumentFiles[] = {"GenericChange.brm", "TempFileCache.brm"};

}  // namespace pptx_open

using namespace pptx_open;

BrmResult DXmlPowerPointFile::OpenFile(VFile* file, IPlatformModelExtender* givenExtender, VString* password,
                                       VString*) {
  if (file == nullptr || givenExtender == nullptr) return ssdmErrNULLPointer;
  // A manager or an id means a document is already open. Returning before any member changes, and
  // without Teardown, keeps that document intact.
  if (workingFiles != nullptr || uniqueId[0] != '\0') return generalErrInvalidParameter;
  extender = givenExtender;
  InvalidateSelection(&selection);
  BrmResult result = NO_ERROR;
  // A VFile of the model's own for the caller's file, kept apart from packageFile so that copy and
  // save-as can reach the original bytes.
  document = new (std::nothrow) VFile();
  if (document == nullptr) result = ssdmErrMemoryError;
  if (result == NO_ERROR) result = document->Init(file);
  if (result == NO_ERROR) result = OpenFileInternal(file, password);
  // The one place where a failed open is undone. It clears the members tested at the top, so the
  // same model can be opened again.
  if (result != NO_ERROR) Teardown();
  return result;
}

// The order matters: BindPackage needs the protection flags to choose its route and the id to name
// the decrypted file, and the manager needs the reader that OpenXmlFile opens.
BrmResult DXmlPowerPointFile::OpenFileInternal(VFile* file, VString* password) {
  BrmResult result = GenerateChecksum(file, &checksum);
  if (result == NO_ERROR) result = PerformLowStorageCheck();
  if (result == NO_ERROR) result = CheckProtection(file, &protection);
  if (result == NO_ERROR) result = GenerateUniqueID();
  if (result == NO_ERROR) result = BindPackage(file, password);
  if (result == NO_ERROR) result = OpenXmlFile();
  if (result == NO_ERROR) result = CreateSavedState();
  if (result == NO_ERROR) {
    workingFiles = new (std::nothrow) DXmlTempFileManager();
    if (workingFiles == nullptr) result = ssdmErrMemoryError;
  }
  if (result == NO_ERROR) result = workingFiles->Init(extender, packageFile, zip, savedState, uniqueId);
  if (result == NO_ERROR) result = DecompressPresentationFiles();
  if (result == NO_ERROR) result = PreparePresentation();
  // Set only once everything else has worked; until then the saved state says "opening".
  if (result == NO_ERROR) result = savedState->SetState(DPowerPointState::kStateOpen);
  return result;
}

// A new saved-state file over the one that reserved the id, its header written, the state "opening".
BrmResult DXmlPowerPointFile::CreateSavedState() {
  // Held in the member before Init runs, so that Teardown finds it if Init or SetState fails.
  savedState = new (std::nothrow) DPowerPointState();
  if (savedState == nullptr) return ssdmErrMemoryError;
  const BrmResult result = savedState->Init(extender, uniqueId, true, true);
  return result != NO_ERROR ? result : savedState->SetState(DPowerPointState::kStateOpening);
}

// The value is only the length: a file of 52000 bytes gives 52000, and two different files of
// equal length give the same number.
BrmResult DXmlPowerPointFile::GenerateChecksum(VFile* file, uint32_t* size) {
  if (file == nullptr || size == nullptr) return ssdmErrNULLPointer;
  bool open = false;
  BrmResult result = file->IsOpen(&open);
  if (result == NO_ERROR && !open) result = file->Open(VFile::kReadOnly);
  unsigned bytes = 0;
  if (result == NO_ERROR) result = file->GetFileSize(&bytes);
  // A file the caller had open stays open. One opened here is closed again, also when reading its
  // size failed.
  if (!open) file->Close();
  if (result == NO_ERROR) *size = bytes;
  return result;
}

BrmResult DXmlPowerPointFile::PerformLowStorageCheck() {
  uint32_t free = 0;
  const BrmResult result = extender->GetFreeDiskSpace(nullptr, &free);
  if (result != NO_ERROR) return result;
  DResourceManagerBase* resources = extender->GetResourceManager();
  // The limit itself is enough: 25000 free bytes pass silently, 24999 bring the message. Without a
  // resource manager nothing can be shown, and the open goes on.
  if (free >= kLowStorageBytes || resources == nullptr) return NO_ERROR;
  // Low storage alone does not stop the open, but a failure code from the message does.
  return resources->DisplayMessage(kLowStorageMessage, nullptr);
}

BrmResult DXmlPowerPointFile::CheckProtection(VFile* file, uint32_t* flags) {
  *flags = 0;
  bool encrypted = false;
  const BrmResult result = RecognizeXMLEncryptedFile(file, &encrypted);
  // A failed recognition is returned as an error, so a file that could not be examined is not
  // treated as a plain package.
  if (result == NO_ERROR && encrypted) *flags |= kProtectionEncrypted;
  return result;
}

BrmResult DXmlPowerPointFile::UniqueIdUsed(const char* id, bool* used) {
  if (used == nullptr) return generalErrInvalidParameter;
  *used = false;
  if (id == nullptr) return generalErrInvalidParameter;
  // The saved-state file is not probed: GenerateUniqueID has just created it for this id, so
  // testing for it would reject every draw.
  for (const char* name : kDocumentFiles) {
    VFile probe;
    // The id is put directly before the name: id "1234" probes "1234GenericChange.brm" and
    // "1234TempFileCache.brm".
    BrmResult result = extender->InitWorkingFile(&probe, (std::string(id) + name).c_str());
    bool exists = false;
    if (result == NO_ERROR) result = probe.Exists(&exists);
    if (result != NO_ERROR) return result;
    if (exists) *used = true;
  }
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::GenerateUniqueID() {
  // Only an id already in use leads to another draw; an error ends the loop with its code. The
  // limit keeps a crowded folder from holding the open forever.
  for (unsigned draw = 0; draw < kMostWorkingFileIdDraws; ++draw) {
    // The saved-state file reserves the id (created exclusively, so a taken id draws again).
    BrmResult result = DrawWorkingFileId(extender, DPowerPointState::kFileName, uniqueId, nullptr, idDraw);
    bool used = false;
    if (result == NO_ERROR) result = UniqueIdUsed(uniqueId, &used);
    if (result == NO_ERROR && !used) return NO_ERROR;
    // An id whose other working files are there belongs to a document that may still need them.
    if (uniqueId[0] != '\0') ReleaseWorkingFileId(extender, DPowerPointState::kFileName, uniqueId);
    // Emptied after the release, so that Teardown does not release the same id a second time.
    uniqueId[0] = '\0';
    if (result != NO_ERROR) return result;
  }
  return vfileErrFileAccesDenied;
}

// A missing password, a failed check and a wrong password all come out as false, so the caller
// can't tell them apart.
bool DXmlPowerPointFile::CheckPassword(VString* password) {
  bool accepted = false;
  return encryption != nullptr && password != nullptr && encryption->CheckPassword(password, &accepted) == NO_ERROR &&
         accepted;
}

// A plain package passes whatever password was given. For an encrypted one InitEncryption must
// have run first.
BrmResult DXmlPowerPointFile::ReactToProtection(VString* password) {
  if ((protection & kProtectionEncrypted) == 0) return NO_ERROR;
  return CheckPassword(password) ? NO_ERROR : ssdmErrPasswordProtected;
}

BrmResult DXmlPowerPointFile::BindPackage(VFile* file, VString* password) {
  packageFile = new (std::nothrow) VFile();
  if (packageFile == nullptr) return ssdmErrMemoryError;
  // A plain package needs no working copy: packageFile is bound to the caller's file itself.
  if ((protection & kProtectionEncrypted) == 0) return packageFile->Init(file);
  encryption = new (std::nothrow) DXMLEncryption();
  if (encryption == nullptr) return ssdmErrMemoryError;
  // Created 0600 in the private working folder; decryption writes it afresh.
  BrmResult result = OpenWorkingFile(extender, packageFile, kDecryptedName, uniqueId, true);
  // The open served only to create the file. It is closed before the encryption object receives it
  // as its target.
  packageFile->Close();
  if (result == NO_ERROR) result = encryption->InitEncryption(file, packageFile, extender->GetFreeSpaceChecker());
  // Before decryption, so that a missing or wrong password ends the open without any plaintext
  // being written.
  if (result == NO_ERROR) result = ReactToProtection(password);
  if (result == NO_ERROR) result = encryption->DecryptXMLFile(kDecryptStep);
  return result;
}

BrmResult DXmlPowerPointFile::OpenXmlFile() {
  BrmResult result = packageFile->SetBufferSize(kPptxPackageBufferSize);
  if (result != NO_ERROR) return result;
  // Has to precede OpenActiveFileStorage, which opens the reader through zipTable.
  InitZipInfo(packageFile, &zipBinding, &zipTable);
  result = OpenActiveFileStorage();
  // Also the test that the zip holds a presentation. The name it returns belongs to the model, and
  // Teardown frees it.
  if (result == NO_ERROR) result = RecognizePowerPointXMLAsZipFile(zip, &presentationPartName);
  return result;
}

BrmResult DXmlPowerPointFile::OpenActiveFileStorage() {
  // Opening over an existing reader would lose its handle.
  if (zip != nullptr || packageFile == nullptr) return kStorageNotOpened;
  zip = BrmZip::unzOpen2("vfile:", &zipTable);
  if (zip == nullptr) return kStorageNotOpened;
  // If the index fails, zip stays set, so the reader still counts as open and Teardown closes it.
  const BrmResult result = TranslateMiniZipErrToCoreErr(BrmZip::unzEnableOptimizedFileLookup(zip));
  if (result != NO_ERROR) return result;
  // Skipped during the first open, when no manager exists yet; its Init receives the reader
  // directly. A later reopen has to pass the new reader on here.
  if (workingFiles != nullptr) workingFiles->UpdateSourceZip(packageFile, zip);
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::CloseActiveFileStorage() {
  if (zip == nullptr) return kStorageNotOpen;
  const BrmResult result = TranslateMiniZipErrToCoreErr(BrmZip::unzClose(zip));
  // After a failed close the handle is kept and the manager is not told of any change.
  if (result != NO_ERROR) return result;
  zip = nullptr;
  if (workingFiles != nullptr) workingFiles->UpdateSourceZip(nullptr, nullptr);
  return NO_ERROR;
}

// Checks that both parts exist before checking anything out, so a missing part leaves the two
// streams untouched.
BrmResult DXmlPowerPointFile::GetTempFiles(const char* partName, bool relationshipsRequired, uint32_t mode,
                                           DXmlStream** partStream, DXmlStream** relationshipStream) {
  if (partName == nullptr || partStream == nullptr) return ssdmErrNULLPointer;
  if (workingFiles == nullptr) return ssdmErrNULLPointer;
  char* relationships = GetRelationshipPartName(partName);
  if (relationships == nullptr) return ssdmErrMemoryError;
  bool partExists = false, relationshipsExist = false;
  BrmResult result = workingFiles->DoesFileExist(partName, &partExists);
  if (result == NO_ERROR) result = workingFiles->DoesFileExist(relationships, &relationshipsExist);
  if (result == NO_ERROR && !partExists) result = ssdmErrFileNotRecognized;
  if (result == NO_ERROR && !relationshipsExist && relationshipsRequired) result = ssdmErrXmlRelationshipNotFound;
  if (result == NO_ERROR) result = workingFiles->GetTempFile(partName, mode, partStream);
  // An optional relationship part that is absent leaves relationshipStream as it was, so callers
  // start it at null. If this checkout fails, partStream is already set and the caller must still
  // release it.
  if (result == NO_ERROR && relationshipsExist && relationshipStream != nullptr)
    result = workingFiles->GetTempFile(relationships, mode, relationshipStream);
  std::free(relationships);
  return result;
}

void DXmlPowerPointFile::ReleaseTempFiles(DXmlStream** partStream, DXmlStream** relationshipStream) {
  for (DXmlStream** stream : {partStream, relationshipStream}) {
    if (stream == nullptr || *stream == nullptr) continue;
    // Without a manager there is nobody to give the stream to, and only the pointer is cleared.
    if (workingFiles != nullptr) workingFiles->ReleaseFile(*stream);
    *stream = nullptr;
  }
}

BrmResult DXmlPowerPointFile::DecompressPresentationFiles() {
  // A presentation part without relationships fails the open, whereas the content types are
  // fetched without asking for any. Streams already checked out when a later one fails stay in
  // their members for Teardown.
  BrmResult result = GetTempFiles(presentationPartName, true, DXmlTempFileManager::kEditableCopy,
                                  &presentationStream, &presentationRelationships);
  if (result == NO_ERROR)
    result = GetTempFiles(kContentTypesName, false, DXmlTempFileManager::kEditableCopy, &contentTypesStream, nullptr);
  return result;
}

}  // namespace lanternarium
