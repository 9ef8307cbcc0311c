// Presents a window of an open compound-file stream as an IBrmStream, so that code written
// against byte streams reads from a compound file. Positions are relative to the window's start;
// reads may run on past its end, up to the stream's end. The stream handle stays the caller's
// and must stay open for the object's life.
#pragma once

#include <cstdint>

#include "platform/core/RefCount.h"
#include "platform/core/ole/IBrmOleStreamStream.h"

class DOleStreamStream : public IBrmOleStreamStream {
 public:
  DOleStreamStream() = default;
  DOleStreamStream(const DOleStreamStream&) = delete;
  DOleStreamStream& operator=(const DOleStreamStream&) = delete;
  ~DOleStreamStream() override;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;
  BrmResult Init(DHandleStruct* stream, unsigned int start, unsigned int end) override;

 private:
  BrmResult MoveTo(uint64_t target);

  RefCount m_refCount;
  DHandleStruct* m_stream = nullptr;
  uint32_t m_start = 0;
  uint32_t m_end = 0xFFFFFFFF;
};
