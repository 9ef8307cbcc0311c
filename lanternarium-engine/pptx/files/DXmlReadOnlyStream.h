// A part read in place: the inner stream is a window on the package file over the entry's stored bytes,
// inflated on the fly when the entry is deflated. Nothing is copied to disk, nothing can be written.
#pragma once

#include "lanternarium-engine/pptx/files/DXmlStream.h"

namespace lanternarium {

class DXmlReadOnlyStream final : public DXmlStream {
 public:
  // Finds the part through the package's open reader (its name index) and opens the window over it; a
  // missing part gives zipErrEndOfListOfFile, one that cannot be read in place the window's refusal.
  BrmResult Init(IPlatformModelExtender* extender, BrmZip::unzFile zip, VFile* package, const char* partName);

  // Not a writable stream: generalErrNotImplemented.
  BrmResult Copy(IBrmStream* source) override;
  // Closes the stream; with both zip and package given opens it again over them.
  BrmResult UpdateSource(IPlatformModelExtender* extender, BrmZip::unzFile zip, VFile* package,
                         const char* partName) override;
  BrmResult Close(IPlatformModelExtender* extender, bool deleteFile) override;
  void SetIsEdited(bool) override {}
  bool GetIsEdited() const override { return false; }
  StreamType GetStreamType() const override { return kReadOnlyStream; }
};

}  // namespace lanternarium
