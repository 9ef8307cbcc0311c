// Names of the engine's working files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/ResultCodes.h"

// Writes "<directory>/<number in lower-case hex>_<suffix>" (UTF-8) into path. Without a directory the
// folder is the user's private working folder (cel_os_default_work_dir). A name that does not fit
// gives generalErrBufferTooSmall.
BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, char* path,
                                size_t capacity);

class VFile;

// The same name bound to a file object (the file is neither created nor opened).
BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, VFile* file);

// The per-user working folder "/tmp/Cellarium-<uid>": created with mode 0700 when missing, and
// refused (vfileErrFileAccesDenied) unless it is a real folder of this user that no one else may use.
BrmResult cel_os_default_work_dir(char* path, size_t capacity);

// The namer's signature, as a workbook's pool carries it.
typedef BrmResult (*cel_temp_file_namer)(const uint16_t* directory, uint32_t number, const uint16_t* suffix,
                                         char* path, size_t capacity);
