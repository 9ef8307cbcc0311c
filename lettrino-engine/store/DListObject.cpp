#include "lettrino-engine/store/DListObject.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <new>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {

constexpr unsigned kChangeFileBuffer = 512;
// Type, length, offset, length, type around an entry's data.
constexpr uint32_t kEntryFraming = 10;
constexpr uint32_t kChangePairSize = 8;

struct ChangeFileName {
  uint32_t kind;
  const char* name;
};

constexpr ChangeFileName kChangeFileNames[] = {
    {1, "stsh.brm"},           {15, "sttbfffn.brm"},         {21, "sttbfbkmk.brm"},
    {37, "sttbfAtnbkmk.brm"},  {73, "plcfLst.brm"},          {74, "plcfLfo.brm"},
    {91, "sttbfListNames.brm"}, {94, "customLvl.brm"},       {112, "xmlCommentStrTbl.brm"},
    {113, "xmlBookmarkStrTbl.brm"}, {120, "authors.brm"},
};

// End of file inside a record means a damaged change file.
BrmResult Damaged(BrmResult result) { return result == vfileErrEOF ? wdmErrUnknown : result; }

}  // namespace

DListObject::~DListObject() { delete changeFile; }

const char* DListObject::GetChangeFileName(uint32_t kind) {
  for (const ChangeFileName& entry : kChangeFileNames)
    if (entry.kind == kind) return entry.name;
  return nullptr;
}

BrmResult DListObject::Load(const DataLoadParams* params, uint32_t kind) {
  if (params == nullptr) return generalErrNULLPointer;
  extender = params->extender;
  prefix = params->workingFilePrefix;
  genericChange = params->genericChange;
  dataKind = kind;
  return NO_ERROR;
}

BrmResult DListObject::GetChangeNumbers(uint32_t* current, uint32_t* count) const {
  const DWordState* state = genericChange != nullptr ? genericChange->GetWordState() : nullptr;
  if (state == nullptr) return generalErrNotInitialized;
  *current = state->GetCurrentChangeNumber();
  *count = state->GetChangeCount();
  return NO_ERROR;
}

BrmResult DListObject::OpenChangeFile(bool create) {
  const char* name = GetChangeFileName(dataKind);
  if (name == nullptr) return NO_ERROR;
  if (extender == nullptr) return generalErrNotInitialized;
  if (changeFile == nullptr) changeFile = new (std::nothrow) VFile;
  if (changeFile == nullptr) return wdmErrMemoryError;
  BrmResult result = OpenWorkingFile(extender, changeFile, name, prefix, create);
  bool open = false;
  if (result == NO_ERROR) result = changeFile->IsOpen(&open);
  if (result != NO_ERROR || !open) return result;
  result = changeFile->SetBufferSize(kChangeFileBuffer);
  if (result == NO_ERROR) fileOpen = true;
  return result;
}

BrmResult DListObject::LoadChangeFile(uint32_t changeNumber) {
  if (GetChangeFileName(dataKind) == nullptr) return NO_ERROR;
  BrmResult result = OpenChangeFile(false);
  if (result == NO_ERROR && fileOpen) result = SeekToChange(changeNumber);
  tracking = true;
  return result;
}

BrmResult DListObject::SeekToChange(uint32_t changeNumber) {
  BrmResult result = changeFile->Seek(0u);
  if (result != NO_ERROR || changeNumber == 0) return result;
  while (true) {
    uint32_t number = 0;
    uint32_t count = 0;
    result = changeFile->ReadUInt32(&number);
    if (result == NO_ERROR && number >= changeNumber) return StepBack(4);
    if (result == NO_ERROR) result = changeFile->ReadUInt32(&count);
    for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
      int8_t type = 0;
      uint16_t length = 0;
      result = changeFile->ReadInt8(&type);
      if (result == NO_ERROR) result = changeFile->ReadUInt16(&length);
      if (result == NO_ERROR && length < 4) return wdmErrUnknown;
      if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, length + 3);
    }
    if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, kChangePairSize);
    // The end of the file ends the search: the position is the end.
    if (result == vfileErrEOF) return changeFile->Seek(VFile::kFromEnd, 0);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DListObject::StepBack(uint32_t bytes) {
  unsigned position = 0;
  BrmResult result = changeFile->Tell(&position);
  if (result != NO_ERROR) return result;
  if (position < bytes) return wdmErrUnknown;
  return changeFile->Seek(position - bytes);
}

BrmResult DListObject::UpdateActiveChange(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (GetChangeFileName(dataKind) == nullptr) return NO_ERROR;
  if (data == nullptr && length > 0) return generalErrNULLPointer;
  if (length > UINT16_MAX - 4) return generalErrInvalidParameter;
  BrmResult result = fileOpen ? NO_ERROR : OpenChangeFile(true);
  if (result != NO_ERROR) return result;
  if (entryCount == 0) {
    unsigned position = 0;
    result = changeFile->Tell(&position);
    if (result == NO_ERROR) recordPosition = position;
    if (result == NO_ERROR) result = changeFile->WriteUInt32(kPlaceholder);
    if (result == NO_ERROR) result = changeFile->WriteUInt32(kPlaceholder);
  }
  const auto framed = static_cast<uint16_t>(length + 4);
  if (result == NO_ERROR) result = changeFile->WriteInt8(type);
  if (result == NO_ERROR) result = changeFile->WriteUInt16(framed);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(offset);
  unsigned written = 0;
  if (result == NO_ERROR && length > 0) result = changeFile->Write(length, data, &written);
  if (result == NO_ERROR) result = changeFile->WriteUInt16(framed);
  if (result == NO_ERROR) result = changeFile->WriteInt8(type);
  if (result == NO_ERROR) ++entryCount;
  return result;
}

BrmResult DListObject::StartChange() {
  if (!fileOpen) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  BrmResult result = GetChangeNumbers(&current, &count);
  if (result != NO_ERROR || current == count) return result;
  return TruncateChangeFile();
}

BrmResult DListObject::EndChange() {
  BrmResult result = NO_ERROR;
  if (entryCount > 0 && tracking && fileOpen) {
    uint32_t current = 0;
    uint32_t count = 0;
    unsigned end = 0;
    result = GetChangeNumbers(&current, &count);
    if (result == NO_ERROR) result = changeFile->Tell(&end);
    if (result == NO_ERROR) result = changeFile->Seek(recordPosition);
    if (result == NO_ERROR) result = changeFile->WriteUInt32(current);
    if (result == NO_ERROR) result = changeFile->WriteUInt32(entryCount);
    if (result == NO_ERROR) result = changeFile->Seek(end);
    if (result == NO_ERROR) result = changeFile->WriteUInt32(entryCount);
    if (result == NO_ERROR) result = changeFile->WriteUInt32(current);
  }
  entryCount = 0;
  return result;
}

BrmResult DListObject::ReadEntryBackward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data) {
  int8_t stored = 0;
  BrmResult result = StepBack(3);
  if (result == NO_ERROR) result = changeFile->ReadUInt16(length);
  if (result == NO_ERROR) result = changeFile->ReadInt8(&stored);
  if (result == NO_ERROR && *length < 4) return wdmErrUnknown;
  if (result == NO_ERROR) result = StepBack(*length + 3u);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(offset);
  *length = static_cast<uint16_t>(*length - 4);
  if (result == NO_ERROR && (*data = new (std::nothrow) char[*length + 1u]) == nullptr) result = wdmErrMemoryError;
  unsigned got = 0;
  if (result == NO_ERROR && *length > 0) result = changeFile->Read(*length, *data, &got);
  if (result == NO_ERROR && got != *length) result = wdmErrUnknown;
  if (result == NO_ERROR) result = StepBack(*length + 7u);
  *type = static_cast<ChangeType>(stored);
  return Damaged(result);
}

BrmResult DListObject::ReadEntryForward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data) {
  int8_t stored = 0;
  BrmResult result = changeFile->ReadInt8(&stored);
  if (result == NO_ERROR) result = changeFile->ReadUInt16(length);
  if (result == NO_ERROR && *length < 4) return wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->ReadUInt32(offset);
  if (result == NO_ERROR) *length = static_cast<uint16_t>(*length - 4);
  if (result == NO_ERROR && (*data = new (std::nothrow) char[*length + 1u]) == nullptr) result = wdmErrMemoryError;
  unsigned got = 0;
  if (result == NO_ERROR && *length > 0) result = changeFile->Read(*length, *data, &got);
  if (result == NO_ERROR && got != *length) result = wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, 3);
  *type = static_cast<ChangeType>(stored);
  return Damaged(result);
}

BrmResult DListObject::Revert(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (type == kInserted || type == kInsertedExtended) {
    BrmResult result = RemoveEntryAtOffset(offset, length);
    return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
  }
  if (type == kRemoved || type == kRemovedExtended) {
    BrmResult result = GetCount() == 0 ? UnClear(type) : NO_ERROR;
    return result == NO_ERROR ? InsertEntryAtOffset(offset, length, data) : result;
  }
  return NO_ERROR;
}

BrmResult DListObject::Reapply(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (type == kRemoved || type == kRemovedExtended) {
    BrmResult result = RemoveEntryAtOffset(offset, length);
    return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
  }
  if (type == kInserted || type == kInsertedExtended) {
    BrmResult result = GetCount() == 0 ? UnClear(type) : NO_ERROR;
    return result == NO_ERROR ? InsertEntryAtOffset(offset, length, data) : result;
  }
  return NO_ERROR;
}

BrmResult DListObject::Undo() {
  if (!tracking || !fileOpen) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  BrmResult result = GetChangeNumbers(&current, &count);
  unsigned position = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  if (result != NO_ERROR || position < 2 * kChangePairSize || current == 0) return result;
  uint32_t number = 0;
  result = changeFile->Seek(position - 4);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&number);
  if (result != NO_ERROR) return Damaged(result);
  if (number != current - 1) return NO_ERROR;
  uint32_t entries = 0;
  result = StepBack(kChangePairSize);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entries);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&number);
  if (result == NO_ERROR) result = StepBack(kChangePairSize);
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    ChangeType type = kInserted;
    uint32_t offset = 0;
    uint16_t length = 0;
    char* data = nullptr;
    result = ReadEntryBackward(&type, &offset, &length, &data);
    if (result == NO_ERROR) result = Revert(type, offset, length, data);
    delete[] data;
  }
  if (result == NO_ERROR) result = StepBack(kChangePairSize);
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, kChangePairSize);
  if (result == NO_ERROR) result = StepBack(kChangePairSize);
  return Damaged(result);
}

BrmResult DListObject::Redo() {
  if (!tracking || !fileOpen) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  BrmResult result = GetChangeNumbers(&current, &count);
  unsigned position = 0;
  unsigned size = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  if (result == NO_ERROR) result = changeFile->GetFileSize(&size);
  if (result != NO_ERROR || uint64_t{position} + kChangePairSize > size) return result;
  uint32_t number = 0;
  result = changeFile->ReadUInt32(&number);
  if (result == NO_ERROR) result = changeFile->Seek(position);
  if (result != NO_ERROR || number != current) return Damaged(result);
  uint32_t entries = 0;
  result = changeFile->ReadUInt32(&number);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entries);
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    ChangeType type = kInserted;
    uint32_t offset = 0;
    uint16_t length = 0;
    char* data = nullptr;
    result = ReadEntryForward(&type, &offset, &length, &data);
    if (result == NO_ERROR) result = Reapply(type, offset, length, data);
    delete[] data;
  }
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, kChangePairSize);
  return Damaged(result);
}

BrmResult DListObject::FlushChangeFile() { return fileOpen ? changeFile->FlushBuffer() : NO_ERROR; }

BrmResult DListObject::ResetChangeFile() {
  if (!fileOpen) return NO_ERROR;
  BrmResult result = changeFile->SetFileSize(0);
  return result == NO_ERROR ? changeFile->Seek(0u) : result;
}

BrmResult DListObject::TruncateChangeFile() { return fileOpen ? TruncateFile(changeFile) : NO_ERROR; }

BrmResult DListObject::UnLoad(bool remove) {
  if (!fileOpen) return NO_ERROR;
  fileOpen = false;
  return CloseWorkingFile(extender, changeFile, remove);
}

}  // namespace lettrino
