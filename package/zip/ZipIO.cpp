/*
 * Fills I/O tables that let zip code work on C streams, a VFile or a growing block of memory
 * through the same function pointers. A fill function just writes the table; its callbacks run
 * later, taking the table's opaque pointer first and, after opening, the stream that the open
 * callback returned. The VFile and memory tables point to a record of the caller's, which must
 * live as long as the table is in use. The VFile callbacks also leave their result codes in that
 * record.
 */
#include "package/zip/ZipIO.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/VFile.h"

namespace BrmZip {

// --- C streams ---------------------------------------------------------------------------------

namespace {

void* fopen_file_func(void*, const char* name, int mode) {
  const char* how = nullptr;
  // The order of the tests matters: existing wins over create when both are set. "r+b" needs a
  // file that is there and keeps its contents, while "wb" empties it.
  if ((mode & kModeAccess) == kModeRead) {
    how = "rb";
  } else if (mode & kModeExisting) {
    how = "r+b";
  } else if (mode & kModeCreate) {
    how = "wb";
  }
  if (name == nullptr || how == nullptr) return nullptr;
  return fopen(name, how);
}

unsigned long fread_file_func(void*, void* stream, void* buffer, unsigned long size) {
  return fread(buffer, 1, size, static_cast<FILE*>(stream));
}

unsigned long fwrite_file_func(void*, void* stream, const void* buffer, unsigned long size) {
  return fwrite(buffer, 1, size, static_cast<FILE*>(stream));
}

long ftell_file_func(void*, void* stream) { return ftell(static_cast<FILE*>(stream)); }

long fseek_file_func(void*, void* stream, long offset, int origin) {
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Checked before origin is used as an index into the table.
  if (origin < 0 || origin > 2) return -1;
  return fseek(static_cast<FILE*>(stream), offset, kOrigins[origin]) == 0 ? 0 : -1;
}

int fclose_file_func(void*, void* stream) { return fclose(static_cast<FILE*>(stream)) == 0 ? 0 : -1; }

int ferror_file_func(void*, void* stream) { return ferror(static_cast<FILE*>(stream)); }

}  // namespace

void fill_fopen_filefunc(zlib_filefunc_def_s* table) {
  // The two nulls stored below mean that C streams have no resize function and need no opaque
  // record.
  if (table == nullptr) return;
  *table = zlib_filefunc_def_s{fopen_file_func, fread_file_func, fwrite_file_func, ftell_file_func,
                               fseek_file_func, fclose_file_func, ferror_file_func, nullptr, nullptr};
}

// --- VFile -------------------------------------------------------------------------------------

namespace {

zlib_vfile_opaque_data_s* VOpaque(void* opaque) { return static_cast<zlib_vfile_opaque_data_s*>(opaque); }

// The result of an operation that writes, or may flush written bytes, is kept as the first write
// error too, which the clean-up calls after it do not overwrite.
BrmResult NoteWrite(void* opaque, BrmResult result) {
  zlib_vfile_opaque_data_s* data = VOpaque(opaque);
  data->lastError = result;
  // If a write fails and the following Close succeeds, lastError returns to NO_ERROR while
  // writeError still holds the write's code.
  if (result != NO_ERROR && data->writeError == NO_ERROR) data->writeError = result;
  return result;
}

void* vfile_open_file_func(void* opaque, const char* name, int mode) {
  zlib_vfile_opaque_data_s* data = VOpaque(opaque);
  if (data == nullptr || data->file == nullptr) return nullptr;
  // The file itself comes from the opaque record; the name must be this fixed word and selects
  // nothing.
  if (name == nullptr || strcmp(name, "vfile:") != 0) {
    data->lastError = static_cast<BrmResult>(-1);
    return nullptr;
  }
  if (mode & kModeCreate) {
    // Create comes first, since Open below is then applied to the new file.
    data->lastError = data->file->Create();
    if (data->lastError != NO_ERROR) return nullptr;
  }
  // Anything other than plain read access, creation included, opens for reading and writing.
  VFile::OpenMode how = (mode & kModeAccess) == kModeRead ? VFile::kReadOnly : VFile::kReadWrite;
  data->lastError = data->file->Open(how);
  if (data->lastError != NO_ERROR) return nullptr;
  return data->file;
}

unsigned long vfile_read_file_func(void* opaque, void* stream, void* buffer, unsigned long size) {
  unsigned count = 0;
  // VFile counts in 32 bits. A longer request is cut, and the caller learns of it from the smaller
  // count returned.
  if (size > 0xFFFFFFFFul) size = 0xFFFFFFFFul;
  VOpaque(opaque)->lastError = static_cast<VFile*>(stream)->Read(static_cast<unsigned>(size), buffer, &count);
  return count;
}

unsigned long vfile_write_file_func(void* opaque, void* stream, const void* buffer, unsigned long size) {
  unsigned count = 0;
  if (size > 0xFFFFFFFFul) size = 0xFFFFFFFFul;
  NoteWrite(opaque, static_cast<VFile*>(stream)->Write(static_cast<unsigned>(size), buffer, &count));
  return count;
}

long vfile_tell_file_func(void* opaque, void* stream) {
  unsigned position = 0;
  VOpaque(opaque)->lastError = static_cast<VFile*>(stream)->Tell(&position);
  return VOpaque(opaque)->lastError == NO_ERROR ? static_cast<long>(position) : -1;
}

long vfile_seek_file_func(void* opaque, void* stream, long offset, int origin) {
  static const VFile::SeekMode kModes[] = {VFile::kFromStart, VFile::kFromCurrent, VFile::kFromEnd};
  // From the start, offsets cover the full unsigned 32-bit range; otherwise they must fit a signed
  // int. 3000000000 is thus accepted from the start and refused from the current position.
  bool fits = origin == 0 ? offset >= 0 && offset <= 0xFFFFFFFFL : offset >= -0x7FFFFFFFL && offset <= 0x7FFFFFFFL;
  if (origin < 0 || origin > 2 || !fits) {
    VOpaque(opaque)->lastError = static_cast<BrmResult>(-1);
    return -1;
  }
  VFile* file = static_cast<VFile*>(stream);
  // The start has its own call taking an unsigned offset, as an int could not reach beyond 2 GiB.
  BrmResult result = origin == 0 ? file->Seek(static_cast<unsigned>(offset))
                                 : file->Seek(kModes[origin], static_cast<int>(offset));
  NoteWrite(opaque, result);
  return result == NO_ERROR ? 0 : -1;
}

int vfile_close_file_func(void* opaque, void* stream) {
  return NoteWrite(opaque, static_cast<VFile*>(stream)->Close()) == NO_ERROR ? 0 : -1;
}

// Gives the result of the latest operation, so a later success replaces an earlier error;
// writeError is the one that lasts.
int vfile_error_file_func(void* opaque, void*) { return static_cast<int>(VOpaque(opaque)->lastError); }

int vfile_resize_file_func(void* opaque, void* stream, unsigned long size) {
  // Refused before the cast, which would otherwise cut the size to its low 32 bits and shorten the
  // file.
  if (size > 0xFFFFFFFFul) {
    NoteWrite(opaque, vfileErrOutOfStorageSpace);
    return -1;
  }
  return NoteWrite(opaque, static_cast<VFile*>(stream)->SetFileSize(static_cast<unsigned>(size))) == NO_ERROR ? 0 : -1;
}

}  // namespace

void fill_vfile_filefunc(zlib_filefunc_def_s* table, zlib_vfile_opaque_data_s* opaque) {
  if (table == nullptr) return;
  *table = zlib_filefunc_def_s{vfile_open_file_func,  vfile_read_file_func,  vfile_write_file_func,
                               vfile_tell_file_func,  vfile_seek_file_func,  vfile_close_file_func,
                               vfile_error_file_func, vfile_resize_file_func, opaque};
}

// --- memory ------------------------------------------------------------------------------------

namespace {

zlib_memory_opaque_data_s* MOpaque(void* opaque) { return static_cast<zlib_memory_opaque_data_s*>(opaque); }

// Ensures room for size bytes without changing m->size. Capacity doubles from at least 4096: a
// request for 10000 on an empty block goes 4096, 8192, 16384, and a limit of 12000 would bring
// that down to 12000. A failure leaves the block as it was.
bool MemoryReserve(zlib_memory_opaque_data_s* m, size_t size) {
  // A limit of 0 means none.
  if (m->limit != 0 && size > m->limit) return false;
  if (size <= m->capacity) return true;
  size_t capacity = m->capacity < 4096 ? 4096 : m->capacity;
  while (capacity < size) {
    // Stops before doubling would overflow size_t.
    if (capacity > static_cast<size_t>(-1) / 2) return false;
    capacity *= 2;
  }
  if (m->limit != 0 && capacity > m->limit) capacity = m->limit;
  // realloc keeps the old block when it fails, so m->data is replaced only after the check.
  void* grown = realloc(m->data, capacity);
  if (grown == nullptr) return false;
  m->data = static_cast<unsigned char*>(grown);
  m->capacity = capacity;
  return true;
}

void* memory_open_file_func(void* opaque, const char* name, int mode) {
  zlib_memory_opaque_data_s* m = MOpaque(opaque);
  if (m == nullptr || name == nullptr || strcmp(name, "memory:") != 0) return nullptr;
  // Creating empties the contents but keeps the allocated block for reuse; other modes find the
  // bytes already there.
  if (mode & kModeCreate) m->size = 0;
  m->position = 0;
  m->lastError = 0;
  // The record doubles as the stream, which is why the callbacks below ignore their opaque
  // argument.
  return m;
}

unsigned long memory_read_file_func(void*, void* stream, void* buffer, unsigned long size) {
  zlib_memory_opaque_data_s* m = MOpaque(stream);
  // A seek may leave the position beyond the end; nothing is available there, and the subtraction
  // must not wrap.
  size_t available = m->position < m->size ? m->size - m->position : 0;
  size_t n = size < available ? size : available;
  if (n != 0) memcpy(buffer, m->data + m->position, n);
  m->position += n;
  return n;
}

unsigned long memory_write_file_func(void*, void* stream, const void* buffer, unsigned long size) {
  zlib_memory_opaque_data_s* m = MOpaque(stream);
  // The first test keeps position + size from overflowing before it is used. A write is done whole
  // or not at all.
  if (size > static_cast<size_t>(-1) - m->position || !MemoryReserve(m, m->position + size)) {
    m->lastError = -1;
    return 0;
  }
  // Fills the gap left by a seek past the end. With size 10 and position 15, bytes 10 to 14 become
  // zero, and writing 3 bytes makes the size 18.
  if (m->position > m->size) memset(m->data + m->size, 0, m->position - m->size);
  if (size != 0) memcpy(m->data + m->position, buffer, size);
  m->position += size;
  if (m->position > m->size) m->size = m->position;
  return size;
}

long memory_tell_file_func(void*, void* stream) { return static_cast<long>(MOpaque(stream)->position); }

long memory_seek_file_func(void*, void* stream, long offset, int origin) {
  zlib_memory_opaque_data_s* m = MOpaque(stream);
  long base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = static_cast<long>(m->position);
      break;
    case 2:
      base = static_cast<long>(m->size);
      break;
    default:
      return -1;
  }
  // Positions before the start are refused, those past the end allowed. The upper bound is tested
  // by subtraction, so the sum is not formed until it is known to fit.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > 0x7FFFFFFFFFFFL - offset)) return -1;
  m->position = static_cast<size_t>(base + offset);
  return 0;
}

// Nothing is freed: the block stays in the caller's record, where the finished bytes can be picked
// up.
int memory_close_file_func(void*, void*) { return 0; }

int memory_error_file_func(void*, void* stream) { return MOpaque(stream)->lastError; }

int memory_resize_file_func(void*, void* stream, unsigned long size) {
  zlib_memory_opaque_data_s* m = MOpaque(stream);
  if (!MemoryReserve(m, size)) return -1;
  // Growth is zero-filled. Shrinking keeps the capacity, and the position is left where it was in
  // both cases.
  if (size > m->size) memset(m->data + m->size, 0, size - m->size);
  m->size = size;
  return 0;
}

}  // namespace

void fill_memory_filefunc(zlib_filefunc_def_s* table, zlib_memory_opaque_data_s* opaque) {
  if (table == nullptr) return;
  *table = zlib_filefunc_def_s{memory_open_file_func,  memory_read_file_func,  memory_write_file_func,
                               memory_tell_file_func,  memory_seek_file_func,  memory_close_file_func,
                               memory_error_file_func, memory_resize_file_func, opaque};
}

}  // namespace BrmZip
