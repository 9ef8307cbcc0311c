// The package writer: creates zip archives and edits existing ones in place (adds entries behind
// the existing ones, deletes and renames entries) without rewriting the whole file. A partly written
// entry is removed again when writing fails, and closing cuts the file at the new directory's end.
//
// Results are the zip results of package/zip/ZipIO.h. The in-memory directory is the only valid one
// while a handle is open; the file holds a valid archive again after zipClose.
#pragma once

#include <cstdint>

#include "package/zip/ZipIO.h"

namespace BrmZip {

typedef struct zip_writer_s* zipFile;

// Optional when an entry is opened.
struct zip_entry_info {
  uint32_t tm_sec;
  uint32_t tm_min;
  uint32_t tm_hour;
  uint32_t tm_mday;
  uint32_t tm_mon;   // 0-11
  uint32_t tm_year;  // a full year above 1980, else years since 1900
  uint32_t dosDate;  // used when not 0
  uint32_t flag;     // starting value of the entry's general purpose flag
  uint32_t internal_fa;
  uint32_t external_fa;
};

// append 0 creates the file; 2 opens an existing archive to add to it and edit it; any other value
// opens an existing file and starts a new archive at its end. table null: C streams.
zipFile zipOpen2(const char* name, int append, const char** global_comment, zlib_filefunc_def_s* table);
zipFile zipOpen(const char* name, int append);

// method 0 (stored) or 8 (deflate). Traditional encryption is not written: a password gives -102.
int zipOpenNewFileInZip3(zipFile file, const char* name, const zip_entry_info* info, const void* local_extra,
                         unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                         const char* comment, int method, int level, int raw, int window_bits, int mem_level,
                         int strategy, const char* password, unsigned long crc_for_crypting);
int zipOpenNewFileInZip2(zipFile file, const char* name, const zip_entry_info* info, const void* local_extra,
                         unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                         const char* comment, int method, int level, int raw);
int zipOpenNewFileInZip(zipFile file, const char* name, const zip_entry_info* info, const void* local_extra,
                        unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                        const char* comment, int method, int level);

int zipWriteInFileInZip(zipFile file, const void* data, unsigned length);

// For a raw entry the caller gives the uncompressed size and CRC-32.
int zipCloseFileInZipRaw(zipFile file, unsigned long uncompressed_size, unsigned long crc);
int zipCloseFileInZip(zipFile file);

// Writes the directory and releases the handle; on a write failure the handle stays open.
int zipClose(zipFile file, const char* comment);

// Releases the handle without writing the directory: for a write that is given up, whose file is
// no archive afterwards.
void zipDiscard(zipFile file);

// In-place edits; they need the table's resize function (-102 without it). Names are matched
// exactly, byte for byte; they are lookup keys, never file-system paths.
int zipDeleteFileInZip(zipFile file, const char* name);
int zipRenameFileInZip(zipFile file, const char* old_name, const char* new_name);

}  // namespace BrmZip
