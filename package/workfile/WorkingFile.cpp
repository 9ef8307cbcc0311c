/*
 * Manages working files by name, binding a VFile through the extender and then creating, opening,
 * closing, emptying or deleting it. Creating and opening share one binding step, which checks the
 * joined name before the extender sees it. New files go through CreatePrivateFile, which leaves
 * the VFile closed, so opening is a separate step after it.
 */
#include "package/workfile/WorkingFile.h"

#include <cstring>

#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/PrivateFile.h"
#include "platform/core/VFile.h"

namespace {

// prefix followed by name, when that is a plain file name below the limit.
BrmResult JoinWorkingFileName(const char* name, const char* prefix, char (&joined)[kWorkingFileNameLimit]) {
  if (!name) return generalErrInvalidParameter;
  if (!prefix) prefix = "";
  const size_t prefixLength = std::strlen(prefix);
  const size_t nameLength = std::strlen(name);
  // A sum of 63 is the longest accepted, which leaves one byte for the terminator that the second
  // copy brings along.
  if (prefixLength + nameLength == 0 || prefixLength + nameLength >= kWorkingFileNameLimit)
    return generalErrInvalidParameter;
  std::memcpy(joined, prefix, prefixLength);
  std::memcpy(joined + prefixLength, name, nameLength + 1);
  // Tests the joined text, because parts can form a forbidden name only together: prefix "." and
  // name "." give "..".
  if (std::strchr(joined, '/') || std::strcmp(joined, ".") == 0 || std::strcmp(joined, "..") == 0)
    return generalErrInvalidParameter;
  return NO_ERROR;
}

BrmResult BindWorkingFile(IPlatformModelExtender* extender, VFile* file, const char* name, const char* prefix) {
  if (!extender || !file) return generalErrInvalidParameter;
  char joined[kWorkingFileNameLimit];
  const BrmResult result = JoinWorkingFileName(name, prefix, joined);
  if (result != NO_ERROR) return result;
  return extender->InitWorkingFile(file, joined);
}

// Opens the file if needed, empties it and closes it; the file is closed whatever fails.
BrmResult EmptyAndClose(VFile* file) {
  bool open = false;
  BrmResult result = file->IsOpen(&open);
  if (result == NO_ERROR && !open) result = file->Open(VFile::kReadWrite);
  if (result == NO_ERROR) result = file->SetFileSize(0);
  const BrmResult closed = file->Close();
  return result != NO_ERROR ? result : closed;
}

}  // namespace

BrmResult CreateWorkingFile(IPlatformModelExtender* extender, VFile* file, const char* name, const char* prefix) {
  const BrmResult result = BindWorkingFile(extender, file, name, prefix);
  if (result != NO_ERROR) return result;
  return CreatePrivateFile(file);
}

BrmResult OpenWorkingFile(IPlatformModelExtender* extender, VFile* file, const char* name, const char* prefix,
                          bool create) {
  BrmResult result = BindWorkingFile(extender, file, name, prefix);
  if (result == NO_ERROR && create) result = CreatePrivateFile(file);
  if (result == NO_ERROR) result = file->Open(VFile::kReadWrite);
  // A file that isn't there is reported as success, so the result alone doesn't tell whether the
  // VFile is open.
  return result == vfileErrFileNotFound ? NO_ERROR : result;
}

BrmResult CloseWorkingFile(IPlatformModelExtender* extender, VFile* file, bool discard) {
  if (!file || (discard && !extender)) return generalErrInvalidParameter;
  bool exists = false;
  const BrmResult result = file->Exists(&exists);
  // A failed query leaves here with its error, a missing file with NO_ERROR.
  if (result != NO_ERROR || !exists) return result;
  if (!discard) return file->Close();
  if (extender->DoReuseWorkingFiles()) return EmptyAndClose(file);
  // Closed before it is deleted, and deleted even when the close fails.
  const BrmResult closed = file->Close();
  const BrmResult destroyed = file->Destroy();
  return closed != NO_ERROR ? closed : destroyed;
}

BrmResult TruncateFile(VFile* file) {
  if (!file) return NO_ERROR;
  unsigned position = 0;
  unsigned size = 0;
  BrmResult result = file->Tell(&position);
  if (result == NO_ERROR) result = file->GetFileSize(&size);
  // Only shortens: position 100 in a 250-byte file cuts it to 100, while position 300 changes
  // nothing.
  if (result == NO_ERROR && position < size) result = file->SetFileSize(position);
  return result;
}
