// The frame of a compound-file stream object: reference counting only.
#pragma once

#include "platform/core/IBrmStream.h"
#include "platform/core/RefCount.h"

class DOleStorage;
class VString;

class DOleStream : public IBrmStream {
 public:
  DOleStream() = default;
  // Copying is barred because holders count on one object with one counter.
  DOleStream(const DOleStream&) = delete;
  DOleStream& operator=(const DOleStream&) = delete;
  // IBrmStream's destructor is virtual, unlike IBrmStorage's, as the override requires; holders
  // still end their use with ReleaseStream, since others may share the object.
  ~DOleStream() override;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;

  unsigned AddRef();
  unsigned Release();
  // Neither argument is looked at or kept.
  BrmResult Init(DOleStorage* storage, VString* name);

 private:
  RefCount m_refCount;
};
