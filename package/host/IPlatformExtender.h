// The one door through which a document engine reaches the device: the engine-wide services, the
// streams the document stores need, the working folder that holds every working file, and the
// device's defaults. The word engine's instance owns one implementation; models and stores receive
// it through their load parameters and never own it.
#pragma once

#include <cstdint>

#include "package/host/LineEndingType.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

class DListenerManager;
class IFreeSpaceChecker;
class ITimerManager;
class VFile;
class VFileStream;
class VZlibStream;

// The word engine's file formats (its interface header gives the values).
enum ltn_file_format_type : uint32_t;

namespace lettrino {
class DAppState;
class DResourceManager;
}  // namespace lettrino

class IPlatformExtender {
 public:
  // The engine-wide services; the extender owns them (the resource manager is lent to it).
  virtual DListenerManager* GetListenerManager() = 0;
  virtual lettrino::DAppState* GetAppState() = 0;
  virtual lettrino::DResourceManager* GetResourceManager() = 0;
  virtual ITimerManager* GetTimerManager() = 0;
  virtual IFreeSpaceChecker* GetFreeSpaceChecker() = 0;

  // New streams owned by the caller. A null out gives 0x07371A02, no memory 0x07371A01.
  virtual BrmResult CreateVFileStream(VFileStream** out) = 0;
  virtual BrmResult CreateVZLibStream(VZlibStream** out) = 0;

  // Points the file object at the file of that name in the working folder (making the folder when
  // it is missing); the file itself is neither opened nor created.
  virtual BrmResult InitWorkingFile(VFile* file, const char* name) = 0;
  // Whether the working file the object names exists and holds data (an empty file is not in use).
  virtual BrmResult WorkingFileInUse(VFile* file, bool* inUse) = 0;
  // Whether discarded working files are kept, emptied, for reuse instead of being deleted.
  virtual bool DoReuseWorkingFiles() = 0;
  // Renames a working file to another name in the working folder.
  virtual BrmResult RenameWorkingFile(const char* from, const char* to) = 0;

  // The device's defaults for plain-text documents.
  virtual ltn_file_format_type GetDefaultTextFormat() = 0;
  virtual LineEndingType GetDefaultLineEnding() = 0;
  virtual VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() = 0;

  // Free bytes where the file (or, without one, the working folder) lies.
  virtual BrmResult GetFreeDiskSpace(VFile* file, uint32_t* bytes) = 0;
  // Whether a result code means memory ran out, or storage ran out.
  virtual bool IsHeapOverflowError(BrmResult code) = 0;
  virtual bool IsDiskOverflowError(BrmResult code) = 0;

  // Profiling marks and paste progress; devices without them do nothing.
  virtual void ProfileStart() = 0;
  virtual void ProfileStop() = 0;
  virtual void ProfileTraceBegin(const char* label) = 0;
  virtual void ProfileTraceEnd(const char* label) = 0;
  virtual void PasteProgressStart(bool cancellable) = 0;
  virtual void PasteProgressDialogUpdate(uint32_t percent, bool* cancel) = 0;
  virtual void PasteProgressEnd() = 0;

 protected:
  ~IPlatformExtender() = default;
};
