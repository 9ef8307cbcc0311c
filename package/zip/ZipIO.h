// The table of I/O functions under the package reader and writer, with the tables over C streams,
// over a VFile and over a block of memory.
//
// Debian's minizip declares a table of the same name with one member fewer and exports functions
// of the same names as the writer; everything here lives in namespace BrmZip so that the two never
// meet. Only package/zip/Unzip.cpp includes minizip's own headers.
#pragma once

#include <cstddef>

#include "platform/core/ResultCodes.h"

class VFile;

namespace BrmZip {

// Open mode bits: (mode & kModeAccess) is the access.
constexpr int kModeRead = 1;
constexpr int kModeWrite = 2;
constexpr int kModeAccess = 3;
constexpr int kModeExisting = 4;
constexpr int kModeCreate = 8;

// Zip results, the same numbers as minizip's.
constexpr int kZipOk = 0;
constexpr int kZipErrno = -1;
constexpr int kZipEndOfList = -100;
constexpr int kZipParamError = -102;
constexpr int kZipBadZipFile = -103;
constexpr int kZipInternalError = -104;
constexpr int kZipCrcError = -105;

typedef void* (*open_file_func)(void* opaque, const char* name, int mode);
typedef unsigned long (*read_file_func)(void* opaque, void* stream, void* buffer, unsigned long size);
typedef unsigned long (*write_file_func)(void* opaque, void* stream, const void* buffer, unsigned long size);
typedef long (*tell_file_func)(void* opaque, void* stream);
// origin 0 from the start, 1 from the current position, 2 from the end; 0 or -1.
typedef long (*seek_file_func)(void* opaque, void* stream, long offset, int origin);
typedef int (*close_file_func)(void* opaque, void* stream);
typedef int (*testerror_file_func)(void* opaque, void* stream);
// Cuts or extends the file to size; 0 or -1.
typedef int (*resize_file_func)(void* opaque, void* stream, unsigned long size);

struct zlib_filefunc_def_s {
  open_file_func zopen_file;
  read_file_func zread_file;
  write_file_func zwrite_file;
  tell_file_func ztell_file;
  seek_file_func zseek_file;
  close_file_func zclose_file;
  testerror_file_func zerror_file;
  resize_file_func zresize_file;  // may be null: no in-place edits, no cutting at close
  void* opaque;
};

// C streams; no resize function.
void fill_fopen_filefunc(zlib_filefunc_def_s* table);

// A VFile: the only accepted name is "vfile:".
struct zlib_vfile_opaque_data_s {
  VFile* file;
  BrmResult lastError;   // of the latest operation
  BrmResult writeError;  // the first failure of a write, seek, resize or close (0 until one fails)
};
void fill_vfile_filefunc(zlib_filefunc_def_s* table, zlib_vfile_opaque_data_s* opaque);

// A growable block of memory owned by the caller's record (free data with free()); the only accepted
// name is "memory:". Creating empties it. Growth beyond limit (when not 0) fails like a full disk.
struct zlib_memory_opaque_data_s {
  unsigned char* data;
  size_t size;
  size_t capacity;
  size_t position;
  size_t limit;
  int lastError;
};
void fill_memory_filefunc(zlib_filefunc_def_s* table, zlib_memory_opaque_data_s* opaque);

}  // namespace BrmZip
