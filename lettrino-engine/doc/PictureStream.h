// The stream through which a picture of a binary document is read: a window over the bytes of the
// working copy that holds it, inflated as it is read when the picture is a compressed metafile.
// Nothing is copied out of the working file.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmStream;
class IPlatformExtender;
class VFile;

namespace lettrino {

// A stream over [start, start + length) of file (released by the caller with ReleaseStream); with
// inflate, a zlib stream over that window that refuses to inflate past kPictureInflateLimit bytes
// (streamErrBeyondData). A window that does not lie wholly inside the file gives streamErrBeyondData
// and no stream; the extender's own failures (wpPlatformExtenderErrNotImplemented where streams are
// not supported) are passed on.
BrmResult OpenPictureStream(IPlatformExtender* extender, VFile* file, uint32_t start, uint32_t length, bool inflate,
                            IBrmStream** stream);

}  // namespace lettrino
