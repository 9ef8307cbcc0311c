// The bytes of one package entry as they lie in the package file: a read-only stream over a file
// window that ends where the entry's data ends. A file window reads on past its end into whatever
// follows (the next entry, the directory); this stream stops its readers at the entry's last byte,
// so an inflater fed from it never takes another entry's bytes for its own.
#pragma once

#include "platform/core/IBrmStream.h"
#include "platform/core/RefCount.h"

class EntryDataStream : public IBrmStream {
 public:
  // Holds a reference to window, whose positions 0..size are the entry's data.
  EntryDataStream(IBrmStream* window, unsigned size);
  ~EntryDataStream() override;
  EntryDataStream(const EntryDataStream&) = delete;
  EntryDataStream& operator=(const EntryDataStream&) = delete;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  // Fewer bytes (result 0) at the entry's end; none past it.
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  // Positions past the entry's end are refused with streamErrBeyondData, the position unchanged.
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;

 private:
  RefCount refCount;
  IBrmStream* window;
  unsigned size;
};
