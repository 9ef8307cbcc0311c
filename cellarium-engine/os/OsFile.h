// A plain POSIX file for the engine's streams: documents opened by path and private working files
// created exclusively, with a brm_io over it.
#pragma once

#include <cstddef>

#include "cellarium-engine/io/BrmIo.h"

// The longest path the OS layer passes on, in bytes without the terminator.
constexpr size_t kPathMax = 4096;

struct cel_os_file {
  int fd;
  bool writable;
  bool remove_on_close;  // a working file: deleted when closed
  char* path;
};

// The result code of a C library error number.
BrmResult cel_os_result_from_errno(int error_number);

// Opens an existing file read-only or read-write.
BrmResult cel_os_file_open(const char* path, bool writable, cel_os_file** out);

// Creates a new working file read-write: never follows a link, never reuses an existing file
// (vfileErrFileAlreadyExists), mode 0600. It is deleted when closed.
BrmResult cel_os_file_create_exclusive(const char* path, cel_os_file** out);

// Takes over an open descriptor (closed, and the path deleted when remove_on_close, if no memory).
BrmResult cel_os_file_wrap(int fd, const char* path, bool writable, bool remove_on_close, cel_os_file** out);

// Closes the file, deletes it when it is a working file, frees it and clears the pointer.
void cel_os_file_close(cel_os_file** file);

// A bottom stream over the file; write and change_size only when the file is writable.
void brm_io_get_from_os_file(cel_os_file* file, brm_io* io);
