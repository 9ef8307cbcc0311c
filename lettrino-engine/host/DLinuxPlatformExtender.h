// This device's platform extender: the engine-wide services, the working folder "<base>/Lettrino"
// that holds every document's working files, and the device's defaults. The base is the program's
// private per-user folder; the working folder is made with mode 0700 and refused when it is a link,
// not a folder, someone else's or open to others, since it holds decrypted documents.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "package/host/IFreeSpaceChecker.h"
#include "lettrino-engine/host/IPlatformExtender.h"

class DTimerManagerOrla;

namespace lettrino {

class DAppState;
class DResourceManager;

class DLinuxPlatformExtender : public IPlatformExtender, public IFreeSpaceChecker {
 public:
  // The fixed answer of GetFreeDiskSpace.
  static constexpr uint32_t kReportedFreeBytes = 99999999;

  DLinuxPlatformExtender() = default;
  DLinuxPlatformExtender(const DLinuxPlatformExtender&) = delete;
  DLinuxPlatformExtender& operator=(const DLinuxPlatformExtender&) = delete;
  virtual ~DLinuxPlatformExtender();

  // Makes the timer manager, the listener manager and the application state, keeps the resource
  // manager and takes the device's default base folder.
  BrmResult Init(DResourceManager* resources);
  // Replaces the base folder (UTF-16; null counts as empty); the old base stays on failure.
  BrmResult SetBaseWorkingDirectory(const uint16_t* path);
  const char* GetBaseWorkingDirectory() const { return baseWorkingDirectory; }
  // "Lettrino".
  static const char* GetAppWorkingDir();
  // A new malloc'd "<base>/<name>".
  BrmResult GetWorkingDirPath(const char* name, char** out);
  // Points the file at <base>/<folder>/<name>, making the folder when missing. 0x07372502 for a null
  // argument, 0x07372503 when the folder is not private, 0x07372501 when it cannot be made.
  BrmResult InitWorkingFile(VFile* file, const char* folder, const char* name);
  // Removes working files untouched for over 14 days.
  void CleanWorkingDirectory();
  // Only the text formats 7-10 are taken, and each is kept as 7.
  void SetDefaultTextFormat(ltn_file_format_type format);

  DListenerManager* GetListenerManager() override;
  DAppState* GetAppState() override;
  DResourceManager* GetResourceManager() override;
  ITimerManager* GetTimerManager() override;
  IFreeSpaceChecker* GetFreeSpaceChecker() override;
  BrmResult CreateVFileStream(VFileStream** out) override;
  BrmResult CreateVZLibStream(VZlibStream** out) override;
  BrmResult InitWorkingFile(VFile* file, const char* name) override;
  BrmResult WorkingFileInUse(VFile* file, bool* inUse) override;
  bool DoReuseWorkingFiles() override;
  // The result of the rename: 0, or 0xFFFFFFFF when it failed or the source did not resolve.
  BrmResult RenameWorkingFile(const char* from, const char* to) override;
  ltn_file_format_type GetDefaultTextFormat() override;
  LineEndingType GetDefaultLineEnding() override;
  VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() override;
  BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) override;
  bool IsHeapOverflowError(BrmResult code) override;
  bool IsDiskOverflowError(BrmResult code) override;
  void ProfileStart() override;
  void ProfileStop() override;
  void ProfileTraceBegin(const char* label) override;
  void ProfileTraceEnd(const char* label) override;
  void PasteProgressStart(bool cancellable) override;
  void PasteProgressDialogUpdate(uint32_t percent, bool* cancel) override;
  void PasteProgressEnd() override;

  BrmResult IsEnoughSpace(uint32_t bytes, bool* enough) override;

 private:
  DListenerManager* listenerManager = nullptr;
  DTimerManagerOrla* timerManager = nullptr;
  DAppState* appState = nullptr;
  DResourceManager* resourceManager = nullptr;  // lent by the engine
  ltn_file_format_type defaultTextFormat = LTN_FORMAT_TEXT;
  char* baseWorkingDirectory = nullptr;  // malloc
};

}  // namespace lettrino
