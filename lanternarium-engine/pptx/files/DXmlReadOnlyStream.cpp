/*
 * Serves a part straight from the package through a zip entry window. The window is passed on
 * without a shifting stream, so Insert and Delete are refused by the base class.
 */
#include "lanternarium-engine/pptx/files/DXmlReadOnlyStream.h"

#include "package/zip/PackageEntryWindow.h"

namespace lanternarium {

BrmResult DXmlReadOnlyStream::Init(IPlatformModelExtender* extender, BrmZip::unzFile zip, VFile* package,
                                   const char* partName) {
  ReleaseInner();
  IBrmStream* window = nullptr;
  const BrmResult result = BrmZip::OpenZipEntryWindow(zip, package, partName, extender, &window, nullptr);
  if (result == NO_ERROR) SetInner(window, nullptr);
  return result;
}

BrmResult DXmlReadOnlyStream::Copy(IBrmStream*) { return generalErrNotImplemented; }

BrmResult DXmlReadOnlyStream::UpdateSource(IPlatformModelExtender* extender, BrmZip::unzFile zip, VFile* package,
                                           const char* partName) {
  const BrmResult closed = Close(extender, false);
  // Close always succeeds here, so a call with a null zip or package returns NO_ERROR and leaves
  // the stream closed until both are given.
  if (zip == nullptr || package == nullptr) return closed;
  return Init(extender, zip, package, partName);
}

BrmResult DXmlReadOnlyStream::Close(IPlatformModelExtender*, bool) {
  ReleaseInner();
  return NO_ERROR;
}

}  // namespace lanternarium
