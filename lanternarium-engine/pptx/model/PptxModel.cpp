// The model object: reference counting, closing and destruction.
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"

#include <cstdlib>

#include "package/crypto/DXMLEncryption.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lanternarium {

DXmlPowerPointFile::~DXmlPowerPointFile() { Teardown(); }

void DXmlPowerPointFile::Release() {
  if (refCount.Drop() == 0) delete this;
}

BrmResult DXmlPowerPointFile::CloseFile() { return Teardown(); }

BrmResult DXmlPowerPointFile::Teardown() {
  ReleaseTempFiles(&presentationStream, &presentationRelationships);
  ReleaseTempFiles(&contentTypesStream, nullptr);
  BrmResult result = NO_ERROR;
  if (workingFiles != nullptr) result = workingFiles->Close(false, false);
  delete workingFiles;
  workingFiles = nullptr;
  if (zip != nullptr) CloseActiveFileStorage();
  std::free(presentationPartName);
  presentationPartName = nullptr;
  // The decrypted copy is plaintext: it goes with the encryption object, which deletes it.
  if (packageFile != nullptr) packageFile->Close();
  delete encryption;
  encryption = nullptr;
  if (packageFile != nullptr && (protection & kProtectionEncrypted) != 0 && extender != nullptr)
    CloseWorkingFile(extender, packageFile, true);
  delete packageFile;
  packageFile = nullptr;
  if (uniqueId[0] != '\0' && extender != nullptr) ReleaseWorkingFileId(extender, kSavedStateName, uniqueId);
  uniqueId[0] = '\0';
  checksum = 0;
  protection = 0;
  nextTempFileId = 200;
  return result;
}

BrmResult DXmlPowerPointFile::GetNextTempFileID(uint32_t* id) {
  if (id == nullptr) return ssdmErrNULLPointer;
  *id = nextTempFileId++;
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::AddRecoverableFile(uint32_t) { return NO_ERROR; }

}  // namespace lanternarium
