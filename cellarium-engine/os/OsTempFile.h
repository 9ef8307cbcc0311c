// Names of the engine's working files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/ResultCodes.h"

// Writes "<directory>/<number in lower-case hex>_<suffix>" (UTF-8) into path. The directory is used as
// given (callers pass a folder that cel_os_private_work_dir resolved); without one the folder is the
// user's default working folder. A name longer than 4,096 bytes gives generalErrInvalidParameter, one
// that does not fit the buffer generalErrBufferTooSmall: a name is never cut.
BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, char* path,
                                size_t capacity);

class VFile;

// The same name bound to a file object (the file is neither created nor opened).
BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, VFile* file);

// The private working folder for a folder the caller gives (UTF-8; null or empty means "/tmp"). A real
// folder of this user that no one else may enter (mode 0700, not a link) is used as it is. Any other
// gets "Cellarium-<uid>" inside it, created with mode 0700 when missing and refused
// (vfileErrFileAccesDenied) unless it is such a private folder too: working files are never put in a
// folder that others share. A given folder that does not exist gives vfileErrFileNotFound.
BrmResult cel_os_private_work_dir(const char* given, char* path, size_t capacity);
// The default working folder, "/tmp/Cellarium-<uid>".
BrmResult cel_os_default_work_dir(char* path, size_t capacity);

// The namer's signature, as a workbook's pool carries it.
typedef BrmResult (*cel_temp_file_namer)(const uint16_t* directory, uint32_t number, const uint16_t* suffix,
                                         char* path, size_t capacity);

// The same for a UTF-16 folder, as the file instance keeps it: a new[] copy of the resolved folder
// whose part that was given is the caller's own units.
BrmResult cel_os_resolve_work_dir(const uint16_t* given, uint16_t** out);

// Appends UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
void cel_os_append_utf8(const uint16_t* text, std::string* out);
