/*
 * Maps stream calls onto part of a compound-file stream by adding or subtracting the window's
 * start. Init must succeed first, since it sets the handle and the bounds and moves to the start.
 * The position is kept by the handle, not here, so other users of that handle move this stream
 * too.
 */
#include "platform/core/ole/DOleStreamStream.h"

#include "platform/core/ole/OleCompoundFile.h"

DOleStreamStream::~DOleStreamStream() = default;

unsigned DOleStreamStream::AddRefStream() {
  m_refCount.Add();
  return 0;
}

unsigned DOleStreamStream::ReleaseStream() {
  if (m_refCount.Drop() == 0) delete this;
  return 0;
}

BrmResult DOleStreamStream::Init(DHandleStruct* stream, unsigned int start, unsigned int end) {
  if (stream == nullptr) return generalErrInvalidParameter;
  m_stream = stream;
  m_start = start;
  m_end = end;
  // The real end is found by seeking there and asking for the position; the last Seek below undoes
  // that move.
  if (end == 0xFFFFFFFF) {
    const BrmResult result = OleSeekStream(stream, 2, 0);
    if (result != 0) return result;
    m_end = static_cast<uint32_t>(OleTellStream(stream));
  }
  if (m_start >= m_end) return oleErrSeekBounds;
  return Seek(0, kFromStart);
}

BrmResult DOleStreamStream::MoveTo(uint64_t target) {
  return OleSeekStream(m_stream, 0, static_cast<long>(target));
}

BrmResult DOleStreamStream::Read(unsigned n, void* data, unsigned* count) {
  if (m_stream == nullptr) return generalErrNotInitialized;
  unsigned long delivered = 0;
  const BrmResult result = OleReadStream(m_stream, n, static_cast<char*>(data), &delivered);
  if (count != nullptr) *count = static_cast<unsigned>(delivered);
  return result;
}

BrmResult DOleStreamStream::Seek(unsigned offset, SeekMode mode) {
  if (m_stream == nullptr) return generalErrNotInitialized;
  switch (mode) {
    case kFromStart: {
      // With a window of 100 to 300, offset 199 lands on 299 and 200 is refused; 64 bits keep the
      // sum from wrapping.
      const uint64_t target = uint64_t(m_start) + offset;
      return target >= m_end ? oleErrSeekBounds : MoveTo(target);
    }
    case kFromCurrent: {
      // The sum wraps at 32 bits, so a large offset steps back: at 150, 0xFFFFFFF0 gives 134.
      const uint32_t target = static_cast<uint32_t>(OleTellStream(m_stream)) + offset;
      return target >= m_end || target < m_start ? oleErrSeekBounds : MoveTo(target);
    }
    case kFromEnd: {
      // The offset counts back from the end, and 0 reaches the end itself, which the other two
      // modes refuse.
      const int64_t target = int64_t(m_end) - int64_t(offset);
      return target < int64_t(m_start) ? oleErrSeekBounds : MoveTo(uint64_t(target));
    }
    default:
      return 0;
  }
}

BrmResult DOleStreamStream::Tell(unsigned* position) {
  if (m_stream == nullptr) return generalErrNotInitialized;
  if (position == nullptr) return generalErrInvalidParameter;
  const unsigned long p = OleTellStream(m_stream);
  if (p < m_start) {
    *position = 0;
    return Seek(0, kFromStart);
  }
  // For the window 100 to 300, a position of 350 is reported as 200 and moved to 300.
  if (p > m_end) {
    *position = m_end - m_start;
    return Seek(0, kFromEnd);
  }
  *position = static_cast<unsigned>(p - m_start);
  return 0;
}

BrmResult DOleStreamStream::GetSize(unsigned* size) {
  if (size == nullptr) return generalErrInvalidParameter;
  *size = m_end - m_start;
  return 0;
}

BrmResult DOleStreamStream::Write(unsigned, const void*, unsigned*) { return generalErrNotImplemented; }
BrmResult DOleStreamStream::SetSize(unsigned) { return generalErrNotImplemented; }
BrmResult DOleStreamStream::Copy(IBrmStream*) { return generalErrNotImplemented; }
