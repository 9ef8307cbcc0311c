// The working files of an open package: every part the model has touched, read in place from the
// package or copied into a working file of its own, with its change file; new parts and copies of parts.
// The manager keeps the only reference to each part stream: users check a part out (GetTempFile,
// CreateTempFile, DuplicateTempFile) and give it back (ReleaseFile), never releasing the stream.
//
// Working files are named by the document's prefix followed by "xmltmp" N ".brm" (a part's working copy)
// or "xmltmp" N ".chg" (its change file), "archive.brm" and "insertArchive.brm"; every copy goes through
// the one scratch buffer of kScratchSize bytes, and entries of the package are found by its name index.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/files/DXmlStream.h"
#include "lanternarium-engine/pptx/files/IXmlChangeFiles.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "platform/core/VFile.h"

class IPlatformModelExtender;

namespace lanternarium {

class DPowerPointState;
class DXmlEditStream;

class DXmlTempFileManager final : public IXmlChangeFiles {
 public:
  enum EntryState : uint16_t { kFree = 0, kArchived = 1, kReleased = 2, kCheckedOut = 3 };
  enum EntryFlags : uint16_t { kCreated = 1 };
  // Mode of GetTempFile: an editable working copy; any other value asks for a read-only stream.
  static constexpr uint32_t kEditableCopy = 1;
  static constexpr uint32_t kScratchSize = 60000;

  struct Entry {
    uint16_t state;
    uint16_t flags;
    uint32_t number;
    char* path;
    DXmlStream* stream;
    VFile* changeFile;
  };

  DXmlTempFileManager() = default;
  // With entries left (no Close): closes them keeping their working files on disk.
  ~DXmlTempFileManager() override;
  DXmlTempFileManager(const DXmlTempFileManager&) = delete;
  DXmlTempFileManager& operator=(const DXmlTempFileManager&) = delete;

  // Keeps the five (none owned; the saved state hands out the working-file numbers and records the change
  // files), allocates the scratch buffer and creates the archive empty.
  BrmResult Init(IPlatformModelExtender* extender, VFile* package, BrmZip::unzFile zip, DPowerPointState* savedState,
                 const char* prefix);
  // Like Init for a document resumed after suspension: the archive is kept as it is, and the table is
  // read back from the cache file "TempFileCache.brm" (one record per entry: state, flags, number, path
  // length of at most 255 bytes and path), which is deleted afterwards. A missing cache file gives
  // ssdmErrMissingTempFiles, a damaged one ssdmErrFailedRecovery.
  BrmResult Unsuspend(IPlatformModelExtender* extender, VFile* package, BrmZip::unzFile zip,
                      DPowerPointState* savedState, const char* prefix);
  // Keeps the package as reopened (nulls while it is closed) and re-binds every open part stream to it.
  BrmResult UpdateSourceZip(VFile* package, BrmZip::unzFile zip);
  // Closes every part stream (its working file deleted unless keepWorkingFiles) and change file; without
  // either flag deletes the archives. Empties the table. The last failure, 0 when none.
  BrmResult Close(bool keepArchives, bool keepWorkingFiles);

  // Hands out the part's stream, checked out: a new read-only stream over the package, or with
  // kEditableCopy a new working copy of the part; a released part's stream again; an archived part
  // restored from the archive with its change file, edited. A part already checked out (or a free slot)
  // gives kPptxErrPartBusy; a part missing from the package zipErrEndOfListOfFile. An archived part leaves
  // the archive only once its working copy and its change file (which a created part may lack) are both
  // back: a failure leaves it archived, nothing lost.
  BrmResult GetTempFile(const char* path, uint32_t mode, DXmlStream** stream);
  // The entry holding the stream becomes released; nothing happens when none holds it.
  void ReleaseFile(DXmlStream* stream);
  // A new, empty, edited part, checked out. With *path null a new name is made from the template
  // (GetNewFilePath, "new") and handed out in *path (the caller frees it).
  BrmResult CreateTempFile(const char* templatePath, DXmlStream** stream, char** path);
  // A new part holding the current bytes of source (its working copy when it has one, else the package's),
  // edited and checked out. With *path null a new name is made from the source ("duplicate").
  BrmResult DuplicateTempFile(const char* source, DXmlStream** stream, char** path);

  // The stream of a released or checked-out part, without a reference; kPptxErrPartNotHeld otherwise.
  BrmResult GetSharedStreamAccess(const char* path, DXmlStream** stream);
  // A stream over the part's current bytes that the caller reads and releases; no working file is made.
  BrmResult GetDirectStreamAccess(const char* path, IBrmStream** stream);
  // Whether a part of that name exists: held by an entry, or in the package.
  BrmResult DoesFileExist(const char* path, bool* exists);
  // Positions the package's reader at the part and hands it out.
  BrmResult LocateZipPartInSource(const char* path, BrmZip::unzFile* zip);

  // The change file of the part the stream belongs to: created (empty, opened read-write) and recorded
  // in the saved state, or found.
  BrmResult CreateChangeFile(DXmlStream* stream, VFile** changeFile) override;
  BrmResult GetChangeFile(DXmlStream* stream, VFile** changeFile) override;

  // A path in the template's folder: "new" (or "duplicate"), a fresh number and the template's extension,
  // naming no part that exists. *path is malloc'ed for the caller.
  BrmResult GetNewFilePath(const char* templatePath, bool duplicate, char** path);

  uint32_t GetEntryCount() const { return entryCount; }
  const Entry* GetEntry(uint32_t index) const { return index < entryCount ? &entries[index] : nullptr; }

 private:
  Entry* FindPath(const char* path);
  Entry* FindStream(const DXmlStream* stream);
  BrmResult TakeSlot(uint32_t* index);
  BrmResult DrawNumber(uint32_t* number);
  BrmResult WorkingFileName(uint32_t number, const char* extension, char* name, unsigned capacity);
  BrmResult NewEditStream(uint32_t number, DXmlEditStream** stream);
  BrmResult Bind(IPlatformModelExtender* extender, VFile* package, BrmZip::unzFile zip, DPowerPointState* savedState,
                 const char* prefix);
  BrmResult ReadCacheFile();
  BrmResult ReadCacheRecord(VFile* cache, bool* end);
  BrmResult DecompressInto(const char* path, DXmlEditStream* stream);
  BrmResult RestoreArchived(uint32_t index, DXmlStream** stream);
  BrmResult RestoreChangeFile(BrmZip::unzFile reader, const Entry& entry, VFile** changeFile);
  BrmResult DeleteArchiveEntries(const char* path, const char* changeName);
  BrmResult CopyStream(IBrmStream* source, DXmlEditStream* target);
  BrmResult OpenPartStream(const char* path, uint32_t mode, uint32_t number, DXmlStream** stream);
  BrmResult FillEntry(uint32_t index, uint16_t state, uint16_t flags, uint32_t number, const char* path,
                      DXmlStream* stream);
  BrmResult CloseEntry(Entry* entry, bool keepWorkingFiles);
  BrmResult DeleteArchives();

  IPlatformModelExtender* extender = nullptr;
  VFile* package = nullptr;
  BrmZip::unzFile zip = nullptr;
  DPowerPointState* savedState = nullptr;
  const char* prefix = nullptr;
  uint32_t entryCount = 0;
  Entry* entries = nullptr;
  char* scratch = nullptr;
  VFile archive;
  VFile insertArchive;
  BrmZip::zlib_vfile_opaque_data_s archiveBinding{};
  BrmZip::zlib_filefunc_def_s archiveTable{};
};

}  // namespace lanternarium
