// Test support: the platform extender of the word store's tests. Working files live in the private
// folder the test gives (mode 0700); the free space it reports is set by the test; an application
// state, a timer manager and a resource manager only when the test lends them (a
// recording one, RecordingResourceManager.h); paste progress and profiling marks do nothing.
#pragma once

#include <string>

#include "package/host/IFreeSpaceChecker.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"

namespace lettrino::test {

class FakeExtender : public IPlatformExtender, public IFreeSpaceChecker {
 public:
  // This system's extender always reports this many free bytes.
  static constexpr uint32_t kDefaultFreeSpace = 99999999;

  explicit FakeExtender(const std::string& folder) : folder(folder) {}
  FakeExtender(const FakeExtender&) = delete;
  FakeExtender& operator=(const FakeExtender&) = delete;
  virtual ~FakeExtender() = default;

  void SetFreeSpace(uint32_t bytes) { freeSpace = bytes; }
  // Not owned; null for none.
  void SetResourceManager(lettrino::DResourceManager* manager) { resources = manager; }
  void SetTimerManager(ITimerManager* manager) { timers = manager; }
  void SetAppState(lettrino::DAppState* state) { appState = state; }
  const std::string& Folder() const { return folder; }
  // The path of a working file of that name.
  std::string PathOf(const char* name) const { return folder + "/" + name; }

  DListenerManager* GetListenerManager() override { return &listeners; }
  lettrino::DAppState* GetAppState() override { return appState; }
  lettrino::DResourceManager* GetResourceManager() override { return resources; }
  ITimerManager* GetTimerManager() override { return timers; }
  IFreeSpaceChecker* GetFreeSpaceChecker() override { return this; }
  BrmResult CreateVFileStream(VFileStream** out) override;
  BrmResult CreateVZLibStream(VZlibStream** out) override;
  BrmResult InitWorkingFile(VFile* file, const char* name) override;
  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override;
  bool DoReuseWorkingFiles() override { return false; }
  BrmResult RenameWorkingFile(const char* from, const char* to) override;
  ltn_file_format_type GetDefaultTextFormat() override { return static_cast<ltn_file_format_type>(7); }
  LineEndingType GetDefaultLineEnding() override { return kLineEndingCrLf; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override;
  BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) override;
  bool IsHeapOverflowError(BrmResult code) override;
  bool IsDiskOverflowError(BrmResult code) override;
  void ProfileStart() override {}
  void ProfileStop() override {}
  void ProfileTraceBegin(const char* label) override { (void)label; }
  void ProfileTraceEnd(const char* label) override { (void)label; }
  void PasteProgressStart(bool cancellable) override { (void)cancellable; }
  void PasteProgressDialogUpdate(uint32_t percent, bool* cancel) override;
  void PasteProgressEnd() override {}
  BrmResult IsEnoughSpace(uint32_t bytes, bool* enough) override;

 private:
  std::string folder;
  uint32_t freeSpace = kDefaultFreeSpace;
  lettrino::DResourceManager* resources = nullptr;
  ITimerManager* timers = nullptr;
  lettrino::DAppState* appState = nullptr;
  DListenerManager listeners;
};

// The same with working files kept, emptied, for reuse.
class ReusingExtender : public FakeExtender {
 public:
  using FakeExtender::FakeExtender;
  bool DoReuseWorkingFiles() override { return true; }
};

}  // namespace lettrino::test
