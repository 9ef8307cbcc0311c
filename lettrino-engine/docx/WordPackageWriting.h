// Writing into a word-processing package held open by the package writer: the temporary entry names a
// save adds its parts under, one stream copied into a new entry, and one "Override" element inserted
// into the content-types text.
#pragma once

#include <string>

#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ResultCodes.h"

class IBrmStream;
class VFile;

namespace lettrino {

// Opens the file (closed first when open) as a zip for reading through the "vfile:" I/O, with context
// as its I/O context; null when it is no zip.
BrmZip::unzFile OpenPackageZip(VFile* file, BrmZip::zlib_vfile_opaque_data_s* context);

// Opens the file (closed first when open) for adding to and editing its archive in place; null when it
// cannot be.
BrmZip::zipFile OpenPackageZipForEdit(VFile* file, BrmZip::zlib_vfile_opaque_data_s* context);

// The temporary entry name of save entry index for the entry name: the decimal digits of index followed
// by underscores, one character shorter than name, or the digits and one underscore when name is not
// longer than that. *temp is a malloc'ed string for the caller to free. A null name or temp gives
// generalErrInvalidParameter, no memory wdmErrMemoryError.
BrmResult GenerateTempName(const char* name, char** temp, unsigned index);

// Copies the stream, from its start to its end, into a new deflated entry of that name. A null argument
// gives generalErrInvalidParameter; zip failures are translated (an I/O failure is the zip layer's
// 0x07373202, whose cause the I/O context recorded).
BrmResult WriteStreamToZip(BrmZip::zipFile zip, IBrmStream* stream, const char* name);

// The empty-element tag "Override" declaring the part (written with a leading slash, escaped) to be of
// that content type.
BrmResult MakeOverrideElement(const std::string& partName, const char* contentType, std::string* element);

// Inserts MakeOverrideElement's text into the stream at its position; the bytes from there on move
// behind it and the position ends after the inserted text.
BrmResult AddOverrideToContentTypes(IBrmStream* stream, const std::string& partName, const char* contentType);

}  // namespace lettrino
