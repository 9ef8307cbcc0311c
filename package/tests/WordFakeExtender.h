// The tests' extender as the word engine's extender: what FakeExtender.h gives, and the word
// engine's own parts: an application state, a timer manager and a resource manager only when the
// test lends them, the working files' use and renames, the device's plain-text defaults, and
// profiling marks and paste progress that do nothing.
#pragma once

#include <cstdio>
#include <string>

#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/tests/FakeExtender.h"

namespace officina::test {

class WordFakeExtender : public BasicFakeExtender<IPlatformExtender> {
 public:
  // This system's extender always reports this many free bytes.
  static constexpr uint32_t kDefaultFreeSpace = 99999999;

  WordFakeExtender() { freeSpace.freeBytes = kDefaultFreeSpace; }
  explicit WordFakeExtender(const std::string& workingFolder) : BasicFakeExtender(workingFolder) {
    freeSpace.freeBytes = kDefaultFreeSpace;
  }

  void SetFreeSpace(uint32_t bytes) { freeSpace.freeBytes = bytes; }
  // Not owned; null for none.
  void SetResourceManager(lettrino::DResourceManager* manager) { resources = manager; }
  void SetTimerManager(ITimerManager* manager) { timers = manager; }
  void SetAppState(lettrino::DAppState* state) { appState = state; }
  const std::string& Folder() const { return folder; }
  // The path of a working file of that name.
  std::string PathOf(const char* name) const { return folder + "/" + name; }

  lettrino::DAppState* GetAppState() override { return appState; }
  lettrino::DResourceManager* GetResourceManager() override { return resources; }

  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override {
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
  BrmResult RenameWorkingFile(const char* from, const char* to) override {
    if (from == nullptr || to == nullptr) return generalErrNULLPointer;
    return std::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0 ? NO_ERROR : vfileErrFileNotFound;
  }
  ltn_file_format_type GetDefaultTextFormat() override { return static_cast<ltn_file_format_type>(7); }
  LineEndingType GetDefaultLineEnding() override { return kLineEndingCrLf; }
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override { return VString::kEncodingUTF8; }
  void ProfileStart() override {}
  void ProfileStop() override {}
  void ProfileTraceBegin(const char*) override {}
  void ProfileTraceEnd(const char*) override {}
  void PasteProgressStart(bool) override {}
  void PasteProgressDialogUpdate(uint32_t, bool* cancel) override {
    if (cancel != nullptr) *cancel = false;
  }
  void PasteProgressEnd() override {}

 private:
  lettrino::DResourceManager* resources = nullptr;
  lettrino::DAppState* appState = nullptr;
};

}  // namespace officina::test
