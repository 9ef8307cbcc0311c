// The files of an open document: the document itself, its edit journal and its checksum. The open,
// save and resume entry points share these.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VFile;

// A file object for a document path (UTF-16). When the file must exist it is opened for reading (a
// missing file gives vfileErrFileNotFound). When it must not, it is created exclusively, never
// through a link, with mode 0600 less nothing of the umask's choosing (an existing path gives
// vfileErrFileAlreadyExists), and opened for reading and writing. On failure *out is null.
BrmResult cel_open(const uint16_t* path, bool must_exist, VFile** out);

// A journal of the drawn id exists already: the caller draws another.
constexpr BrmResult kJournalIdTaken = 0x0737000B;

// The journal of a document id in the working folder, opened for reading and writing. When it must
// exist, a missing one gives vfileErrFileNotFound; when it must not, an existing one gives
// kJournalIdTaken and a new one is created exclusively with mode 0600.
BrmResult cel_open_journal(const uint16_t* working_directory, uint32_t id, bool must_exist, VFile** out);

// Closes the file, points it at the path (UTF-16) and opens it for reading.
BrmResult cel_reopen(const uint16_t* path, VFile* file);

// The full path of a file as a new[] UTF-16 string with a terminator, or null when it cannot be had.
uint16_t* cel_file_get_filepath(VFile* file);

// The CRC-32 of the whole file (zlib's, reflected polynomial 0xEDB88320).
BrmResult cel_file_checksum(VFile* file, uint32_t* checksum);
