// DCanvasCore::WriteGraphicOutToFile: a picture's bytes written out to a file.
#include "platform/canvas/DCanvasCore.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"

namespace {

// Copies a stream into a file in chunks of at most 256 bytes. The canvas method prepares the file,
// creating it when absent, and the helper empties it and copies until the size reported by the
// stream is reached. The first failing step decides the result.
BrmResult CopyStreamToOpenFile(IBrmStream* stream, VFile* file) {
  BrmResult result = file->SetFileSize(0);
  unsigned size = 0;
  if (result == NO_ERROR) result = stream->GetSize(&size);
  unsigned written = 0;
  unsigned char chunk[256];
  while (result == NO_ERROR && written < size) {
    // The last chunk is shortened to what remains: 600 bytes are asked for as 256, 256 and 88.
    const unsigned want = size - written < sizeof(chunk) ? size - written : sizeof(chunk);
    unsigned got = 0;
    result = stream->Read(want, chunk, &got);
    if (result != NO_ERROR) break;
    // A stream that stops delivering before its size would keep the copy waiting forever.
    if (got == 0 || got > want) return streamErrBeyondData;
    unsigned put = 0;
    result = file->Write(got, chunk, &put);
    written += got;
  }
  return result;
}

}  // namespace

BrmResult DCanvasCore::WriteGraphicOutToFile(IBrmStream* stream, VFile* file) {
  if (stream == nullptr || file == nullptr) return generalErrInvalidParameter;
  bool exists = false;
  BrmResult result = file->Exists(&exists);
  if (result == NO_ERROR && !exists) result = file->Create();
  if (result == NO_ERROR) result = file->Open(VFile::kReadWrite);
  if (result != NO_ERROR) return result;
  // From here the file is open, so a failed copy must still reach Close.
  result = CopyStreamToOpenFile(stream, file);
  BrmResult closed = file->Close();
  // A copy error outranks a close error.
  return result != NO_ERROR ? result : closed;
}
