/*
 * Gives presentations that are only opened, copied, saved and counted a model without selection or
 * editing. The base class keeps the document and the open flag and refuses most work until
 * OpenFile has succeeded; the package class supplies the format's part by passing it on to a
 * DXmlPowerPointFile.
 */
#include "lanternarium-engine/action/FileOnlyModels.h"

#include <cstdlib>
#include <new>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/DocumentCopy.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"

namespace lanternarium {

// The last release deletes the object, so it must live on the heap and not be touched afterwards.
void DFileOnlyModel::Release() {
  if (--references == 0) delete this;
}

BrmResult DFileOnlyModel::OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString*) {
  if (file == nullptr || extender == nullptr) return generalErrInvalidParameter;
  if (open) return generalErrInvalidParameter;
  BrmResult result = document.Init(file);
  if (result == NO_ERROR) result = OpenDocument(file, extender, password);
  // Set only when both steps worked; a model already open must be closed before another file.
  open = result == NO_ERROR;
  return result;
}

BrmResult DFileOnlyModel::CloseFile() {
  if (!open) return NO_ERROR;
  // Cleared first, so a failed close is not tried again by the destructor.
  open = false;
  return CloseDocument();
}

BrmResult DFileOnlyModel::GetFileSignature(FileSignature* signature) {
  if (signature == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
  // Reads leading decimal digits only; an id without any gives 0.
  signature->id = static_cast<uint32_t>(std::strtoul(UniqueId(), nullptr, 10));
  signature->checksum = Checksum();
  return NO_ERROR;
}

BrmResult DFileOnlyModel::GetFileEdited(bool* edited) {
  if (edited == nullptr) return generalErrInvalidParameter;
  *edited = false;
  return NO_ERROR;
}

BrmResult DFileOnlyModel::CopyFileAs(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
  return CopyDocumentBytes(&document, file);
}

BrmResult DFileOnlyModel::SaveFileAs(VFile* file, bool deleteOld) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
  return SaveDocumentBytesAs(&document, file, deleteOld);
}

BrmResult DFileOnlyModel::GetSlideCount(uint16_t* count, bool) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
  return CountSlides(count);
}

BrmResult DFileOnlyModel::GetSelection(PptSelection* selection) {
  if (selection == nullptr) return generalErrInvalidParameter;
  // Having no selection is still success, so callers must test the selection itself.
  InvalidateSelection(selection);
  return NO_ERROR;
}

BrmResult DFileOnlyModel::GetOptionalDataActions(uint32_t, uint32_t* actions) {
  if (actions == nullptr) return generalErrInvalidParameter;
  *actions = 0;
  return NO_ERROR;
}

BrmResult DFileOnlyModel::CheckCanEditInSelection(bool* can, bool) {
  if (can == nullptr) return generalErrInvalidParameter;
  *can = false;
  return NO_ERROR;
}

// A failed allocation shows up in OpenDocument; the model then never opens, which lets the methods
// below use file unchecked.
DPackageFileOnlyModel::DPackageFileOnlyModel() : file(new (std::nothrow) DXmlPowerPointFile()) {}

DPackageFileOnlyModel::~DPackageFileOnlyModel() {
  // Done here and not in the base destructor, where calls no longer reach this class's
  // CloseDocument.
  CloseFile();
  if (file != nullptr) file->Release();
}

BrmResult DPackageFileOnlyModel::OpenDocument(VFile* document, IPlatformExtender* extender, VString* password) {
  if (file == nullptr) return generalErrMemoryError;
  return file->OpenFile(document, extender, password, nullptr);
}

BrmResult DPackageFileOnlyModel::CloseDocument() { return file->CloseFile(); }
uint32_t DPackageFileOnlyModel::Checksum() const { return file->GetChecksum(); }
const char* DPackageFileOnlyModel::UniqueId() const { return file->GetUniqueId(); }

}  // namespace lanternarium
