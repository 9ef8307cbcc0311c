// An extender for the package tests: working files in a private folder of the build tree, optional
// reuse of discarded working files, and a free-space checker that answers a given amount.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "package/host/IFreeSpaceChecker.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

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

// The model operations over any extender interface that derives from IPlatformModelExtender.
template <class Interface>
class BasicFakeExtender : public Interface {
 public:
  explicit BasicFakeExtender(bool reuse = false) : BasicFakeExtender(MakeTempDir(), reuse) {}
  // Working files in the given folder (a fuzz target's scratch folder, made without the test support).
  BasicFakeExtender(std::string folder, bool reuse) : folder(std::move(folder)), reuse(reuse) {}

  BrmResult InitWorkingFile(VFile* file, const char* name) override {
    if (!file || !name) return generalErrInvalidParameter;
    return file->Init((folder + "/" + name).c_str());
  }
  bool DoReuseWorkingFiles() override { return reuse; }
  IFreeSpaceChecker* GetFreeSpaceChecker() override { return &freeSpace; }

  DListenerManager* GetListenerManager() override { return nullptr; }
  ITimerManager* GetTimerManager() override { return nullptr; }
  BrmResult CreateVFileStream(VFileStream** out) override { return Create(out); }
  BrmResult CreateVZLibStream(VZlibStream** out) override { return Create(out); }
  BrmResult GetFreeDiskSpace(VFile*, uint32_t* bytes) override {
    if (!bytes) return generalErrInvalidParameter;
    *bytes = freeSpace.freeBytes;
    return NO_ERROR;
  }
  bool IsHeapOverflowError(BrmResult code) override { return code == generalErrMemoryError; }
  bool IsDiskOverflowError(BrmResult code) override { return code == vfileErrOutOfStorageSpace; }

  std::string folder;
  bool reuse;
  FakeFreeSpace freeSpace;
 private:
  template <class Stream>
  static BrmResult Create(Stream** out) {
    if (out == nullptr) return generalErrInvalidParameter;
    *out = new (std::nothrow) Stream();
    return *out != nullptr ? NO_ERROR : generalErrMemoryError;
  }
};

class FakeExtender final : public BasicFakeExtender<IPlatformModelExtender> {
 public:
  using BasicFakeExtender::BasicFakeExtender;
  DAppStateBase* GetAppState() override { return nullptr; }
  DResourceManagerBase* GetResourceManager() override { return nullptr; }
};

}  // namespace officina::test
