// A bottom stream over an open VFile.
#pragma once

#include "cellarium-engine/io/BrmIo.h"

class VFile;

// Reads seek and read; write and change_size only when the file is open read-write.
void brm_io_get_from_vfile(VFile* file, brm_io* io);
