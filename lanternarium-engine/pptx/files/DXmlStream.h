// A part stream: the shift stream through which the presentation model reads and edits one part of its
// package. It forwards every byte operation to the inner stream it owns a reference to, and adds what the
// working-file manager needs: closing with or without its working file, an edited flag, a type and
// re-binding to a reopened package. Without an inner stream every operation answers kPptxErrStreamClosed.
#pragma once

#include <cstdint>

#include "package/zip/Unzip.h"
#include "platform/core/IBrmShiftStream.h"
#include "platform/core/RefCount.h"

class IPlatformModelExtender;
class VFile;

namespace lanternarium {

class DXmlStream : public IBrmShiftStream {
 public:
  enum StreamType : uint32_t { kReadOnlyStream = 0, kEditStream = 1 };

  DXmlStream() = default;
  // Releases an inner stream still held (its working file stays on disk).
  ~DXmlStream() override;
  DXmlStream(const DXmlStream&) = delete;
  DXmlStream& operator=(const DXmlStream&) = delete;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  // Forwarded to a shifting inner stream; any other inner stream refuses them (streamErrReadOnly).
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;

  // Re-binds the stream to the package reopened as zip over package (nulls: the package is closed).
  virtual BrmResult UpdateSource(IPlatformModelExtender* extender, BrmZip::unzFile zip, VFile* package,
                                 const char* partName) = 0;
  // Lets the inner stream go; an edit stream closes its working file, deleting it when asked.
  virtual BrmResult Close(IPlatformModelExtender* extender, bool deleteFile) = 0;
  virtual void SetIsEdited(bool edited) = 0;
  virtual bool GetIsEdited() const = 0;
  virtual StreamType GetStreamType() const = 0;

 protected:
  // Takes over one reference to stream (null: none); shifting is the same stream when it can shift bytes.
  void SetInner(IBrmStream* stream, IBrmShiftStream* shifting);
  void ReleaseInner();
  IBrmStream* Inner() const { return inner; }

 private:
  RefCount refCount;
  IBrmStream* inner = nullptr;
  IBrmShiftStream* shiftInner = nullptr;
};

}  // namespace lanternarium
