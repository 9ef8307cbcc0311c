// Reading packages: the unzip part of the minizip dependency behind the system's I/O table, with a
// name index for fast lookup and the position of an entry's data in the file.
//
// The handle wraps minizip's own, so that the index lives beside it and minizip's headers stay in
// Unzip.cpp. The records mirror minizip's field for field. Entry names are lookup keys only: nothing
// here turns one into a file-system path.
#pragma once

#include <cstdint>

#include "package/zip/ZipIO.h"

namespace BrmZip {

typedef struct unz_package_s* unzFile;

struct tm_unz {
  unsigned tm_sec;
  unsigned tm_min;
  unsigned tm_hour;
  unsigned tm_mday;
  unsigned tm_mon;
  unsigned tm_year;
};

struct unz_file_info {
  unsigned long version;
  unsigned long version_needed;
  unsigned long flag;
  unsigned long compression_method;
  unsigned long dosDate;
  unsigned long crc;
  unsigned long compressed_size;
  unsigned long uncompressed_size;
  unsigned long size_filename;
  unsigned long size_file_extra;
  unsigned long size_file_comment;
  unsigned long disk_num_start;
  unsigned long internal_fa;
  unsigned long external_fa;
  tm_unz tmu_date;
};

struct unz_global_info {
  unsigned long number_entry;
  unsigned long size_comment;
};

struct unz_file_pos {
  unsigned long pos_in_zip_directory;
  unsigned long num_of_file;
};

// Names of 256 bytes or more are never looked up.
constexpr unsigned kMaxLookupName = 256;

// table null: C streams. The table is copied.
unzFile unzOpen2(const char* name, const zlib_filefunc_def_s* table);
int unzClose(unzFile file);

int unzGetGlobalInfo(unzFile file, unz_global_info* info);
int unzGoToFirstFile(unzFile file);
int unzGoToNextFile(unzFile file);
int unzGetFilePos(unzFile file, unz_file_pos* position);
int unzGoToFilePos(unzFile file, unz_file_pos* position);
// The name is cut to nameSize bytes, NUL-terminated only when it fits.
int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* name, unsigned long nameSize, void* extra,
                          unsigned long extraSize, char* comment, unsigned long commentSize);
int unzOpenCurrentFile(unzFile file);
int unzOpenCurrentFile2(unzFile file, int* method, int* level, int raw);
// Bytes read, 0 at the end, or a negative result.
int unzReadCurrentFile(unzFile file, void* buffer, unsigned length);
// Test seam: the observer is told the name of every entry opened for reading from now on (null: none).
typedef void (*unz_open_observer)(const char* name, void* user);
void unzSetOpenObserver(unz_open_observer observer, void* user);
// kZipCrcError when a fully read entry does not match its CRC-32.
int unzCloseCurrentFile(unzFile file);

// 0 when equal: sensitivity 0 or 1 compares exactly, any other value ignores ASCII case.
int unzStringFileNameCompare(const char* name1, const char* name2, int case_sensitivity);

// The name index: built over every entry. A failure to build it only leaves lookups on the plain scan (0);
// a directory that cannot be read to its end gives the reader's error (kZipBadZipFile).
int unzEnableOptimizedFileLookup(unzFile file);
int unzDisableOptimizedFileLookup(unzFile file);

// Makes the named entry current: the index first, then a scan; kZipEndOfList when absent, the reader's
// error when the directory cannot be read to its end.
int unzLocateFile(unzFile file, const char* name, int case_sensitivity);

// Where the current entry lies: its local header's file offset and the header's length, so that
// its data begins at local_offset + header_length; file_info receives an unz_file_info.
int unzGetCurrentFileOffsetInfo(unzFile file, unsigned* local_offset, unsigned* header_length, void* file_info);

}  // namespace BrmZip
