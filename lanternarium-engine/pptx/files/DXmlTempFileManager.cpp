/*
 * Hands out streams for the parts of a presentation package and remembers them in a table searched
 * by part path. Checked out and released entries have a stream, either a window on the package or
 * a working file; archived ones lie in a separate zip until they are asked for again. Init or
 * Unsuspend comes first, since the other calls rely on the extender, saved state and scratch
 * buffer set there. Growing the table can move it, so an Entry pointer must not be kept across
 * TakeSlot.
 */
#include "lanternarium-engine/pptx/files/DXmlTempFileManager.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/pptx/files/DXmlEditStream.h"
#include "lanternarium-engine/pptx/files/DXmlReadOnlyStream.h"
#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "lanternarium-engine/pptx/files/ZipInfo.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "package/zip/PackageEntryWindow.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ZipErrors.h"

namespace lanternarium {

namespace temp_file_manager {

constexpr char kArchiveName[] = "archive.brm";
constexpr char kInsertArchiveName[] = "insertArchive.brm";
constexpr char kCacheName[] = "TempFileCache.brm";
// The longest path a cache record may carry; the buffer it is read into has one byte more for the
// terminator.
constexpr unsigned kMostCachedPath = 255;
constexpr char kWorkingCopyExtension[] = ".brm";
constexpr char kChangeFileExtension[] = ".chg";
// Room for the longest working file name: "xmltmp" (6), ten digits of a 32-bit number, an
// extension of 4 and the terminator make 21.
constexpr unsigned kNameCapacity = 32;

// Allocated with malloc, so the owner must use std::free and not delete. Null means that memory
// ran out.
char* CopyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Reads the named entry of the reader in steps of the scratch buffer's size, handing each step to put.
template <class Put>
BrmResult ExtractEntry(BrmZip::unzFile reader, const char* name, char* scratch, Put put) {
  // The reader has one current entry, which this call moves. Nothing else may locate or open an
  // entry in the same reader until the extraction has ended.
  int zipResult = BrmZip::unzLocateFile(reader, name, 0);
  if (zipResult == BrmZip::kZipOk) zipResult = BrmZip::unzOpenCurrentFile(reader);
  if (zipResult != BrmZip::kZipOk) return TranslateMiniZipErrToCoreErr(zipResult);
  BrmResult result = NO_ERROR;
  for (;;) {
    const int read = BrmZip::unzReadCurrentFile(reader, scratch, DXmlTempFileManager::kScratchSize);
    if (read < 0) {
      const BrmResult translated = TranslateMiniZipErrToCoreErr(read);
      // A code that comes back unchanged had no translation. The raw negative zip code is then
      // replaced, so that callers see a core error.
      result = translated == static_cast<BrmResult>(read) ? zipErrBadZipFile : translated;
    }
    if (read <= 0) break;
    result = put(scratch, static_cast<unsigned>(read));
    if (result != NO_ERROR) break;
  }
  // The reader checks the CRC of an entry read to its end.
  const int closed = BrmZip::unzCloseCurrentFile(reader);
  // An error from reading or from put outranks the one from closing, which is reported only when
  // the loop itself went well.
  return result == NO_ERROR ? TranslateMiniZipErrToCoreErr(closed) : result;
}

// Closes and frees a stream the table does not hold, deleting its working file.
void DiscardStream(IPlatformModelExtender* extender, DXmlStream* stream) {
  // Null is accepted so that error paths can pass a stream that was never made. The result of
  // Close is dropped because the callers already have an error to return.
  if (stream == nullptr) return;
  stream->Close(extender, true);
  stream->ReleaseStream();
}

}  // namespace temp_file_manager

using namespace temp_file_manager;

DXmlTempFileManager::~DXmlTempFileManager() {
  // Destruction keeps the archives and working files on disk. An owner who wants them deleted
  // calls Close first, which sets entryCount to 0 and so skips this call.
  if (entryCount > 0) Close(true, true);
  std::free(entries);
  std::free(scratch);
}

BrmResult DXmlTempFileManager::Bind(IPlatformModelExtender* givenExtender, VFile* givenPackage,
                                    BrmZip::unzFile givenZip, DPowerPointState* givenState,
                                    const char* givenPrefix) {
  // A null zip is let through: DecompressInto, DoesFileExist and the direct access calls test for
  // it themselves.
  if (givenExtender == nullptr || givenPackage == nullptr || givenState == nullptr || givenPrefix == nullptr)
    return ssdmErrNULLPointer;
  extender = givenExtender;
  package = givenPackage;
  zip = givenZip;
  savedState = givenState;
  prefix = givenPrefix;
  // ExtractEntry and CopyStream share this one buffer, so neither may run inside the other. A
  // second Bind keeps the buffer already there.
  if (scratch == nullptr) scratch = static_cast<char*>(std::malloc(kScratchSize));
  if (scratch == nullptr) return ssdmErrMemoryError;
  BrmResult result = OpenWorkingFile(extender, &insertArchive, kInsertArchiveName, prefix, false);
  // Closed whether or not the open succeeded, so no handle to the insert archive stays open after
  // Bind.
  insertArchive.Close();
  return result;
}

BrmResult DXmlTempFileManager::Init(IPlatformModelExtender* givenExtender, VFile* givenPackage,
                                    BrmZip::unzFile givenZip, DPowerPointState* givenState,
                                    const char* givenPrefix) {
  BrmResult result = Bind(givenExtender, givenPackage, givenZip, givenState, givenPrefix);
  if (result == NO_ERROR) result = CreateWorkingFile(extender, &archive, kArchiveName, prefix);
  // Fills archiveTable, through which RestoreArchived and DeleteArchiveEntries later open the
  // archive; it has to be ready before either of them runs.
  if (result == NO_ERROR) InitZipInfo(&archive, &archiveBinding, &archiveTable);
  return result;
}

BrmResult DXmlTempFileManager::Unsuspend(IPlatformModelExtender* givenExtender, VFile* givenPackage,
                                         BrmZip::unzFile givenZip, DPowerPointState* givenState,
                                         const char* givenPrefix) {
  // Follows the steps of Init, except that the archive is opened instead of created and the table
  // is filled from the cache file.
  BrmResult result = Bind(givenExtender, givenPackage, givenZip, givenState, givenPrefix);
  if (result == NO_ERROR) result = OpenWorkingFile(extender, &archive, kArchiveName, prefix, false);
  archive.Close();
  if (result == NO_ERROR) InitZipInfo(&archive, &archiveBinding, &archiveTable);
  if (result == NO_ERROR) result = ReadCacheFile();
  return result;
}

BrmResult DXmlTempFileManager::ReadCacheFile() {
  VFile cache;
  BrmResult result = OpenWorkingFile(extender, &cache, kCacheName, prefix, false);
  bool open = false;
  // The open can succeed without leaving an open file, so this is asked separately; a cache that
  // is not open counts as missing.
  if (result == NO_ERROR) result = cache.IsOpen(&open);
  if (result != NO_ERROR) return result;
  if (!open) return ssdmErrMissingTempFiles;
  bool end = false;
  while (result == NO_ERROR && !end) result = ReadCacheRecord(&cache, &end);
  // After a bad record the cache file is closed but not deleted, and the entries read so far stay
  // in the table. Only a cache read to its end is deleted.
  if (result != NO_ERROR) {
    cache.Close();
    return result;
  }
  return CloseWorkingFile(extender, &cache, true);
}

// One record: state u16, flags u16, number u32, path length u16 (at most 255), path.
BrmResult DXmlTempFileManager::ReadCacheRecord(VFile* cache, bool* end) {
  unsigned short state = 0, flags = 0, length = 0;
  unsigned number = 0;
  BrmResult result = cache->ReadUInt16(&state);
  // The end of the file is legitimate only here, before a record starts. Further into the record
  // it becomes ssdmErrFailedRecovery.
  if (result == vfileErrEOF) {
    *end = true;
    return NO_ERROR;
  }
  if (result == NO_ERROR) result = cache->ReadUInt16(&flags);
  if (result == NO_ERROR) result = cache->ReadUInt32(&number);
  if (result == NO_ERROR) result = cache->ReadUInt16(&length);
  char path[kMostCachedPath + 1] = {};
  unsigned got = 0;
  // Has to be tested before the read, since a greater length would run past path. The zeroed extra
  // byte terminates even a path of 255 bytes.
  if (result == NO_ERROR && length > kMostCachedPath) result = ssdmErrFailedRecovery;
  if (result == NO_ERROR && length > 0) result = cache->Read(length, path, &got);
  if (result == vfileErrEOF || (result == NO_ERROR && got != length)) result = ssdmErrFailedRecovery;
  // The length comparison rejects a path with a zero byte inside: a length of 5 over the bytes a,
  // b, 0, c, d measures 2 and fails.
  const bool archived = state == kArchived && length > 0 && std::strlen(path) == length;
  // Only free and archived records can be restored, because a stream that was open when the cache
  // was written has no counterpart here.
  if (result == NO_ERROR && state != kFree && !archived) result = ssdmErrFailedRecovery;
  uint32_t index = 0;
  if (result != NO_ERROR) return result;
  // Each record takes the next slot, so that table positions survive.
  Entry* grown = static_cast<Entry*>(std::realloc(entries, (entryCount + 1) * sizeof(Entry)));
  // When realloc fails, the old table is still valid and still held by entries, so grown is tested
  // before it replaces that pointer.
  if (grown == nullptr) return ssdmErrMemoryError;
  entries = grown;
  index = entryCount++;
  entries[index] = Entry{};
  // A free record keeps its slot as a gap. Records that are archived, free and archived fill slots
  // 0, 1 and 2 of an empty table.
  if (!archived) return NO_ERROR;
  return FillEntry(index, kArchived, flags, number, path, nullptr);
}

BrmResult DXmlTempFileManager::UpdateSourceZip(VFile* givenPackage, BrmZip::unzFile givenZip) {
  package = givenPackage;
  zip = givenZip;
  for (uint32_t i = 0; i < entryCount; ++i) {
    Entry& entry = entries[i];
    // Edit streams have nothing to do on UpdateSource, so the call matters to windows on the
    // package. Null arguments close them; a reopened package gives them a new window behind the
    // same DXmlStream pointer.
    if (entry.stream == nullptr || (entry.state != kReleased && entry.state != kCheckedOut)) continue;
    if (entry.stream->UpdateSource(extender, zip, package, entry.path) != NO_ERROR) break;
  }
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::CloseEntry(Entry* entry, bool keepWorkingFiles) {
  BrmResult result = NO_ERROR;
  if (entry->stream != nullptr) {
    result = entry->stream->Close(extender, !keepWorkingFiles);
    // Drops the table's reference. Someone who got their own through GetDirectStreamAccess still
    // has a valid object, but a closed one that answers kPptxErrStreamClosed.
    entry->stream->ReleaseStream();
    entry->stream = nullptr;
  }
  if (entry->changeFile != nullptr) {
    const BrmResult closed = CloseWorkingFile(extender, entry->changeFile, !keepWorkingFiles);
    if (closed != NO_ERROR) result = closed;
    // The entry owns the VFile object, so pointers obtained from CreateChangeFile or GetChangeFile
    // end here, even when the file itself is kept.
    delete entry->changeFile;
    entry->changeFile = nullptr;
  }
  // Comes from CopyText, hence free. The reset after it clears the stale pointer and gives the
  // slot back to TakeSlot.
  std::free(entry->path);
  *entry = Entry{};
  return result;
}

BrmResult DXmlTempFileManager::DeleteArchives() {
  // Both archives are closed even if the first fails. When both fail, the error of the insert
  // archive is returned.
  BrmResult result = CloseWorkingFile(extender, &archive, true);
  const BrmResult inserted = CloseWorkingFile(extender, &insertArchive, true);
  return inserted != NO_ERROR ? inserted : result;
}

BrmResult DXmlTempFileManager::Close(bool keepArchives, bool keepWorkingFiles) {
  BrmResult result = NO_ERROR;
  for (uint32_t i = 0; i < entryCount; ++i) {
    // An error does not stop the loop, so the remaining entries are still closed; the last error
    // is the one reported.
    const BrmResult closed = CloseEntry(&entries[i], keepWorkingFiles);
    if (closed != NO_ERROR) result = closed;
  }
  // The array itself stays allocated for reuse by realloc or for the destructor to free.
  entryCount = 0;
  // Keeping the working files also keeps the archives: they are deleted only when both flags are
  // false. The null test covers a manager that was never bound.
  if (!keepArchives && !keepWorkingFiles && extender != nullptr) {
    const BrmResult deleted = DeleteArchives();
    if (deleted != NO_ERROR) result = deleted;
  }
  return result;
}

DXmlTempFileManager::Entry* DXmlTempFileManager::FindPath(const char* path) {
  for (uint32_t i = 0; i < entryCount; ++i) {
    // Paths are compared byte by byte, so case matters.
    if (entries[i].state != kFree && entries[i].path != nullptr && std::strcmp(entries[i].path, path) == 0)
      return &entries[i];
  }
  return nullptr;
}

DXmlTempFileManager::Entry* DXmlTempFileManager::FindStream(const DXmlStream* stream) {
  for (uint32_t i = 0; i < entryCount; ++i) {
    // Archived entries have a null stream, so a null argument would match one of them without this
    // test.
    if (stream != nullptr && entries[i].stream == stream) return &entries[i];
  }
  return nullptr;
}

// Finds a slot without reserving it; the slot is taken once FillEntry succeeds. A second call
// before that returns the same index, and a caller that fails in between leaves nothing to undo.
BrmResult DXmlTempFileManager::TakeSlot(uint32_t* index) {
  for (uint32_t i = 0; i < entryCount; ++i) {
    if (entries[i].state == kFree && entries[i].path == nullptr) {
      *index = i;
      return NO_ERROR;
    }
  }
  Entry* grown = static_cast<Entry*>(std::realloc(entries, (entryCount + 1) * sizeof(Entry)));
  if (grown == nullptr) return ssdmErrMemoryError;
  entries = grown;
  entries[entryCount] = Entry{};
  *index = entryCount++;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::DrawNumber(uint32_t* number) { return savedState->GetNextTempFileID(number); }

BrmResult DXmlTempFileManager::WorkingFileName(uint32_t number, const char* extension, char* name,
                                               unsigned capacity) {
  // Number 12 gives xmltmp12.brm for the working copy and xmltmp12.chg for the change file, so the
  // entry's number is enough to find both.
  const std::string text = "xmltmp" + std::to_string(number) + extension;
  // Equality is refused too, because the terminator needs a byte: a capacity of 32 takes at most
  // 31 characters.
  if (text.size() >= capacity) return generalErrBufferTooSmall;
  std::memcpy(name, text.c_str(), text.size() + 1);
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::NewEditStream(uint32_t number, DXmlEditStream** stream) {
  *stream = nullptr;
  char name[kNameCapacity];
  BrmResult result = WorkingFileName(number, kWorkingCopyExtension, name, sizeof name);
  if (result != NO_ERROR) return result;
  DXmlEditStream* made = new (std::nothrow) DXmlEditStream();
  if (made == nullptr) return ssdmErrMemoryError;
  result = made->Init(extender, prefix, name);
  if (result != NO_ERROR) {
    DiscardStream(extender, made);
    return result;
  }
  *stream = made;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::DecompressInto(const char* path, DXmlEditStream* stream) {
  if (zip == nullptr) return kPptxErrPartNotHeld;
  BrmResult result = ExtractEntry(zip, path, scratch, [stream](const char* bytes, unsigned n) {
    return stream->Write(n, bytes, nullptr);
  });
  if (result == NO_ERROR) result = stream->Seek(0, IBrmStream::kFromStart);
  // The bytes went in through Write, which raised the flag, yet the copy still equals the package
  // entry and must count as unedited.
  stream->SetIsEdited(false);
  return result;
}

BrmResult DXmlTempFileManager::CopyStream(IBrmStream* source, DXmlEditStream* target) {
  // This moves the source's own position, which ends up at the end of the source and is not put
  // back.
  BrmResult result = source->Seek(0, IBrmStream::kFromStart);
  while (result == NO_ERROR) {
    unsigned got = 0;
    result = source->Read(kScratchSize, scratch, &got);
    if (result == vfileErrEOF) result = NO_ERROR;
    if (result != NO_ERROR || got == 0) break;
    result = target->Write(got, scratch, nullptr);
  }
  if (result == NO_ERROR) result = target->Seek(0, IBrmStream::kFromStart);
  // Clears the flag that the copying itself raised through Write; a caller for whom the copy is an
  // edit sets it again.
  target->SetIsEdited(false);
  return result;
}

BrmResult DXmlTempFileManager::OpenPartStream(const char* path, uint32_t mode, uint32_t number,
                                              DXmlStream** stream) {
  *stream = nullptr;
  if (mode == kEditableCopy) {
    DXmlEditStream* copy = nullptr;
    BrmResult result = NewEditStream(number, &copy);
    if (result == NO_ERROR) result = DecompressInto(path, copy);
    if (result != NO_ERROR) {
      DiscardStream(extender, copy);
      return result;
    }
    *stream = copy;
    return NO_ERROR;
  }
  // Every mode other than kEditableCopy comes here. A window has no working file, so number goes
  // unused.
  DXmlReadOnlyStream* window = new (std::nothrow) DXmlReadOnlyStream();
  if (window == nullptr) return ssdmErrMemoryError;
  const BrmResult result = window->Init(extender, zip, package, path);
  if (result != NO_ERROR) {
    DiscardStream(extender, window);
    return result;
  }
  *stream = window;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::FillEntry(uint32_t index, uint16_t state, uint16_t flags, uint32_t number,
                                         const char* path, DXmlStream* stream) {
  if (index >= entryCount) return kPptxErrBadTableIndex;
  Entry& entry = entries[index];
  // An equal path keeps its copy, which also covers a path that points into this very entry.
  // Otherwise the new copy is made before the old one is freed, so running out of memory leaves
  // the entry unchanged.
  if (entry.path == nullptr || std::strcmp(entry.path, path) != 0) {
    char* copy = CopyText(path);
    if (copy == nullptr) return ssdmErrMemoryError;
    std::free(entry.path);
    entry.path = copy;
  }
  entry.state = state;
  entry.flags = flags;
  entry.number = number;
  // The entry takes over the caller's reference without adding one. Its changeFile is left as it
  // was.
  entry.stream = stream;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::GetTempFile(const char* path, uint32_t mode, DXmlStream** stream) {
  if (stream == nullptr) return ssdmErrNULLPointer;
  *stream = nullptr;
  if (path == nullptr || extender == nullptr) return ssdmErrNULLPointer;
  if (Entry* held = FindPath(path)) {
    // A part already in the table ignores mode: an archived one comes back as an edit stream, a
    // released one with the stream it had. One that is checked out is refused, so a part has a
    // single holder at a time.
    if (held->state == kArchived) return RestoreArchived(static_cast<uint32_t>(held - entries), stream);
    if (held->state != kReleased) return kPptxErrPartBusy;
    held->state = kCheckedOut;
    *stream = held->stream;
    return NO_ERROR;
  }
  uint32_t index = 0, number = 0;
  BrmResult result = TakeSlot(&index);
  if (result == NO_ERROR) result = DrawNumber(&number);
  DXmlStream* made = nullptr;
  if (result == NO_ERROR) result = OpenPartStream(path, mode, number, &made);
  if (result == NO_ERROR) result = FillEntry(index, kCheckedOut, 0, number, path, made);
  // Nothing in the table needs undoing, because FillEntry is the last step that can fail. The
  // drawn number is simply spent.
  if (result != NO_ERROR) {
    DiscardStream(extender, made);
    return result;
  }
  *stream = made;
  return NO_ERROR;
}

void DXmlTempFileManager::ReleaseFile(DXmlStream* stream) {
  // Only the state changes: the stream stays open with its content and position, ready for the
  // next GetTempFile. An unknown stream is ignored.
  if (Entry* entry = FindStream(stream)) entry->state = kReleased;
}

BrmResult DXmlTempFileManager::GetNewFilePath(const char* templatePath, bool duplicate, char** path) {
  if (path == nullptr) return ssdmErrNULLPointer;
  *path = nullptr;
  if (templatePath == nullptr || savedState == nullptr) return ssdmErrNULLPointer;
  // Keeps the folder and extension and replaces the name between them. With number 12,
  // ppt/slides/slide3.xml becomes ppt/slides/new12.xml, or ppt/slides/duplicate12.xml for a
  // duplicate.
  const std::string source(templatePath);
  const size_t slash = source.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
  const size_t dot = source.rfind('.');
  // A dot before the last slash belongs to a folder name, so a.b/part has no extension.
  const std::string extension =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : source.substr(dot);
  for (;;) {
    uint32_t number = 0;
    BrmResult result = DrawNumber(&number);
    const std::string made = folder + (duplicate ? "duplicate" : "new") + std::to_string(number) + extension;
    bool exists = false;
    if (result == NO_ERROR) result = DoesFileExist(made.c_str(), &exists);
    if (result != NO_ERROR) return result;
    // A taken name leads to another draw from the saved state, not to a retry with the same
    // number.
    if (exists) continue;
    *path = CopyText(made);
    // The caller owns the path and releases it with std::free.
    return *path != nullptr ? NO_ERROR : ssdmErrMemoryError;
  }
}

BrmResult DXmlTempFileManager::CreateTempFile(const char* templatePath, DXmlStream** stream, char** path) {
  if (stream == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *stream = nullptr;
  if (extender == nullptr) return ssdmErrNULLPointer;
  // A path given by the caller is used as it is. One made here stays in *path even when a later
  // step fails, so the caller has to free it in that case too.
  BrmResult result = *path == nullptr ? GetNewFilePath(templatePath, false, path) : NO_ERROR;
  if (result == NO_ERROR && FindPath(*path) != nullptr) result = kPptxErrPartBusy;
  uint32_t index = 0, number = 0;
  if (result == NO_ERROR) result = TakeSlot(&index);
  // A second draw, separate from the one in the path: ppt/slides/new7.xml may well live in
  // xmltmp8.brm.
  if (result == NO_ERROR) result = DrawNumber(&number);
  DXmlEditStream* made = nullptr;
  if (result == NO_ERROR) result = NewEditStream(number, &made);
  // kCreated is remembered because RestoreArchived lets a part with this flag come back without a
  // change file.
  if (result == NO_ERROR) result = FillEntry(index, kCheckedOut, kCreated, number, *path, made);
  if (result != NO_ERROR) {
    DiscardStream(extender, made);
    return result;
  }
  // Nothing has been written yet, so the flag would otherwise still be false for a part that is
  // new.
  made->SetIsEdited(true);
  *stream = made;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::DuplicateTempFile(const char* source, DXmlStream** stream, char** path) {
  if (stream == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *stream = nullptr;
  if (source == nullptr || extender == nullptr) return ssdmErrNULLPointer;
  BrmResult result = *path == nullptr ? GetNewFilePath(source, true, path) : NO_ERROR;
  uint32_t index = 0, number = 0;
  if (result == NO_ERROR) result = TakeSlot(&index);
  if (result == NO_ERROR) result = DrawNumber(&number);
  if (result != NO_ERROR) return result;
  // The slot's index stays good: nothing grows the table before the entry is filled.
  const Entry* held = FindPath(source);
  DXmlStream* made = nullptr;
  // A source outside the table is unpacked from the package. One with an open stream is copied
  // from that stream, so its edits are included. An archived one is refused and not restored.
  if (held == nullptr) {
    result = OpenPartStream(source, kEditableCopy, number, &made);
  } else if (held->state == kReleased || held->state == kCheckedOut) {
    DXmlEditStream* copy = nullptr;
    result = NewEditStream(number, &copy);
    if (result == NO_ERROR) result = CopyStream(held->stream, copy);
    made = copy;
  } else {
    result = kPptxErrPartBusy;
  }
  if (result == NO_ERROR) result = FillEntry(index, kCheckedOut, kCreated, number, *path, made);
  if (result != NO_ERROR) {
    DiscardStream(extender, made);
    return result;
  }
  // DecompressInto and CopyStream both cleared the flag, but the part is new under this path.
  made->SetIsEdited(true);
  *stream = made;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::GetSharedStreamAccess(const char* path, DXmlStream** stream) {
  if (stream == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *stream = nullptr;
  const Entry* held = FindPath(path);
  // Lends the stream without adding a reference or changing the state, so even a checked out part
  // can be shared. The pointer is good as long as the table holds the stream.
  if (held == nullptr || (held->state != kReleased && held->state != kCheckedOut)) return kPptxErrPartNotHeld;
  *stream = held->stream;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::GetDirectStreamAccess(const char* path, IBrmStream** stream) {
  if (stream == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *stream = nullptr;
  const Entry* held = FindPath(path);
  if (held != nullptr && (held->state == kReleased || held->state == kCheckedOut)) {
    // Unlike GetSharedStreamAccess, this gives the caller a reference of their own, to be ended
    // with ReleaseStream.
    held->stream->AddRefStream();
    *stream = held->stream;
    return NO_ERROR;
  }
  // A part held without an open stream is refused and not read from the package, whose entry may
  // be older than the archived content.
  if (held != nullptr || zip == nullptr || package == nullptr) return kPptxErrPartNotHeld;
  // This window is not entered in the table, so UpdateSourceZip does not reach it when the package
  // is reopened.
  return BrmZip::OpenZipEntryWindow(zip, package, path, extender, stream, nullptr);
}

BrmResult DXmlTempFileManager::DoesFileExist(const char* path, bool* exists) {
  if (exists == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *exists = FindPath(path) != nullptr;
  // The table is asked first, since created parts need not be in the package. Without a package
  // its answer is final.
  if (*exists || zip == nullptr) return NO_ERROR;
  const int found = BrmZip::unzLocateFile(zip, path, 0);
  // Not finding the entry is a valid answer and leaves *exists false; other zip errors are passed
  // on.
  if (found == BrmZip::kZipEndOfList) return NO_ERROR;
  *exists = found == BrmZip::kZipOk;
  return TranslateMiniZipErrToCoreErr(found);
}

BrmResult DXmlTempFileManager::LocateZipPartInSource(const char* path, BrmZip::unzFile* located) {
  if (located == nullptr || path == nullptr) return ssdmErrNULLPointer;
  *located = nullptr;
  if (zip == nullptr) return kPptxErrPartNotHeld;
  const BrmResult result = TranslateMiniZipErrToCoreErr(BrmZip::unzLocateFile(zip, path, 0));
  // The caller gets the manager's own reader, with the part as its current entry. It must not be
  // closed, and the next lookup through this manager moves it on.
  if (result == NO_ERROR) *located = zip;
  return result;
}

BrmResult DXmlTempFileManager::CreateChangeFile(DXmlStream* stream, VFile** changeFile) {
  if (changeFile == nullptr) return ssdmErrNULLPointer;
  *changeFile = nullptr;
  Entry* entry = FindStream(stream);
  if (entry == nullptr) return kPptxErrPartNotHeld;
  // An entry has at most one change file, and a second request does not return the first;
  // GetChangeFile does that.
  if (entry->changeFile != nullptr) return kPptxErrChangeFileExists;
  char name[kNameCapacity];
  BrmResult result = WorkingFileName(entry->number, kChangeFileExtension, name, sizeof name);
  if (result != NO_ERROR) return result;
  VFile* file = new (std::nothrow) VFile();
  if (file == nullptr) return ssdmErrMemoryError;
  result = OpenWorkingFile(extender, file, name, prefix, true);
  // The number is registered only once the file is open, so a failed open leaves no number without
  // a file in the saved state.
  if (result == NO_ERROR) result = savedState->AddRecoverableFile(entry->number);
  if (result != NO_ERROR) {
    CloseWorkingFile(extender, file, true);
    delete file;
    return result;
  }
  // The entry owns the VFile from here on; the caller's pointer lasts until CloseEntry deletes it.
  entry->changeFile = file;
  *changeFile = file;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::GetChangeFile(DXmlStream* stream, VFile** changeFile) {
  if (changeFile == nullptr) return ssdmErrNULLPointer;
  *changeFile = nullptr;
  const Entry* entry = FindStream(stream);
  if (entry == nullptr) return kPptxErrPartNotHeld;
  if (entry->changeFile == nullptr) return kPptxErrNoChangeFile;
  *changeFile = entry->changeFile;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::RestoreChangeFile(BrmZip::unzFile reader, const Entry& entry, VFile** changeFile) {
  *changeFile = nullptr;
  char name[kNameCapacity];
  BrmResult result = WorkingFileName(entry.number, kChangeFileExtension, name, sizeof name);
  if (result != NO_ERROR) return result;
  VFile* file = new (std::nothrow) VFile();
  if (file == nullptr) return ssdmErrMemoryError;
  result = OpenWorkingFile(extender, file, name, prefix, true);
  if (result == NO_ERROR) {
    // The archive holds the change file under its working file name, so one name serves both
    // sides. The file is opened before the entry is looked up, so a missing entry also ends in the
    // cleanup below.
    result = ExtractEntry(reader, name, scratch, [file](const char* bytes, unsigned n) {
      return file->Write(n, bytes, nullptr);
    });
  }
  if (result != NO_ERROR) {
    CloseWorkingFile(extender, file, true);
    delete file;
    return result;
  }
  *changeFile = file;
  return NO_ERROR;
}

BrmResult DXmlTempFileManager::DeleteArchiveEntries(const char* path, const char* changeName) {
  BrmZip::zipFile writer = BrmZip::zipOpen2("vfile:", 2, nullptr, &archiveTable);
  if (writer == nullptr) return ssdmErrMemoryError;
  int zipResult = BrmZip::zipDeleteFileInZip(writer, path);
  if (zipResult == BrmZip::kZipOk && changeName != nullptr) zipResult = BrmZip::zipDeleteFileInZip(writer, changeName);
  // On failure the writer is discarded instead of closed with zipClose, and the archive's handle
  // is closed here.
  if (zipResult != BrmZip::kZipOk) {
    BrmZip::zipDiscard(writer);
    archive.Close();
    return TranslateMiniZipErrToCoreErr(zipResult);
  }
  return TranslateMiniZipErrToCoreErr(BrmZip::zipClose(writer, nullptr));
}

BrmResult DXmlTempFileManager::RestoreArchived(uint32_t index, DXmlStream** stream) {
  // Copies the number, flags and path pointer. The path still belongs to the table and must not be
  // freed here.
  const Entry entry = entries[index];
  BrmZip::unzFile reader = BrmZip::unzOpen2("vfile:", &archiveTable);
  if (reader == nullptr) return ssdmErrMemoryError;
  DXmlEditStream* copy = nullptr;
  // The entry's old number is used again, so the restored files get names that match that number
  // and no new one is drawn.
  BrmResult result = NewEditStream(entry.number, &copy);
  if (result == NO_ERROR) {
    result = ExtractEntry(reader, entry.path, scratch, [copy](const char* bytes, unsigned n) {
      return copy->Write(n, bytes, nullptr);
    });
  }
  if (result == NO_ERROR) result = copy->Seek(0, IBrmStream::kFromStart);
  VFile* changeFile = nullptr;
  BrmResult changeResult = result == NO_ERROR ? RestoreChangeFile(reader, entry, &changeFile) : result;
  // A created part may have had no change yet: it goes on without one.
  const bool withoutChanges = changeResult == zipErrEndOfListOfFile && (entry.flags & kCreated) != 0;
  // A part without kCreated must have its change file: if that is missing, the whole restore
  // fails.
  if (result == NO_ERROR && !withoutChanges) result = changeResult;
  BrmZip::unzClose(reader);
  // The reader and the archive handle are closed before DeleteArchiveEntries opens the same
  // archive for writing.
  archive.Close();
  char changeName[kNameCapacity];
  if (result == NO_ERROR) result = WorkingFileName(entry.number, kChangeFileExtension, changeName, sizeof changeName);
  // Only with both back do the archive's entries go.
  if (result == NO_ERROR) result = DeleteArchiveEntries(entry.path, changeFile != nullptr ? changeName : nullptr);
  // The table has not been touched yet, so after a failure the entry is still archived and has no
  // stream, while the restored files are deleted.
  if (result != NO_ERROR) {
    DiscardStream(extender, copy);
    if (changeFile != nullptr) CloseWorkingFile(extender, changeFile, true);
    delete changeFile;
    return result;
  }
  // Extraction raised the flag through Write, but an empty part causes no Write at all, so it is
  // set here for both cases.
  copy->SetIsEdited(true);
  entries[index].state = kCheckedOut;
  entries[index].stream = copy;
  // Null for a created part that had no change file, in which case CreateChangeFile can still add
  // one.
  entries[index].changeFile = changeFile;
  *stream = copy;
  return NO_ERROR;
}

}  // namespace lanternarium
