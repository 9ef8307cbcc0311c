/*
 * Counts references to a stream object, through the interface calls or the plain ones on the same
 * counter, and deletes it at 0; the data operations answer generalErrNotImplemented.
 */
#include "platform/core/ole/DOleStream.h"

DOleStream::~DOleStream() = default;

unsigned DOleStream::AddRef() { return m_refCount.Add(); }

unsigned DOleStream::Release() {
  const unsigned count = m_refCount.Drop();
  if (count == 0) delete this;
  return count;
}

unsigned DOleStream::AddRefStream() {
  AddRef();
  return 0;
}

// Answers 0 whatever the count, so the caller cannot tell from it whether the object is still
// there.
unsigned DOleStream::ReleaseStream() {
  Release();
  return 0;
}

BrmResult DOleStream::Init(DOleStorage*, VString*) { return generalErrNotImplemented; }
BrmResult DOleStream::Read(unsigned, void*, unsigned*) { return generalErrNotImplemented; }
BrmResult DOleStream::Write(unsigned, const void*, unsigned*) { return generalErrNotImplemented; }
BrmResult DOleStream::Seek(unsigned, SeekMode) { return generalErrNotImplemented; }
BrmResult DOleStream::Tell(unsigned*) { return generalErrNotImplemented; }
BrmResult DOleStream::GetSize(unsigned*) { return generalErrNotImplemented; }
BrmResult DOleStream::SetSize(unsigned) { return generalErrNotImplemented; }
BrmResult DOleStream::Copy(IBrmStream*) { return generalErrNotImplemented; }
