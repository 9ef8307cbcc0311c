// Binding the zip reader and writer to a VFile through the "vfile:" I/O table.
#pragma once

#include "package/zip/ZipIO.h"

class VFile;

namespace lanternarium {

// binding becomes {file, 0, 0} and table the eight callbacks over it; the zip functions are then called
// with the name "vfile:".
void InitZipInfo(VFile* file, BrmZip::zlib_vfile_opaque_data_s* binding, BrmZip::zlib_filefunc_def_s* table);

}  // namespace lanternarium
