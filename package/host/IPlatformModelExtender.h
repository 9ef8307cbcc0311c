// The door through which a document model and the shared package code reach the device: the
// engine-wide services, the streams the stores need, the working folder that holds every working
// file, and the storage's answers. Each engine's extender implements it (and adds what its own views
// need); models and stores receive it and never own it.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class DAppStateBase;
class DListenerManager;
class DResourceManagerBase;
class IFreeSpaceChecker;
class ITimerManager;
class VFile;
class VFileStream;
class VZlibStream;

class IPlatformModelExtender {
 public:
  // The engine-wide services; the extender owns them (the resource manager may be null).
  virtual DListenerManager* GetListenerManager() = 0;
  virtual DResourceManagerBase* GetResourceManager() = 0;
  virtual ITimerManager* GetTimerManager() = 0;
  virtual DAppStateBase* GetAppState() = 0;
  virtual IFreeSpaceChecker* GetFreeSpaceChecker() = 0;

  // New streams owned by the caller. A null out gives the extender's invalid-parameter code.
  virtual BrmResult CreateVFileStream(VFileStream** out) = 0;
  virtual BrmResult CreateVZLibStream(VZlibStream** out) = 0;

  // Points the file object at the file of that name in the working folder (making the folder when
  // it is missing); the file itself is neither opened nor created.
  virtual BrmResult InitWorkingFile(VFile* file, const char* name) = 0;
  // Whether discarded working files are kept, emptied, for reuse instead of being deleted.
  virtual bool DoReuseWorkingFiles() = 0;

  // Free bytes where the file (or, without one, the working folder) lies.
  virtual BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) = 0;
  // Whether a result code means memory ran out, or storage ran out.
  virtual bool IsHeapOverflowError(BrmResult code) = 0;
  virtual bool IsDiskOverflowError(BrmResult code) = 0;

 protected:
  ~IPlatformModelExtender() = default;
};
