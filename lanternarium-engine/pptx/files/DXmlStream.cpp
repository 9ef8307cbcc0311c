/*
 * Forwards byte operations to one owned inner stream and counts references to the wrapper itself.
 * Subclasses swap the inner stream through SetInner and ReleaseInner, so holders keep the same
 * pointer while the source behind it changes.
 */
#include "lanternarium-engine/pptx/files/DXmlStream.h"

#include "lanternarium-engine/pptx/files/PptxFileCodes.h"

namespace lanternarium {

DXmlStream::~DXmlStream() { ReleaseInner(); }

unsigned DXmlStream::AddRefStream() {
  refCount.Add();
  return NO_ERROR;
}

unsigned DXmlStream::ReleaseStream() {
  // The last release destroys the object, so it must live on the heap, and the caller may not
  // touch it afterwards.
  if (refCount.Drop() == 0) delete this;
  return NO_ERROR;
}

BrmResult DXmlStream::Read(unsigned n, void* data, unsigned* count) {
  // A local count lets callers pass null for count and makes a closed stream report 0 bytes.
  unsigned got = 0;
  const BrmResult result = inner != nullptr ? inner->Read(n, data, &got) : kPptxErrStreamClosed;
  if (count != nullptr) *count = got;
  return result;
}

BrmResult DXmlStream::Write(unsigned n, const void* data, unsigned* count) {
  unsigned put = 0;
  const BrmResult result = inner != nullptr ? inner->Write(n, data, &put) : kPptxErrStreamClosed;
  if (count != nullptr) *count = put;
  return result;
}

BrmResult DXmlStream::Seek(unsigned offset, SeekMode mode) {
  return inner != nullptr ? inner->Seek(offset, mode) : kPptxErrStreamClosed;
}

BrmResult DXmlStream::Tell(unsigned* position) {
  return inner != nullptr ? inner->Tell(position) : kPptxErrStreamClosed;
}

BrmResult DXmlStream::GetSize(unsigned* size) {
  return inner != nullptr ? inner->GetSize(size) : kPptxErrStreamClosed;
}

BrmResult DXmlStream::SetSize(unsigned size) {
  return inner != nullptr ? inner->SetSize(size) : kPptxErrStreamClosed;
}

BrmResult DXmlStream::Insert(unsigned n, const void* data) {
  // The closed test comes first, so that a closed stream is not reported as read-only.
  if (inner == nullptr) return kPptxErrStreamClosed;
  return shiftInner != nullptr ? shiftInner->Insert(n, data) : streamErrReadOnly;
}

BrmResult DXmlStream::Delete(unsigned n) {
  if (inner == nullptr) return kPptxErrStreamClosed;
  return shiftInner != nullptr ? shiftInner->Delete(n) : streamErrReadOnly;
}

void DXmlStream::SetInner(IBrmStream* stream, IBrmShiftStream* shifting) {
  ReleaseInner();
  inner = stream;
  shiftInner = shifting;
}

void DXmlStream::ReleaseInner() {
  if (inner != nullptr) inner->ReleaseStream();
  inner = nullptr;
  // This pointer carries no reference of its own and would dangle once inner is released.
  shiftInner = nullptr;
}

}  // namespace lanternarium
