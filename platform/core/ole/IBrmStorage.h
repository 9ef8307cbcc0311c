// The storage interface of the object form of compound files. Only reference counting works in
// this system; every other operation answers generalErrNotImplemented.
#pragma once

#include "platform/core/ResultCodes.h"

class IBrmStream;
class VString;

class IBrmStorage {
 public:
  enum OpenMode { kRead = 0, kReadWrite = 1 };

  virtual BrmResult AddRefStorage() = 0;
  virtual BrmResult ReleaseStorage() = 0;
  virtual BrmResult Exists(VString* name, bool* exists) = 0;
  virtual BrmResult IsValidName(VString* name, bool* valid) = 0;
  virtual BrmResult MakeValidName(VString* name) = 0;
  virtual BrmResult MakeUniqueName(VString* name) = 0;
  virtual BrmResult GetChildCount(unsigned int* count) = 0;
  virtual BrmResult GetChildInfo(unsigned int index, VString* name, bool* isStorage) = 0;
  virtual BrmResult CreateStorage(VString* name) = 0;
  virtual BrmResult DeleteStorage(VString* name) = 0;
  virtual BrmResult CreateTempStream() = 0;
  virtual BrmResult CreateStream(VString* name) = 0;
  virtual BrmResult OpenStream(VString* name, OpenMode mode, IBrmStream** stream) = 0;
  virtual BrmResult CloseStream(IBrmStream* stream) = 0;
  virtual BrmResult DeleteStream(VString* name) = 0;

 protected:
  ~IBrmStorage() = default;
};
