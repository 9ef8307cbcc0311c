/*
 * Puts the engine's stream callbacks over a POSIX descriptor, using positioned reads and writes so
 * that streams over one file share no seek position. Opening and creating both end in the wrapping
 * function, which takes ownership of the descriptor and copies the path; closing gives both back.
 * A stream holds only a pointer to the file object, so the file must stay open as long as the
 * stream is used.
 */
#include "cellarium-engine/os/OsFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "package/filereplace/ErrnoResult.h"

BrmResult cel_os_result_from_errno(int e) { return file_result_from_errno(e); }

BrmResult cel_os_file_wrap(int fd, const char* path, bool writable, bool remove_on_close, cel_os_file** out) {
  size_t length = std::strlen(path);
  cel_os_file* file = new (std::nothrow) cel_os_file;
  char* copy = new (std::nothrow) char[length + 1];
  // Either allocation may have failed alone; deleting a null pointer does nothing, so one branch
  // serves both cases. The descriptor is consumed here too, so the caller must not close it after
  // an error.
  if (!file || !copy) {
    delete file;
    delete[] copy;
    if (remove_on_close) ::unlink(path);
    ::close(fd);
    return generalErrMemoryError;
  }
  std::memcpy(copy, path, length + 1);
  *file = cel_os_file{fd, writable, remove_on_close, copy};
  *out = file;
  return NO_ERROR;
}

namespace {

// Loops because pread may return less than asked. Asking for 100 bytes at offset 0 of a 60-byte
// file reads 60, then gets 0, and returns 60 with vfileErrEOF. On full success the error variable
// is not written, so the caller has to preset it.
unsigned FileRead(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  auto* file = static_cast<cel_os_file*>(context);
  unsigned done = 0;
  while (done < length) {
    ssize_t n = ::pread(file->fd, static_cast<char*>(buffer) + done, length - done, off_t(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = n == 0 ? vfileErrEOF : cel_os_result_from_errno(errno);
      break;
    }
    done += static_cast<unsigned>(n);
  }
  return done;
}

unsigned FileWrite(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  auto* file = static_cast<cel_os_file*>(context);
  // Summed in 64 bits: offset 4294967290 plus length 10 would wrap to 4 in 32 bits and pass. The
  // check comes before any write, so a refused request changes nothing.
  if (uint64_t(offset) + length > UINT32_MAX) {
    if (error) *error = vfileErrOutOfStorageSpace;
    return 0;
  }
  unsigned done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(file->fd, static_cast<const char*>(data) + done, length - done, off_t(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    // Zero progress counts as a full disk, which also keeps the loop from spinning.
    if (n <= 0) {
      if (error) *error = n == 0 ? vfileErrOutOfStorageSpace : cel_os_result_from_errno(errno);
      break;
    }
    done += static_cast<unsigned>(n);
  }
  return done;
}

// There is no error channel, so a failed fstat looks like an empty file; sizes past 32 bits are
// capped at 4294967295.
unsigned FileGetSize(void* context) {
  struct stat st;
  if (::fstat(static_cast<cel_os_file*>(context)->fd, &st) != 0 || st.st_size < 0) return 0;
  return st.st_size > off_t(UINT32_MAX) ? UINT32_MAX : static_cast<unsigned>(st.st_size);
}

BrmResult FileChangeSize(void* context, unsigned new_size) {
  if (::ftruncate(static_cast<cel_os_file*>(context)->fd, off_t(new_size)) != 0) return cel_os_result_from_errno(errno);
  return NO_ERROR;
}

}  // namespace

BrmResult cel_os_file_open(const char* path, bool writable, cel_os_file** out) {
  if (!path || !out) return generalErrNULLPointer;
  *out = nullptr;
  int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return cel_os_result_from_errno(errno);
  return cel_os_file_wrap(fd, path, writable, false, out);
}

BrmResult cel_os_file_create_exclusive(const char* path, cel_os_file** out) {
  if (!path || !out) return generalErrNULLPointer;
  *out = nullptr;
  int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return cel_os_result_from_errno(errno);
  return cel_os_file_wrap(fd, path, true, true, out);
}

void cel_os_file_close(cel_os_file** file) {
  if (!file || !*file) return;
  cel_os_file* f = *file;
  // The name is removed while the descriptor is still open; the system frees the data once the
  // last descriptor is closed.
  if (f->remove_on_close) ::unlink(f->path);
  ::close(f->fd);
  delete[] f->path;
  delete f;
  *file = nullptr;
}

void brm_io_get_from_os_file(cel_os_file* file, brm_io* io) {
  *io = brm_io{FileRead, nullptr, FileGetSize, nullptr, nullptr, file};
  if (file && file->writable) {
    io->write = FileWrite;
    io->change_size = FileChangeSize;
  }
}
