// A part held in a working file of its own: writes, insertions and deletions go into that file and mark
// the stream edited.
#pragma once

#include "lanternarium-engine/pptx/files/DXmlStream.h"

class VFileStream;

namespace lanternarium {

class DXmlEditStream final : public DXmlStream {
 public:
  // A new, empty working file named prefix + name (created 0600 in the private working folder).
  BrmResult Init(IPlatformModelExtender* extender, const char* prefix, const char* name);
  // The existing working file of that full name, neither created nor emptied.
  BrmResult InitExisting(IPlatformModelExtender* extender, const char* fullName);

  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;
  // Both streams from their start: the source's bytes are written over this stream's in steps of
  // kCopyStep bytes, through Write. Nothing is cut: bytes beyond the copied length stay. A null source
  // gives generalErrNULLPointer and changes nothing.
  BrmResult Copy(IBrmStream* source) override;

  // Does nothing: the working file does not depend on the package.
  BrmResult UpdateSource(IPlatformModelExtender*, BrmZip::unzFile, VFile*, const char*) override { return NO_ERROR; }
  // Lets the inner stream go and closes the working file (CloseWorkingFile: deleted when asked).
  BrmResult Close(IPlatformModelExtender* extender, bool deleteFile) override;
  void SetIsEdited(bool value) override { edited = value; }
  bool GetIsEdited() const override { return edited; }
  StreamType GetStreamType() const override { return kEditStream; }

  static constexpr unsigned kCopyStep = 2000;

 private:
  BrmResult Bind(VFile* file);

  VFileStream* fileStream = nullptr;
  bool edited = false;
};

}  // namespace lanternarium
