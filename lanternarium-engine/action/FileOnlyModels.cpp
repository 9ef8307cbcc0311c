#include "lanternarium-engine/action/FileOnlyModels.h"

#include <cstdlib>
#include <new>
#include <string>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/filereplace/FileReplace.h"

namespace lanternarium {

namespace {

constexpr unsigned kCopyBlock = 60000;

// The source's bytes into the open target.
BrmResult CopyBytes(VFile* source, VFile* target) {
  BrmResult result = source->Open(VFile::kReadOnly);
  if (result != NO_ERROR) return result;
  char* block = static_cast<char*>(std::malloc(kCopyBlock));
  if (block == nullptr) result = generalErrMemoryError;
  while (result == NO_ERROR) {
    unsigned count = 0;
    result = source->Read(kCopyBlock, block, &count);
    if (result == vfileErrEOF) result = NO_ERROR;
    if (result != NO_ERROR || count == 0) break;
    unsigned written = 0;
    result = target->Write(count, block, &written);
    if (result == NO_ERROR && written != count) result = vfileErrOutOfStorageSpace;
  }
  std::free(block);
  source->Close();
  return result;
}

}  // namespace

void DFileOnlyModel::Release() {
  if (--references == 0) delete this;
}

BrmResult DFileOnlyModel::OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString*) {
  if (file == nullptr || extender == nullptr) return generalErrInvalidParameter;
  if (open) return generalErrInvalidParameter;
  BrmResult result = document.Init(file);
  if (result == NO_ERROR) result = OpenDocument(file, extender, password);
  open = result == NO_ERROR;
  return result;
}

BrmResult DFileOnlyModel::CloseFile() {
  if (!open) return NO_ERROR;
  open = false;
  return CloseDocument();
}

BrmResult DFileOnlyModel::GetFileSignature(FileSignature* signature) {
  if (signature == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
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
  std::string target;
  BrmResult result = file_replace_path_of(file, &target);
  DFileReplacement replacement;
  if (result == NO_ERROR) result = replacement.Begin(target.c_str());
  if (result == NO_ERROR) result = CopyBytes(&document, replacement.GetFile());
  if (result == NO_ERROR) result = replacement.Commit();
  return result;
}

BrmResult DFileOnlyModel::SaveFileAs(VFile* file, bool deleteOld) {
  BrmResult result = CopyFileAs(file);
  if (result != NO_ERROR) return result;
  VFile old;
  result = old.Init(&document);
  if (result == NO_ERROR) result = document.Init(file);
  if (result == NO_ERROR && deleteOld) result = old.Destroy();
  return result;
}

BrmResult DFileOnlyModel::GetSlideCount(uint16_t* count, bool) {
  if (count == nullptr) return generalErrInvalidParameter;
  if (!open) return generalErrNotInitialized;
  return CountSlides(count);
}

BrmResult DFileOnlyModel::GetSelection(PptSelection* selection) {
  if (selection == nullptr) return generalErrInvalidParameter;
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

DBinaryFileOnlyModel::DBinaryFileOnlyModel() : file(new (std::nothrow) DPowerPointFile()) {}

DBinaryFileOnlyModel::~DBinaryFileOnlyModel() {
  CloseFile();
  delete file;
}

BrmResult DBinaryFileOnlyModel::OpenDocument(VFile* document, IPlatformExtender* extender, VString*) {
  if (file == nullptr) return generalErrMemoryError;
  return file->OpenFile(document, extender);
}

BrmResult DBinaryFileOnlyModel::CloseDocument() { return file->CloseFile(); }

BrmResult DBinaryFileOnlyModel::CountSlides(uint16_t* count) const {
  const unsigned slides = file->SlideList().GetCount();
  *count = static_cast<uint16_t>(slides < 0xFFFF ? slides : 0xFFFF);
  return NO_ERROR;
}

uint32_t DBinaryFileOnlyModel::Checksum() const { return file->Checksum(); }
const char* DBinaryFileOnlyModel::UniqueId() const { return file->UniqueId(); }

}  // namespace lanternarium
