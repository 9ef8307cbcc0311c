// Test support: the platform extender of the word engine's tests, the package tests' extender with the
// word operations. Working files live in the private folder the test gives (mode 0700); the free space it
// reports is set by the test; a listener manager of its own; an application state, a timer manager and a
// resource manager only when the test lends them (a recording one, RecordingResourceManager.h); paste
// progress and profiling marks do nothing.
#pragma once

#include <string>

#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/tests/FakeExtender.h"

namespace lettrino::test {

class FakeExtender : public officina::test::BasicFakeExtender<IPlatformExtender> {
 public:
  // This system's extender always reports this many free bytes.
  static constexpr uint32_t kDefaultFreeSpace = 99999999;

  explicit FakeExtender(const std::string& folder, bool reuse = false);
  FakeExtender(const FakeExtender&) = delete;
  FakeExtender& operator=(const FakeExtender&) = delete;
  virtual ~FakeExtender();

  void SetFreeSpace(uint32_t bytes) { freeSpace.freeBytes = bytes; }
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
  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override;
  BrmResult RenameWorkingFile(const char* from, const char* to) override;
  ltn_file_format_type GetDefaultTextFormat() override { return static_cast<ltn_file_format_type>(7); }
  LineEndingType GetDefaultLineEnding() override { return kLineEndingCrLf; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override { return VString::kEncodingUTF8; }
  bool IsHeapOverflowError(BrmResult code) override;
  void ProfileStart() override {}
  void ProfileStop() override {}
  void ProfileTraceBegin(const char*) override {}
  void ProfileTraceEnd(const char*) override {}
  void PasteProgressStart(bool) override {}
  void PasteProgressDialogUpdate(uint32_t percent, bool* cancel) override;
  void PasteProgressEnd() override {}

 private:
  lettrino::DResourceManager* resources = nullptr;
  ITimerManager* timers = nullptr;
  lettrino::DAppState* appState = nullptr;
  DListenerManager listeners;
};

// The same with working files kept, emptied, for reuse.
class ReusingExtender final : public FakeExtender {
 public:
  explicit ReusingExtender(const std::string& folder) : FakeExtender(folder, true) {}
};

}  // namespace lettrino::test
