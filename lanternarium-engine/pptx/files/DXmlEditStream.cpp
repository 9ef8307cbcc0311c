/*
 * Backs one part with a writable working file. Init creates that file and InitExisting opens one
 * by its full name; both pass the VFile to Bind, which wraps it in the stream the base class then
 * forwards to. The modifying calls raise the edited flag before they forward, so the flag means
 * that an edit was tried, even one that failed.
 */
#include "lanternarium-engine/pptx/files/DXmlEditStream.h"

#include <new>

#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace lanternarium {

BrmResult DXmlEditStream::Init(IPlatformModelExtender* extender, const char* prefix, const char* name) {
  if (extender == nullptr || name == nullptr) return generalErrNULLPointer;
  VFile file;
  const BrmResult result = CreateWorkingFile(extender, &file, name, prefix);
  return result != NO_ERROR ? result : Bind(&file);
}

BrmResult DXmlEditStream::InitExisting(IPlatformModelExtender* extender, const char* fullName) {
  if (extender == nullptr || fullName == nullptr) return generalErrNULLPointer;
  VFile file;
  const BrmResult result = extender->InitWorkingFile(&file, fullName);
  return result != NO_ERROR ? result : Bind(&file);
}

BrmResult DXmlEditStream::Bind(VFile* file) {
  ReleaseInner();
  // With the old stream gone first, a bind that fails leaves this stream closed.
  fileStream = nullptr;
  VFileStream* stream = new (std::nothrow) VFileStream();
  if (stream == nullptr) return ssdmErrMemoryError;
  const BrmResult result = stream->InitWritable(file, true);
  if (result != NO_ERROR) {
    stream->ReleaseStream();
    return result;
  }
  // One object fills both roles, which is what lets Insert and Delete reach it. The base class now
  // owns the reference; fileStream merely borrows it.
  SetInner(stream, stream);
  fileStream = stream;
  return NO_ERROR;
}

BrmResult DXmlEditStream::Write(unsigned n, const void* data, unsigned* count) {
  edited = true;
  return DXmlStream::Write(n, data, count);
}

BrmResult DXmlEditStream::SetSize(unsigned size) {
  edited = true;
  return DXmlStream::SetSize(size);
}

BrmResult DXmlEditStream::Insert(unsigned n, const void* data) {
  edited = true;
  return DXmlStream::Insert(n, data);
}

BrmResult DXmlEditStream::Delete(unsigned n) {
  edited = true;
  return DXmlStream::Delete(n);
}

BrmResult DXmlEditStream::Copy(IBrmStream* source) {
  if (source == nullptr) return generalErrNULLPointer;
  if (Inner() == nullptr) return kPptxErrStreamClosed;
  BrmResult result = source->Seek(0, kFromStart);
  if (result == NO_ERROR) result = Seek(0, kFromStart);
  char buffer[kCopyStep];
  while (result == NO_ERROR) {
    unsigned got = 0;
    result = source->Read(sizeof buffer, buffer, &got);
    // End of file ends the copy without an error. A source of 4500 bytes goes over in steps of
    // 2000, 2000 and 500.
    if (result == vfileErrEOF) result = NO_ERROR;
    if (result != NO_ERROR || got == 0) break;
    result = Write(got, buffer, nullptr);
  }
  return result;
}

BrmResult DXmlEditStream::Close(IPlatformModelExtender* extender, bool deleteFile) {
  if (fileStream == nullptr) return kPptxErrStreamClosed;
  VFile file;
  // The VFile has to be copied out before ReleaseInner, which may destroy the stream holding it.
  BrmResult result = fileStream->GetVFileCopy(&file);
  ReleaseInner();
  fileStream = nullptr;
  if (result == NO_ERROR) result = CloseWorkingFile(extender, &file, deleteFile);
  return result;
}

}  // namespace lanternarium
