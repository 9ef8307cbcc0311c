// The model object: reference counting, closing and destruction.
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"

#include <cstdlib>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"
#include "lanternarium-engine/pptx/parts/DXmlDocPropsPart.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/DXmlViewPropsPart.h"
#include "package/crypto/DXMLEncryption.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lanternarium {

// Undoes an open in dependency order: parts, then streams, the working-file manager, the zip
// reader, the package file and finally the id. CloseFile, a failed OpenFile and the destructor
// share this one path. Its steps cope with members that were never set, so it also works after an
// open that stopped halfway and when it runs twice.
DXmlPowerPointFile::~DXmlPowerPointFile() { Teardown(); }

void DXmlPowerPointFile::Release() {
  if (refCount.Drop() == 0) delete this;
}

BrmResult DXmlPowerPointFile::CloseFile() {
  // Must come before Teardown, which drops savedState. A failed open or plain destruction goes
  // straight to Teardown and records no closed state.
  if (savedState != nullptr) savedState->SetState(DPowerPointState::kStateClosed);
  return Teardown();
}

BrmResult DXmlPowerPointFile::Teardown() {
  // The parts first: they hold the streams given back below.
  delete docProps;
  docProps = nullptr;
  delete viewProps;
  viewProps = nullptr;
  delete viewPropsRels;
  viewPropsRels = nullptr;
  delete contentTypes;
  contentTypes = nullptr;
  delete presentationPart;
  presentationPart = nullptr;
  delete presentationRels;
  presentationRels = nullptr;
  presentationProperties = XmlPresProps{};
  delete document;
  document = nullptr;
  // The manager must still exist here: without it ReleaseTempFiles only clears the pointers and
  // gives nothing back.
  ReleaseTempFiles(&presentationStream, &presentationRelationships);
  ReleaseTempFiles(&contentTypesStream, nullptr);
  ReleaseTempFiles(&viewPropsStream, &viewPropsRelationships);
  BrmResult result = NO_ERROR;
  if (workingFiles != nullptr) result = workingFiles->Close(false, false);
  delete workingFiles;
  workingFiles = nullptr;
  // After the manager, which was given this reader, and before packageFile, which the reader's
  // binding was set up on.
  if (zip != nullptr) CloseActiveFileStorage();
  std::free(presentationPartName);
  presentationPartName = nullptr;
  // The decrypted copy is plaintext: it goes with the encryption object, which deletes it.
  if (packageFile != nullptr) packageFile->Close();
  delete encryption;
  encryption = nullptr;
  // For a plain package packageFile stands for the caller's file, which must not be handled as a
  // working file. The test needs protection, so that is reset only at the end.
  if (packageFile != nullptr && (protection & kProtectionEncrypted) != 0 && extender != nullptr)
    CloseWorkingFile(extender, packageFile, true);
  delete packageFile;
  packageFile = nullptr;
  if (savedState != nullptr) savedState->UnInit(true);
  delete savedState;
  savedState = nullptr;
  // Last, because the other working files carry this id in their names; releasing it earlier would
  // let another document draw it.
  if (uniqueId[0] != '\0' && extender != nullptr) ReleaseWorkingFileId(extender, DPowerPointState::kFileName, uniqueId);
  uniqueId[0] = '\0';
  checksum = 0;
  protection = 0;
  return result;
}

}  // namespace lanternarium
