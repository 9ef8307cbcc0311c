// Whether a file is a presentation package: a zip whose "_rels/.rels" names the main part by its
// office-document relationship and whose "[Content_Types].xml" gives that part the presentation, the
// macro-enabled presentation or the slide-show content type; or a compound file holding an encrypted
// package.
#pragma once

#include <cstdint>

#include "package/zip/Unzip.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

// 0 when the open zip is a presentation package. ssdmErrFileNotRecognized when it is another package
// (no "_rels/.rels" or "[Content_Types].xml", no office-document relationship, a target with a leading
// slash, another content type); zip errors translated; XML that cannot be read ssdmErrInvalidXml; no
// memory ssdmErrMemoryError. mainPart (may be null) receives the main part's name, malloc'ed, for the
// caller to free: whatever the result, null when none was found.
BrmResult RecognizePowerPointXMLAsZipFile(BrmZip::unzFile zip, char** mainPart);

// What DXMLEncryption::RecognizeEncryptedFile answers: *encrypted when the file is a compound file
// holding "EncryptionInfo" and "EncryptedPackage".
BrmResult RecognizeXMLEncryptedFile(VFile* file, bool* encrypted);

// The format of a file: kPptxFormatPackage for a presentation package, kPptxFormatEncrypted for an
// encrypted one, with 0. A file that is neither gives ssdmErrFileNotRecognized, one that begins as a
// zip but cannot be read as one zipErrBadZipFile, a damaged package the zip error met; *format is left
// as it was on every failure. A null file gives wdmErrFileNotRecognized. The file is left closed.
BrmResult RecognizePowerPoint2007File(VFile* file, uint32_t* format);

}  // namespace lanternarium
