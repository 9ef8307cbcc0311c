// The frame of a fuller object interface to compound files: reference counting only.
#pragma once

#include "platform/core/RefCount.h"
#include "platform/core/ole/IBrmStorage.h"

class VFile;

class DOleStorage : public IBrmStorage {
 public:
  DOleStorage() = default;
  // A copy would carry a counter of its own, unrelated to the pointers held on the original.
  DOleStorage(const DOleStorage&) = delete;
  DOleStorage& operator=(const DOleStorage&) = delete;

  BrmResult AddRefStorage() override;
  BrmResult ReleaseStorage() override;
  BrmResult Exists(VString* name, bool* exists) override;
  BrmResult IsValidName(VString* name, bool* valid) override;
  BrmResult MakeValidName(VString* name) override;
  BrmResult MakeUniqueName(VString* name) override;
  BrmResult GetChildCount(unsigned int* count) override;
  BrmResult GetChildInfo(unsigned int index, VString* name, bool* isStorage) override;
  BrmResult CreateStorage(VString* name) override;
  BrmResult DeleteStorage(VString* name) override;
  BrmResult CreateTempStream() override;
  BrmResult CreateStream(VString* name) override;
  BrmResult OpenStream(VString* name, OpenMode mode, IBrmStream** stream) override;
  BrmResult CloseStream(IBrmStream* stream) override;
  BrmResult DeleteStream(VString* name) override;
  // IBrmStorage has a protected, non-virtual destructor, so holders of the interface cannot delete
  // the object and must call ReleaseStorage; this one is virtual for classes derived from
  // DOleStorage.
  virtual ~DOleStorage();

  // Answer the new count; Release frees the object at 0.
  unsigned AddRef();
  unsigned Release();
  // Fails whatever the file, so OpenOleFile hands out no storage.
  BrmResult Init(VFile* file);

 private:
  // Shared by both pairs of calls, so either pair may balance the other.
  RefCount m_refCount;
};
