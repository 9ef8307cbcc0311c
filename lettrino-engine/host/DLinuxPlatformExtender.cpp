/*
 * Creates the engine-wide services, keeps the base folder and resolves the names of working files
 * beneath it. Init has to succeed before the services or working files are used; until then the
 * getters return null and InitWorkingFile refuses. Working-file calls meet in the three-argument
 * InitWorkingFile, which makes the folder if needed and checks that it is private before the file
 * object gets its path. Free space is a fixed figure here, and the disk-overflow test builds on
 * it.
 */
#include "lettrino-engine/host/DLinuxPlatformExtender.h"

#include <stdio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "lettrino-engine/host/DAppState.h"
#include "package/workfile/WorkingFolder.h"
#include "package/host/ExtenderHelpers.h"
#include "package/host/OverflowCodes.h"
#include "package/host/PrivateFolder.h"
#include "package/messages/DListenerManager.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/DTimerManagerOrla.h"
#include "platform/core/DeviceFolders.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace lettrino {

namespace {

constexpr BrmResult kRenameFailed = 0xFFFFFFFF;

// Returns malloc'd memory that the caller frees, or null when there is none. "/a" and "b" need 2 +
// 1 + 1 + 1 = 5 bytes for "/a/b" and its terminator, which the second copy brings along. A slash
// is put in whatever the folder is, so an empty folder gives "/b".
char* JoinPath(const char* folder, const char* name) {
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(name);
  char* joined = static_cast<char*>(std::malloc(folderLength + 1 + nameLength + 1));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, folder, folderLength);
  joined[folderLength] = '/';
  std::memcpy(joined + folderLength + 1, name, nameLength + 1);
  return joined;
}

// A malloc'd copy of the path a file object names.
BrmResult CopyFilePath(const VFile& file, char** out) {
  *out = nullptr;
  // The first call asks only for the length and the second fills a buffer of that size plus the
  // terminator. The out pointer is cleared beforehand, so after a failure callers can test it or
  // pass it to free.
  unsigned length = 0;
  BrmResult result = file.GetFileInfo(nullptr, nullptr, &length, nullptr);
  if (result != NO_ERROR) return result;
  char* path = static_cast<char*>(std::malloc(length + 1));
  if (path == nullptr) return generalErrMemoryError;
  result = file.GetFileInfo(path, nullptr);
  if (result != NO_ERROR) {
    std::free(path);
    return result;
  }
  *out = path;
  return NO_ERROR;
}

}  // namespace

// Frees what Init made, including after an Init that stopped halfway, since the members start as
// null. The resource manager is lent and is left alone. The base folder comes from strdup and so
// needs free, not delete.
DLinuxPlatformExtender::~DLinuxPlatformExtender() {
  delete listenerManager;
  delete appState;
  delete timerManager;
  std::free(baseWorkingDirectory);
}

// Each service is stored in its member as soon as it exists, so an early return leaves nothing for
// the caller to undo; the destructor clears it up.
BrmResult DLinuxPlatformExtender::Init(DResourceManager* resources) {
  timerManager = new (std::nothrow) DTimerManagerOrla("Lettrino");
  if (timerManager == nullptr) return generalErrMemoryError;
  listenerManager = new (std::nothrow) DListenerManager();
  if (listenerManager == nullptr) return generalErrMemoryError;
  appState = new (std::nothrow) DAppState();
  if (appState == nullptr) return generalErrMemoryError;
  resourceManager = resources;
  char* base = ::strdup(BrmWorkFolder());
  if (base == nullptr) return generalErrMemoryError;
  std::free(baseWorkingDirectory);
  baseWorkingDirectory = base;
  return NO_ERROR;
}

BrmResult DLinuxPlatformExtender::SetBaseWorkingDirectory(const uint16_t* path) {
  static const uint16_t kEmpty[] = {0};
  VString text;
  BrmResult result = text.Copy(path != nullptr ? path : kEmpty, VString::kEncodingUTF16LE);
  if (result == NO_ERROR) result = text.Convert(VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  // The new copy is made before the old base is released. Text conversion or memory can fail up to
  // here, and the previous folder is then still in force.
  char* base = ::strdup(text.GetNarrowStringPointer());
  if (base == nullptr) return generalErrMemoryError;
  std::free(baseWorkingDirectory);
  baseWorkingDirectory = base;
  return NO_ERROR;
}

const char* DLinuxPlatformExtender::GetAppWorkingDir() { return "Lettrino"; }

BrmResult DLinuxPlatformExtender::GetWorkingDirPath(const char* name, char** out) {
  if (name == nullptr || out == nullptr) return generalErrInvalidParameter;
  *out = JoinPath(baseWorkingDirectory != nullptr ? baseWorkingDirectory : "", name);
  return *out != nullptr ? NO_ERROR : generalErrMemoryError;
}

BrmResult DLinuxPlatformExtender::InitWorkingFile(VFile* file, const char* folder, const char* name) {
  // A missing base is refused here, whereas GetWorkingDirPath treats it as an empty one.
  if (file == nullptr || folder == nullptr || name == nullptr || baseWorkingDirectory == nullptr) {
    return linuxUtilsErrInvalidParam;
  }
  char* folderPath = JoinPath(baseWorkingDirectory, folder);
  if (folderPath == nullptr) return generalErrMemoryError;
  BrmResult result = FileExists(folderPath) ? NO_ERROR : CreateDirectory(folderPath, true);
  // Runs for a folder that was already there as well as for one just made. It has to come before
  // the file gets its path, because decrypted documents are written there.
  if (result == NO_ERROR && !IsPrivateFolder(folderPath)) result = linuxUtilsErrInvalidWorkingPath;
  char* filePath = result == NO_ERROR ? JoinPath(folderPath, name) : nullptr;
  if (result == NO_ERROR && filePath == nullptr) result = generalErrMemoryError;
  if (result == NO_ERROR) result = file->Init(filePath);
  std::free(filePath);
  std::free(folderPath);
  return result;
}

void DLinuxPlatformExtender::CleanWorkingDirectory() {
  char* folder = nullptr;
  // Cleaning is best effort: when no path can be built the call returns without a word.
  if (GetWorkingDirPath(GetAppWorkingDir(), &folder) != NO_ERROR) return;
  RemoveStaleWorkingFiles(folder, std::time(nullptr));
  std::free(folder);
}

void DLinuxPlatformExtender::SetDefaultTextFormat(ltn_file_format_type format) {
  if (format >= LTN_FORMAT_TEXT && format <= LTN_FORMAT_TEXT_UTF16_BE) defaultTextFormat = LTN_FORMAT_TEXT;
}

DListenerManager* DLinuxPlatformExtender::GetListenerManager() { return listenerManager; }
DAppState* DLinuxPlatformExtender::GetAppState() { return appState; }
DResourceManager* DLinuxPlatformExtender::GetResourceManager() { return resourceManager; }
ITimerManager* DLinuxPlatformExtender::GetTimerManager() { return timerManager; }
// The extender is its own checker, so the pointer is borrowed and lives only as long as this
// object.
IFreeSpaceChecker* DLinuxPlatformExtender::GetFreeSpaceChecker() { return this; }

BrmResult DLinuxPlatformExtender::CreateVFileStream(VFileStream** out) { return NewExtenderStream(out); }

BrmResult DLinuxPlatformExtender::CreateVZLibStream(VZlibStream** out) { return NewExtenderStream(out); }

// Fixes the folder to the application's own and passes the result through
// ExtenderWorkingFileResult, so callers of this overload may see other codes than those of the
// three-argument one.
BrmResult DLinuxPlatformExtender::InitWorkingFile(VFile* file, const char* name) {
  return ExtenderWorkingFileResult(InitWorkingFile(file, GetAppWorkingDir(), name));
}

// A working file counts as in use when it holds at least one byte; a missing or empty one does
// not. The flag is written only on success, so callers must look at the result first.
BrmResult DLinuxPlatformExtender::WorkingFileInUse(VFile* file, bool* inUse) {
  if (file == nullptr || inUse == nullptr) return generalErrInvalidParameter;
  bool exists = false;
  BrmResult result = file->Exists(&exists);
  if (result != NO_ERROR) return result;
  if (!exists) {
    *inUse = false;
    return NO_ERROR;
  }
  bool open = false;
  result = file->IsOpen(&open);
  if (result != NO_ERROR) return result;
  // An open file is asked for its size through its own object; a closed one is measured by path
  // with stat, without opening it. If the file vanishes between the Exists check and stat, the
  // answer is vfileErrFileNotFound.
  if (open) {
    unsigned size = 0;
    result = file->GetFileSize(&size);
    if (result == NO_ERROR) *inUse = size != 0;
    return result;
  }
  char* path = nullptr;
  result = CopyFilePath(*file, &path);
  if (result != NO_ERROR) return result;
  struct stat st;
  const bool known = ::stat(path, &st) == 0;
  std::free(path);
  if (!known) return vfileErrFileNotFound;
  *inUse = st.st_size != 0;
  return NO_ERROR;
}

bool DLinuxPlatformExtender::DoReuseWorkingFiles() { return false; }

BrmResult DLinuxPlatformExtender::RenameWorkingFile(const char* from, const char* to) {
  VFile source;
  VFile target;
  char* sourcePath = nullptr;
  // A source that fails to resolve is not reported at once: its path stays null and the call ends
  // in kRenameFailed. A failure on the target side is returned instead, even if the source failed
  // too.
  if (InitWorkingFile(&source, from) == NO_ERROR) CopyFilePath(source, &sourcePath);
  BrmResult result = InitWorkingFile(&target, to);
  char* targetPath = nullptr;
  if (result == NO_ERROR && CopyFilePath(target, &targetPath) != NO_ERROR) result = wpPlatformExtenderErrMemoryError;
  if (result == NO_ERROR) {
    // Both names resolve into the same folder, so the rename stays within one directory. An
    // existing target file is replaced, as rename does on Linux.
    result = sourcePath != nullptr && std::rename(sourcePath, targetPath) == 0 ? NO_ERROR : kRenameFailed;
  }
  std::free(targetPath);
  std::free(sourcePath);
  return result;
}

ltn_file_format_type DLinuxPlatformExtender::GetDefaultTextFormat() { return defaultTextFormat; }
LineEndingType DLinuxPlatformExtender::GetDefaultLineEnding() { return kLineEndingCrLf; }
VString::EncodeType DLinuxPlatformExtender::GetDefaultNarrowEncodingTypeForTextFile() {
  return VString::kEncodingUTF8;
}

BrmResult DLinuxPlatformExtender::GetFreeDiskSpace(VFile*, uint32_t* bytes) {
  if (bytes == nullptr) return generalErrInvalidParameter;
  *bytes = kReportedFreeBytes;
  return NO_ERROR;
}

bool DLinuxPlatformExtender::IsHeapOverflowError(BrmResult code) { return IsHeapOverflowCode(code); }

bool DLinuxPlatformExtender::IsDiskOverflowError(BrmResult code) {
  uint32_t free = 0;
  // The call is virtual, so a subclass that measures real space changes this verdict too. With the
  // answer given in this class, free is 99999999.
  if (GetFreeDiskSpace(nullptr, &free) != NO_ERROR) free = kReportedFreeBytes;
  return IsDiskOverflowCode(code, free);
}

void DLinuxPlatformExtender::ProfileStart() {}
void DLinuxPlatformExtender::ProfileStop() {}
void DLinuxPlatformExtender::ProfileTraceBegin(const char*) {}
void DLinuxPlatformExtender::ProfileTraceEnd(const char*) {}
void DLinuxPlatformExtender::PasteProgressStart(bool) {}
// The cancel flag is left untouched, so a caller has to set it to false before asking.
void DLinuxPlatformExtender::PasteProgressDialogUpdate(uint32_t, bool*) {}
void DLinuxPlatformExtender::PasteProgressEnd() {}

BrmResult DLinuxPlatformExtender::IsEnoughSpace(uint32_t bytes, bool* enough) {
  return IsEnoughSpaceOn(this, bytes, enough);
}

}  // namespace lettrino
