// A new presentation: the built-in presentation of the format written into a new file, which the
// engine object then opens like any other.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/action/templates/PresentationTemplates.h"
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "platform/core/VFile.h"

namespace lanternarium {

BrmResult CreateNewFileRawData(VFile* file, FileFormatType format) {
  if (file == nullptr) return generalErrInvalidParameter;
  const bool package = format == kFormatPackage;
  const unsigned char* bytes = package ? kPackageTemplate : kBinaryTemplate;
  const unsigned size = static_cast<unsigned>(package ? kPackageTemplateSize : kBinaryTemplateSize);
  unsigned written = 0;
  BrmResult result = file->Write(size, bytes, &written);
  if (result == NO_ERROR) result = file->FlushBuffer();
  if (result == NO_ERROR && written != size) result = ssActionErrNoSpaceForNewFile;
  return result;
}

BrmResult DActionManager::CreateFile(VFile* file, FileFormatType format) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (format != kFormatBinary && format != kFormatPackage) return generalErrInvalidParameter;
  BrmResult result = file->Create();
  // A file that could not be made is not ours to delete.
  if (result != NO_ERROR) return result;
  result = file->Open(VFile::kReadWrite);
  if (result == NO_ERROR) result = CreateNewFileRawData(file, format);
  if (result != NO_ERROR && extender != nullptr && extender->IsDiskOverflowError(result)) {
    result = ssActionErrNoSpaceForNewFile;
  }
  bool open = false;
  if (file->IsOpen(&open) == NO_ERROR && open) {
    const BrmResult closed = file->Close();
    if (result == NO_ERROR) result = closed;
  }
  if (result != NO_ERROR) file->Destroy();
  return result;
}

}  // namespace lanternarium
