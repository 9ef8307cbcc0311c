// The word engine's door to the device: what every model sees (IPlatformModelExtender) and what the
// word engine adds: its own application state and resource manager, the working files' names in
// use, the device's defaults for plain-text documents, profiling marks and paste progress. The
// engine's instance owns one implementation; models and stores receive it through their load
// parameters and never own it.
#pragma once

#include <cstdint>

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/host/DResourceManager.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/host/LineEndingType.h"
#include "platform/core/VString.h"

// The word engine's file formats (its interface header gives the values).
enum ltn_file_format_type : uint32_t;

class IPlatformExtender : public IPlatformModelExtender {
 public:
  // The word engine's own state and texts (the resource manager is lent to the extender).
  lettrino::DAppState* GetAppState() override = 0;
  lettrino::DResourceManager* GetResourceManager() override = 0;

  // Whether the working file the object names exists and holds data (an empty file is not in use).
  virtual BrmResult WorkingFileInUse(VFile* file, bool* inUse) = 0;
  // Renames a working file to another name in the working folder.
  virtual BrmResult RenameWorkingFile(const char* from, const char* to) = 0;

  // The device's defaults for plain-text documents.
  virtual ltn_file_format_type GetDefaultTextFormat() = 0;
  virtual LineEndingType GetDefaultLineEnding() = 0;
  virtual VString::EncodeType GetDefaultNarrowEncodingTypeForTextFile() = 0;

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
