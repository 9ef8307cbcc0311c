/*
 * Presents a stretch of a VFile as a reference-counted stream whose positions are measured from
 * the start of that stretch. An Init call sets the read-only flag, then Attach borrows the given
 * file object or makes its own for the same path, opens it if needed and seeks to the window
 * start. Reads, writes and seeks share that file object's position, so other code using a borrowed
 * file moves the stream too.
 */
#include "platform/core/VFileStream.h"

#include <algorithm>
#include <new>

#include "platform/core/VFile.h"

namespace {
// Tells Attach to use the file's current size as the end. It is not the value of
// VFile::kToEndOfFile, which MoveData takes.
constexpr unsigned kToEndOfFile = 0xFFFFFFFFu;
}  // namespace

VFileStream::VFileStream()
    : file(nullptr), start(0), end(0), wasOpen(false), ownsFile(false), readOnly(false) {}

VFileStream::~VFileStream() { Detach(); }

void VFileStream::Detach() {
  if (!file) return;
  // A file that was open before Attach is handed back open, and the close must come before the
  // delete.
  if (!wasOpen) file->Close();
  if (ownsFile) delete file;
  file = nullptr;
  ownsFile = false;
}

unsigned VFileStream::AddRefStream() { return refCount.Add(); }

unsigned VFileStream::ReleaseStream() {
  const unsigned left = refCount.Drop();
  // The count is already in a local, so nothing of the object is touched after the delete. Objects
  // must come from new.
  if (left == 0) delete this;
  return left;
}

BrmResult VFileStream::Attach(VFile* given, unsigned newStart, unsigned newEnd, bool ownCopy) {
  // A second initialisation lets go of the first file as destruction would.
  Detach();
  VFile* target = given;
  if (ownCopy) {
    target = new (std::nothrow) VFile;
    if (!target) return generalErrMemoryError;
    BrmResult named = target->Init(given);
    if (named != NO_ERROR) {
      delete target;
      return named;
    }
  }
  bool open = false;
  BrmResult result = target->IsOpen(&open);
  if (result == NO_ERROR && !open) result = target->Open(readOnly ? VFile::kReadOnly : VFile::kReadWrite);
  if (result != NO_ERROR) {
    // No member has been set yet, so the local copy is all there is to undo.
    if (ownCopy) delete target;
    return result;
  }
  file = target;
  ownsFile = ownCopy;
  wasOpen = open;
  if (newEnd == kToEndOfFile) file->GetFileSize(&newEnd);
  if (newStart > newEnd) {
    // The file is stored by now, so Detach undoes both the opening and the ownership.
    Detach();
    return generalErrInvalidParameter;
  }
  start = newStart;
  end = newEnd;
  return Seek(0, kFromStart);
}

BrmResult VFileStream::InitWritable(VFile* given, bool ownCopy) {
  if (!given) return generalErrInvalidParameter;
  readOnly = false;
  return Attach(given, 0, kToEndOfFile, ownCopy);
}

BrmResult VFileStream::InitReadOnly(VFile* given, unsigned newStart, unsigned newEnd, bool ownCopy) {
  if (!given) return generalErrInvalidParameter;
  readOnly = true;
  return Attach(given, newStart, newEnd, ownCopy);
}

BrmResult VFileStream::SetOffsets(unsigned newStart, unsigned newEnd) {
  if (!readOnly) return streamErrNotAllowed;
  if (newStart > newEnd) return generalErrInvalidParameter;
  // The file position stays where it was: at offset 100, moving start from 40 to 90 changes Tell
  // from 60 to 10.
  start = newStart;
  end = newEnd;
  return NO_ERROR;
}

BrmResult VFileStream::Read(unsigned n, void* data, unsigned* count) {
  if (!data || !file) return generalErrInvalidParameter;
  BrmResult result = file->Read(n, data, count);
  return result == vfileErrEOF ? NO_ERROR : result;
}

BrmResult VFileStream::Write(unsigned n, const void* data, unsigned* count) {
  if (!data || !file) return generalErrInvalidParameter;
  if (readOnly) return streamErrReadOnly;
  BrmResult result = file->Write(n, data, count);
  // Writable windows start at 0 and run to the end of the file, so end follows its size.
  if (result == NO_ERROR) file->GetFileSize(&end);
  return result;
}

// Offsets are added with 32-bit wrap-around, so that a negative offset in two's complement moves
// backwards from the window's start or end; relative seeks are signed moves of the file.
BrmResult VFileStream::Seek(unsigned offset, SeekMode mode) {
  if (!file) return generalErrInvalidParameter;
  if (mode == kFromCurrent) return file->Seek(VFile::kFromCurrent, static_cast<int>(offset));
  const unsigned base = mode == kFromEnd ? end : start;
  // With end 300, an offset of 0xFFFFFFF6 (-10) from the end wraps to 290.
  return file->Seek(static_cast<unsigned>(base + offset));
}

BrmResult VFileStream::Tell(unsigned* position) {
  if (!position || !file) return generalErrInvalidParameter;
  unsigned at = 0;
  BrmResult result = file->Tell(&at);
  *position = at - start;
  return result;
}

BrmResult VFileStream::GetSize(unsigned* size) {
  if (!size || !file) return generalErrInvalidParameter;
  *size = end - start;
  return NO_ERROR;
}

BrmResult VFileStream::SetSize(unsigned size) {
  if (!file) return generalErrInvalidParameter;
  if (readOnly) return streamErrReadOnly;
  BrmResult result = file->SetFileSize(size);
  if (result == NO_ERROR) end = size;
  return result;
}

BrmResult VFileStream::Copy(IBrmStream*) { return generalErrNotImplemented; }

BrmResult VFileStream::Insert(unsigned n, const void* data) {
  if (!file) return generalErrInvalidParameter;
  BrmResult result = file->Insert(data, n);
  if (result == NO_ERROR)
    end = static_cast<unsigned>(std::min<unsigned long long>(VFile::kLargestOffset, static_cast<unsigned long long>(end) + n));
  return result;
}

BrmResult VFileStream::Delete(unsigned n) {
  if (!file) return generalErrInvalidParameter;
  BrmResult result = file->Remove(n);
  // Deleting 250 bytes from the window 100 to 300 leaves it empty at 100 instead of letting end
  // fall below start.
  if (result == NO_ERROR) end = end - start >= n ? end - n : start;
  return result;
}

BrmResult VFileStream::GetVFileCopy(VFile* target) {
  if (!target || !file) return generalErrInvalidParameter;
  return target->Init(file);
}
