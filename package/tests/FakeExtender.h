// The one platform extender of the tests: working files in a folder of the build tree (a new private
// one unless the test names its own), optional reuse of discarded working files, a listener
// manager, and a free-space checker that answers a given amount and counts what it was asked.
// BasicFakeExtender serves any extender interface that derives from IPlatformModelExtender;
// FakeExtender is the models' extender, WordFakeExtender.h the word engine's.
#pragma once

#include <string>
#include <utility>

#include "package/host/ExtenderHelpers.h"
#include "package/host/IFreeSpaceChecker.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

class ITimerManager;

namespace officina::test {

class FakeFreeSpace final : public IFreeSpaceChecker {
 public:
  BrmResult IsEnoughSpace(uint32_t bytes, bool* enough) override {
    if (!enough) return generalErrInvalidParameter;
    ++asked;
    lastAsked = bytes;
    *enough = bytes <= freeBytes;
    return NO_ERROR;
  }
  uint32_t freeBytes = 0xFFFFFFFFu;
  uint32_t lastAsked = 0;
  int asked = 0;
};

template <class Interface>
class BasicFakeExtender : public Interface {
 public:
  BasicFakeExtender() : folder(MakeTempDir()) {}
  explicit BasicFakeExtender(std::string workingFolder) : folder(std::move(workingFolder)) {}
  BasicFakeExtender(const BasicFakeExtender&) = delete;
  BasicFakeExtender& operator=(const BasicFakeExtender&) = delete;
  virtual ~BasicFakeExtender() = default;

  DListenerManager* GetListenerManager() override { return &listeners; }
  ITimerManager* GetTimerManager() override { return timers; }
  IFreeSpaceChecker* GetFreeSpaceChecker() override { return &freeSpace; }
  BrmResult CreateVFileStream(VFileStream** out) override { return NewExtenderStream(out); }
  BrmResult CreateVZLibStream(VZlibStream** out) override { return NewExtenderStream(out); }
  BrmResult InitWorkingFile(VFile* file, const char* name) override {
    if (file == nullptr || name == nullptr) return generalErrNULLPointer;
    return file->Init((folder + "/" + name).c_str());
  }
  bool DoReuseWorkingFiles() override { return reuse; }
  BrmResult GetFreeDiskSpace(VFile*, uint32_t* bytes) override {
    if (bytes == nullptr) return generalErrNULLPointer;
    *bytes = freeSpace.freeBytes;
    return NO_ERROR;
  }
  bool IsHeapOverflowError(BrmResult code) override {
    return code == generalErrMemoryError || code == vfileErrMemoryError || code == wdmErrMemoryError;
  }
  bool IsDiskOverflowError(BrmResult code) override { return code == vfileErrOutOfStorageSpace; }

  std::string folder;
  bool reuse = false;
  FakeFreeSpace freeSpace;
  ITimerManager* timers = nullptr;  // not owned; null for none
  DListenerManager listeners;
};

class FakeExtender final : public BasicFakeExtender<IPlatformModelExtender> {
 public:
  explicit FakeExtender(bool reuseFiles = false) { reuse = reuseFiles; }
  DAppStateBase* GetAppState() override { return nullptr; }
  DResourceManagerBase* GetResourceManager() override { return nullptr; }
};

}  // namespace officina::test
