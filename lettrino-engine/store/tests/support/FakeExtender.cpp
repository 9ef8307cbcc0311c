/*
 * Implements the extender's file operations on real files in the test's folder, reporting failures
 * as result codes, and a paste progress that never asks to cancel.
 */
#include "lettrino-engine/store/tests/support/FakeExtender.h"

#include <cstdio>

#include "platform/core/VFile.h"

namespace lettrino::test {

FakeExtender::FakeExtender(const std::string& folder, bool reuse) : BasicFakeExtender(folder, reuse) {
  freeSpace.freeBytes = kDefaultFreeSpace;
}

FakeExtender::~FakeExtender() = default;

// A working file counts as in use when it exists and is not empty, so one kept but emptied for
// reuse is free. A file found closed is opened just to read its size and closed again; one already
// open stays open.
BrmResult FakeExtender::WorkingFileInUse(VFile* file, bool* inUse) {
  if (file == nullptr || inUse == nullptr) return generalErrNULLPointer;
  *inUse = false;
  bool exists = false;
  BrmResult result = file->Exists(&exists);
  if (result != NO_ERROR || !exists) return result;
  bool open = false;
  file->IsOpen(&open);
  if (!open && (result = file->Open(VFile::kReadOnly)) != NO_ERROR) return result;
  unsigned size = 0;
  result = file->GetFileSize(&size);
  if (!open) file->Close();
  *inUse = size > 0;
  return result;
}

// Both names are relative to the folder. Any failed rename gives the same code, whatever its
// cause.
BrmResult FakeExtender::RenameWorkingFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return generalErrNULLPointer;
  return std::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0 ? NO_ERROR : vfileErrFileNotFound;
}

bool FakeExtender::IsHeapOverflowError(BrmResult code) {
  return code == generalErrMemoryError || code == vfileErrMemoryError || code == wdmErrMemoryError;
}

void FakeExtender::PasteProgressDialogUpdate(uint32_t percent, bool* cancel) {
  (void)percent;
  if (cancel != nullptr) *cancel = false;
}

}  // namespace lettrino::test
