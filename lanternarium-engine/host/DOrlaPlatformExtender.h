// The presentation engine's platform extender: the engine-wide services, stream factories and the
// working folder "<base>/Lanternarium" that holds every document's working files. The folder is
// private (0700, this user's, no link); files in it are made with mode 0600. The base is the
// device's work folder until the host sets its own.
#pragma once

#include <cstdint>

#include "lanternarium-engine/host/DAppState.h"
#include "lanternarium-engine/host/DOrlaResourceManager.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "package/host/IFreeSpaceChecker.h"

class DTimerManagerOrla;

namespace lanternarium {


class DOrlaPlatformExtender final : public IPlatformExtender, public IFreeSpaceChecker {
 public:
  // The storage is never measured: this many bytes are always reported free.
  static constexpr uint32_t kReportedFreeBytes = 99999999;

  DOrlaPlatformExtender() = default;
  DOrlaPlatformExtender(const DOrlaPlatformExtender&) = delete;
  DOrlaPlatformExtender& operator=(const DOrlaPlatformExtender&) = delete;

  // Keeps the scroll-bar manager, takes one reference on the factory, creates the timer manager,
  // the listener manager, the application state (caret mode) and the resource manager, and takes
  // the device's work folder as base. 0x07370001 when one cannot be made.
  BrmResult Init(ILinuxClassFactory* factory, DOrlaScrollbarManager* scrollbars);
  // Replaces the base folder (UTF-16; null counts as empty); conversion failures are returned.
  BrmResult SetBaseWorkingDirectory(const uint16_t* folder);
  const char* GetBaseWorkingDirectory() const { return baseWorkingDirectory; }
  // "Lanternarium": the engine's folder under the base.
  static const char* GetAppWorkingDir();
  // A new malloc'd "<base>/<name>" the caller frees.
  BrmResult GetWorkingDirPath(const char* name, char** out);
  // Removes ".brm" and ".doc" files of the working folder modified more than 14 days ago.
  void CleanWorkingDirectory();

  int AddRef() override;
  int Release() override;
  DListenerManager* GetListenerManager() override { return listenerManager; }
  DOrlaResourceManager* GetResourceManager() override { return resourceManager; }
  ITimerManager* GetTimerManager() override;
  DAppState* GetAppState() override { return appState; }
  IFreeSpaceChecker* GetFreeSpaceChecker() override { return this; }
  BrmResult CreateVFileStream(VFileStream** out) override;
  BrmResult CreateVZLibStream(VZlibStream** out) override;
  BrmResult CreateOleStreamStream(IBrmOleStreamStream** out) override;
  BrmResult InitWorkingFile(VFile* file, const char* name) override;
  bool DoReuseWorkingFiles() override { return false; }
  BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) override;
  bool IsHeapOverflowError(BrmResult code) override;
  bool IsDiskOverflowError(BrmResult code) override;
  DOrlaScrollbarManager* GetScrollbarManager() override { return scrollbarManager; }
  ILinuxClassFactory* GetClassFactory() override { return classFactory; }

  // A null flag gives 0x07370004.
  BrmResult IsEnoughSpace(uint32_t bytes, bool* enough) override;
  // Renames a working file to another name in the working folder.
  BrmResult RenameWorkingFile(const char* from, const char* to);
  void ProfileStart() {}
  void ProfileStop() {}
  void ProfileTraceBegin(const char*) {}
  void ProfileTraceEnd(const char*) {}
  void PasteProgressStart(bool) {}
  void PasteProgressDialogUpdate(uint32_t, bool*) {}
  void PasteProgressEnd() {}

 private:
  ~DOrlaPlatformExtender();
  // Binds the file to <base>/<folder>/<name>, making the folder private when missing.
  BrmResult PrvInitWorkingFile(VFile* file, const char* folder, const char* name);

  DListenerManager* listenerManager = nullptr;
  DOrlaScrollbarManager* scrollbarManager = nullptr;
  DTimerManagerOrla* timerManager = nullptr;
  DAppState* appState = nullptr;
  DOrlaResourceManager* resourceManager = nullptr;
  ILinuxClassFactory* classFactory = nullptr;
  int referenceCount = 1;
  char* baseWorkingDirectory = nullptr;  // malloc
};

}  // namespace lanternarium
