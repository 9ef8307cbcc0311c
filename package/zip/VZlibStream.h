// A read-only stream inflating another stream on the fly: a zlib stream (with its header) or raw
// deflate data, such as the compressed bytes of a package entry.
//
// Memory is fixed: 512 bytes of input and a 1024-byte window of output besides zlib's own state.
// Reading forward inflates each compressed byte once and reads it from the source once; a read that
// starts before the window inflates again from the beginning. Positions may be set anywhere: a read
// past the end delivers nothing.
#pragma once

#include <memory>

#include "package/stream/IBrmStreamStream.h"
#include "platform/core/RefCount.h"

class VZlibStream : public IBrmStreamStream {
 public:
  static constexpr unsigned kInputSize = 512;
  static constexpr unsigned kWindowSize = 1024;

  VZlibStream();
  ~VZlibStream() override;
  VZlibStream(const VZlibStream&) = delete;
  VZlibStream& operator=(const VZlibStream&) = delete;

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  // Delivers up to n bytes from the position; fewer (result 0) at the end of the data. Damaged data
  // gives zlibErrInflateError, input that ends before the data does zlibErrUnknownError, data
  // reaching past 4 GiB streamErrBeyondData there.
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  // From the start or the current position; from the end is refused (zlibErrNotImplemented).
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  // streamErrSizeUnknown until the end of the data has been inflated, unless the size was given.
  BrmResult GetSize(unsigned* size) override;
  // The stream is read-only: zlibErrNotImplemented.
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;

  // A zlib stream with its header.
  BrmResult Init(IBrmStream* source) override;
  // Raw deflate data; with the size of the inflated data when it is known (a package entry's).
  BrmResult InitNoHeader(IBrmStream* source);
  BrmResult InitNoHeader(IBrmStream* source, unsigned size);
  // Starts inflating again from the beginning of the source.
  BrmResult Reset();
  // Data that inflates to more than limit bytes stops with streamErrBeyondData once the inflater
  // passes the limit (for sources whose inflated size is not to be trusted). No limit is set at first.
  void SetOutputLimit(unsigned limit) { outputLimit = limit; }

 private:
  struct Inflater;

  BrmResult Bind(IBrmStream* source, bool header);
  void Unbind();
  BrmResult StartInflater();
  BrmResult FillInput();
  BrmResult InflateNext();

  RefCount refCount;
  IBrmStream* source = nullptr;
  std::unique_ptr<Inflater> inflater;
  bool header = true;
  bool sizeKnown = false;
  bool ended = false;
  unsigned size = 0;
  unsigned position = 0;
  unsigned long long windowStart = 0;
  unsigned windowLength = 0;
  unsigned long long inputBase = 0;
  unsigned long long outputLimit = 0x100000000ull;
};
