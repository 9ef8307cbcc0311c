// Hands arbitrary bytes to the package model's file information as an existing table stream, then
// flushes it back. Every input must give a result code, never a crash or a read outside the stream.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/store/DStream.h"
#include "platform/core/VFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* stream = new lettrino::DStream();
  VFile* file = stream->GetFile();
  unsigned written = 0;
  if (file->Init() == NO_ERROR && file->Create() == NO_ERROR && file->Open(VFile::kReadWrite) == NO_ERROR &&
      (size == 0 || file->Write(static_cast<unsigned>(size), data, &written) == NO_ERROR)) {
    lettrino::DXmlFib fib;
    if (fib.Load(stream) == NO_ERROR) {
      for (uint32_t kind = lettrino::DXmlFib::kFirstKind; kind <= lettrino::DXmlFib::kLastKind; ++kind)
        (void)fib.GetDataLength(kind);
      fib.HasSubDocuments();
      fib.Flush();
    }
  }
  file->Destroy();
  stream->ReleaseStream();
  return 0;
}
