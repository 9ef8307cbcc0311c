// A shift stream over a window [start, end) of a VFile. Stream positions are file offsets minus
// start; the stream's size is end - start.
#pragma once

#include "platform/core/IBrmFileStream.h"
#include "platform/core/RefCount.h"

class VFile;

class VFileStream : public IBrmFileStream {
 public:
  VFileStream();
  ~VFileStream() override;
  VFileStream(const VFileStream&) = delete;
  VFileStream& operator=(const VFileStream&) = delete;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  // Reads at the file's position, not limited to the window; the end of the file is no error.
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;
  BrmResult InitWritable(VFile* file, bool ownCopy) override;
  BrmResult InitReadOnly(VFile* file, unsigned start, unsigned end, bool ownCopy) override;
  BrmResult SetOffsets(unsigned start, unsigned end) override;
  // Names the target after the stream's file (a second object on the same file; nothing is copied).
  virtual BrmResult GetVFileCopy(VFile* target);

 private:
  BrmResult Attach(VFile* file, unsigned start, unsigned end, bool ownCopy);
  void Detach();

  RefCount refCount;
  VFile* file;
  unsigned start;
  unsigned end;
  bool wasOpen;
  bool ownsFile;
  bool readOnly;
};
