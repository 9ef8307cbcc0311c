// The one place that includes minizip's headers: its declarations share names with the system's
// writer and I/O table, which live in namespace BrmZip. Calls into minizip are written ::name.
#include "package/zip/Unzip.h"

#include <unzip.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "package/DVector.h"
#include "package/zip/ZipBytes.h"

namespace BrmZip {

namespace {

// The entry's name is not kept here, just its hash and where its directory record lies. Different
// names may share a hash, so a match has to be confirmed by reading the name back from the
// directory.
struct IndexEntry {
  uint32_t hash;
  uint32_t directoryOffset;
  uint32_t entryNumber;
};

// Orders by hash alone, so names with equal hashes lie side by side in the index. The two
// comparisons stand in for a subtraction, whose unsigned 32-bit result would not fit an int.
int CompareHash(const IndexEntry& a, const IndexEntry& b) {
  return a.hash < b.hash ? -1 : (a.hash > b.hash ? 1 : 0);
}

// Multiplies by 33 and adds the next byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 = 177670.
// Bytes are taken as unsigned, so a name above ASCII hashes the same whether char is signed or
// not.
uint32_t NameHash(const char* name) {
  uint32_t h = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) h = h * 33 + *p;
  return h;
}

// Carries the system's table into minizip's and remembers the stream it opened.
struct Bridge {
  // A copy, so the caller's table need not outlive unzOpen2. The opaque pointer inside it is still
  // the caller's and must stay valid until the package is closed.
  zlib_filefunc_def_s io;
  // Kept so that unzGetCurrentFileOffsetInfo can read the file directly, past minizip.
  void* stream;
};

// minizip hands back the Bridge as its opaque value; the system's own opaque value is passed on
// from b->io. The other Bridge functions follow the same pattern.
voidpf BridgeOpen(voidpf opaque, const char* name, int mode) {
  Bridge* b = static_cast<Bridge*>(opaque);
  b->stream = b->io.zopen_file(b->io.opaque, name, mode);
  return b->stream;
}

uLong BridgeRead(voidpf opaque, voidpf stream, void* buffer, uLong size) {
  Bridge* b = static_cast<Bridge*>(opaque);
  return b->io.zread_file(b->io.opaque, stream, buffer, size);
}

uLong BridgeWrite(voidpf opaque, voidpf stream, const void* buffer, uLong size) {
  Bridge* b = static_cast<Bridge*>(opaque);
  return b->io.zwrite_file(b->io.opaque, stream, buffer, size);
}

long BridgeTell(voidpf opaque, voidpf stream) {
  Bridge* b = static_cast<Bridge*>(opaque);
  return b->io.ztell_file(b->io.opaque, stream);
}

long BridgeSeek(voidpf opaque, voidpf stream, uLong offset, int origin) {
  Bridge* b = static_cast<Bridge*>(opaque);
  // minizip's offset is unsigned while the system's table takes a signed long, so a huge offset is
  // refused before the cast.
  if (offset > 0x7FFFFFFFFFFFul) return -1;
  return b->io.zseek_file(b->io.opaque, stream, static_cast<long>(offset), origin);
}

int BridgeClose(voidpf opaque, voidpf stream) {
  Bridge* b = static_cast<Bridge*>(opaque);
  return b->io.zclose_file(b->io.opaque, stream);
}

int BridgeError(voidpf opaque, voidpf stream) {
  Bridge* b = static_cast<Bridge*>(opaque);
  return b->io.zerror_file(b->io.opaque, stream);
}

// The record is filled by position, not by field name: the order here must stay that of
// unz_file_info and tm_unz in Unzip.h.
void CopyInfo(const ::unz_file_info& from, unz_file_info* to) {
  *to = unz_file_info{from.version,           from.version_needed,    from.flag,
                      from.compression_method, from.dosDate,          from.crc,
                      from.compressed_size,   from.uncompressed_size, from.size_filename,
                      from.size_file_extra,   from.size_file_comment, from.disk_num_start,
                      from.internal_fa,       from.external_fa,
                      tm_unz{from.tmu_date.tm_sec, from.tmu_date.tm_min, from.tmu_date.tm_hour,
                             from.tmu_date.tm_mday, from.tmu_date.tm_mon, from.tmu_date.tm_year}};
}

}  // namespace

// What an unzFile points to. minizip keeps the address of bridge as its opaque value, so the
// object must stay at one address from unzOpen2 to unzClose.
struct unz_package_s {
  Bridge bridge;
  ::unzFile inner = nullptr;
  // Sorted by hash, at most one element for each name.
  DVector<IndexEntry> index;
  // Tells unzLocateFile whether to try the index; the plain scan needs neither field.
  bool indexed = false;
};

namespace {

// The current entry's name when it is short enough to be looked up; false otherwise.
bool CurrentLookupName(unzFile file, char (&name)[kMaxLookupName]) {
  ::unz_file_info info;
  if (::unzGetCurrentFileInfo(file->inner, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // minizip ends the name with a NUL only when there is room for it. A 255-byte name fits with its
  // NUL; one of 256 bytes would leave strcmp without an end.
  return info.size_filename < kMaxLookupName;
}

// Jumps straight to the directory record without walking the entries before it. The entry becomes
// minizip's current one even if its name then turns out not to match.
bool GoTo(unzFile file, const IndexEntry& entry) {
  ::unz_file_pos position{entry.directoryOffset, entry.entryNumber};
  return ::unzGoToFilePos(file->inner, &position) == UNZ_OK;
}

// Searches the index for the name; leaves the matching entry current and gives its index slot.
bool FindIndexed(unzFile file, const char* name, unsigned* slot) {
  // The two positions stay 0 because CompareHash looks at the hash alone.
  IndexEntry key{NameHash(name), 0, 0};
  unsigned first = 0;
  // Nothing here relies on the search landing on the first of several equal hashes, so both
  // directions are tried from where it lands. With equal hashes in slots 4 to 6 and first = 5, the
  // first loop tries 5 and 6, the second 4.
  file->index.BinarySearch(CompareHash, key, &first);
  const unsigned count = file->index.GetCount();
  char current[kMaxLookupName];
  for (unsigned i = first; i < count && file->index[i].hash == key.hash; ++i) {
    if (GoTo(file, file->index[i]) && CurrentLookupName(file, current) && strcmp(current, name) == 0) {
      *slot = i;
      return true;
    }
  }
  // The test comes before the decrement, so the loop runs from first - 1 down to 0 and does not
  // run at all when first is 0.
  for (unsigned i = first; i-- > 0 && file->index[i].hash == key.hash;) {
    if (GoTo(file, file->index[i]) && CurrentLookupName(file, current) && strcmp(current, name) == 0) {
      *slot = i;
      return true;
    }
  }
  // By now another entry may be current: the callers go back to a saved position or scan from the
  // first entry.
  return false;
}

// Adds the current entry to the index, or re-points an element already holding its name.
bool IndexCurrentEntry(unzFile file) {
  char name[kMaxLookupName];
  ::unz_file_pos position;
  // The position is taken before FindIndexed, which moves the current entry while it checks names.
  if (::unzGetFilePos(file->inner, &position) != UNZ_OK) return false;
  // Names too long to look up and positions beyond 32 bits stay on the plain scan.
  if (!CurrentLookupName(file, name) || position.pos_in_zip_directory > 0xFFFFFFFFul ||
      position.num_of_file > 0xFFFFFFFFul) {
    return true;
  }
  IndexEntry entry{NameHash(name), static_cast<uint32_t>(position.pos_in_zip_directory),
                   static_cast<uint32_t>(position.num_of_file)};
  unsigned slot = 0;
  bool ok;
  // When a name occurs twice in the directory, the later entry takes over the slot of the earlier
  // one.
  if (FindIndexed(file, name, &slot)) {
    // The new element has the same hash as the old, so replacing it in place keeps the index
    // sorted.
    ok = file->index.SetItem(slot, entry) == NO_ERROR;
  } else {
    ok = file->index.AddItem(entry, CompareHash) == NO_ERROR;
  }
  // Goes back to the entry being indexed, so that the caller's step to the next file continues
  // from it. The move comes before the test of ok and is therefore made even when the index could
  // not grow.
  return ::unzGoToFilePos(file->inner, &position) == UNZ_OK && ok;
}

}  // namespace

unzFile unzOpen2(const char* name, const zlib_filefunc_def_s* table) {
  unzFile file = new (std::nothrow) unz_package_s;
  if (file == nullptr) return nullptr;
  if (table != nullptr) {
    file->bridge.io = *table;
  } else {
    fill_fopen_filefunc(&file->bridge.io);
  }
  // Must come before the call to minizip, which runs BridgeOpen and fills the field.
  file->bridge.stream = nullptr;
  ::zlib_filefunc_def functions{BridgeOpen, BridgeRead, BridgeWrite, BridgeTell,
                                BridgeSeek, BridgeClose, BridgeError, &file->bridge};
  // minizip copies the function table, so a local one will do; the Bridge it points to lives on in
  // the handle.
  file->inner = ::unzOpen2(name, &functions);
  if (file->inner == nullptr) {
    delete file;
    return nullptr;
  }
  return file;
}

int unzClose(unzFile file) {
  if (file == nullptr) return kZipParamError;
  // minizip closes its stream through BridgeClose, which needs the bridge, so the handle is
  // deleted after this call. It is deleted even when closing reports an error.
  int result = ::unzClose(file->inner);
  delete file;
  return result;
}

int unzGetGlobalInfo(unzFile file, unz_global_info* info) {
  if (file == nullptr || info == nullptr) return kZipParamError;
  ::unz_global_info global;
  int result = ::unzGetGlobalInfo(file->inner, &global);
  // On failure the caller's record is left as it was.
  if (result == UNZ_OK) *info = unz_global_info{global.number_entry, global.size_comment};
  return result;
}

int unzGoToFirstFile(unzFile file) { return file == nullptr ? kZipParamError : ::unzGoToFirstFile(file->inner); }

int unzGoToNextFile(unzFile file) { return file == nullptr ? kZipParamError : ::unzGoToNextFile(file->inner); }

int unzGetFilePos(unzFile file, unz_file_pos* position) {
  if (file == nullptr || position == nullptr) return kZipParamError;
  ::unz_file_pos p;
  int result = ::unzGetFilePos(file->inner, &p);
  if (result == UNZ_OK) *position = unz_file_pos{p.pos_in_zip_directory, p.num_of_file};
  return result;
}

int unzGoToFilePos(unzFile file, unz_file_pos* position) {
  if (file == nullptr || position == nullptr) return kZipParamError;
  ::unz_file_pos p{position->pos_in_zip_directory, position->num_of_file};
  return ::unzGoToFilePos(file->inner, &p);
}

int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* name, unsigned long nameSize, void* extra,
                          unsigned long extraSize, char* comment, unsigned long commentSize) {
  if (file == nullptr) return kZipParamError;
  ::unz_file_info inner;
  // minizip fills a local record because its type differs from the system's; name, extra field and
  // comment go straight to the caller's buffers.
  int result =
      ::unzGetCurrentFileInfo(file->inner, &inner, name, nameSize, extra, extraSize, comment, commentSize);
  if (result == UNZ_OK && info != nullptr) CopyInfo(inner, info);
  return result;
}

namespace {

// One observer for all handles, not one for each package.
unz_open_observer openObserver = nullptr;
void* openObserverUser = nullptr;

// Tells the test seam's observer which entry is opened.
void ReportOpen(unzFile file) {
  if (openObserver == nullptr) return;
  // The buffer starts out zeroed and one byte less than its size is offered, so a longer name
  // arrives cut to 255 bytes and still NUL-terminated.
  char name[kMaxLookupName] = {};
  ::unz_file_info info;
  if (::unzGetCurrentFileInfo(file->inner, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK)
    openObserver(name, openObserverUser);
}

}  // namespace

void unzSetOpenObserver(unz_open_observer observer, void* user) {
  openObserver = observer;
  openObserverUser = user;
}

int unzOpenCurrentFile(unzFile file) {
  if (file == nullptr) return kZipParamError;
  // Reported before the attempt, so an entry that then fails to open has been reported too.
  ReportOpen(file);
  return ::unzOpenCurrentFile(file->inner);
}

int unzOpenCurrentFile2(unzFile file, int* method, int* level, int raw) {
  if (file == nullptr) return kZipParamError;
  ReportOpen(file);
  return ::unzOpenCurrentFile2(file->inner, method, level, raw);
}

int unzReadCurrentFile(unzFile file, void* buffer, unsigned length) {
  return file == nullptr ? kZipParamError : ::unzReadCurrentFile(file->inner, buffer, length);
}

int unzCloseCurrentFile(unzFile file) {
  return file == nullptr ? kZipParamError : ::unzCloseCurrentFile(file->inner);
}

// The folding branch raises a to z to capitals and leaves other bytes alone: "Word/A.xml" equals
// "word/a.XML". Its order is that of the capitals, so "a" sorts before "B", whereas strcmp puts it
// after.
int unzStringFileNameCompare(const char* name1, const char* name2, int case_sensitivity) {
  if (case_sensitivity == 0 || case_sensitivity == 1) return strcmp(name1, name2);
  for (;; ++name1, ++name2) {
    unsigned char a = static_cast<unsigned char>(*name1), b = static_cast<unsigned char>(*name2);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (a != b) return a < b ? -1 : 1;
    // Both bytes are equal here, so a zero means that both names end together.
    if (a == 0) return 0;
  }
}

int unzEnableOptimizedFileLookup(unzFile file) {
  if (file == nullptr) return kZipParamError;
  // Starts from an empty index, so that no position from an earlier build survives.
  unzDisableOptimizedFileLookup(file);
  ::unz_file_pos saved;
  // The walk below changes the current entry; the caller's is remembered and restored at the end.
  bool hadCurrent = ::unzGetFilePos(file->inner, &saved) == UNZ_OK;
  file->indexed = true;
  int step = ::unzGoToFirstFile(file->inner);
  bool indexed = true;
  while (step == UNZ_OK && indexed) {
    indexed = IndexCurrentEntry(file);
    // Skipped once indexing has failed, which leaves step at UNZ_OK and so tells that failure from
    // the end of the list.
    if (indexed) step = ::unzGoToNextFile(file->inner);
  }
  // A partial index is dropped. If an element could not be added, step is UNZ_OK and the call
  // still succeeds; if the directory could not be read, step holds minizip's error, which is
  // returned.
  if (step != UNZ_END_OF_LIST_OF_FILE) unzDisableOptimizedFileLookup(file);
  if (hadCurrent) ::unzGoToFilePos(file->inner, &saved);
  // A full index is no necessity, a directory that cannot be read to its end is damage.
  return indexed && step != UNZ_END_OF_LIST_OF_FILE ? step : kZipOk;
}

int unzDisableOptimizedFileLookup(unzFile file) {
  if (file == nullptr) return kZipParamError;
  file->index.Reset();
  file->indexed = false;
  return kZipOk;
}

int unzLocateFile(unzFile file, const char* name, int case_sensitivity) {
  if (file == nullptr || name == nullptr || strlen(name) >= kMaxLookupName) return kZipParamError;
  ::unz_file_pos saved;
  // The position is kept so that a failed lookup leaves the caller's entry current. A handle that
  // can give none reports the name as absent.
  if (::unzGetFilePos(file->inner, &saved) != UNZ_OK) return kZipEndOfList;
  unsigned slot = 0;
  // The index matches exact bytes whatever case_sensitivity says. A miss is not final: the scan
  // finds names that differ in case, and entries the index left out.
  if (file->indexed && FindIndexed(file, name, &slot)) return kZipOk;

  char current[kMaxLookupName];
  int step = ::unzGoToFirstFile(file->inner);
  for (; step == UNZ_OK; step = ::unzGoToNextFile(file->inner)) {
    // An entry whose name is too long, or whose record cannot be read here, is passed over rather
    // than ending the scan.
    if (CurrentLookupName(file, current) && unzStringFileNameCompare(current, name, case_sensitivity) == 0) {
      return kZipOk;
    }
  }
  ::unzGoToFilePos(file->inner, &saved);
  // A directory that cannot be read to its end is damage, not a missing entry.
  return step == UNZ_END_OF_LIST_OF_FILE ? kZipEndOfList : step;
}

int unzGetCurrentFileOffsetInfo(unzFile file, unsigned* local_offset, unsigned* header_length, void* file_info) {
  if (file == nullptr) return kZipParamError;
  ::unz_file_info info;
  int result = ::unzGetCurrentFileInfo(file->inner, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) return result;
  // Opening raw reads the local header and checks it against the directory record without
  // starting the inflater.
  int method = 0, level = 0;
  ReportOpen(file);
  result = ::unzOpenCurrentFile2(file->inner, &method, &level, 1);
  if (result != UNZ_OK) return result;
  // Must be asked while the entry is open and before any of it is read, when the position is still
  // the start of its data.
  ZPOS64_T dataStart = ::unzGetCurrentFileZStreamPos64(file->inner);
  // Without a buffer, minizip returns the length of the local extra field, which may differ from
  // that of the directory's.
  int localExtra = ::unzGetLocalExtrafield(file->inner, nullptr, 0);
  ::unzCloseCurrentFile(file->inner);
  if (localExtra < 0) return localExtra;

  // A local header is 30 fixed bytes, then the name, then the extra field. For
  // "[Content_Types].xml" (19 bytes) without an extra field that is 49; data starting at 49 puts
  // the header at offset 0.
  const unsigned long headerLength = 30 + info.size_filename + static_cast<unsigned long>(localExtra);
  // Keeps the unsigned subtraction below from wrapping.
  if (dataStart < headerLength) return kZipBadZipFile;
  const unsigned long localStart = dataStart - headerLength;

  // The header must really be there, and the data must lie inside the file.
  const zlib_filefunc_def_s& io = file->bridge.io;
  void* stream = file->bridge.stream;
  unsigned char header[30];
  uint32_t signature = 0, nameLength = 0, extraLength = 0;
  DByteView view(header, sizeof header);
  // Reads through the system's table on the stream minizip opened, so the shared file position
  // moves.
  if (io.zseek_file(io.opaque, stream, static_cast<long>(localStart), 0) != 0 ||
      io.zread_file(io.opaque, stream, header, sizeof header) != sizeof header) {
    return kZipErrno;
  }
  // The view covers all 30 bytes, and the last field read, at 28, ends exactly there.
  view.U32(0, &signature);
  view.U16(26, &nameLength);
  view.U16(28, &extraLength);
  if (signature != 0x04034b50 || nameLength != info.size_filename || extraLength != static_cast<uint32_t>(localExtra)) {
    return kZipBadZipFile;
  }
  // Origin 2 is the end of the file, so the position told next is the file's size.
  if (io.zseek_file(io.opaque, stream, 0, 2) != 0) return kZipErrno;
  long size = io.ztell_file(io.opaque, stream);
  // Data at 49 with 100 compressed bytes needs a file of at least 149 bytes. The header's offset
  // must also fit the 32-bit result.
  if (size < 0 || dataStart + info.compressed_size > static_cast<unsigned long>(size) ||
      localStart > 0xFFFFFFFFul) {
    return kZipBadZipFile;
  }
  // The results are written after all checks have passed, so a failed call leaves them untouched;
  // each may be null.
  if (local_offset != nullptr) *local_offset = static_cast<unsigned>(localStart);
  if (header_length != nullptr) *header_length = static_cast<unsigned>(headerLength);
  if (file_info != nullptr) CopyInfo(info, static_cast<unz_file_info*>(file_info));
  return kZipOk;
}

}  // namespace BrmZip
