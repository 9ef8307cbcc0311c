/*
 * Fills the table with callbacks that work through binding, which must therefore outlive the
 * table's use.
 */
#include "lanternarium-engine/pptx/files/ZipInfo.h"

namespace lanternarium {

void InitZipInfo(VFile* file, BrmZip::zlib_vfile_opaque_data_s* binding, BrmZip::zlib_filefunc_def_s* table) {
  *binding = BrmZip::zlib_vfile_opaque_data_s{file, NO_ERROR, NO_ERROR};
  BrmZip::fill_vfile_filefunc(table, binding);
}

}  // namespace lanternarium
