/*
 * Builds zip archives through a table of I/O functions and edits existing ones in place. While a
 * handle is open the central directory lives in memory: loading an archive puts the file position
 * on the start of its old directory, new entries overwrite it, and zipClose writes the directory
 * back behind the last entry. Between public calls the file position is the writing position, so
 * helpers that read or patch elsewhere have to put it back. An entry is opened, written and closed
 * in that order; its local header goes out with zero sizes, is patched on closing, and only then
 * does its record join the directory.
 */
#include "package/zip/ZipWriter.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "package/zip/ZipBytes.h"

namespace BrmZip {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;
// A data descriptor with its signature; 4 bytes less without.
constexpr unsigned long kDataDescriptorSize = 16;
constexpr uint32_t kFlagDataDescriptor = 0x8;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
// These three are the fixed parts only; names, extra fields and comments come on top of them.
constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kOutputBufferSize = 16384;
constexpr unsigned kMoveStep = 16384;
// The end record holds its comment length in 16 bits, so no comment is longer. Together with
// kEndRecordSize this limits the search to the last 65557 bytes of the file.
constexpr unsigned long kMaxEndSearch = 0xFFFF;
constexpr unsigned kSearchWindow = 1024;
// Offsets and sizes are stored in 32-bit fields and no zip64 records are written, so larger values
// are refused instead of being cut.
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

// The central directory while the handle is open: the only valid one until zipClose writes it.
class Directory {
 public:
  ~Directory() { free(mData); }

  // Pointers and views taken from here go stale as soon as Reserve moves the block, so take them
  // again after Append or InsertGap.
  unsigned char* Data() { return mData; }
  size_t Size() const { return mSize; }
  DByteView View() const { return DByteView(mData, mSize); }
  DByteWriter Writer() { return DByteWriter(mData, mSize); }

  // Doubles from at least 4096 until size fits: asking an empty directory for 10000 bytes goes
  // 4096, 8192, 16384. When realloc fails the old block and its contents stay valid and owned.
  bool Reserve(size_t size) {
    if (size <= mCapacity) return true;
    size_t capacity = mCapacity < 4096 ? 4096 : mCapacity;
    while (capacity < size) capacity *= 2;
    void* grown = realloc(mData, capacity);
    if (grown == nullptr) return false;
    mData = static_cast<unsigned char*>(grown);
    mCapacity = capacity;
    return true;
  }

  bool Append(const unsigned char* bytes, size_t count) {
    if (count == 0) return true;
    if (!Reserve(mSize + count)) return false;
    memcpy(mData + mSize, bytes, count);
    mSize += count;
    return true;
  }

  // The range must lie inside the directory: nothing is checked here, and the length given to
  // memmove would wrap around otherwise.
  void Erase(size_t offset, size_t count) {
    memmove(mData + offset, mData + offset + count, mSize - offset - count);
    mSize -= count;
  }

  // The gap keeps whatever bytes were there before; the caller has to fill it. On failure nothing
  // has moved.
  bool InsertGap(size_t offset, size_t count) {
    if (!Reserve(mSize + count)) return false;
    memmove(mData + offset + count, mData + offset, mSize - offset);
    mSize += count;
    return true;
  }

 private:
  unsigned char* mData = nullptr;
  size_t mSize = 0;
  size_t mCapacity = 0;
};

// One record of the in-memory directory, found by walking it.
struct DirectoryRecord {
  size_t offset;
  // The whole record: fixed part, name, extra field and comment. Adding it to offset gives the
  // next record.
  size_t length;
  uint32_t nameLength;
  uint32_t compressedSize;
  // Counted from archiveStart, not from the start of the file.
  uint32_t localOffset;
};

}  // namespace

// The state behind a zipFile handle. The destructor frees the memory and ends a running deflate,
// but does not close the stream; whoever deletes the handle closes the stream first.
struct zip_writer_s {
  // A copy of the caller's table; what its opaque pointer refers to must outlive the handle.
  zlib_filefunc_def_s io;
  void* stream = nullptr;
  Directory directory;
  unsigned long entryCount = 0;
  // Where the archive begins in the file, after any bytes that stand before it. Offsets in the
  // directory are relative to this, file positions are not.
  unsigned long archiveStart = 0;
  // The comment of a loaded archive, or null. zipOpen2 hands this very pointer to the caller, so
  // it is valid only until the handle is deleted.
  char* globalComment = nullptr;

  // The entry being written.
  bool entryOpen = false;
  unsigned char* central = nullptr;  // its directory record under construction
  size_t centralSize = 0;
  unsigned long localHeaderPosition = 0;
  // Local header with name and extra field. Subtracted from entryBytes at closing, it leaves the
  // compressed size.
  unsigned long headerBytes = 0;
  unsigned long entryBytes = 0;  // bytes of this entry in the file so far, local header included
  unsigned long uncompressed = 0;
  uLong crc = 0;
  int method = 0;
  bool raw = false;
  bool deflating = false;
  // Holds a live zlib state only while deflating is true; otherwise it must not be passed to
  // deflate or deflateEnd.
  z_stream zs;
  // Allocated with the first entry and kept for the following ones; DropEntry only resets
  // outputUsed.
  unsigned char* output = nullptr;
  unsigned outputUsed = 0;

  ~zip_writer_s() {
    if (deflating) deflateEnd(&zs);
    free(central);
    free(output);
    free(globalComment);
  }
};

namespace {

// --- raw file access through the table ----------------------------------------------------------

bool Seek(zipFile z, unsigned long position) {
  if (position > 0x7FFFFFFFFFFFul) return false;
  return z->io.zseek_file(z->io.opaque, z->stream, static_cast<long>(position), 0) == 0;
}

// A negative answer from the table means failure, and then *position keeps its old value.
bool Tell(zipFile z, unsigned long* position) {
  long p = z->io.ztell_file(z->io.opaque, z->stream);
  if (p < 0) return false;
  *position = static_cast<unsigned long>(p);
  return true;
}

// Measures by seeking to the end and back. The saved position is restored even when the second
// Tell fails, which is why Seek stands first in the return.
bool FileSize(zipFile z, unsigned long* size) {
  unsigned long saved = 0;
  if (!Tell(z, &saved)) return false;
  if (z->io.zseek_file(z->io.opaque, z->stream, 0, 2) != 0) return false;
  bool ok = Tell(z, size);
  return Seek(z, saved) && ok;
}

// A short write counts as a failure. With count 0 the table is not called, so data may be null, as
// it is for an absent extra field or comment.
bool WriteAll(zipFile z, const void* data, unsigned long count) {
  if (count == 0) return true;
  return z->io.zwrite_file(z->io.opaque, z->stream, data, count) == count;
}

bool ReadAll(zipFile z, void* data, unsigned long count) {
  if (count == 0) return true;
  return z->io.zread_file(z->io.opaque, z->stream, data, count) == count;
}

// Like WriteAt, this leaves the file position behind the bytes it handled; callers that need the
// writing position later have to save and restore it.
bool ReadAt(zipFile z, unsigned long position, void* data, unsigned long count) {
  return Seek(z, position) && ReadAll(z, data, count);
}

bool WriteAt(zipFile z, unsigned long position, const void* data, unsigned long count) {
  return Seek(z, position) && WriteAll(z, data, count);
}

// Moves count bytes at from by delta, in steps, so that overlapping ranges are safe.
bool MoveBytes(zipFile z, unsigned long from, unsigned long count, long delta) {
  if (count == 0 || delta == 0) return true;
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kMoveStep));
  if (buffer == nullptr) return false;
  bool ok = true;
  // Rounded up, so the last step may be short: 40000 bytes make 3 steps, of 16384, 16384 and 7232
  // bytes.
  unsigned long steps = (count + kMoveStep - 1) / kMoveStep;
  for (unsigned long i = 0; ok && i < steps; ++i) {
    // Moving up starts with the last step and moving down with the first, so each step overwrites
    // only bytes that have already been copied or lie outside the source.
    unsigned long step = delta > 0 ? steps - 1 - i : i;
    unsigned long offset = step * kMoveStep;
    unsigned long n = count - offset < kMoveStep ? count - offset : kMoveStep;
    ok = ReadAt(z, from + offset, buffer, n) && WriteAt(z, from + offset + delta, buffer, n);
  }
  free(buffer);
  return ok;
}

// Deletes count bytes at position; the file position stays on the same data.
int RemoveBytes(zipFile z, unsigned long position, unsigned long count) {
  if (z->io.zresize_file == nullptr) return kZipParamError;
  unsigned long current = 0, size = 0;
  if (!Tell(z, &current) || !FileSize(z, &size)) return kZipErrno;
  if (position > size || count == 0) return kZipOk;
  // A count that reaches past the end removes just what is there; checking it against size -
  // position also avoids overflow.
  if (count > size - position) count = size - position;
  // The tail moves down before the file is cut, or its last bytes would be lost. Removing 200
  // bytes at 300 from a file of 1000 moves 500 to 999 down to 300 and cuts the file to 800.
  if (!MoveBytes(z, position + count, size - position - count, -static_cast<long>(count)) ||
      z->io.zresize_file(z->io.opaque, z->stream, size - count) != 0) {
    Seek(z, current);
    return kZipErrno;
  }
  // In the same example a position of 1000 becomes 800, and one of 400, inside the removed range,
  // becomes 300.
  if (current >= position + count) {
    current -= count;
  } else if (current > position) {
    current = position;
  }
  return Seek(z, current) ? kZipOk : kZipErrno;
}

// Opens a gap of count bytes at position; the file position stays on the same data.
int InsertGap(zipFile z, unsigned long position, unsigned long count) {
  if (z->io.zresize_file == nullptr) return kZipParamError;
  unsigned long current = 0, size = 0;
  if (!Tell(z, &current) || !FileSize(z, &size)) return kZipErrno;
  if (position > size || count > kMax32) return kZipInternalError;
  // The file has to grow first, because the moved tail ends count bytes behind the old end.
  if (z->io.zresize_file(z->io.opaque, z->stream, size + count) != 0 ||
      !MoveBytes(z, position, size - position, static_cast<long>(count))) {
    Seek(z, current);
    return kZipErrno;
  }
  if (current >= position) current += count;
  return Seek(z, current) ? kZipOk : kZipErrno;
}

// --- the directory ------------------------------------------------------------------------------

// Reads the record at offset; false when it is damaged or does not fit in the directory.
bool ReadRecord(const DByteView& view, size_t offset, DirectoryRecord* record) {
  uint32_t signature = 0, nameLength = 0, extraLength = 0, commentLength = 0;
  if (!view.U32(offset, &signature) || signature != kCentralSignature) return false;
  // An empty name counts as damage. The fixed part alone already makes every accepted length
  // larger than 0, so the loops that walk the directory always advance.
  if (!view.U16(offset + 28, &nameLength) || !view.U16(offset + 30, &extraLength) ||
      !view.U16(offset + 32, &commentLength) || nameLength == 0) {
    return false;
  }
  size_t length = kCentralHeaderSize + nameLength + extraLength + commentLength;
  // Name, extra field and comment must fit too; after this check the name can be compared without
  // further bounds checks.
  if (view.At(offset, length) == nullptr) return false;
  record->offset = offset;
  record->length = length;
  record->nameLength = nameLength;
  view.U32(offset + 20, &record->compressedSize);
  view.U32(offset + 42, &record->localOffset);
  return true;
}

// Finds the entry of that name: kZipOk, kZipEndOfList, or kZipInternalError for a damaged directory.
int FindRecord(zipFile z, const char* name, DirectoryRecord* record) {
  DByteView view = z->directory.View();
  size_t nameLength = strlen(name);
  // Walks in directory order and compares bytes exactly, case included; of several entries with
  // one name the first is found.
  for (size_t offset = 0; offset < view.Size(); offset += record->length) {
    if (!ReadRecord(view, offset, record)) return kZipInternalError;
    if (record->nameLength == nameLength &&
        memcmp(view.At(offset + kCentralHeaderSize, nameLength), name, nameLength) == 0) {
      return kZipOk;
    }
  }
  return kZipEndOfList;
}

// Adds delta to the local header offset of every record after the one at threshold.
int ShiftLocalOffsets(zipFile z, uint32_t threshold, long delta) {
  DByteView view = z->directory.View();
  DirectoryRecord record;
  for (size_t offset = 0; offset < view.Size(); offset += record.length) {
    if (!ReadRecord(view, offset, &record)) return kZipInternalError;
    // Strictly greater: the entry at threshold keeps its offset, because on a rename its header
    // stays in place and only what follows it moves.
    if (record.localOffset > threshold) {
      z->directory.Writer().Put32(offset + 42, static_cast<uint32_t>(record.localOffset + delta));
    }
  }
  return kZipOk;
}

// The fixed part of an entry's local header, read without moving the writing position (where
// the directory will go).
struct LocalHeader {
  // Absolute in the file: archiveStart plus the offset from the directory.
  unsigned long position;
  // The file position before the header was read, which is the end of the entries' data.
  unsigned long writing;
  uint32_t flags;
  uint32_t nameLength;
  // Read from the local header because the local extra field may have another length than the one
  // in the directory.
  uint32_t extraLength;
};

// kZipBadZipFile when the header cannot be read or does not start with its signature.
int ReadLocalHeader(zipFile z, const DirectoryRecord& record, LocalHeader* header) {
  unsigned char local[kLocalHeaderSize];
  header->position = z->archiveStart + record.localOffset;
  if (!Tell(z, &header->writing)) return kZipErrno;
  const bool readable = ReadAt(z, header->position, local, sizeof local);
  // The position is restored before the outcome of the read is looked at, so a damaged entry
  // leaves the handle usable.
  if (!Seek(z, header->writing)) return kZipErrno;
  if (!readable) return kZipBadZipFile;
  const DByteView view(local, sizeof local);
  uint32_t signature = 0;
  header->flags = 0;
  header->nameLength = 0;
  header->extraLength = 0;
  view.U32(0, &signature);
  view.U16(6, &header->flags);
  view.U16(26, &header->nameLength);
  view.U16(28, &header->extraLength);
  return signature == kLocalSignature ? kZipOk : kZipBadZipFile;
}

// An entry whose sizes follow its data (flag bit 3) ends with a data descriptor: crc and the two sizes,
// with or without its signature before them. Its bytes join the span that ends at the data; without the
// signature they are taken only when what follows them is another entry or the writing position.
int AddDataDescriptor(zipFile z, const LocalHeader& local, unsigned long* span) {
  if ((local.flags & kFlagDataDescriptor) == 0) return kZipOk;
  const unsigned long at = local.position + *span;
  // Room for the longest descriptor and four bytes more; near the writing position only the bytes
  // before it are read.
  unsigned char bytes[kDataDescriptorSize + 4] = {};
  const unsigned long room = local.writing - at;
  const unsigned long count = room < sizeof bytes ? room : sizeof bytes;
  const bool readable = count == 0 || ReadAt(z, at, bytes, count);
  if (!Seek(z, local.writing)) return kZipErrno;
  if (!readable) return kZipBadZipFile;
  const DByteView view(bytes, count);
  uint32_t first = 0, next = 0;
  if (view.U32(0, &first) && first == kDataDescriptorSignature && count >= kDataDescriptorSize) {
    *span += kDataDescriptorSize;
  } else if (count == kDataDescriptorSize - 4 ||
             (view.U32(kDataDescriptorSize - 4, &next) && next == kLocalSignature)) {
    *span += kDataDescriptorSize - 4;
  }
  return kZipOk;
}

// --- opening an existing archive ----------------------------------------------------------------

// The position of the end record, searched backwards over the largest comment a record can carry.
bool FindEndRecord(zipFile z, unsigned long size, unsigned long* position) {
  if (size < kEndRecordSize) return false;
  const unsigned long lowest = size > kMaxEndSearch + kEndRecordSize ? size - kMaxEndSearch - kEndRecordSize : 0;
  unsigned char window[kSearchWindow + 4];
  // Windows overlap by four bytes so that a signature across two of them is seen.
  for (unsigned long windowEnd = size; windowEnd > lowest; windowEnd -= kSearchWindow) {
    // With 5000 bytes the first window is 3972 to 5000 and the next 2948 to 3976. A window never
    // goes below lowest, so the last one may be shorter.
    unsigned long start = windowEnd - lowest >= kSearchWindow + 4 ? windowEnd - kSearchWindow - 4 : lowest;
    unsigned long count = windowEnd - start;
    if (!ReadAt(z, start, window, count)) return false;
    const DByteView view(window, count);
    // Starts at the last place where four bytes fit and goes down, so the match closest to the end
    // of the file wins. A window shorter than four bytes is skipped.
    for (unsigned long i = count >= 4 ? count - 4 + 1 : 0; i-- > 0;) {
      uint32_t signature = 0;
      // The record itself must fit in the file.
      if (view.U32(i, &signature) && signature == kEndSignature && size - (start + i) >= kEndRecordSize) {
        *position = start + i;
        return true;
      }
    }
    if (start == lowest || windowEnd - lowest <= kSearchWindow) break;
  }
  return false;
}

// Fills archiveStart, globalComment, the directory and entryCount, and leaves the file position on
// the old directory. On false the handle may be partly filled; zipOpen2 then deletes it.
bool LoadExistingArchive(zipFile z) {
  unsigned long size = 0, endPosition = 0;
  if (!FileSize(z, &size) || !FindEndRecord(z, size, &endPosition)) return false;
  unsigned char end[kEndRecordSize];
  if (!ReadAt(z, endPosition, end, kEndRecordSize)) return false;
  DByteView record(end, sizeof end);
  uint32_t disk = 0, directoryDisk = 0, entriesHere = 0, entries = 0, directorySize = 0, directoryOffset = 0,
           commentLength = 0;
  record.U16(4, &disk);
  record.U16(6, &directoryDisk);
  record.U16(8, &entriesHere);
  record.U16(10, &entries);
  record.U32(12, &directorySize);
  record.U32(16, &directoryOffset);
  record.U16(20, &commentLength);
  // Archives split over several disks are refused.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entries) return false;
  if (static_cast<unsigned long>(directoryOffset) + directorySize > endPosition) return false;
  // The directory is taken to end right where the end record begins, which shows how many bytes
  // precede the archive. With the end record at 800, a directory offset of 500 and a size of 200,
  // the archive starts at 100 and its directory at 600.
  z->archiveStart = endPosition - (static_cast<unsigned long>(directoryOffset) + directorySize);

  // A comment longer than the bytes behind the record is cut to what is there.
  unsigned long available = size - endPosition - kEndRecordSize;
  if (commentLength > available) commentLength = static_cast<uint32_t>(available);
  // One zeroed byte more than the text, because zipClose measures the comment with strlen. Reading
  // needs no seek: the position is already right behind the end record.
  z->globalComment = static_cast<char*>(calloc(commentLength + 1, 1));
  if (z->globalComment == nullptr || !ReadAll(z, z->globalComment, commentLength)) return false;

  unsigned char* data = static_cast<unsigned char*>(malloc(directorySize != 0 ? directorySize : 1));
  if (data == nullptr) return false;
  bool ok = ReadAt(z, z->archiveStart + directoryOffset, data, directorySize);
  // Every record must lie inside the directory as read, and the count must agree with the records.
  DByteView view(data, directorySize);
  DirectoryRecord entry;
  size_t offset = 0;
  for (uint32_t i = 0; ok && i < entries; ++i) {
    ok = ReadRecord(view, offset, &entry);
    offset += entry.length;
  }
  // The records must fill the directory exactly; bytes left over after the last one make the load
  // fail.
  ok = ok && offset == directorySize && z->directory.Append(data, directorySize);
  free(data);
  if (!ok) return false;
  z->entryCount = entries;
  // The next entry overwrites the old directory from here on; from then on the copy in memory is
  // the only one.
  return Seek(z, z->archiveStart + directoryOffset);
}

// --- entries ------------------------------------------------------------------------------------

void DropEntry(zipFile z) {
  if (z->deflating) deflateEnd(&z->zs);
  z->deflating = false;
  free(z->central);
  z->central = nullptr;
  z->centralSize = 0;
  z->entryOpen = false;
  z->outputUsed = 0;
}

// After a failed write: the entry's bytes leave the file and its record is dropped.
int AbandonEntry(zipFile z, int error) {
  unsigned long position = 0;
  if (Tell(z, &position) && position >= z->entryBytes) {
    unsigned long start = position - z->entryBytes;
    if (z->io.zresize_file == nullptr || RemoveBytes(z, start, z->entryBytes) != kZipOk) Seek(z, start);
  }
  DropEntry(z);
  return error;
}

// Adds to entryBytes only after a complete write. While deflating, the caller must also reset
// next_out and avail_out, because zlib keeps its own place in the buffer.
bool FlushOutput(zipFile z) {
  if (z->outputUsed == 0) return true;
  if (!WriteAll(z, z->output, z->outputUsed)) return false;
  z->entryBytes += z->outputUsed;
  z->outputUsed = 0;
  return true;
}

// 1980-01-01 00:00:00, the first moment a DOS date holds: entries written without a date get it, so
// that packages stay the same from one save to the next (a DOS date of 0 reads as day 0 of month 0).
constexpr uint32_t kFirstDosDate = (1u << 5 | 1u) << 16;

// A ready dosDate wins over the separate fields. Otherwise the year may be given in full or
// counted from 1900 or 1980: 2024, 124 and 44 all become 44.
uint32_t DosDate(const zip_entry_info* info) {
  if (info == nullptr) return kFirstDosDate;
  if (info->dosDate != 0) return info->dosDate;
  uint32_t year = info->tm_year;
  if (year >= 1980) {
    year -= 1980;
  } else if (year >= 80) {
    year -= 80;
  }
  // Day in the low five bits, then month, then year; tm_mon counts from 0. 15 January 2024 gives
  // 15 + 32 + 512 * 44 = 22575.
  uint32_t date = info->tm_mday + 32 * (info->tm_mon + 1) + 512 * year;
  // Seconds are kept in steps of two: 13:30:10 gives 5 + 960 + 26624 = 27589.
  uint32_t time = info->tm_sec / 2 + 32 * info->tm_min + 2048 * info->tm_hour;
  return date << 16 | (time & 0xFFFF);
}

// What the local header and the directory record of an entry share.
struct EntryHeader {
  const char* name;
  size_t nameLength;
  uint32_t flag;
  uint32_t method;
  uint32_t dosDate;
};

// The record's flag, or 0 without one; the speed bits follow the compression level.
uint32_t EntryFlag(const zip_entry_info* info, int level) {
  uint32_t flag = info != nullptr ? info->flag : 0;
  // Levels 8 and 9 set bit 1, level 2 sets bit 2 and level 1 sets both; other levels, such as 6,
  // add nothing to the caller's flag.
  if (level == 8 || level == 9) flag |= 2;
  if (level == 2) flag |= 4;
  if (level == 1) flag |= 6;
  return flag;
}

// The entry's directory record with CRC and sizes still 0; null when it cannot be allocated.
unsigned char* BuildCentralRecord(const EntryHeader& header, const zip_entry_info* info, const void* extra,
                                  unsigned extraSize, const char* comment, size_t commentLength,
                                  uint32_t localOffset, size_t* size) {
  *size = kCentralHeaderSize + header.nameLength + extraSize + commentLength;
  // Zeroed, so the CRC at 16 and the sizes at 20 and 24 read as 0 until zipCloseFileInZipRaw fills
  // them. The caller owns the block; the lengths must already be known to fit in 16 bits.
  unsigned char* c = static_cast<unsigned char*>(calloc(*size, 1));
  if (c == nullptr) return nullptr;
  PutU32(c, kCentralSignature);
  PutU16(c + 4, 0);
  PutU16(c + 6, 20);
  PutU16(c + 8, header.flag);
  PutU16(c + 10, header.method);
  PutU32(c + 12, header.dosDate);
  PutU16(c + 28, static_cast<uint32_t>(header.nameLength));
  PutU16(c + 30, extraSize);
  PutU16(c + 32, static_cast<uint32_t>(commentLength));
  PutU16(c + 36, info != nullptr ? info->internal_fa : 0);
  PutU32(c + 38, info != nullptr ? info->external_fa : 0);
  PutU32(c + 42, localOffset);
  unsigned char* tail = c + kCentralHeaderSize;
  memcpy(tail, header.name, header.nameLength);
  if (extraSize != 0) memcpy(tail + header.nameLength, extra, extraSize);
  if (commentLength != 0) memcpy(tail + header.nameLength + extraSize, comment, commentLength);
  return c;
}

// CRC-32 and sizes stay 0 until the entry is closed; no data descriptor follows the data.
void FillLocalHeader(const EntryHeader& header, unsigned extraSize, unsigned char (&local)[kLocalHeaderSize]) {
  // Bytes 14 to 25, CRC and both sizes, stay 0 here; zipCloseFileInZipRaw writes over exactly
  // these twelve.
  memset(local, 0, sizeof local);
  PutU32(local, kLocalSignature);
  PutU16(local + 4, 20);
  PutU16(local + 6, header.flag);
  PutU16(local + 8, header.method);
  PutU32(local + 10, header.dosDate);
  PutU16(local + 26, static_cast<uint32_t>(header.nameLength));
  PutU16(local + 28, extraSize);
}

}  // namespace

// append 0 creates the file, 2 loads the archive in it, and another value starts a new archive
// behind the bytes already there. *global_comment is set only on success, and to null when no
// archive was loaded.
zipFile zipOpen2(const char* name, int append, const char** global_comment, zlib_filefunc_def_s* table) {
  zipFile z = new (std::nothrow) zip_writer_s;
  if (z == nullptr) return nullptr;
  if (table != nullptr) {
    z->io = *table;
  } else {
    fill_fopen_filefunc(&z->io);
  }
  int mode = append == 0 ? (kModeRead | kModeWrite | kModeCreate) : (kModeRead | kModeWrite | kModeExisting);
  z->stream = z->io.zopen_file(z->io.opaque, name, mode);
  if (z->stream == nullptr) {
    delete z;
    return nullptr;
  }
  bool ok = true;
  if (append == 2) {
    ok = LoadExistingArchive(z);
  } else if (append != 0) {
    ok = z->io.zseek_file(z->io.opaque, z->stream, 0, 2) == 0 && Tell(z, &z->archiveStart);
  }
  if (!ok) {
    z->io.zclose_file(z->io.opaque, z->stream);
    delete z;
    return nullptr;
  }
  if (global_comment != nullptr) *global_comment = z->globalComment;
  return z;
}

zipFile zipOpen(const char* name, int append) { return zipOpen2(name, append, nullptr, nullptr); }

int zipOpenNewFileInZip3(zipFile z, const char* name, const zip_entry_info* info, const void* local_extra,
                         unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                         const char* comment, int method, int level, int raw, int window_bits, int mem_level,
                         int strategy, const char* password, unsigned long crc_for_crypting) {
  // Only stored and deflated entries are written, and a password is refused because nothing here
  // encrypts.
  if (z == nullptr || (method != 0 && method != Z_DEFLATED) || password != nullptr) return kZipParamError;
  if (z->entryOpen) {
    // Opening the next entry closes the previous one. If that fails, its error is returned and the
    // new entry is not started.
    int result = zipCloseFileInZip(z);
    if (result != kZipOk) return result;
  }
  if (name == nullptr) name = "-";
  size_t nameLength = strlen(name);
  size_t commentLength = comment != nullptr ? strlen(comment) : 0;
  if (local_extra == nullptr) local_extra_size = 0;
  if (global_extra == nullptr) global_extra_size = 0;
  if (nameLength > 0xFFFF || commentLength > 0xFFFF || local_extra_size > 0xFFFF || global_extra_size > 0xFFFF) {
    return kZipParamError;
  }
  unsigned long position = 0;
  if (!Tell(z, &position)) return kZipErrno;
  // The start of the entry goes into a 32-bit field of the directory record, so it must lie within
  // that range from archiveStart.
  if (position - z->archiveStart > kMax32) return kZipParamError;

  EntryHeader header{name, nameLength, EntryFlag(info, level), static_cast<uint32_t>(method), DosDate(info)};
  z->central = BuildCentralRecord(header, info, global_extra, global_extra_size, comment, commentLength,
                                  static_cast<uint32_t>(position - z->archiveStart), &z->centralSize);
  if (z->output == nullptr) z->output = static_cast<unsigned char*>(malloc(kOutputBufferSize));
  // The two allocations are checked together and before anything is written, so a failure here
  // leaves the file untouched.
  if (z->central == nullptr || z->output == nullptr) {
    DropEntry(z);
    return kZipInternalError;
  }
  unsigned char local[kLocalHeaderSize];
  FillLocalHeader(header, local_extra_size, local);

  z->entryOpen = true;
  z->localHeaderPosition = position;
  z->headerBytes = kLocalHeaderSize + nameLength + local_extra_size;
  z->entryBytes = 0;
  z->uncompressed = 0;
  z->crc = crc32(0, Z_NULL, 0);
  z->method = method;
  z->raw = raw != 0;
  z->outputUsed = 0;
  // Count the header only once it is all written, so that a failure removes exactly what is there.
  bool written = WriteAll(z, local, kLocalHeaderSize) && WriteAll(z, name, nameLength) &&
                 WriteAll(z, local_extra, local_extra_size);
  if (!written) {
    unsigned long now = position;
    // If Tell fails, now keeps the value of position and entryBytes becomes 0.
    Tell(z, &now);
    z->entryBytes = now >= position ? now - position : 0;
    return AbandonEntry(z, kZipErrno);
  }
  z->entryBytes = z->headerBytes;

  // Stored entries, and raw ones, whose data the caller has already compressed, skip zlib and are
  // copied through the output buffer.
  if (method == Z_DEFLATED && !z->raw) {
    memset(&z->zs, 0, sizeof z->zs);
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // checksum, as zip entries need; both 15 and -15 end up as -15.
    if (window_bits > 0) window_bits = -window_bits;
    if (deflateInit2(&z->zs, level, Z_DEFLATED, window_bits, mem_level, strategy) != Z_OK) {
      return AbandonEntry(z, kZipInternalError);
    }
    z->deflating = true;
    z->zs.next_out = z->output;
    z->zs.avail_out = kOutputBufferSize;
  }
  return kZipOk;
}

int zipOpenNewFileInZip2(zipFile z, const char* name, const zip_entry_info* info, const void* local_extra,
                         unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                         const char* comment, int method, int level, int raw) {
  return zipOpenNewFileInZip3(z, name, info, local_extra, local_extra_size, global_extra, global_extra_size,
                              comment, method, level, raw, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0);
}

int zipOpenNewFileInZip(zipFile z, const char* name, const zip_entry_info* info, const void* local_extra,
                        unsigned local_extra_size, const void* global_extra, unsigned global_extra_size,
                        const char* comment, int method, int level) {
  return zipOpenNewFileInZip2(z, name, info, local_extra, local_extra_size, global_extra, global_extra_size,
                              comment, method, level, 0);
}

int zipWriteInFileInZip(zipFile z, const void* data, unsigned length) {
  if (z == nullptr || !z->entryOpen || (data == nullptr && length != 0)) return kZipParamError;
  if (length == 0) return kZipOk;
  // Written as a subtraction so that it cannot overflow. With 0xFFFFFFF0 bytes so far, 15 more are
  // accepted and 16 drop the whole entry.
  if (length > kMax32 - z->uncompressed) return AbandonEntry(z, kZipParamError);
  // Counted for raw entries as well, but there zipCloseFileInZipRaw replaces both values with the
  // caller's.
  z->crc = crc32(z->crc, static_cast<const Bytef*>(data), length);
  z->uncompressed += length;
  if (!z->deflating) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (length != 0) {
      // Flushes only when the buffer is full and more data is waiting, so it may still be full on
      // return; closing the entry writes the rest.
      if (z->outputUsed == kOutputBufferSize && !FlushOutput(z)) return AbandonEntry(z, kZipErrno);
      unsigned n = kOutputBufferSize - z->outputUsed < length ? kOutputBufferSize - z->outputUsed : length;
      memcpy(z->output + z->outputUsed, bytes, n);
      z->outputUsed += n;
      bytes += n;
      length -= n;
    }
    return kZipOk;
  }
  // The cast is for zlib's non-const next_in; deflate only reads the input.
  z->zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z->zs.avail_in = length;
  while (z->zs.avail_in != 0) {
    if (z->zs.avail_out == 0) {
      z->outputUsed = kOutputBufferSize;
      if (!FlushOutput(z)) return AbandonEntry(z, kZipErrno);
      z->zs.next_out = z->output;
      z->zs.avail_out = kOutputBufferSize;
    }
    // There is both input and room for output at this point, so deflate can always make progress,
    // and any result but Z_OK is a real error.
    if (deflate(&z->zs, Z_NO_FLUSH) != Z_OK) return AbandonEntry(z, kZipInternalError);
  }
  // Brings outputUsed back in line with zlib's count: 16000 bytes of room left means 384 used.
  z->outputUsed = kOutputBufferSize - z->zs.avail_out;
  return kZipOk;
}

// The size and CRC arguments count only for raw entries; for the others the values gathered while
// writing are used.
int zipCloseFileInZipRaw(zipFile z, unsigned long uncompressed_size, unsigned long crc) {
  if (z == nullptr || !z->entryOpen) return kZipParamError;
  bool text = false;
  if (z->deflating) {
    // Z_FINISH may need several rounds: Z_OK or Z_BUF_ERROR means the output buffer ran full, so
    // it is emptied and deflate called again until Z_STREAM_END.
    for (;;) {
      if (z->zs.avail_out == 0) {
        z->outputUsed = kOutputBufferSize;
        if (!FlushOutput(z)) return AbandonEntry(z, kZipErrno);
        z->zs.next_out = z->output;
        z->zs.avail_out = kOutputBufferSize;
      }
      int state = deflate(&z->zs, Z_FINISH);
      if (state == Z_STREAM_END) break;
      if (state != Z_OK && state != Z_BUF_ERROR) return AbandonEntry(z, kZipInternalError);
    }
    z->outputUsed = kOutputBufferSize - z->zs.avail_out;
    text = z->zs.data_type == Z_TEXT;
  }
  if (!FlushOutput(z)) return AbandonEntry(z, kZipErrno);
  if (z->raw) {
    z->uncompressed = uncompressed_size;
    z->crc = crc;
  }
  // For a name of 5 bytes and no extra field the header takes 35 bytes, so 135 bytes in the file
  // mean 100 of data.
  unsigned long compressed = z->entryBytes - z->headerBytes;
  if (compressed > kMax32 || z->uncompressed > kMax32 || z->crc > kMax32) {
    return AbandonEntry(z, kZipParamError);
  }
  unsigned char* c = z->central;
  PutU32(c + 16, static_cast<uint32_t>(z->crc));
  PutU32(c + 20, static_cast<uint32_t>(compressed));
  PutU32(c + 24, static_cast<uint32_t>(z->uncompressed));
  // zlib judged the input to be text; this replaces the internal attributes taken from the entry
  // info.
  if (text) PutU16(c + 36, 1);

  unsigned char sizes[12];
  PutU32(sizes, static_cast<uint32_t>(z->crc));
  PutU32(sizes + 4, static_cast<uint32_t>(compressed));
  PutU32(sizes + 8, static_cast<uint32_t>(z->uncompressed));
  unsigned long end = 0;
  // The patch goes back into the local header; afterwards the position must return to the end,
  // because the next entry or the directory starts there.
  if (!Tell(z, &end) || !WriteAt(z, z->localHeaderPosition + 14, sizes, sizeof sizes) || !Seek(z, end)) {
    // AbandonEntry works out the entry's start from the file position, so it has to be at the end
    // again.
    Seek(z, end);
    return AbandonEntry(z, kZipErrno);
  }
  // The record is added only once the header in the file is complete. Append copies it, so
  // DropEntry may free the original.
  if (!z->directory.Append(z->central, z->centralSize)) return AbandonEntry(z, kZipInternalError);
  z->entryCount += 1;
  DropEntry(z);
  return kZipOk;
}

// Passes zeros for size and CRC, so a raw entry needs zipCloseFileInZipRaw with its real values.
int zipCloseFileInZip(zipFile z) { return zipCloseFileInZipRaw(z, 0, 0); }

int zipClose(zipFile z, const char* comment) {
  if (z == nullptr) return kZipParamError;
  int result = kZipOk;
  // A failure here does not stop the close: the directory is still written for the other entries,
  // and the error is returned at the end.
  if (z->entryOpen) result = zipCloseFileInZip(z);
  // Null keeps the comment of the loaded archive; an empty string removes it.
  if (comment == nullptr) comment = z->globalComment;
  size_t commentLength = comment != nullptr ? strlen(comment) : 0;
  if (commentLength > 0xFFFF || z->entryCount > 0xFFFF) return kZipParamError;

  unsigned long directoryStart = 0;
  if (!Tell(z, &directoryStart)) return kZipErrno;
  if (z->directory.Size() == 0) {
    // No entries at all: no archive, only whatever came before it.
    if (z->io.zresize_file != nullptr) z->io.zresize_file(z->io.opaque, z->stream, z->archiveStart);
  } else {
    unsigned long offset = directoryStart - z->archiveStart;
    if (offset > kMax32 || z->directory.Size() > kMax32) return kZipParamError;
    unsigned char end[kEndRecordSize] = {};
    PutU32(end, kEndSignature);
    PutU16(end + 8, static_cast<uint32_t>(z->entryCount));
    PutU16(end + 10, static_cast<uint32_t>(z->entryCount));
    PutU32(end + 12, static_cast<uint32_t>(z->directory.Size()));
    PutU32(end + 16, static_cast<uint32_t>(offset));
    PutU16(end + 20, static_cast<uint32_t>(commentLength));
    bool written = WriteAll(z, z->directory.Data(), z->directory.Size()) && WriteAll(z, end, sizeof end) &&
                   WriteAll(z, comment, commentLength);
    unsigned long finish = 0;
    // The new directory may end before the old end of the file, for instance after a delete;
    // cutting here removes the stale bytes behind it.
    if (written && z->io.zresize_file != nullptr) {
      written = Tell(z, &finish) && z->io.zresize_file(z->io.opaque, z->stream, finish) == 0;
    }
    if (!written) {
      // Leave no half-written directory behind; the handle stays open for another attempt.
      unsigned long size = 0;
      int removal = FileSize(z, &size) && size >= directoryStart
                        ? RemoveBytes(z, directoryStart, size - directoryStart)
                        : kZipErrno;
      Seek(z, directoryStart);
      return removal == kZipOk ? kZipErrno : removal;
    }
  }
  if (z->io.zclose_file(z->io.opaque, z->stream) != 0 && result == kZipOk) result = kZipErrno;
  delete z;
  return result;
}

// Closes the stream without writing a directory; bytes already written to the file stay there.
void zipDiscard(zipFile z) {
  if (z == nullptr) return;
  z->io.zclose_file(z->io.opaque, z->stream);
  delete z;
}

// A name that is not in the archive counts as success. The bytes leave the file first, then the
// record leaves the directory, and last the offsets of the entries behind it are lowered.
int zipDeleteFileInZip(zipFile z, const char* name) {
  if (z == nullptr || name == nullptr) return kZipParamError;
  if (z->entryOpen) zipCloseFileInZip(z);
  if (z->io.zresize_file == nullptr) return kZipParamError;
  DirectoryRecord record;
  int found = FindRecord(z, name, &record);
  if (found == kZipEndOfList) return kZipOk;
  if (found != kZipOk) return found;

  // The span in the file: local header, name, local extra field and data; all of it must lie
  // before the writing position, where the directory will go.
  LocalHeader local;
  int result = ReadLocalHeader(z, record, &local);
  if (result != kZipOk) return result;
  unsigned long span = kLocalHeaderSize + record.nameLength + local.extraLength + static_cast<unsigned long>(record.compressedSize);
  // This has to come before AddDataDescriptor, which subtracts the end of the span from the
  // writing position.
  if (local.position + span > local.writing) return kZipBadZipFile;
  result = AddDataDescriptor(z, local, &span);
  if (result != kZipOk) return result;

  result = RemoveBytes(z, local.position, span);
  if (result != kZipOk) return result;
  z->directory.Erase(record.offset, record.length);
  // With entries at 0, 100 and 250, deleting the middle one with a span of 150 moves the third to
  // 100. Its own record is already gone, so the threshold is only a boundary.
  result = ShiftLocalOffsets(z, record.localOffset, -static_cast<long>(span));
  if (result != kZipOk) return result;
  z->entryCount -= 1;
  return kZipOk;
}

// Unlike zipDeleteFileInZip, it reports a missing old name as kZipParamError. The name is changed
// in the local header first and then in the directory, and the entries behind it move by the
// difference in length.
int zipRenameFileInZip(zipFile z, const char* old_name, const char* new_name) {
  if (z == nullptr || old_name == nullptr || new_name == nullptr) return kZipParamError;
  if (z->entryOpen) zipCloseFileInZip(z);
  if (z->io.zresize_file == nullptr) return kZipParamError;
  size_t newLength = strlen(new_name);
  // An empty name would make ReadRecord treat the directory as damaged.
  if (newLength == 0 || newLength > 0xFFFF) return kZipParamError;
  DirectoryRecord record;
  int found = FindRecord(z, old_name, &record);
  if (found == kZipEndOfList) return kZipParamError;
  if (found != kZipOk) return found;
  long delta = static_cast<long>(newLength) - static_cast<long>(record.nameLength);
  if (delta > 0 && static_cast<unsigned long>(delta) > kMax32 - z->directory.Size()) return kZipParamError;

  LocalHeader local;
  int result = ReadLocalHeader(z, record, &local);
  if (result != kZipOk) return result;
  // The difference in length was worked out from the directory, so it fits the file only if the
  // local header has the same name length.
  if (local.nameLength != record.nameLength || local.position + kLocalHeaderSize + record.nameLength > local.writing) {
    return kZipBadZipFile;
  }
  const unsigned long localPosition = local.position;

  // Bytes are added or removed at the start of the name, and the whole new name is then written
  // over that place. From "a.txt" to "readme.txt" a gap of 5 opens and all 10 bytes are written.
  // With equal lengths the gap is empty.
  result = delta < 0 ? RemoveBytes(z, localPosition + kLocalHeaderSize, static_cast<unsigned long>(-delta))
                         : InsertGap(z, localPosition + kLocalHeaderSize, static_cast<unsigned long>(delta));
  if (result != kZipOk) return result;
  unsigned long moved = 0;
  unsigned char length[2];
  PutU16(length, static_cast<uint32_t>(newLength));
  // RemoveBytes and InsertGap have already shifted the writing position along with the data; it is
  // saved here because the two patches move it away.
  if (!Tell(z, &moved) || !WriteAt(z, localPosition + 26, length, 2) ||
      !WriteAt(z, localPosition + kLocalHeaderSize, new_name, newLength) || !Seek(z, moved)) {
    return kZipErrno;
  }

  size_t nameAt = record.offset + kCentralHeaderSize;
  if (delta < 0) {
    z->directory.Erase(nameAt, static_cast<size_t>(-delta));
  } else if (!z->directory.InsertGap(nameAt, static_cast<size_t>(delta))) {
    return kZipInternalError;
  }
  // Writer and Data are fetched only now, since InsertGap may have moved the block.
  z->directory.Writer().Put16(record.offset + 28, static_cast<uint16_t>(newLength));
  memcpy(z->directory.Data() + nameAt, new_name, newLength);
  return ShiftLocalOffsets(z, record.localOffset, delta);
}

}  // namespace BrmZip
