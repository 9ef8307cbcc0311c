/*
 * Gives byte-level access to one disk file through a C stream, with an optional memory window over
 * part of it. Calls check state and arguments, work on position and fileSize, and reach the system
 * through the Native methods. With a buffer, reads and writes pass through the bufferLength bytes
 * held for bufferOffset, and a dirty window must be flushed before it moves; without one, the
 * stream itself stands at position. Inserting, removing and copying are built from SeekTo, Read
 * and Write. Init sets the path, Create makes or empties the file and leaves it closed, and Open
 * must follow.
 */
#include "platform/core/VFile.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/VString.h"

namespace {

// Copy blocks stay between these bounds whatever the kernel reports: a block of 0 bytes would make
// no progress, and a quarter of a large machine's memory is far more than a copy needs.
constexpr unsigned long long kSmallestCopyBlock = 4096;
constexpr unsigned long long kLargestCopyBlock = 4ull << 20;

// A file grown beyond the size the system allows it, or beyond the user's quota, is out of room as a
// full disk is.
BrmResult ResultFromErrno(int err) {
  return err == ENOSPC || err == EFBIG || err == EDQUOT ? vfileErrOutOfStorageSpace : vfileErrUnknown;
}

}  // namespace

// Offsets and lengths start at zero, so the window rule bufferOffset <= position <= bufferOffset +
// bufferLength holds before the first open.
VFile::VFile()
    : path(nullptr),
      stream(nullptr),
      fileType(2),
      isOpen(false),
      endianness(kLittleEndian),
      isTemporary(false),
      openMode(kNotOpen),
      fileSize(0),
      position(0),
      buffer(nullptr),
      bufferOffset(0),
      bufferLength(0),
      bufferSize(0),
      bufferDirty(false) {}

VFile::~VFile() {
  // This has to come before the buffer is freed: closing flushes the window, and the unwritten
  // bytes live in that buffer.
  UnInit();
  delete[] buffer;
}

// ---- naming -------------------------------------------------------------------------------------

// A temporary file belongs to this object alone; when the object moves on to another path the old
// file would otherwise stay behind for good.
void VFile::DropTemporaryFile(const char* newPath) {
  // Setting the same path again keeps the file, because the object still stands for it. An open
  // file is left alone too.
  if (isTemporary && path && !isOpen && std::strcmp(path, newPath) != 0) std::remove(path);
}

// The copy is made before the old path is released, so newPath may point into the current path,
// and a failed allocation leaves the object as it was. The path comes from strdup and is therefore
// released with free, not delete.
BrmResult VFile::SetPath(const char* newPath, bool temporary) {
  if (!newPath) return generalErrInvalidParameter;
  char* copy = strdup(newPath);
  if (!copy) return vfileErrMemoryError;
  DropTemporaryFile(copy);
  std::free(path);
  path = copy;
  fileType = 5;
  isTemporary = temporary;
  return NO_ERROR;
}

BrmResult VFile::Init(const char* newPath) { return MapError(SetPath(newPath, false)); }

// Takes over the path but not the ownership: even when the other object's file is temporary, this
// one will not delete it. Another object without a path is refused by SetPath's null check.
BrmResult VFile::Init(const VFile* other) {
  if (!other) return generalErrInvalidParameter;
  return MapError(SetPath(other->path, false));
}

BrmResult VFile::Init(const VString& newPath) {
  VString utf8;
  BrmResult result = utf8.Copy(newPath);
  if (result == NO_ERROR) result = utf8.Convert(VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  const char* bytes = utf8.GetNarrowStringPointer();
  // A zero byte inside the name would cut the path short at the system call. For a, zero, b the C
  // length is 1 but the byte count is 3, so the name is refused.
  if (std::strlen(bytes) != utf8.GetNumBytes()) return generalErrInvalidParameter;
  return Init(bytes);
}

// Makes a temporary file. mkstemp both picks the name and creates the file, so the name is taken
// from that moment on, and the descriptor can be closed at once because later opens go by path.
BrmResult VFile::Init() {
  const char* dir = secure_getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  std::string pattern = std::string(dir) + "/$ZJXXXXXX";
  // mkstemp overwrites the X characters in place, so it needs a writable array with its own
  // terminator.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return vfileErrCantCreateFile;
  fchmod(fd, S_IRUSR | S_IWUSR);
  ::close(fd);
  BrmResult result = SetPath(name.data(), true);
  // Without a stored path the object cannot delete the file later, so it is removed here.
  if (result != NO_ERROR) ::unlink(name.data());
  return MapError(result);
}

void VFile::UnInit() {
  // Closing separately matters for temporary files: Destroy skips the deletion when its own Close
  // fails, but here the file already counts as closed by then, so the deletion is still tried. The
  // path must outlive both steps.
  Close();
  if (isTemporary) Destroy();
  std::free(path);
  path = nullptr;
  isTemporary = false;
}

// Points into path rather than at a copy, so the result lasts until the path is replaced or
// released. "/tmp/a.txt" gives "a.txt", a name without a slash is returned whole, and a path
// ending in a slash gives an empty name.
const char* VFile::GetName() const {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

BrmResult VFile::GetFileInfo(char* fullPath, char* name) const {
  return GetFileInfo(fullPath, name, nullptr, nullptr);
}

// The text buffers must have room for the string and its terminator. A first call with null text
// pointers gives the lengths, which do not count the terminator.
BrmResult VFile::GetFileInfo(char* fullPath, char* name, unsigned* pathLength,
                             unsigned* nameLength) const {
  if (!path) return vfileErrInitError;
  const char* leaf = GetName();
  if (fullPath) std::strcpy(fullPath, path);
  if (name) std::strcpy(name, leaf);
  if (pathLength) *pathLength = static_cast<unsigned>(std::strlen(path));
  if (nameLength) *nameLength = static_cast<unsigned>(std::strlen(leaf));
  return NO_ERROR;
}

BrmResult VFile::GetFileName(VString* name) {
  if (!name) return generalErrInvalidParameter;
  // The encoding is noted before Copy replaces it, so the caller gets the name back in the
  // encoding the string had. A string in the default encoding stays in UTF-8.
  const VString::EncodeType before = name->GetEncoding();
  BrmResult result = name->Copy(GetName(), VString::kEncodingUTF8);
  if (result == NO_ERROR && before != VString::kEncodingDefault) result = name->Convert(before);
  return MapError(result);
}

// Device and inode together identify a file whatever name leads to it. An open stream is asked
// first, because it still refers to the same file after the path has been renamed or replaced.
BrmResult VFile::LocationKey(unsigned long long* device, unsigned long long* inode) const {
  struct stat st;
  int rc = stream ? fstat(fileno(stream), &st) : (path ? stat(path, &st) : -1);
  if (rc != 0) return vfileErrFileNotFound;
  *device = st.st_dev;
  *inode = st.st_ino;
  return NO_ERROR;
}

// Two hard links to one file compare equal. When either file cannot be looked up the answer is
// false with NO_ERROR, so a target that does not exist yet counts as a different file.
BrmResult VFile::IsFileLocationEqual(VFile* other, bool* equal) {
  if (!other || !equal) return generalErrInvalidParameter;
  *equal = false;
  unsigned long long myDevice = 0, myInode = 0, otherDevice = 0, otherInode = 0;
  if (LocationKey(&myDevice, &myInode) != NO_ERROR) return NO_ERROR;
  if (other->LocationKey(&otherDevice, &otherInode) != NO_ERROR) return NO_ERROR;
  *equal = myDevice == otherDevice && myInode == otherInode;
  return NO_ERROR;
}

int VFile::GetVFileType() { return fileType; }

// ---- opening and closing ------------------------------------------------------------------------

void VFile::ResetWindow(unsigned offset) {
  // Whatever the window still held unwritten is given up here, so callers that need those bytes
  // must flush first.
  bufferOffset = offset;
  bufferLength = 0;
  bufferDirty = false;
}

BrmResult VFile::Create() {
  if (isOpen) {
    // The file is about to be emptied: its unwritten bytes no longer matter, its stream does.
    ResetWindow(0);
    NativeClose();
    isOpen = false;
    openMode = kNotOpen;
  }
  // The object is closed from here on, whether this succeeds or not; the caller has to call Open
  // before writing.
  BrmResult result = NativeCreate();
  if (result == NO_ERROR) {
    position = 0;
    fileSize = 0;
  }
  return MapError(result);
}

BrmResult VFile::Open(OpenMode mode) {
  if (isOpen) return vfileErrFileAlreadyOpen;
  BrmResult result = NativeOpen(mode);
  // NativeOpen reports a failed fopen as file not found. Trying again read-only tells the cases
  // apart: if that works, the file exists but does not allow writing, and the mode is what gets
  // refused.
  if (result == vfileErrFileNotFound && mode == kReadWrite) {
    result = NativeOpen(kReadOnly);
    if (result == NO_ERROR) {
      NativeClose();
      result = vfileErrInvalidOpenMode;
    }
  }
  if (result != NO_ERROR) return MapError(result);
  struct stat st;
  // On Linux fopen accepts a directory for reading, so it has to be recognised after the open and
  // turned away.
  if (fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
    NativeClose();
    return vfileErrFileNotFound;
  }
  // The size is fetched before any state changes, so a file whose size cannot be had leaves the
  // object closed.
  unsigned size = 0;
  result = NativeGetFileSize(&size);
  if (result != NO_ERROR) {
    NativeClose();
    return MapError(result);
  }
  openMode = mode;
  isOpen = true;
  fileSize = size;
  position = 0;
  // A window left behind by a failed close belongs to the stream that is gone.
  ResetWindow(0);
  return MapError(NO_ERROR);
}

// Init already creates the file; Create then empties it through the same path as for ordinary
// files and sets position and size to zero before the open.
BrmResult VFile::OpenTemp() {
  BrmResult result = Init();
  if (result == NO_ERROR) result = Create();
  if (result == NO_ERROR) result = Open(kReadWrite);
  return result;
}

// The stream is closed and the state reset even when the flush fails, so the object can be opened
// again. The first error is the one returned.
BrmResult VFile::Close() {
  BrmResult result = NO_ERROR;
  if (isOpen) {
    result = FlushBuffer();
    // Resetting before the flush has succeeded would clear bufferDirty and hide that bytes were
    // not written.
    if (result == NO_ERROR) ResetWindow(0);
    BrmResult closed = NativeClose();
    if (result == NO_ERROR) result = closed;
  }
  position = 0;
  isOpen = false;
  openMode = kNotOpen;
  return MapError(result);
}

BrmResult VFile::Destroy() {
  BrmResult result = NO_ERROR;
  if (isOpen) result = Close();
  if (result == NO_ERROR) result = NativeDestroy();
  if (result != NO_ERROR) {
    // A failed deletion still counts as success when the file turns out to be gone, since the
    // caller's goal is met.
    bool exists = true;
    if (Exists(&exists) != NO_ERROR || exists) return MapError(result);
  }
  position = 0;
  fileSize = 0;
  return NO_ERROR;
}

// An open file counts as existing without a look at the disk. Otherwise the test is an open for
// reading, so a file that cannot be read is reported as absent. The second argument has no effect.
BrmResult VFile::Exists(bool* exists, bool) {
  if (!exists) return generalErrInvalidParameter;
  *exists = isOpen;
  if (isOpen || !path) return NO_ERROR;
  FILE* probe = std::fopen(path, "re");
  if (probe) {
    *exists = true;
    std::fclose(probe);
  }
  return NO_ERROR;
}

BrmResult VFile::IsOpen(bool* open) {
  if (!open) return generalErrInvalidParameter;
  *open = isOpen;
  return NO_ERROR;
}

VFile::OpenMode VFile::GetOpenMode() { return openMode; }

// ---- position and size --------------------------------------------------------------------------

BrmResult VFile::Tell(unsigned* pos) {
  // This is the logical position. With a buffer the stream may stand elsewhere, so it is not
  // asked.
  if (!pos) return generalErrInvalidParameter;
  *pos = position;
  return NO_ERROR;
}

BrmResult VFile::GetFileSize(unsigned* size) {
  if (!size) return generalErrInvalidParameter;
  *size = fileSize;
  return NO_ERROR;
}

// After a failed operation on the bare stream it is unknown how far it got, so position and size
// are taken from the stream itself. A value that cannot be read keeps its old content.
void VFile::ReadBackState(bool withSize) {
  unsigned value = 0;
  if (NativeTell(&value) == NO_ERROR) position = value;
  if (withSize && NativeGetFileSize(&value) == NO_ERROR) fileSize = value;
}

// The seek that the other methods build on. A target past the end grows the file with zeros when
// it is open for writing and is refused when it is read-only. ChangeFileSize calls back into this
// method, but with targets inside the size known at that moment, so the two do not recurse
// further.
BrmResult VFile::SeekTo(unsigned long long target) {
  if (!isOpen) return generalErrFileNotOpen;
  if (target > VFile::kLargestOffset) return vfileErrEOF;
  if (target > fileSize) {
    if (openMode == kReadOnly) return vfileErrEOF;
    BrmResult grown = ChangeFileSize(static_cast<unsigned>(target));
    if (grown != NO_ERROR) return grown;
  }
  if (buffer) {
    // Inside the window just the position changes. With 50 bytes held for offset 100, target 149
    // stays in the window, while 150 flushes it and starts an empty one at 150. The stream is not
    // moved here, because buffered reads and writes seek before they touch it.
    if (bufferOffset <= target && target < static_cast<unsigned long long>(bufferOffset) + bufferLength) {
      position = static_cast<unsigned>(target);
      return NO_ERROR;
    }
    BrmResult flushed = FlushBuffer();
    if (flushed != NO_ERROR) return flushed;
    ResetWindow(static_cast<unsigned>(target));
    position = static_cast<unsigned>(target);
    return NO_ERROR;
  }
  BrmResult result = NativeSeek(static_cast<unsigned>(target));
  if (result != NO_ERROR) {
    ReadBackState(false);
    return result;
  }
  position = static_cast<unsigned>(target);
  return NO_ERROR;
}

BrmResult VFile::Seek(SeekMode mode, int offset) {
  long long base = 0;
  switch (mode) {
    case kFromStart: base = 0; break;
    case kFromCurrent: base = position; break;
    case kFromEnd: base = fileSize; break;
    default: return vfileErrInvalidSeekMode;
  }
  // The sum is taken in 64 bits, so it cannot wrap as a 32-bit one could. In a file of 1000 bytes,
  // -200 from the end gives 800, while -1200 gives -200 and is refused below.
  long long target = base + offset;
  if (target < 0) return vfileErrEOF;
  return MapError(SeekTo(static_cast<unsigned long long>(target)));
}

BrmResult VFile::Seek(unsigned pos) { return MapError(SeekTo(pos)); }

// Cuts or grows the file, keeping the position unless the cut removes it, in which case it moves
// to the new end.
BrmResult VFile::ChangeFileSize(unsigned size) {
  if (!isOpen) return generalErrFileNotOpen;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  const unsigned oldSize = fileSize;
  const unsigned oldPosition = position;
  // The window is trimmed before the flush, or the flush would write bytes past the new end. With
  // 50 bytes held for offset 100 and a new size of 120, 20 bytes remain; a window that starts at
  // or past the new end is dropped whole.
  if (buffer) {
    if (bufferOffset >= size)
      ResetWindow(size);
    else if (static_cast<unsigned long long>(bufferOffset) + bufferLength > size)
      bufferLength = size - bufferOffset;
  }
  BrmResult result = FlushBuffer();
  if (result == NO_ERROR) result = NativeSetFileSize(size);
  // Some file systems cannot grow a file by truncation: write the zeros as well.
  if (result == NO_ERROR && size > oldSize) {
    // fileSize still holds the old size here, so this seek does not try to grow the file again.
    // FillN then raises fileSize as it writes.
    result = SeekTo(oldSize);
    if (result == NO_ERROR) result = FillN(size - oldSize, 0);
  }
  if (result == NO_ERROR) {
    fileSize = size;
    result = SeekTo(std::min(oldPosition, size));
  }
  // With a buffer the stream's place says nothing about the logical position, so the state is read
  // back for the unbuffered case alone.
  if (result != NO_ERROR && !buffer) ReadBackState(true);
  return result;
}

BrmResult VFile::SetFileSize(unsigned size) { return MapError(ChangeFileSize(size)); }

// ---- buffering ----------------------------------------------------------------------------------

BrmResult VFile::SetBufferSize(unsigned size) {
  // Asking for the current size keeps the window and its content. Otherwise the old buffer is
  // flushed and released, and size 0 leaves the file unbuffered. If the flush fails, no new buffer
  // is made and the error is returned.
  if (buffer && size == bufferSize) return NO_ERROR;
  BrmResult result = NO_ERROR;
  if (buffer) {
    result = FlushBuffer();
    delete[] buffer;
    buffer = nullptr;
    bufferSize = 0;
  }
  // The new window starts empty at the current position, which keeps the window rule true for the
  // next read or write.
  ResetWindow(position);
  if (result == NO_ERROR && size > 0) {
    buffer = new (std::nothrow) unsigned char[size];
    if (buffer)
      bufferSize = size;
    else
      result = vfileErrMemoryError;
  }
  // Without a buffer the stream itself must stand at the position.
  if (!buffer && stream) NativeSeek(position);
  return result;
}

// Writes the whole window back to bufferOffset, not just the changed part. The logical position
// and the window content stay, but the stream is left behind the written bytes.
BrmResult VFile::FlushBuffer() {
  if (!bufferDirty) return NO_ERROR;
  BrmResult result = NativeSeek(bufferOffset);
  unsigned written = 0;
  if (result == NO_ERROR) result = NativeWrite(bufferLength, buffer, &written);
  // On failure the flag stays set, so a later flush tries the same bytes again.
  if (result == NO_ERROR) bufferDirty = false;
  return MapError(result);
}

// ---- reading ------------------------------------------------------------------------------------

// A failed flush can leave the position outside the window (a cut that could not be written);
// the window is then written or given up before any byte is copied through it.
void VFile::KeepWindowAtPosition() {
  // The end itself is allowed: a position just behind the last byte held is where an appending
  // write continues.
  if (bufferOffset <= position &&
      position <= static_cast<unsigned long long>(bufferOffset) + bufferLength)
    return;
  FlushBuffer();
  ResetWindow(position);
}

// Takes what the window has, then moves the window to the first missing byte. With a 64-byte
// buffer holding 100 to 149, a read of 30 at 140 copies 10 bytes, refills the window from 150,
// copies 20 more and ends at position 170. Errors that return early leave the count at 0 and the
// position unchanged.
BrmResult VFile::ReadBuffered(unsigned n, unsigned char* data, unsigned* count) {
  KeepWindowAtPosition();
  const unsigned long long p = position;
  const unsigned long long windowEnd = static_cast<unsigned long long>(bufferOffset) + bufferLength;
  if (p + n <= windowEnd) {
    std::memcpy(data, buffer + (p - bufferOffset), n);
    position += n;
    *count = n;
    return NO_ERROR;
  }
  bool shortened = false;
  // A request past the end is cut to what is left and still reports the end. In a file of 1000
  // bytes, 20 bytes asked at 990 give 10 bytes and vfileErrEOF.
  if (p + n > fileSize) {
    n = p < fileSize ? static_cast<unsigned>(fileSize - p) : 0;
    shortened = true;
  }
  // windowEnd - p cannot go below zero, because KeepWindowAtPosition has put the position inside
  // the window or at its end.
  const unsigned fromWindow = static_cast<unsigned>(std::min<unsigned long long>(n, windowEnd - p));
  if (fromWindow > 0) std::memcpy(data, buffer + (p - bufferOffset), fromWindow);
  const unsigned rest = n - fromWindow;
  const unsigned at = static_cast<unsigned>(p + fromWindow);
  if (rest == 0) {
    position = at;
    *count = fromWindow;
    return shortened ? vfileErrEOF : NO_ERROR;
  }
  // Unwritten bytes have to reach the file before the window is moved off them.
  BrmResult result = FlushBuffer();
  if (result != NO_ERROR) return result;
  ResetWindow(at);
  result = NativeSeek(at);
  if (result != NO_ERROR) return result;
  unsigned got = 0;
  // A small remainder fills the whole buffer, so following reads find their bytes in memory. One
  // at least as large as the buffer goes straight to the caller, and an empty window is left
  // behind it.
  if (rest < bufferSize) {
    result = NativeRead(bufferSize, buffer, &got);
    // Near the end of the file a full buffer cannot be filled; that is expected here, and got
    // tells how much is there.
    if (result != NO_ERROR && result != vfileErrEOF) return result;
    bufferLength = got;
    got = std::min(got, rest);
    std::memcpy(data + fromWindow, buffer, got);
  } else {
    NativeRead(rest, data + fromWindow, &got);
    ResetWindow(at + got);
  }
  position = at + got;
  *count = fromWindow + got;
  // The file on disk may be shorter than expected when another writer cut it.
  if (got < rest) return vfileErrEOF;
  return shortened ? vfileErrEOF : NO_ERROR;
}

BrmResult VFile::Read(unsigned n, void* data, unsigned* count) {
  unsigned dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  if (!isOpen) return generalErrFileNotOpen;
  if (n == 0) return NO_ERROR;
  if (!data) return generalErrInvalidParameter;
  if (buffer) return MapError(ReadBuffered(n, static_cast<unsigned char*>(data), count));
  // There is no seek here: without a buffer the stream must already stand at position, which
  // SeekTo, SetBufferSize and the unbuffered write see to.
  BrmResult result = NativeRead(n, data, count);
  position += *count;
  return MapError(result);
}

// Reads at a given offset without moving the position. pread takes its own offset and leaves the
// stream's place alone.
BrmResult VFile::ReadAt(unsigned offset, unsigned n, void* data, unsigned* count) {
  unsigned dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  if (!isOpen || !stream) return generalErrFileNotOpen;
  if (n == 0) return NO_ERROR;
  if (!data) return generalErrInvalidParameter;
  // pread sees the file and not the window, so unwritten bytes must be in the file first.
  BrmResult result = FlushBuffer();
  if (result != NO_ERROR) return result;
  const unsigned wanted = n;
  // The request is cut at the known end, and the final comparison with wanted reports the cut. In
  // a file of 1000 bytes, 20 bytes at offset 990 give a count of 10 and vfileErrEOF.
  if (offset >= fileSize) n = 0;
  else if (n > fileSize - offset) n = fileSize - offset;
  auto* out = static_cast<unsigned char*>(data);
  // Every write went through to the file (the stream flushes each one), so the file itself holds
  // what the stream would give, whatever the stream's own read-ahead holds.
  while (*count < n) {
    ssize_t got = ::pread(fileno(stream), out + *count, n - *count, static_cast<off_t>(offset) + *count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ResultFromErrno(errno);
    // The file can be shorter on disk than fileSize says; without this stop the loop would not
    // end.
    if (got == 0) break;
    *count += static_cast<unsigned>(got);
  }
  return *count == wanted ? NO_ERROR : vfileErrEOF;
}

// For callers that cannot use part of a block: a short count becomes vfileErrEOF even if Read
// itself reported success.
BrmResult VFile::ReadExact(void* data, unsigned n) {
  unsigned got = 0;
  BrmResult result = Read(n, data, &got);
  if (result == NO_ERROR && got != n) result = vfileErrEOF;
  return result;
}

BrmResult VFile::ReadUInt8(unsigned char* value) {
  if (!value) return generalErrInvalidParameter;
  // Starting from zero gives the caller a defined value when the read fails. The wider readers
  // below do the same, so bytes that were not reached count as zero; the result code must be
  // checked before the value is used.
  unsigned char b = 0;
  BrmResult result = Read(1, &b, nullptr);
  *value = b;
  return result;
}

BrmResult VFile::ReadInt8(signed char* value) {
  if (!value) return generalErrInvalidParameter;
  return ReadUInt8(reinterpret_cast<unsigned char*>(value));
}

BrmResult VFile::ReadUInt16(unsigned short* value) {
  if (!value) return generalErrInvalidParameter;
  char b[2] = {};
  BrmResult result = Read(sizeof b, b, nullptr);
  *value = endianness == kLittleEndian ? get_ule16(b) : static_cast<unsigned short>(get_be16(b));
  return result;
}

BrmResult VFile::ReadInt16(short* value) {
  if (!value) return generalErrInvalidParameter;
  unsigned short raw = 0;
  BrmResult result = ReadUInt16(&raw);
  *value = static_cast<short>(raw);
  return result;
}

BrmResult VFile::ReadUInt32(unsigned* value) {
  if (!value) return generalErrInvalidParameter;
  char b[4] = {};
  BrmResult result = Read(sizeof b, b, nullptr);
  *value = static_cast<unsigned>(endianness == kLittleEndian ? get_le32(b) : get_be32(b));
  return result;
}

BrmResult VFile::ReadInt32(int* value) {
  if (!value) return generalErrInvalidParameter;
  return ReadUInt32(reinterpret_cast<unsigned*>(value));
}

BrmResult VFile::ReadUInt64(unsigned long long* value) {
  if (!value) return generalErrInvalidParameter;
  char b[8] = {};
  BrmResult result = Read(sizeof b, b, nullptr);
  *value = static_cast<unsigned long long>(endianness == kLittleEndian ? get_le_int64(b)
                                                                       : get_be_int64(b));
  return result;
}

BrmResult VFile::ReadInt64(long long* value) {
  if (!value) return generalErrInvalidParameter;
  return ReadUInt64(reinterpret_cast<unsigned long long*>(value));
}

BrmResult VFile::ReadFloat64(double* value) {
  if (!value) return generalErrInvalidParameter;
  char b[8] = {};
  BrmResult result = Read(sizeof b, b, nullptr);
  *value = endianness == kLittleEndian ? get_le_float64(b) : get_be_float64(b);
  return result;
}

// ---- writing ------------------------------------------------------------------------------------

BrmResult VFile::WriteUnbuffered(unsigned n, const unsigned char* data, unsigned* count) {
  // The stream may have been reading: the C library wants a seek before it writes.
  BrmResult result = NativeSeek(position);
  if (result == NO_ERROR) result = NativeWrite(n, data, count);
  if (result != NO_ERROR) {
    // Part of the data may have reached the file before the error, so position and size are taken
    // from the stream.
    ReadBackState(true);
    return result;
  }
  position += *count;
  fileSize = std::max(fileSize, position);
  return NO_ERROR;
}

// Collects writes in the window and goes to the file once they no longer fit. With a 64-byte
// buffer at offset 100, a write of 30 at position 150 puts 14 bytes in the window, flushes all 64,
// and starts a new window at 164 with the other 16.
BrmResult VFile::WriteBuffered(unsigned n, const unsigned char* data, unsigned* count) {
  KeepWindowAtPosition();
  const unsigned long long p = position;
  const unsigned long long windowLimit = static_cast<unsigned long long>(bufferOffset) + bufferSize;
  if (p + n <= windowLimit) {
    std::memcpy(buffer + (p - bufferOffset), data, n);
    // A write inside bytes already held must not shorten the window, so the larger length wins.
    bufferLength = std::max<unsigned>(bufferLength, static_cast<unsigned>(p + n - bufferOffset));
    bufferDirty = true;
  } else {
    unsigned taken = 0;
    // A dirty window has to be written anyway, so it is filled to the brim first and one write
    // carries both. A clean one is left as it is, and all the data goes to the new window or the
    // file.
    if (bufferDirty) {
      taken = static_cast<unsigned>(windowLimit - p);
      std::memcpy(buffer + (p - bufferOffset), data, taken);
      bufferLength = bufferSize;
    }
    BrmResult result = FlushBuffer();
    if (result != NO_ERROR) return result;
    // The flush may have lengthened the file. Recording that now keeps fileSize right if a later
    // step fails and returns.
    fileSize = static_cast<unsigned>(
        std::max<unsigned long long>(fileSize, static_cast<unsigned long long>(bufferOffset) + bufferLength));
    const unsigned rest = n - taken;
    const unsigned at = static_cast<unsigned>(p + taken);
    ResetWindow(at);
    result = NativeSeek(at);
    if (result != NO_ERROR) return result;
    if (rest < bufferSize) {
      unsigned got = 0;
      // The file's bytes are loaded first and the new data laid over them, so the window also
      // holds what follows the new data. At the end of the file nothing is read, and the length is
      // simply that of the new data.
      result = NativeRead(bufferSize, buffer, &got);
      if (result != NO_ERROR && result != vfileErrEOF) return result;
      std::memcpy(buffer, data + taken, rest);
      bufferLength = std::max(got, rest);
      bufferDirty = true;
    } else {
      unsigned written = 0;
      result = NativeWrite(rest, data + taken, &written);
      if (result != NO_ERROR) {
        *count = written;
        return result;
      }
      // The data bypassed the buffer, so the window restarts empty right behind it.
      ResetWindow(static_cast<unsigned>(p + n));
    }
  }
  position = static_cast<unsigned>(p + n);
  fileSize = std::max(fileSize, position);
  *count = n;
  return NO_ERROR;
}

BrmResult VFile::Write(unsigned n, const void* data, unsigned* count) {
  unsigned dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  if (!isOpen) return generalErrFileNotOpen;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  if (n == 0) return NO_ERROR;
  if (!data) return generalErrNULLPointer;
  // Added in 64 bits, since a 32-bit sum could wrap round and pass the check.
  if (static_cast<unsigned long long>(position) + n > VFile::kLargestOffset) return vfileErrOutOfStorageSpace;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return MapError(buffer ? WriteBuffered(n, bytes, count) : WriteUnbuffered(n, bytes, count));
}

// Writes n copies of a byte at the position and leaves the position behind them. When little
// memory is free and the block is 4096, 10000 bytes go out as 4096, 4096 and 1808.
BrmResult VFile::FillN(unsigned n, char byte) {
  if (!isOpen) return generalErrFileNotOpen;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  if (n == 0) return NO_ERROR;
  if (static_cast<unsigned long long>(position) + n > VFile::kLargestOffset) return vfileErrOutOfStorageSpace;
  unsigned block = 0;
  BrmResult result = GetIdealCopyBufferSize(&block, n);
  if (result != NO_ERROR) return result;
  char* bytes = static_cast<char*>(std::malloc(block));
  if (!bytes) return vfileErrMemoryError;
  std::memset(bytes, byte, block);
  for (unsigned left = n; left > 0 && result == NO_ERROR;) {
    unsigned chunk = std::min(left, block);
    result = Write(chunk, bytes, nullptr);
    left -= chunk;
  }
  std::free(bytes);
  return MapError(result);
}

BrmResult VFile::WriteUInt8(unsigned char value) { return Write(1, &value, nullptr); }

BrmResult VFile::WriteInt8(signed char value) { return Write(1, &value, nullptr); }

// The cast keeps the bit pattern: 65535 goes on as -1 and produces the same two bytes. The 32-bit
// and 64-bit versions below rely on the same thing.
BrmResult VFile::WriteUInt16(unsigned short value) { return WriteInt16(static_cast<short>(value)); }

BrmResult VFile::WriteInt16(short value) {
  char b[2];
  if (endianness == kLittleEndian)
    put_le16(value, b);
  else
    put_be16(value, b);
  return Write(sizeof b, b, nullptr);
}

BrmResult VFile::WriteUInt32(unsigned value) { return WriteInt32(static_cast<int>(value)); }

BrmResult VFile::WriteInt32(int value) {
  char b[4];
  if (endianness == kLittleEndian)
    put_le32(value, b);
  else
    put_be32(value, b);
  return Write(sizeof b, b, nullptr);
}

BrmResult VFile::WriteUInt64(unsigned long long value) {
  return WriteInt64(static_cast<long long>(value));
}

BrmResult VFile::WriteInt64(long long value) {
  char b[8];
  if (endianness == kLittleEndian)
    put_le_int64(value, b);
  else
    put_be_int64(value, b);
  return Write(sizeof b, b, nullptr);
}

BrmResult VFile::WriteFloat64(double value) {
  char b[8];
  if (endianness == kLittleEndian)
    put_le_float64(value, b);
  else
    put_be_float64(value, b);
  return Write(sizeof b, b, nullptr);
}

// ---- moving bytes inside the file ---------------------------------------------------------------

BrmResult VFile::MoveBytes(long long delta, unsigned count) {
  if (!isOpen) return generalErrFileNotOpen;
  const unsigned long long p = position;
  // Resolved to a real count before the checks, which would otherwise add the marker value itself.
  if (count == kToEndOfFile) count = fileSize - position;
  if (delta == 0 || count == 0) return NO_ERROR;
  // Signed, so that a move to before the start of the file shows up as a negative number.
  const long long destination = static_cast<long long>(p) + delta;
  if (destination < 0 || p + count > fileSize) return vfileErrEOF;
  if (static_cast<unsigned long long>(destination) + count > VFile::kLargestOffset)
    return vfileErrOutOfStorageSpace;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  unsigned block = 0;
  BrmResult result = GetIdealCopyBufferSize(&block, count);
  if (result != NO_ERROR) return result;
  char* bytes = static_cast<char*>(std::malloc(block));
  if (!bytes) return vfileErrMemoryError;
  // Forward moves take the blocks from the end, backward ones from the start, so that no block is
  // overwritten before it has moved.
  for (unsigned done = 0; done < count && result == NO_ERROR;) {
    const unsigned chunk = std::min(count - done, block);
    // With p 0, count 10000, a block of 4096 and a forward move, the blocks start at 5904, 1808
    // and 0, the last one being 1808 bytes long. A backward move takes them at 0, 4096 and 8192.
    const unsigned long long from = delta > 0 ? p + count - done - chunk : p + done;
    result = SeekTo(from);
    if (result == NO_ERROR) result = ReadExact(bytes, chunk);
    // A negative delta wraps in the unsigned sum and still lands right: 500 and -100 give 400.
    // When delta is larger than the block, a tail moved forward first lands past the end, and
    // SeekTo grows the file to get there.
    if (result == NO_ERROR) result = SeekTo(static_cast<unsigned long long>(from + delta));
    if (result == NO_ERROR) result = Write(chunk, bytes, nullptr);
    done += chunk;
  }
  // Insert, which writes into the gap next, depends on the position being back where the move
  // began.
  if (result == NO_ERROR) result = SeekTo(p);
  std::free(bytes);
  return result;
}

BrmResult VFile::MoveData(int delta, unsigned count) { return MapError(MoveBytes(delta, count)); }

// Shifts everything from the position to the end forward by n and writes the data into the gap.
// Inserting "XY" at position 2 of "abcdef" gives "abXYcdef" with the position at 4. At the end of
// the file there is nothing to shift, and it becomes a plain append.
BrmResult VFile::Insert(const void* data, unsigned n) {
  if (!isOpen) return generalErrFileNotOpen;
  if (n == 0) return NO_ERROR;
  if (!data) return generalErrNULLPointer;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  if (static_cast<unsigned long long>(fileSize) + n > VFile::kLargestOffset) return vfileErrOutOfStorageSpace;
  BrmResult result = MoveBytes(n, kToEndOfFile);
  if (result == NO_ERROR) result = Write(n, data, nullptr);
  return MapError(result);
}

BrmResult VFile::RemoveBytes(unsigned n) {
  if (!isOpen) return generalErrFileNotOpen;
  if (n == 0) return NO_ERROR;
  const unsigned p = position;
  if (static_cast<unsigned long long>(p) + n > fileSize) return vfileErrEOF;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  // MoveBytes takes its source from the position, so the seek goes behind the bytes to remove.
  // With 1000 bytes, position 100 and n 50, the 850 bytes from 150 move to 100, and the file is
  // then cut to 950. Cutting first would lose the end of the tail.
  BrmResult result = SeekTo(static_cast<unsigned long long>(p) + n);
  if (result == NO_ERROR) result = MoveBytes(-static_cast<long long>(n), kToEndOfFile);
  if (result == NO_ERROR) result = SeekTo(p);
  if (result == NO_ERROR) result = ChangeFileSize(fileSize - n);
  return result;
}

BrmResult VFile::Remove(unsigned n) { return MapError(RemoveBytes(n)); }

// Replaces oldLength bytes at the position with newLength others, shifting the tail only by the
// difference, and leaves the position behind the new data.
BrmResult VFile::InsertOver(unsigned oldLength, const void* data, unsigned newLength) {
  if (!isOpen) return generalErrFileNotOpen;
  const unsigned p = position;
  if (static_cast<unsigned long long>(p) + oldLength > fileSize) return vfileErrEOF;
  if (newLength > 0 && !data) return generalErrNULLPointer;
  if (openMode == kReadOnly) return vfileErrReadOnly;
  BrmResult result = NO_ERROR;
  if (newLength < oldLength) {
    // Just the surplus is removed; the old bytes that remain at the position are overwritten by
    // the write below.
    result = RemoveBytes(oldLength - newLength);
  } else if (newLength > oldLength) {
    const unsigned grow = newLength - oldLength;
    if (static_cast<unsigned long long>(fileSize) + grow > VFile::kLargestOffset)
      return vfileErrOutOfStorageSpace;
    // Replacing 10 bytes at 100 with 25 moves the tail from 110 to 125, after which the 25 new
    // bytes fill the space from 100.
    result = SeekTo(static_cast<unsigned long long>(p) + oldLength);
    if (result == NO_ERROR) result = MoveBytes(grow, kToEndOfFile);
    if (result == NO_ERROR) result = SeekTo(p);
  }
  if (result == NO_ERROR) result = Write(newLength, data, nullptr);
  return MapError(result);
}

BrmResult VFile::CopyInto(VFile* target) {
  // Remembered now because Create closes the target; at the end the target is brought back to this
  // mode.
  const OpenMode targetMode = target->openMode;
  const bool wasOpen = isOpen;
  if (!wasOpen) {
    BrmResult opened = Open(kReadOnly);
    if (opened != NO_ERROR) return opened;
  }
  const unsigned size = fileSize;
  unsigned block = 0;
  char* bytes = nullptr;
  // The copy block is obtained before the target is touched, so running out of memory here costs
  // the target nothing.
  BrmResult result = GetIdealCopyBufferSize(&block, size);
  if (result == NO_ERROR && size > 0) {
    bytes = static_cast<char*>(std::malloc(block));
    if (!bytes) result = vfileErrMemoryError;
  }
  // Until the target has been emptied nothing of it is lost, so only a failure after that point
  // removes it.
  bool targetTouched = false;
  if (result == NO_ERROR) {
    result = target->Create();
    targetTouched = result == NO_ERROR;
  }
  if (result == NO_ERROR) result = target->Open(kReadWrite);
  // A source that was already open may stand anywhere. It is read from the start and stays open
  // afterwards, with its position at the end of the copied bytes.
  if (result == NO_ERROR) result = SeekTo(0);
  if (result == NO_ERROR) result = target->SeekTo(0);
  for (unsigned left = size; left > 0 && result == NO_ERROR;) {
    const unsigned chunk = std::min(left, block);
    result = ReadExact(bytes, chunk);
    if (result == NO_ERROR) result = target->Write(chunk, bytes, nullptr);
    left -= chunk;
  }
  std::free(bytes);
  if (!wasOpen) {
    BrmResult closed = Close();
    if (result == NO_ERROR) result = closed;
  }
  // The target had to be open for writing during the copy. If it was closed before, it ends
  // closed; if it was read-only, it is reopened that way.
  if (targetMode != kReadWrite) {
    BrmResult closed = target->Close();
    if (result == NO_ERROR) result = closed;
    if (result == NO_ERROR && targetMode == kReadOnly) result = target->Open(kReadOnly);
  }
  if (result != NO_ERROR && targetTouched) target->Destroy();
  return result;
}

BrmResult VFile::CopyTo(VFile* target) {
  if (!target || target == this) return generalErrInvalidParameter;
  bool same = false;
  // Different objects can name one file, for example through a link. Copying would then empty the
  // source in Create before a byte was read.
  IsFileLocationEqual(target, &same);
  if (same) return generalErrInvalidParameter;
  return CopyInto(target);
}

// ---- dates --------------------------------------------------------------------------------------

BrmResult VFile::GetModificationDate(tm* date) {
  if (!date) return generalErrInvalidParameter;
  return MapError(NativeGetModificationDate(date));
}

BrmResult VFile::SetModificationDate(const tm& date) {
  return MapError(NativeSetModificationDate(date));
}

// ---- helpers ------------------------------------------------------------------------------------

BrmResult VFile::GetIdealCopyBufferSize(unsigned* size, unsigned wanted) {
  if (!size) return generalErrInvalidParameter;
  struct sysinfo info;
  if (sysinfo(&info) != 0) return ResultFromErrno(errno);
  // freeram counts in units of mem_unit bytes; a unit of 0 is taken as 1.
  unsigned long long quarter =
      static_cast<unsigned long long>(info.freeram) * std::max(info.mem_unit, 1u) / 4;
  unsigned long long block = std::min(quarter, kLargestCopyBlock);
  block = std::max(block, kSmallestCopyBlock);
  // The wanted size is applied after the lower bound, so a small copy gets a small block. With 1
  // GiB free the quarter is 256 MiB, the upper bound makes it 4 MiB, and a wanted size of 10000
  // gives 10000. For wanted 0 the result is 1.
  block = std::min<unsigned long long>(block, wanted);
  *size = static_cast<unsigned>(std::max(block, 1ull));
  return NO_ERROR;
}

// An error passes through unchanged, so nested calls do no harm, and 0xFFFFFFFF asks for a
// translation of errno. A success is checked against the stream's error and end flags, which are
// then cleared so that they are reported once.
BrmResult VFile::MapError(unsigned code) const {
  if (code == 0xFFFFFFFFu) return ResultFromErrno(errno);
  if (code != NO_ERROR || !stream) return code;
  BrmResult result = NO_ERROR;
  if (std::ferror(stream))
    result = vfileErrUnknown;
  else if (std::feof(stream))
    result = vfileErrEOF;
  std::clearerr(stream);
  return result;
}

bool VFile::IsFileSizeValid() {
  unsigned native = 0;
  // A closed file has nothing to compare and passes; an open one whose size cannot be read fails.
  if (!isOpen || NativeGetFileSize(&native) != NO_ERROR) return !isOpen;
  unsigned long long expected = native;
  if (buffer)
    expected = std::max(expected, static_cast<unsigned long long>(bufferOffset) + bufferLength);
  return fileSize == expected;
}

// With a buffer the position must lie in the window or at its end; without one it must match the
// stream, or be 0 when the file is closed.
bool VFile::IsFilePositionValid() {
  if (buffer) {
    return bufferLength <= bufferSize && bufferOffset <= position &&
           position <= static_cast<unsigned long long>(bufferOffset) + bufferLength;
  }
  unsigned native = 0;
  if (!isOpen) return position == 0;
  return NativeTell(&native) == NO_ERROR && native == position;
}

// ---- the operating system -----------------------------------------------------------------------

BrmResult VFile::NativeOpen(OpenMode mode) {
  // Neither mode creates or empties a file, which is left to NativeCreate. The e keeps the
  // descriptor from being inherited by programs started with exec.
  const char* how = mode == kReadOnly ? "rbe" : mode == kReadWrite ? "r+be" : nullptr;
  if (!how) return vfileErrInvalidOpenMode;
  if (!path) return vfileErrFileNotFound;
  stream = std::fopen(path, how);
  return stream ? NO_ERROR : vfileErrFileNotFound;
}

BrmResult VFile::NativeCreate() {
  if (!path) return vfileErrCantCreateFile;
  FILE* created = std::fopen(path, "wbe");
  if (!created) return vfileErrCantCreateFile;
  // Closing can be the first moment at which an error shows, so its result counts too.
  return std::fclose(created) == 0 ? NO_ERROR : ResultFromErrno(errno);
}

BrmResult VFile::NativeClose() {
  if (!stream) return NO_ERROR;
  int rc = std::fclose(stream);
  // fclose ends the stream even when it reports an error, so the pointer must not be used again.
  stream = nullptr;
  return rc == 0 ? NO_ERROR : ResultFromErrno(errno);
}

BrmResult VFile::NativeRead(unsigned n, void* data, unsigned* count) {
  *count = 0;
  if (!stream) return generalErrFileNotOpen;
  size_t got = std::fread(data, 1, n, stream);
  *count = static_cast<unsigned>(got);
  if (got == n) return NO_ERROR;
  // The end flag is dropped here because the result already tells of the short read; MapError
  // would otherwise report it again after a later success.
  std::clearerr(stream);
  return vfileErrEOF;
}

BrmResult VFile::NativeWrite(unsigned n, const void* data, unsigned* count) {
  *count = 0;
  if (!stream) return generalErrFileNotOpen;
  size_t wrote = std::fwrite(data, 1, n, stream);
  // errno is saved before the flush can overwrite it. Flushing after each write brings disk errors
  // out in this call, lets pread in ReadAt see the bytes, and allows a read to follow, which the C
  // library does not permit straight after a write.
  int err = wrote < n ? errno : 0;
  if (std::fflush(stream) != 0 && err == 0) err = errno ? errno : EIO;
  *count = static_cast<unsigned>(wrote);
  if (err == 0) return NO_ERROR;
  std::clearerr(stream);
  return ResultFromErrno(err);
}

BrmResult VFile::NativeSeek(unsigned pos) {
  if (!stream) return generalErrFileNotOpen;
  return std::fseek(stream, static_cast<long>(pos), SEEK_SET) == 0 ? NO_ERROR : vfileErrEOF;
}

BrmResult VFile::NativeTell(unsigned* pos) {
  if (!stream) return generalErrFileNotOpen;
  long at = std::ftell(stream);
  if (at < 0) return ResultFromErrno(errno);
  if (static_cast<unsigned long long>(at) > VFile::kLargestOffset) return vfileErrUnknown;
  *pos = static_cast<unsigned>(at);
  return NO_ERROR;
}

// Finds the size by seeking to the end and back. The way back is tried even if the end could not
// be told, because unbuffered reads depend on the stream's place; the first error is the one kept.
BrmResult VFile::NativeGetFileSize(unsigned* size) {
  if (!stream) return generalErrFileNotOpen;
  long at = std::ftell(stream);
  if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) return ResultFromErrno(errno);
  long end = std::ftell(stream);
  int err = end < 0 ? errno : 0;
  if (std::fseek(stream, at, SEEK_SET) != 0 && err == 0) err = errno;
  if (err != 0) return ResultFromErrno(err);
  // A file past the largest offset cannot be addressed; it is refused rather than cut short.
  if (static_cast<unsigned long long>(end) > VFile::kLargestOffset) return vfileErrUnknown;
  *size = static_cast<unsigned>(end);
  return NO_ERROR;
}

BrmResult VFile::NativeSetFileSize(unsigned size) {
  if (!stream) return generalErrFileNotOpen;
  long at = std::ftell(stream);
  if (at < 0) return ResultFromErrno(errno);
  // The seek also drops read-ahead that the truncation may make stale.
  long keep = std::min<long>(at, static_cast<long>(size));
  if (std::fseek(stream, keep, SEEK_SET) != 0) return ResultFromErrno(errno);
  if (ftruncate(fileno(stream), static_cast<off_t>(size)) != 0) {
    int err = errno;
    struct stat st;
    // A failed call is forgiven when the file is still shorter than asked, since ChangeFileSize
    // then writes the missing zeros itself. A cut that failed has no such substitute and is
    // reported.
    if (fstat(fileno(stream), &st) != 0 || st.st_size >= static_cast<off_t>(size))
      return ResultFromErrno(err);
  }
  return std::fflush(stream) == 0 ? NO_ERROR : ResultFromErrno(errno);
}

BrmResult VFile::NativeDestroy() {
  if (!path) return NO_ERROR;
  return std::remove(path) == 0 ? NO_ERROR : ResultFromErrno(errno);
}

BrmResult VFile::NativeGetModificationDate(tm* date) {
  if (!path) return vfileErrInitError;
  struct stat st;
  if (stat(path, &st) != 0) return static_cast<BrmResult>(errno);
  time_t when = st.st_mtime;
  return localtime_r(&when, date) ? NO_ERROR : vfileErrUnknown;
}

BrmResult VFile::NativeSetModificationDate(const tm& date) {
  if (!path) return vfileErrInitError;
  struct stat st;
  if (stat(path, &st) != 0) return static_cast<BrmResult>(errno);
  // mktime normalises the record it is given, so it works on a copy.
  tm local = date;
  // Lets the C library work out whether daylight saving time applies on that date instead of
  // trusting the caller's flag.
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  if (when == static_cast<time_t>(-1)) return vfileErrUnknown;
  struct utimbuf times;
  // utime sets both times at once, so the access time read above is handed back unchanged.
  times.actime = st.st_atime;
  times.modtime = when;
  if (utime(path, &times) != 0) return static_cast<BrmResult>(errno);
  return NO_ERROR;
}
