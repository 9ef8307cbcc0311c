// Where part objects find and create the change files of their parts: the working-file manager, which
// keeps each part's change file beside its working copy so that it outlives the part object.
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

class DXmlStream;

class IXmlChangeFiles {
 public:
  virtual ~IXmlChangeFiles() = default;
  // A new, empty change file for the part holding the stream, opened read-write; the holder keeps it.
  virtual BrmResult CreateChangeFile(DXmlStream* stream, VFile** changeFile) = 0;
  // The part's change file; kPptxErrNoChangeFile when it has none yet.
  virtual BrmResult GetChangeFile(DXmlStream* stream, VFile** changeFile) = 0;
};

}  // namespace lanternarium
