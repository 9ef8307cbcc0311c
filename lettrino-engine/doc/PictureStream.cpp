/*
 * Builds the chain of streams through which a picture's bytes are read. A window over the
 * requested file range comes first, and a zlib stream is put over it on request; the caller gets
 * exactly one stream to release, or null on failure.
 */
#include "lettrino-engine/doc/PictureStream.h"

#include "lettrino-engine/doc/PictureRecords.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/zip/PackageEntryWindow.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"

namespace lettrino {

BrmResult OpenPictureStream(IPlatformExtender* extender, VFile* file, uint32_t start, uint32_t length, bool inflate,
                            IBrmStream** stream) {
  if (stream == nullptr) return generalErrInvalidParameter;
  *stream = nullptr;
  if (extender == nullptr || file == nullptr) return generalErrInvalidParameter;
  unsigned fileSize = 0;
  BrmResult result = file->GetFileSize(&fileSize);
  if (result != NO_ERROR) return result;
  // The sum is 64-bit so it cannot wrap: start 0xFFFFFFF0 with length 0x20 gives 0x100000010 and
  // is refused, where 32 bits would give 0x10.
  const uint64_t end = static_cast<uint64_t>(start) + length;
  if (end > fileSize) return streamErrBeyondData;
  IBrmStream* window = nullptr;
  result = BrmZip::OpenFileWindow(file, start, static_cast<unsigned>(end), extender, &window);
  if (result != NO_ERROR || !inflate) {
    *stream = window;
    return result;
  }
  VZlibStream* inflating = nullptr;
  result = extender->CreateVZLibStream(&inflating);
  if (result == NO_ERROR) {
    result = inflating->Init(window);
    inflating->SetOutputLimit(kPictureInflateLimit);
    if (result == NO_ERROR) *stream = inflating;
    else inflating->ReleaseStream();
  }
  // The inflating stream holds its own reference to the window.
  window->ReleaseStream();
  return result;
}

}  // namespace lettrino
