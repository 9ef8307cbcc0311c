/*
 * Owns the engine's services and turns working-file names into paths under a replaceable base
 * folder. Init creates the services and copies the first base; until it has run, the service
 * getters return null. Every working-file call goes through one path builder and one folder check,
 * so a file object is bound only after its folder has been found private. The space queries all
 * rest on one constant instead of a measurement. Lifetime is by reference count, and the last
 * Release tears everything down.
 */
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "lanternarium-engine/host/DAppState.h"
#include "lanternarium-engine/host/DOrlaResourceManager.h"
#include "package/host/ExtenderHelpers.h"
#include "package/host/OverflowCodes.h"
#include "package/host/PrivateFolder.h"
#include "package/messages/DListenerManager.h"
#include "package/workfile/WorkingFolder.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/DTimerManagerOrla.h"
#include "platform/core/DeviceFolders.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

constexpr char kAppWorkingDir[] = "Lanternarium";
constexpr char kTimerName[] = "Lanternarium";

// Allocates with malloc because the results are released with free, both the base folder kept here
// and the paths handed to callers. Gives null when memory runs out.
char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// The path a file object names.
BrmResult PathOf(const VFile& file, std::string* path) {
  // Asks twice: the first call yields only the length, the second fills a buffer one larger for
  // the terminator. The resize then drops that terminator, so that appending to or comparing the
  // string works as expected.
  unsigned length = 0;
  BrmResult result = file.GetFileInfo(nullptr, nullptr, &length, nullptr);
  if (result != NO_ERROR) return result;
  path->assign(length + 1, '\0');
  result = file.GetFileInfo(&(*path)[0], nullptr);
  if (result == NO_ERROR) path->resize(std::strlen(path->c_str()));
  return result;
}

}  // namespace

// Private, so an extender must live on the heap and end through Release. The scroll-bar manager is
// not deleted because it is only borrowed from Init's caller, while the factory gives back the
// reference Init took.
DOrlaPlatformExtender::~DOrlaPlatformExtender() {
  delete listenerManager;
  delete appState;
  delete timerManager;
  delete resourceManager;
  std::free(baseWorkingDirectory);
  if (classFactory != nullptr) classFactory->Release();
}

// A failure part-way leaves the services made so far in their members; the caller still has to
// call Release, and the destructor accepts the null ones.
BrmResult DOrlaPlatformExtender::Init(ILinuxClassFactory* factory, DOrlaScrollbarManager* scrollbars) {
  scrollbarManager = scrollbars;
  if (factory != nullptr && classFactory == nullptr) {
    classFactory = factory;
    classFactory->AddRef();
  }
  timerManager = new (std::nothrow) DTimerManagerOrla(kTimerName);
  if (timerManager == nullptr) return generalErrMemoryError;
  listenerManager = new (std::nothrow) DListenerManager();
  if (listenerManager == nullptr) return generalErrMemoryError;
  appState = new (std::nothrow) DAppState();
  if (appState == nullptr) return generalErrMemoryError;
  // The application state is constructed in character-select mode, so caret mode has to be set
  // here.
  appState->SetAppEditMode(DAppState::kEditModeCaretOnly);
  resourceManager = new (std::nothrow) DOrlaResourceManager();
  if (resourceManager == nullptr) return generalErrMemoryError;
  char* base = CopyText(BrmWorkFolder());
  if (base == nullptr) return generalErrMemoryError;
  std::free(baseWorkingDirectory);
  baseWorkingDirectory = base;
  return NO_ERROR;
}

int DOrlaPlatformExtender::AddRef() { return ++referenceCount; }

// The count starts at 1 for the creator, so a lone Release destroys the object. After a return of
// 0 the pointer must not be used.
int DOrlaPlatformExtender::Release() {
  if (referenceCount > 0) --referenceCount;
  if (referenceCount > 0) return referenceCount;
  delete this;
  return 0;
}

ITimerManager* DOrlaPlatformExtender::GetTimerManager() { return timerManager; }

BrmResult DOrlaPlatformExtender::SetBaseWorkingDirectory(const uint16_t* folder) {
  // Stands in for a null folder, so that null takes the same conversion path as an empty text.
  static const uint16_t kEmpty[] = {0};
  VString text;
  BrmResult result = text.SetString(folder != nullptr ? folder : kEmpty, VString::kUnknown,
                                    VString::kEncodingUTF16LE);
  if (result == NO_ERROR) result = text.Convert(VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  char* base = CopyText(text.GetNarrowStringPointer());
  std::free(baseWorkingDirectory);
  baseWorkingDirectory = base;
  return base != nullptr ? NO_ERROR : generalErrMemoryError;
}

const char* DOrlaPlatformExtender::GetAppWorkingDir() { return kAppWorkingDir; }

BrmResult DOrlaPlatformExtender::GetWorkingDirPath(const char* name, char** out) {
  if (name == nullptr || out == nullptr) return generalErrInvalidParameter;
  // A missing base counts as empty, which makes the result "/" followed by the name.
  const std::string path = std::string(baseWorkingDirectory != nullptr ? baseWorkingDirectory : "") + "/" + name;
  *out = CopyText(path.c_str());
  return *out != nullptr ? NO_ERROR : generalErrMemoryError;
}

BrmResult DOrlaPlatformExtender::PrvInitWorkingFile(VFile* file, const char* folder, const char* name) {
  if (file == nullptr || folder == nullptr || name == nullptr) return linuxUtilsErrInvalidParam;
  char* folderPath = nullptr;
  BrmResult result = GetWorkingDirPath(folder, &folderPath);
  // Null arguments were ruled out above, so only a failed allocation can end up here.
  if (result != NO_ERROR) return linuxUtilsErrMemoryError;
  const std::string folderText(folderPath);
  std::free(folderPath);
  // The working folder is this user's alone: made 0700 (with its parents) when missing, and refused
  // when it is a link, not a folder, someone else's or open to others.
  if (!FileExists(folderText.c_str())) {
    result = CreateDirectory(folderText.c_str(), true);
    if (result != NO_ERROR) return result;
  }
  // Checked on every call, also right after creation, since the folder's mode, owner or type may
  // have changed since the last file was bound.
  if (!IsPrivateFolder(folderText.c_str())) return linuxUtilsErrInvalidWorkingPath;
  return file->Init((folderText + "/" + name).c_str());
}

BrmResult DOrlaPlatformExtender::InitWorkingFile(VFile* file, const char* name) {
  // Translates the private helper's codes into the extender's own: a null name, for instance,
  // comes back as wpPlatformExtenderErrInvalidParam.
  return ExtenderWorkingFileResult(PrvInitWorkingFile(file, GetAppWorkingDir(), name));
}

// Both names pass the folder check before anything moves. An existing target is replaced, as
// rename does, and every rename failure is reported with the same access code, a missing source
// included.
BrmResult DOrlaPlatformExtender::RenameWorkingFile(const char* from, const char* to) {
  VFile source;
  VFile target;
  std::string sourcePath;
  std::string targetPath;
  BrmResult result = InitWorkingFile(&source, from);
  if (result == NO_ERROR) result = InitWorkingFile(&target, to);
  if (result == NO_ERROR) result = PathOf(source, &sourcePath);
  if (result == NO_ERROR) result = PathOf(target, &targetPath);
  if (result != NO_ERROR) return result;
  return std::rename(sourcePath.c_str(), targetPath.c_str()) == 0 ? NO_ERROR : vfileErrFileAccesDenied;
}

void DOrlaPlatformExtender::CleanWorkingDirectory() {
  char* folder = nullptr;
  // Cleaning is best effort: without a path nothing is removed and the caller is not told.
  if (GetWorkingDirPath(GetAppWorkingDir(), &folder) != NO_ERROR) return;
  RemoveStaleWorkingFiles(folder, std::time(nullptr));
  std::free(folder);
}

BrmResult DOrlaPlatformExtender::CreateVFileStream(VFileStream** out) { return NewExtenderStream(out); }

BrmResult DOrlaPlatformExtender::CreateVZLibStream(VZlibStream** out) { return NewExtenderStream(out); }

BrmResult DOrlaPlatformExtender::CreateOleStreamStream(IBrmOleStreamStream** out) {
  if (out == nullptr) return ssPlatformExtenderErrInvalidParam;
  // Having no factory is reported with the memory code, since no stream can be made.
  if (classFactory == nullptr) return ssPlatformExtenderErrMemoryError;
  return classFactory->GetInstance(kClassIdOleStream, reinterpret_cast<void**>(out));
}

BrmResult DOrlaPlatformExtender::GetFreeDiskSpace(VFile*, uint32_t* bytes) {
  if (bytes == nullptr) return generalErrInvalidParameter;
  *bytes = kReportedFreeBytes;
  return NO_ERROR;
}

bool DOrlaPlatformExtender::IsHeapOverflowError(BrmResult code) { return IsHeapOverflowCode(code); }

bool DOrlaPlatformExtender::IsDiskOverflowError(BrmResult code) {
  // Some codes count as disk overflow only when little space is free. With the constant figure
  // those stay false, as 0x07370109 does.
  uint32_t free = kReportedFreeBytes;
  GetFreeDiskSpace(nullptr, &free);
  return IsDiskOverflowCode(code, free);
}

BrmResult DOrlaPlatformExtender::IsEnoughSpace(uint32_t bytes, bool* enough) {
  // Measured against the constant: 99999999 bytes are enough, 100000000 are not.
  return IsEnoughSpaceOn(this, bytes, enough);
}

}  // namespace lanternarium
