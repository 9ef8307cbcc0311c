// Which model reads a file: a compound file with a "PowerPoint Document" stream is a binary
// presentation; anything else goes to the package model's recogniser (a zip package, or a compound file
// holding an encrypted package).
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/model/PptxFileFormat.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lanternarium {

namespace {

// Finds out the format of a file by trying the binary recogniser first and the package recogniser
// second. RecognizeFile combines the two and reports through format alone, since it returns
// NO_ERROR in every case. The two recognisers return real error codes, which RecognizeFile uses to
// decide whether a second try makes sense.
constexpr char kDocumentStream[] = "PowerPoint Document";

}  // namespace

BrmResult DActionManager::RecognizeFile(VFile* file, FileFormatType* format) {
  if (format == nullptr) return NO_ERROR;
  *format = kFormatUnknown;
  if (file == nullptr) return NO_ERROR;
  const BrmResult result = RecognizePowerPointBinaryFile(file, format);
  if (result == NO_ERROR && *format == kFormatBinary) return NO_ERROR;
  // oleErrCorruptFile is let through because a file that is not a compound file, such as a zip
  // package, may still be a package. Other errors end the search with the format unknown.
  if (result != NO_ERROR && result != oleErrCorruptFile) {
    *format = kFormatUnknown;
    return NO_ERROR;
  }
  // The result can be dropped because the recogniser sets the format to unknown before it looks.
  RecognizePowerPoint2007File(file, format);
  return NO_ERROR;
}

BrmResult DActionManager::RecognizePowerPointBinaryFile(VFile* file, FileFormatType* format) {
  if (file == nullptr || format == nullptr) return generalErrInvalidParameter;
  *format = kFormatUnknown;
  DHandleStruct* root = nullptr;
  BrmResult result = OleOpenDocFile(file, 0, &root);
  if (result != NO_ERROR) {
    file->Close();
    return result;
  }
  DHandleStruct* stream = nullptr;
  // Opening the stream is only a test for its presence; nothing is read from it. A missing stream
  // is no error and leaves the format unknown.
  if (OleOpenStream(root, 0, kDocumentStream, &stream) == NO_ERROR && stream != nullptr) {
    *format = kFormatBinary;
    OleCloseStream(stream);
  }
  // The stream is closed before the storage that contains it, and the file last.
  OleCloseStorage(root);
  file->Close();
  return NO_ERROR;
}

BrmResult DActionManager::RecognizePowerPoint2007File(VFile* file, FileFormatType* format) {
  if (file == nullptr || format == nullptr) return generalErrInvalidParameter;
  *format = kFormatUnknown;
  uint32_t found = kFormatUnknown;
  const BrmResult result = DXmlPowerPointFile::RecognizePowerPoint2007File(file, &found);
  if (result == ssdmErrFileNotRecognized) return NO_ERROR;
  if (result != NO_ERROR) return result;
  // The package model has its own format constants, so they are mapped one by one; another value
  // leaves the format unknown.
  if (found == kPptxFormatPackage) *format = kFormatPackage;
  if (found == kPptxFormatEncrypted) *format = kFormatEncryptedPackage;
  return NO_ERROR;
}

}  // namespace lanternarium
