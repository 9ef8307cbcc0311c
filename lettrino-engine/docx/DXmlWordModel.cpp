/*
 * Opens a word-processing package for the model, from recognising the file to having working files
 * to edit. OpenModelSpecificFile checks for encryption, settles the working-file id, decrypts into
 * a working copy when needed and opens the zip; OpenWorkingFiles then unpacks the parts and
 * creates the table stream, so it needs the package the first step left open. The document pointer
 * ties the steps together, as it names either the caller's file or the decrypted copy. Failures
 * are undone in a fixed order: the package is closed before the plaintext under it is removed.
 */
#include "lettrino-engine/docx/DXmlWordModel.h"

#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx/WordPackageRecognition.h"
#include "lettrino-engine/docx/WordPackageWriting.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "lettrino-engine/store/DStream.h"
#include "package/crypto/DXMLEncryption.h"
#include "package/workfile/WorkingFile.h"
#include "package/workfile/WorkingFileId.h"

namespace lettrino {

// Indexed by WorkingPart, so the order must follow that enum. A name left out would still compile
// and leave a null pointer at the end of the table.
const char* const DXmlWordModel::kWorkingPartNames[kWorkingPartCount] = {
    "XMLMainDocRelPart.xml",  "XMLFootnotesDocPart.xml", "XMLFootnotesRelPart.xml", "XMLEndnotesDocPart.xml",
    "XMLEndnotesRelPart.xml", "XMLCommentsDocPart.xml",  "XMLCommentsRelPart.xml",  "XMLStylesPart.xml",
    "XMLFontsPart.xml",       "XMLNumbersPart.xml",
};

DXmlWordModel::DXmlWordModel(IPlatformExtender* extender) : extender(extender) {}

DXmlWordModel::~DXmlWordModel() {
  // The data objects go first, while the messenger and the streams they use still exist. The
  // decrypted copy goes only after the package reading from it is closed.
  UnloadFileObjects(false);
  UnregisterListeners();
  CloseWorkingFiles();
  RemovePlaintext();
  delete messenger;
  delete deleteQueue;
  delete fib;
}

BrmResult DXmlWordModel::RecognizeWordXMLFile(VFile* file) {
  if (file == nullptr) return wdmErrFileNotRecognized;
  file->SetBufferSize(4096);
  BrmZip::zlib_vfile_opaque_data_s context{};
  BrmZip::unzFile zip = OpenPackageZip(file, &context);
  if (zip == nullptr) {
    file->Close();
    return wdmErrFileNotRecognized;
  }
  // Only the verdict is wanted here, so the main part's name is not asked for.
  const BrmResult rc = RecognizeWordXMLAsZipFile(zip, nullptr);
  BrmZip::unzClose(zip);
  file->Close();
  return rc;
}

BrmResult DXmlWordModel::CheckProtection(VFile* file, unsigned* flags) {
  if (file == nullptr || flags == nullptr) return generalErrInvalidParameter;
  *flags = 0;
  bool encrypted = false;
  const BrmResult rc = DXMLEncryption::RecognizeEncryptedFile(file, &encrypted);
  if (rc != NO_ERROR) return rc;
  // Only encryption is decided here; kFlagWriteProtected stays clear.
  if (encrypted) *flags |= kFlagEncrypted;
  return NO_ERROR;
}

BrmResult DXmlWordModel::CheckPassword(VString* password) {
  bool accepted = false;
  // The encryption object exists only from OpenEncryptedFile on, so a call before that, or after a
  // failed open dropped it, is refused like a wrong password.
  if (encryption == nullptr || password == nullptr) return wdmErrPasswordProtected;
  const BrmResult rc = encryption->CheckPassword(password, &accepted);
  if (rc != NO_ERROR) return rc;
  return accepted ? NO_ERROR : wdmErrPasswordProtected;
}

BrmResult DXmlWordModel::OpenModelSpecificFile(VFile* file, unsigned* protection, unsigned* openFlags,
                                               VString* password, VString*) {
  if (openFlags == nullptr) return generalErrInvalidParameter;
  if (extender == nullptr) extender = GetPlatformExtender();
  // A document reopened by id keeps the working files of that id.
  if ((*openFlags & kOpenReopening) != 0 && documentId[0] != 0) workingId = documentId;
  BrmResult rc = OpenModelSpecificFile(file, protection, password);
  if ((*protection & kFlagEncrypted) != 0) *openFlags |= kOpenWithPassword;
  if (rc != NO_ERROR) return rc;
  modelFlags = *protection;
  if (workingId.size() >= sizeof documentId) return generalErrUnknownError;
  // The copy includes the terminator, so the id may have at most one character less than
  // documentId holds.
  std::memcpy(documentId, workingId.c_str(), workingId.size() + 1);
  return NO_ERROR;
}

BrmResult DXmlWordModel::OpenModelSpecificFile(VFile* file, uint32_t* flags, VString* password) {
  if (file == nullptr || flags == nullptr || extender == nullptr) return generalErrInvalidParameter;
  // One model holds one package at a time; a second open is refused while the first is still open.
  if (zip != nullptr) return generalErrInvalidParameter;
  file->SetBufferSize(4096);
  BrmResult rc = CheckProtection(file, flags);
  // Remembers whether this call draws the id, because a failure must give back only a drawn one
  // and keep an id set beforehand.
  const bool drawn = rc == NO_ERROR && workingId.empty();
  if (drawn) rc = GenerateUniqueID();
  if (rc != NO_ERROR) return rc;
  document = file;
  if ((*flags & kFlagEncrypted) != 0) rc = OpenEncryptedFile(file, password);
  if (rc == NO_ERROR) rc = OpenPackage();
  if (rc != NO_ERROR) {
    // ClosePackage still needs the document pointer, so that is reset last.
    ClosePackage();
    RemovePlaintext();
    // Another try (with a password) draws a new id.
    if (drawn) ReleaseUniqueID();
    document = nullptr;
  }
  return rc;
}

BrmResult DXmlWordModel::OpenEncryptedFile(VFile* file, VString* password) {
  encryption.reset(new (std::nothrow) DXMLEncryption());
  if (encryption == nullptr) return generalErrMemoryError;
  BrmResult rc = extender->InitWorkingFile(&decrypted, (workingId + kDecryptedName).c_str());
  if (rc == NO_ERROR) rc = encryption->InitEncryption(file, &decrypted, extender->GetFreeSpaceChecker());
  if (rc != NO_ERROR) return rc;
  // The password is checked before any decryption, so a wrong one leaves no plaintext behind. Any
  // other error of the check is reported as wdmErrPasswordProtected too.
  if (CheckPassword(password) != NO_ERROR) return wdmErrPasswordProtected;
  rc = encryption->DecryptXMLFile(kDecryptStep);
  // From here on the package is read from the decrypted copy. After a failure the pointer stays on
  // the caller's file, which ClosePackage then closes.
  if (rc == NO_ERROR) document = &decrypted;
  return rc;
}

BrmResult DXmlWordModel::OpenPackage() {
  zip = OpenPackageZip(document, &zipContext);
  if (zip == nullptr) return wdmErrFileNotRecognized;
  std::string main;
  const BrmResult rc = RecognizeWordXMLAsZipFile(zip, &main);
  // The name is stored only after recognition succeeds, so a rejected package leaves partNames as
  // it was.
  if (rc == NO_ERROR) partNames[kMainDocumentPart] = main;
  return rc;
}

void DXmlWordModel::ClosePackage() {
  if (zip != nullptr) BrmZip::unzClose(zip);
  // Cleared so that a second call does not close the handle again and a later open is accepted.
  zip = nullptr;
  if (document != nullptr) document->Close();
}

// The decrypted copy is plaintext: it goes with the encryption object, which deletes it.
void DXmlWordModel::RemovePlaintext() {
  if (encryption == nullptr) return;
  decrypted.Close();
  encryption.reset();
  bool exists = false;
  if (decrypted.Exists(&exists) == NO_ERROR && exists) decrypted.Destroy();
}

// The file that reserved a drawn id goes, and the id with it (a reused id reserves nothing).
void DXmlWordModel::ReleaseUniqueID() {
  // The release needs the id to find the file, so it comes before the clear.
  if (!extender->DoReuseWorkingFiles()) ReleaseWorkingFileId(extender, kMainZipName, workingId.c_str());
  workingId.clear();
}

BrmResult DXmlWordModel::GenerateUniqueID() {
  if (extender->DoReuseWorkingFiles()) {
    // With reused working files each document gets the same id, so the names repeat, for example
    // 1XMLTableStream.brm.
    workingId = "1";
    return NO_ERROR;
  }
  char text[kWorkingFileIdTextSize];
  const BrmResult rc = DrawWorkingFileId(extender, kMainZipName, text);
  if (rc == NO_ERROR) workingId = text;
  return rc;
}

BrmResult DXmlWordModel::OpenWorkingFiles() {
  if (zip == nullptr) return generalErrInvalidParameter;
  BrmResult rc = DecompressFiles();
  if (rc == NO_ERROR) rc = CreateTableStream();
  if (rc != NO_ERROR) {
    // The streams and the package are closed before the plaintext they may read from is deleted.
    CloseWorkingFiles();
    RemovePlaintext();
  }
  return rc;
}

BrmResult DXmlWordModel::CreateTableStream() {
  tableStream = new (std::nothrow) DStream();
  if (tableStream == nullptr) return wdmErrMemoryError;
  return OpenWorkingFile(extender, tableStream->GetFile(), kTableStreamName, workingId.c_str(), true);
}

}  // namespace lettrino
