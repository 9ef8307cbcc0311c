/*
 * Inflates a source stream on demand into a small window and serves reads from that window.
 * Binding a source clears all positions; the first Read then starts the inflater through Reset and
 * loops, copying what the window holds at the position and calling InflateNext when it holds
 * nothing there. InflateNext moves the window forward after FillInput has topped up the compressed
 * bytes. Seek merely sets the position, so the next Read pays for it, starting over if the
 * position lies before the window.
 */
#include "package/zip/VZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Read stops here with an error, so that the 32-bit position cannot wrap to 0.
constexpr unsigned long long kLastPosition = 0xFFFFFFFFull;

}  // namespace

struct VZlibStream::Inflater {
  z_stream z{};
  // Set once inflateInit2 has succeeded: inflateEnd is then due, and a restart can use
  // inflateReset.
  bool started = false;
  // Bytes in input at the last fill; less avail_in, it gives what the inflater has consumed.
  unsigned inputLength = 0;
  unsigned char input[kInputSize];
  unsigned char window[kWindowSize];

  ~Inflater() {
    if (started) inflateEnd(&z);
  }
};

VZlibStream::VZlibStream() = default;

VZlibStream::~VZlibStream() { Unbind(); }

unsigned VZlibStream::AddRefStream() { return refCount.Add(); }

unsigned VZlibStream::ReleaseStream() {
  const unsigned left = refCount.Drop();
  if (left == 0) delete this;
  return left;
}

void VZlibStream::Unbind() {
  // The inflater goes too, because the choice between zlib header and raw data is fixed when it is
  // initialised.
  inflater.reset();
  if (source) source->ReleaseStream();
  source = nullptr;
}

BrmResult VZlibStream::Init(IBrmStream* given) { return Bind(given, true); }

BrmResult VZlibStream::InitNoHeader(IBrmStream* given) { return Bind(given, false); }

BrmResult VZlibStream::InitNoHeader(IBrmStream* given, unsigned knownSize) {
  const BrmResult result = Bind(given, false);
  if (result != NO_ERROR) return result;
  // Set after Bind, which clears both fields.
  size = knownSize;
  sizeKnown = true;
  return NO_ERROR;
}

BrmResult VZlibStream::Bind(IBrmStream* given, bool withHeader) {
  if (!given) return generalErrInvalidParameter;
  // Taken before Unbind drops the old source: when the same stream is bound again, its last
  // reference might otherwise go.
  given->AddRefStream();
  Unbind();
  source = given;
  header = withHeader;
  sizeKnown = false;
  size = 0;
  position = 0;
  ended = false;
  windowStart = 0;
  windowLength = 0;
  inputBase = 0;
  return source->Seek(0, kFromStart);
}

BrmResult VZlibStream::StartInflater() {
  if (!inflater) {
    inflater.reset(new (std::nothrow) Inflater);
    if (!inflater) return zlibErrMemoryError;
  }
  Inflater& state = *inflater;
  int rc = Z_OK;
  if (state.started) {
    rc = inflateReset(&state.z);
  } else {
    state.z = z_stream{};
    // zlib expects its header for positive window bits and raw deflate data for negative ones.
    rc = inflateInit2(&state.z, header ? MAX_WBITS : -MAX_WBITS);
    state.started = rc == Z_OK;
  }
  state.inputLength = 0;
  state.z.next_in = state.input;
  state.z.avail_in = 0;
  if (rc == Z_MEM_ERROR) return zlibErrMemoryError;
  return rc == Z_OK ? NO_ERROR : zlibErrInitError;
}

BrmResult VZlibStream::Reset() {
  if (!source) return zlibErrNotInitialized;
  windowStart = 0;
  windowLength = 0;
  inputBase = 0;
  ended = false;
  const BrmResult result = StartInflater();
  if (result != NO_ERROR) return result;
  return source->Seek(0, kFromStart);
}

// Keeps the input not yet consumed at the front of the buffer and reads behind it, never past the
// source's end when the source knows it.
BrmResult VZlibStream::FillInput() {
  Inflater& state = *inflater;
  const unsigned left = state.z.avail_in;
  // inputBase is the source offset of input[0]. With 512 bytes held and 12 unread it grows by 500;
  // the 12 move to the front and up to 500 more are read from offset 512.
  inputBase += state.inputLength - left;
  if (left > 0 && state.z.next_in != state.input) std::memmove(state.input, state.z.next_in, left);
  state.inputLength = left;
  unsigned wanted = kInputSize - left;
  unsigned sourceSize = 0;
  const unsigned long long readFrom = inputBase + left;
  if (source->GetSize(&sourceSize) == NO_ERROR)
    wanted =
        static_cast<unsigned>(std::min<unsigned long long>(wanted, sourceSize > readFrom ? sourceSize - readFrom : 0));
  // Not an error: the inflater may still finish with the input and state it has.
  if (wanted == 0 || readFrom > 0xFFFFFFFFull) return NO_ERROR;
  BrmResult result = source->Seek(static_cast<unsigned>(readFrom), kFromStart);
  if (result == oleErrEOF || result == oleErrSeekBounds) return NO_ERROR;
  if (result != NO_ERROR) return result;
  unsigned got = 0;
  result = source->Read(wanted, state.input + left, &got);
  state.inputLength = left + std::min(got, wanted);
  return result;
}

BrmResult VZlibStream::InflateNext() {
  Inflater& state = *inflater;
  windowStart += windowLength;
  windowLength = 0;
  BrmResult result = FillInput();
  state.z.next_in = state.input;
  state.z.avail_in = state.inputLength;
  state.z.next_out = state.window;
  state.z.avail_out = kWindowSize;
  if (result != NO_ERROR) return result;
  const int rc = inflate(&state.z, Z_NO_FLUSH);
  windowLength = kWindowSize - state.z.avail_out;
  // The limit counts all output so far, and the window that passes it is discarded whole. With a
  // limit of 1500, a first window of 1024 bytes is served and a second full one is not.
  if (windowStart + windowLength > outputLimit) {
    windowLength = 0;
    return streamErrBeyondData;
  }
  const bool progress = windowLength > 0 || state.z.avail_in < state.inputLength;
  if (rc == Z_STREAM_END) {
    ended = true;
    const unsigned long long end = windowStart + windowLength;
    // The real end corrects a given size that was too large: 5000 becomes 4200 if the data ends
    // there. A smaller given size stays and cuts the data.
    if (!sizeKnown || end < size) size = static_cast<unsigned>(std::min<unsigned long long>(end, 0xFFFFFFFFull));
    sizeKnown = true;
    return NO_ERROR;
  }
  if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) return zlibErrInflateError;
  if (rc == Z_MEM_ERROR) return generalErrMemoryError;
  // Without the progress test, input that ends early could keep Read looping.
  if (rc != Z_OK || !progress) return zlibErrUnknownError;
  return NO_ERROR;
}

BrmResult VZlibStream::Read(unsigned n, void* data, unsigned* count) {
  if (!data || !count) return generalErrInvalidParameter;
  *count = 0;
  if (!source) return zlibErrNotInitialized;
  BrmResult result = NO_ERROR;
  if (!inflater || position < windowStart) result = Reset();
  unsigned char* out = static_cast<unsigned char*>(data);
  unsigned delivered = 0;
  while (result == NO_ERROR && delivered < n && (!sizeKnown || position < size)) {
    unsigned long long windowEnd = windowStart + windowLength;
    if (sizeKnown) windowEnd = std::min<unsigned long long>(windowEnd, size);
    // With a window of 1024 to 2048 and position 1500, up to 548 bytes are copied from window
    // offset 476.
    if (position >= windowStart && position < windowEnd) {
      // Positions are 32-bit: data beyond 4 GiB cannot be addressed.
      if (position == kLastPosition) {
        result = streamErrBeyondData;
        break;
      }
      const unsigned take = static_cast<unsigned>(
          std::min<unsigned long long>({windowEnd - position, n - delivered, kLastPosition - position}));
      std::memcpy(out + delivered, inflater->window + (position - windowStart), take);
      delivered += take;
      position += take;
    } else if (ended) {
      break;
    } else {
      // Also passes over output before the position, one window at a time, after a seek forward.
      result = InflateNext();
    }
  }
  *count = delivered;
  // After a failure the inflater's state is unknown: the next read starts again from the beginning.
  if (result != NO_ERROR) inflater.reset();
  return result;
}

BrmResult VZlibStream::Seek(unsigned offset, SeekMode mode) {
  if (mode == kFromStart) {
    position = offset;
  } else if (mode == kFromCurrent) {
    // Unsigned arithmetic wraps, so an offset of 0xFFFFFFFF steps one byte back.
    position += offset;
  } else if (mode == kFromEnd) {
    return zlibErrNotImplemented;
  } else {
    return generalErrInvalidParameter;
  }
  return NO_ERROR;
}

BrmResult VZlibStream::Tell(unsigned* at) {
  if (!at) return generalErrInvalidParameter;
  *at = position;
  return NO_ERROR;
}

BrmResult VZlibStream::GetSize(unsigned* answer) {
  if (!answer) return generalErrInvalidParameter;
  if (!sizeKnown) return streamErrSizeUnknown;
  *answer = size;
  return NO_ERROR;
}

BrmResult VZlibStream::Write(unsigned, const void*, unsigned* count) {
  if (count) *count = 0;
  return zlibErrNotImplemented;
}

BrmResult VZlibStream::SetSize(unsigned) { return zlibErrNotImplemented; }

BrmResult VZlibStream::Copy(IBrmStream*) { return zlibErrNotImplemented; }

BrmResult VZlibStream::Insert(unsigned, const void*) { return zlibErrNotImplemented; }

BrmResult VZlibStream::Delete(unsigned) { return zlibErrNotImplemented; }
