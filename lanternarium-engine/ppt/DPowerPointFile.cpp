/*
 * Opening copies two streams of the compound file into working files, and PrepareFile then parses
 * those copies. The parse runs in a fixed order: the current-user stream gives the newest edit,
 * the edit chain fills the persist directory, and only then can the document be walked, since its
 * persist atoms are resolved through that directory. VisitRecord receives the records of the walks
 * and fills the lists, positions and settings the getters answer from. Entries are keyed by the
 * stream offset of their atom, so walking the same records again refreshes them instead of adding
 * doubles.
 */
#include "lanternarium-engine/ppt/DPowerPointFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "package/host/IPlatformModelExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lanternarium {

namespace {

constexpr unsigned kDocumentBufferSize = 6000;
constexpr unsigned kStreamBufferSize = 4000;
constexpr unsigned kCopyBufferSize = 61440;
constexpr uint32_t kUserEditSize = 28;
// Enough of the body to reach the token at byte 4 and the edit offset at byte 8.
constexpr uint32_t kCurrentUserReadSize = 20;
constexpr uint32_t kPersistAtomSize = 20;
constexpr uint32_t kPlainToken = 0xE391C05F;
constexpr uint32_t kEncryptedToken = 0xF3D1C4DF;
constexpr uint16_t kWholeSlideRange = 0x7FFE;

// The body must hold all 20 bytes. Only the text count is decoded as signed; the slide id stays
// unsigned here and is cast where its sign matters.
PSR_SlidePersistAtom DecodePersistAtom(const uint8_t* body) {
  const DByteView view(body, kPersistAtomSize);
  return PSR_SlidePersistAtom{view.U32(0), view.U32(4), static_cast<int32_t>(view.U32(8)), view.U32(12),
                              view.U32(16)};
}

}  // namespace

// A document without a slideshow record keeps these defaults, because only VisitRecord overwrites
// slideshowInfo during the parse.
DPowerPointFile::DPowerPointFile() {
  InvalidateSelection(&selection);
  DByteWriter info(slideshowInfo, sizeof slideshowInfo);
  info.Put16(8, kWholeSlideRange);
  info.Put16(10, kWholeSlideRange);
  info.Put16(76, 1);
}

// FreeLists unbinds the picture list before the stream and storage it was given go away, and the
// storage is closed while documentFile still exists.
DPowerPointFile::~DPowerPointFile() {
  ReleaseCachedSlides();
  FreeLists();
  CloseActiveFileStorage();
  delete documentStream;
  delete userStream;
  delete savedState;
  delete documentFile;
}

// The entries hold raw pointers to their extended paragraph atoms, so these are deleted before the
// vectors are emptied.
void DPowerPointFile::FreeLists() {
  for (unsigned k = 0; k < slides.GetCount(); ++k) delete slides[k].extParaAtoms;
  for (unsigned k = 0; k < masters.GetCount(); ++k) delete masters[k].extParaAtoms;
  slides.Reset();
  masters.Reset();
  notes.Reset();
  notesIndex.Reset();
  persistDirectory.Reset();
  // The look-up index holds positions in the directory, which mean nothing once it is emptied.
  persistIndexBuilt = false;
  containers.Reset();
  pictureList.Bind(nullptr, 0, nullptr, nullptr);
  fonts.Clear();
}

// An OleIsDocFile result other than 1 is refused. The file is closed on both outcomes; only a
// failed open returns earlier.
BrmResult DPowerPointFile::Recognize(VFile* file) {
  if (file == nullptr) return ssdmErrNULLPointer;
  BrmResult rc = file->Open(VFile::kReadOnly);
  if (rc != NO_ERROR) return rc;
  rc = OleIsDocFile(file) == 1 ? NO_ERROR : ssdmErrFileNotRecognized;
  file->Close();
  return rc;
}

// Each step runs only when the ones before it succeeded. Neither CloseFile nor a failure clears
// documentFile, so an object that got as far as allocating it refuses another open.
BrmResult DPowerPointFile::OpenFile(VFile* file, IPlatformModelExtender* modelExtender) {
  if (file == nullptr) return ssdmErrNULLPointer;
  if (modelExtender == nullptr) return generalErrInvalidParameter;
  if (documentFile != nullptr) return generalErrInvalidParameter;
  extender = modelExtender;
  documentFile = new (std::nothrow) VFile();
  if (documentFile == nullptr) return ssdmErrMemoryError;
  BrmResult rc = documentFile->Init(file);
  if (rc == NO_ERROR) rc = documentFile->SetBufferSize(kDocumentBufferSize);
  if (rc == NO_ERROR) rc = Recognize(documentFile);
  if (rc == NO_ERROR) rc = OpenActiveFileStorage();
  if (rc == NO_ERROR) rc = GenerateChecksum();
  if (rc == NO_ERROR) rc = GenerateUniqueID();
  if (rc == NO_ERROR) rc = FlattenStreams();
  // The state reads kStateOpening while PrepareFile parses and becomes kStateOpen only after the
  // parse succeeded.
  if (rc == NO_ERROR && savedState == nullptr) {
    savedState = new (std::nothrow) DPowerPointState();
    rc = savedState == nullptr ? ssdmErrMemoryError : savedState->Init(extender, uniqueId, true, true);
    if (rc == NO_ERROR) rc = savedState->SetState(DPowerPointState::kStateOpening);
  }
  if (rc == NO_ERROR) rc = PrepareFile(false);
  if (rc == NO_ERROR) rc = savedState->SetState(DPowerPointState::kStateOpen);
  if (rc != NO_ERROR) {
    // Nothing of a failed open is reused: its working files go with it.
    CloseFile();
    // CloseFile leaves the parsed lists alone, so whatever a broken-off parse had gathered is
    // dropped here.
    FreeLists();
  }
  return rc;
}

// Cached slides go first, while the streams are still open. Results of the single steps are not
// passed on: the call answers NO_ERROR even after a half-finished open, where some members are
// still null.
BrmResult DPowerPointFile::CloseFile() {
  ReleaseCachedSlides();
  if (savedState != nullptr) savedState->SetState(DPowerPointState::kStateClosed);
  CloseWorkingFiles(true);
  if (savedState != nullptr) savedState->UnInit(true);
  // Only an id drawn from the extender is given back; with reused working files the id is the
  // fixed "1", which was never drawn. This needs uniqueId, so it comes before the id is cleared.
  if (uniqueId[0] != 0 && extender != nullptr && !extender->DoReuseWorkingFiles())
    ReleaseWorkingFileId(extender, kPptStreamName, uniqueId);
  uniqueId[0] = 0;
  checksum = 0;
  CloseActiveFileStorage();
  return NO_ERROR;
}

// Either stream may be null when an open failed before FlattenStreams reached it.
void DPowerPointFile::CloseWorkingFiles(bool discard) {
  if (documentStream != nullptr) CloseWorkingFile(extender, documentStream, discard);
  if (userStream != nullptr) CloseWorkingFile(extender, userStream, discard);
}

// The streams are not copied again: only the document file changes its place, and the parse runs
// over the working copies already there.
BrmResult DPowerPointFile::Repoint(const VFile* file) {
  if (file == nullptr || documentFile == nullptr) return ssdmErrNULLPointer;
  const BrmResult rc = documentFile->Init(file);
  return rc != NO_ERROR ? rc : PrepareFile(false);
}

BrmResult DPowerPointFile::OpenActiveFileStorage() {
  const BrmResult rc = OleOpenDocFile(documentFile, 0, &storage);
  // The handle is cleared on failure so that CloseActiveFileStorage does not close one that was
  // never opened.
  if (rc != NO_ERROR) {
    storage = nullptr;
    return rc;
  }
  if (storage == nullptr) return ssdmErrMemoryError;
  // A presentation without this stream still opens; the picture list is then bound with a null
  // handle.
  if (OleOpenStream(storage, 0, "Pictures", &pictures) != NO_ERROR) pictures = nullptr;
  return NO_ERROR;
}

// Goes from the inside out: stream, storage, file. The handles are nulled, so the destructor can
// run this again after CloseFile.
void DPowerPointFile::CloseActiveFileStorage() {
  if (pictures != nullptr) OleCloseStream(pictures);
  pictures = nullptr;
  if (storage != nullptr) OleCloseStorage(storage);
  storage = nullptr;
  if (documentFile != nullptr) documentFile->Close();
}

// The checksum is just the byte size of the document stream, so two documents of equal length
// share it. The storage must be open.
BrmResult DPowerPointFile::GenerateChecksum() {
  DHandleStruct* stream = nullptr;
  const BrmResult rc = OleOpenStream(storage, 0, "PowerPoint Document", &stream);
  if (rc != NO_ERROR) return rc;
  checksum = static_cast<uint32_t>(OleGetStreamSize(stream));
  OleCloseStream(stream);
  return NO_ERROR;
}

// With reused working files the id must be the same in each run to find them again, hence a
// constant; otherwise a fresh one is drawn.
BrmResult DPowerPointFile::GenerateUniqueID() {
  if (!extender->DoReuseWorkingFiles()) return DrawWorkingFileId(extender, kPptStreamName, uniqueId);
  std::strcpy(uniqueId, "1");
  return NO_ERROR;
}

// Both copies share one buffer, and the first failure ends the loop. The VFile objects are stored
// in the members at once, so CloseFile can discard a partial copy.
BrmResult DPowerPointFile::FlattenStreams() {
  struct Copy {
    VFile** file;
    const char* workingName;
    const char* streamName;
  };
  const Copy copies[] = {{&documentStream, kPptStreamName, "PowerPoint Document"},
                         {&userStream, kUserStreamName, "Current User"}};
  char* buffer = static_cast<char*>(std::malloc(kCopyBufferSize));
  if (buffer == nullptr) return ssdmErrMemoryError;
  BrmResult rc = NO_ERROR;
  for (const Copy& copy : copies) {
    if (*copy.file == nullptr) *copy.file = new (std::nothrow) VFile();
    if (*copy.file == nullptr) rc = ssdmErrMemoryError;
    if (rc == NO_ERROR) rc = OpenWorkingFile(extender, *copy.file, copy.workingName, uniqueId, true);
    if (rc == NO_ERROR) rc = (*copy.file)->SetBufferSize(kStreamBufferSize);
    // The call gets a writable copy of the name; the longer one takes 19 characters and its
    // terminator.
    char name[32];
    std::strcpy(name, copy.streamName);
    if (rc == NO_ERROR) rc = OleFlattenStream(storage, *copy.file, name, buffer, kCopyBufferSize);
    // The copy is on disk before the document is read: a later run resumes or recovers from it.
    if (rc == NO_ERROR) rc = (*copy.file)->FlushBuffer();
    if (rc != NO_ERROR) break;
  }
  std::free(buffer);
  return rc;
}

// *size is written only on success.
BrmResult DPowerPointFile::StreamSize(uint32_t* size) const {
  if (documentStream == nullptr) return ssdmErrNULLPointer;
  unsigned bytes = 0;
  const BrmResult rc = documentStream->GetFileSize(&bytes);
  if (rc == NO_ERROR) *size = bytes;
  return rc;
}

// This model watches no container, and *length stays as the caller set it.
BrmResult DPowerPointFile::FindWatchedContainer(uint32_t, uint32_t*, bool* watched) {
  *watched = false;
  return NO_ERROR;
}

// Fonts are cleared because the walk adds each of them again, and cached styles because they may
// stem from the earlier parse. The slide, master and notes lists stay and are refreshed by atom
// offset. The notes index comes last, as it needs both the notes list and the directory.
BrmResult DPowerPointFile::PrepareFile(bool revert) {
  fonts.Clear();
  masterStyleCache.Reset();
  uint32_t edit = 0;
  BrmResult rc = ParseCurrentUserStream(&edit);
  if (rc == NO_ERROR) rc = ParseUserEditChain(edit, revert);
  if (rc == NO_ERROR) rc = ParseForSlides(newestUserEdit.documentPersistId);
  if (rc == NO_ERROR) rc = BuildNotesIndex();
  return rc;
}

// Gives the stream offset of the newest user edit, where ParseUserEditChain starts.
BrmResult DPowerPointFile::ParseCurrentUserStream(uint32_t* offset) {
  PptRecordHeader header{};
  BrmResult rc = ReadRecordHeader(userStream, 0, &header);
  if (rc != NO_ERROR) return rc;
  // The top four bits of the type are left out of the comparison.
  if ((header.type & 0x0FFF) != kRecordCurrentUserAtom) return ssdmErrFileNotRecognized;
  uint8_t body[kCurrentUserReadSize];
  rc = ReadBytesAt(userStream, kRecordHeaderSize, body, sizeof body);
  if (rc != NO_ERROR) return rc;
  const DByteView view(body, sizeof body);
  const uint32_t token = view.U32(4);
  // An encrypted document gets a result of its own, so that callers can tell it from a damaged
  // one.
  if (token == kEncryptedToken) return ssdmErrPasswordProtectedUnsupported;
  if (token != kPlainToken) return oleErrCorruptFile;
  *offset = view.U32(8);
  return NO_ERROR;
}

// Follows the edits from newest to oldest through the word at byte 8 until it is 0. This order
// puts the directory entries of newer edits first, which is what makes them win in
// GetPersistObjStreamPos.
BrmResult DPowerPointFile::ParseUserEditChain(uint32_t offset, bool revert) {
  uint32_t size = 0;
  BrmResult rc = StreamSize(&size);
  if (rc != NO_ERROR) return rc;
  // Every edit takes a header and its 28 bytes: a longer chain than that repeats itself.
  const uint32_t mostEdits = size / (kRecordHeaderSize + kUserEditSize);
  DVector<uint32_t> seen;
  for (bool newest = true; offset != 0; newest = false) {
    // An offset met twice means the chain loops; it is caught before its directory is added again.
    for (unsigned k = 0; k < seen.GetCount(); ++k)
      if (seen[k] == offset) return oleErrCorruptFile;
    // An edit takes 36 bytes with its header, so a 3600-byte stream allows 100 edits and the 101st
    // is refused.
    if (seen.GetCount() >= mostEdits) return oleErrCorruptFile;
    if (seen.AddItem(offset) != NO_ERROR) return ssdmErrMemoryError;
    PptRecordHeader header{};
    rc = ReadRecordHeader(documentStream, offset, &header);
    if (rc != NO_ERROR) return rc;
    if (header.type != kRecordUserEditAtom || header.length < kUserEditSize) return oleErrCorruptFile;
    uint8_t body[kUserEditSize];
    rc = ReadBytesAt(documentStream, offset + kRecordHeaderSize, body, sizeof body);
    if (rc != NO_ERROR) return rc;
    const DByteView view(body, sizeof body);
    // Only the newest edit is kept. Its previousEdit becomes the edit's own offset, not the word
    // read from it, unless reverting, when the stored word is taken.
    if (newest) {
      newestUserEdit = PrvUserEdit{view.U32(0),  view.U32(4),  revert ? view.U32(8) : offset,
                                   view.U32(12), view.U32(16), view.U32(20), view.U16(24)};
    }
    rc = ParsePersistentDirectory(view.U32(12), newest && revert);
    if (rc != NO_ERROR) return rc;
    offset = view.U32(8);
  }
  return NO_ERROR;
}

// Appends the entries of one directory record. An id already present is not replaced: the earlier
// entry keeps precedence.
BrmResult DPowerPointFile::ParsePersistentDirectory(uint32_t offset, bool mark) {
  PptRecordHeader header{};
  BrmResult rc = ReadRecordHeader(documentStream, offset, &header);
  if (rc != NO_ERROR) return rc;
  if (header.type != kRecordPersistDirectoryAtom) return oleErrCorruptFile;
  void* data = nullptr;
  uint32_t length = 0;
  rc = ReadRecordData(documentStream, offset, &data, &length);
  if (rc != NO_ERROR || length == 0) return rc;
  const DByteView body(static_cast<const uint8_t*>(data), length);
  for (size_t at = 0; at < length && rc == NO_ERROR;) {
    uint32_t word = 0;
    if (!body.U32(at, &word)) rc = oleErrCorruptFile;
    // One word heads each run: the low 20 bits are the first id, the high 12 the count. 0x00300005
    // means three offsets follow, for ids 5, 6 and 7, and the next run starts 16 bytes on.
    const uint32_t first = word & 0xFFFFF;
    const uint32_t count = word >> 20;
    // The whole run must lie inside the body before any offset is read. A count of 0 is allowed
    // and just moves on by 4 bytes.
    if (rc == NO_ERROR && !body.Has(at + 4, 4 * static_cast<size_t>(count))) rc = oleErrCorruptFile;
    for (uint32_t k = 0; k < count && rc == NO_ERROR; ++k) {
      const PrvPersDirRef entry{first + k, body.U32(at + 4 + 4 * k), mark ? 1u : 0u};
      if (persistDirectory.AddItem(entry) != NO_ERROR) rc = ssdmErrMemoryError;
      persistIndexBuilt = false;
    }
    at += 4 + 4 * static_cast<size_t>(count);
  }
  std::free(data);
  return rc;
}

// The first main master is walked before the document, so where both hold a style atom for the
// same text type, the document's position stays.
BrmResult DPowerPointFile::ParseForSlides(uint32_t documentPersistId) {
  uint32_t master = 0;
  BrmResult rc = FindMainMasterContainer(&master);
  if (rc == NO_ERROR) rc = ParsePowerPointStream(master);
  uint32_t document = 0;
  if (rc == NO_ERROR) rc = GetPersistObjStreamPos(documentPersistId, &document, nullptr);
  if (rc == NO_ERROR) rc = ParsePowerPointStream(document);
  // Extended paragraph atoms met before their slide's entry found no slide in the walk above. With
  // the lists filled, this second walk attaches them; those already attached are not doubled.
  if (rc == NO_ERROR && progTagsPosition != 0) rc = ParsePowerPointStream(progTagsPosition);
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = StreamSize(&size);
  if (rc != NO_ERROR) return rc;
  pictureList.Bind(documentStream, size, pictures, extender);
  return pictureList.ScanForPicRefs(document, 0xFFFFFFFFu);
}

// Looks only at the top level of the stream: other records are skipped whole, and the first main
// master ends the search. None at all is an error, so such a document does not open.
BrmResult DPowerPointFile::FindMainMasterContainer(uint32_t* offset) {
  if (offset == nullptr) return ssdmErrMemoryError;
  uint32_t size = 0;
  BrmResult rc = StreamSize(&size);
  if (rc != NO_ERROR) return rc;
  const PptRecordWalker walker(documentStream, size, this);
  bool found = false;
  rc = walker.WalkSequence(
      0,
      [offset](const PptRecord& record, WalkStep* step) {
        *step = record.header.type == kRecordMainMaster ? WalkStep::kStop : WalkStep::kSkip;
        if (*step == WalkStep::kStop) *offset = record.offset;
        return NO_ERROR;
      },
      &found);
  if (rc == NO_ERROR && !found) rc = vfileErrEOF;
  return rc;
}

// The record at start is visited too, so a walk can begin at a master, the document or the program
// tags alike.
BrmResult DPowerPointFile::ParsePowerPointStream(uint32_t start) {
  uint32_t size = 0;
  BrmResult rc = StreamSize(&size);
  if (rc != NO_ERROR) return rc;
  const PptRecordWalker walker(documentStream, size, this);
  return walker.WalkRecord(start, [this](const PptRecord& record, WalkStep* step) { return VisitRecord(record, step); });
}

// Records are skipped unless a case asks to descend. Some cases leave state for records met later:
// progTagsPosition opens the tag containers, and the outline header names the slide for the style
// atoms after it.
BrmResult DPowerPointFile::VisitRecord(const PptRecord& record, WalkStep* step) {
  const PptRecordHeader& header = record.header;
  const uint32_t offset = record.offset;
  *step = WalkStep::kSkip;
  // Keeps each container once, though the program tags are walked twice and a later parse meets
  // them again.
  auto remember = [this, &header, offset]() {
    for (unsigned k = 0; k < containers.GetCount(); ++k)
      if (containers[k].offset == offset) return NO_ERROR;
    return containers.AddItem(PrvContainerLoc{header.type, offset}) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
  };
  switch (header.type) {
    // These types are reported as corrupt, whereas other unlisted types are skipped.
    case 0x0000:
    case 0x0001:
    case 0x0004:
      return oleErrCorruptFile;
    case kRecordDocument:
      documentPosition = offset;
      *step = WalkStep::kDescend;
      return NO_ERROR;
    // A shorter atom would leave part of the array unfilled and is refused; of a longer one only
    // the first 40 bytes are read.
    case kRecordDocumentAtom:
      return header.length < kDocumentAtomSize ? oleErrCorruptFile : ReadBody(record, documentAtom, kDocumentAtomSize);
    case kRecordSSDocInfoAtom:
      return header.length < kSlideshowInfoSize ? oleErrCorruptFile
                                                : ReadBody(record, slideshowInfo, kSlideshowInfoSize);
    case kRecordSlidePersistAtom:
      return header.length < kPersistAtomSize ? oleErrCorruptFile : ParseSlidePersistAtom(record);
    case kRecordEnvironment:
    case kRecordMainMaster:
    case kRecordFontCollection:
      *step = WalkStep::kDescend;
      return NO_ERROR;
    case kRecordList:
      *step = WalkStep::kDescend;
      return remember();
    // The instance tells which list this is, but only its position is noted here. Where an entry
    // goes is decided in ParseSlidePersistAtom by the record it refers to.
    case kRecordSlideListWithText:
      if (header.Instance() == 0) slideListPosition = offset;
      if (header.Instance() == 1) masterListPosition = offset;
      if (header.Instance() == 2) notesListPosition = offset;
      *step = WalkStep::kDescend;
      return NO_ERROR;
    case kRecordProgTags:
      progTagsPosition = offset;
      progTagsLength = header.length;
      *step = WalkStep::kDescend;
      return remember();
    case kRecordOutlineTextProps9:
    case kRecordProgBinaryTag:
    case kRecordBinaryTagDataBlob:
      // These are entered only once program tags have been met; before that they are noted and
      // passed over.
      if (progTagsPosition != 0) *step = WalkStep::kDescend;
      return remember();
    // The id and instance stay in force until the next such header, and AttachExtParaAtom uses
    // them for the style atoms in between.
    case kRecordOutlineTextPropsHeader9Atom: {
      uint8_t id[4];
      if (header.length < sizeof id) return oleErrCorruptFile;
      const BrmResult rc = ReadBody(record, id, sizeof id);
      extParaSlideId = DByteView(id, sizeof id).U32(0);
      extParaInstance = header.Instance();
      return rc;
    }
    case kRecordStyleTextProp9Atom:
      return AttachExtParaAtom(offset, extParaInstance);
    case kRecordFontEntityAtom:
      return ParseFontEntityAtom(record);
    // The instance is the text type and indexes the array, so one beyond its end is ignored. A
    // later atom of the same type replaces the earlier position.
    case kRecordTextMasterStyleAtom:
      if (header.Instance() < kTextTypeCount) masterStyles[header.Instance()] = offset;
      return NO_ERROR;
    case kRecordTextMasterStyle9Atom:
      if (header.Instance() < kTextTypeCount) masterExtendedStyles[header.Instance()] = offset;
      return NO_ERROR;
    default:
      return NO_ERROR;
  }
}

// A body that the walker already holds whole is used where it lies. Otherwise, or when it is
// empty, it is read into an allocated block, freed here after the list has taken the font.
BrmResult DPowerPointFile::ParseFontEntityAtom(const PptRecord& record) {
  const uint32_t held = record.header.length;
  if (held != 0 && record.body.At(0, held) != nullptr) return fonts.Add(record.body.At(0, held), held);
  void* body = nullptr;
  uint32_t length = 0;
  BrmResult rc = ReadRecordData(documentStream, record.offset, &body, &length);
  if (rc == NO_ERROR) rc = fonts.Add(static_cast<const uint8_t*>(body), length);
  std::free(body);
  return rc;
}

// Fills exactly size bytes, so callers compare header.length with it first.
BrmResult DPowerPointFile::ReadBody(const PptRecord& record, uint8_t* body, uint32_t size) {
  return ReadRecordBody(documentStream, record, body, size);
}

// Resolves the atom's persist id and reads the header it leads to. An id that cannot be resolved
// is an error; a target of another type is passed over silently.
BrmResult DPowerPointFile::ParseSlidePersistAtom(const PptRecord& record) {
  const uint32_t offset = record.offset;
  uint8_t body[kPersistAtomSize];
  BrmResult rc = ReadBody(record, body, sizeof body);
  if (rc != NO_ERROR) return rc;
  const PSR_SlidePersistAtom atom = DecodePersistAtom(body);
  uint32_t target = 0;
  rc = GetPersistObjStreamPos(atom.persistIdRef, &target, nullptr);
  PptRecordHeader header{};
  if (rc == NO_ERROR) rc = ReadRecordHeader(documentStream, target, &header);
  if (rc != NO_ERROR) return rc;
  // The sign of the id separates the lists: 256 goes to the slides, 0x80000100 to the masters,
  // even if its record is of the slide type.
  if (header.type == kRecordSlide || header.type == kRecordMainMaster)
    return AddSlideEntry(static_cast<int32_t>(atom.slideId) < 0 ? &masters : &slides, atom, offset);
  if (header.type == kRecordNotes) return AddNoteEntry(atom, offset);
  return NO_ERROR;
}

BrmResult DPowerPointFile::AddSlideEntry(DVector<PrvSlideEntry>* list, const PSR_SlidePersistAtom& atom,
                                         uint32_t offset) {
  for (unsigned k = 0; k < list->GetCount(); ++k) {
    // A known atom gets its new words in place and keeps its extended paragraph atoms.
    if ((*list)[k].atomOffset != offset) continue;
    (*list)[k].atom = atom;
    return NO_ERROR;
  }
  auto* atoms = new (std::nothrow) DVector<PrvExtParaAtom>();
  if (atoms == nullptr) return ssdmErrMemoryError;
  // Once added, the list entry owns the vector until FreeLists; if adding fails it is still ours
  // to delete.
  if (list->AddItem(PrvSlideEntry{offset, atoms, atom}) == NO_ERROR) return NO_ERROR;
  delete atoms;
  return ssdmErrMemoryError;
}

// Works like AddSlideEntry, but a notes entry owns nothing.
BrmResult DPowerPointFile::AddNoteEntry(const PSR_NotePersistAtom& atom, uint32_t offset) {
  for (unsigned k = 0; k < notes.GetCount(); ++k) {
    if (notes[k].atomOffset != offset) continue;
    notes[k].atom = atom;
    return NO_ERROR;
  }
  return notes.AddItem(PrvNoteEntry{offset, atom}) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
}

// Picks the list by the sign of the remembered slide id, the same rule that sorted the entries. A
// slide not listed yet is no error, since ParseForSlides walks the tags again later.
BrmResult DPowerPointFile::AttachExtParaAtom(uint32_t offset, uint16_t instance) {
  DVector<PrvSlideEntry>& list = static_cast<int32_t>(extParaSlideId) < 0 ? masters : slides;
  for (unsigned k = 0; k < list.GetCount(); ++k) {
    if (list[k].atom.slideId != extParaSlideId) continue;
    DVector<PrvExtParaAtom>* atoms = list[k].extParaAtoms;
    for (unsigned j = 0; j < atoms->GetCount(); ++j)
      if ((*atoms)[j].offset == offset) return NO_ERROR;
    return atoms->AddItem(PrvExtParaAtom{offset, instance}) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
  }
  return NO_ERROR;
}

// 0 stands both for a text type out of range and for one whose atom was not met.
uint32_t DPowerPointFile::MasterStylePosition(unsigned textType) const {
  return textType < kTextTypeCount ? masterStyles[textType] : 0;
}

// An empty directory and an unknown id give different errors, and *offset is written only on
// success.
BrmResult DPowerPointFile::GetPersistObjStreamPos(uint32_t persistId, uint32_t* offset, uint32_t* isNew) const {
  if (offset == nullptr) return generalErrInvalidParameter;
  if (persistDirectory.GetCount() == 0) return ssdmErrNoSlidePersistInfo;
  if (!persistIndexBuilt) {
    persistIndex.clear();
    persistIndex.reserve(persistDirectory.GetCount());
    // Each id is paired with its place in the directory, so sorting keeps equal ids in directory
    // order.
    for (unsigned k = 0; k < persistDirectory.GetCount(); ++k) persistIndex.emplace_back(persistDirectory[k].persistId, k);
    std::sort(persistIndex.begin(), persistIndex.end());
    persistIndexBuilt = true;
  }
  // Searching for (id, 0) lands on the lowest place of that id. With id 5 at places 2 and 9, the
  // pairs (5, 2) and (5, 9) stand together and the first is taken: the newer entry.
  const auto found = std::lower_bound(persistIndex.begin(), persistIndex.end(), std::make_pair(persistId, 0u));
  if (found == persistIndex.end() || found->first != persistId) return ssdmErrCorruptPersistDirectory;
  const PrvPersDirRef& entry = persistDirectory[found->second];
  *offset = entry.offset;
  if (isNew != nullptr) *isNew = entry.isNew;
  return NO_ERROR;
}

// The entry goes behind the new ones and before the first old one: with isNew flags 1, 1, 0, 0 it
// lands at index 2. It thus outranks an old entry of the same id, but not a new one added earlier.
BrmResult DPowerPointFile::AddPersistDirectoryEntry(uint32_t offset, uint32_t persistId) {
  unsigned firstOld = 0;
  while (firstOld < persistDirectory.GetCount() && persistDirectory[firstOld].isNew != 0) ++firstOld;
  // A directory without any old entry is refused.
  if (firstOld == persistDirectory.GetCount()) return ssdmErrCorruptPersistDirectory;
  persistIndexBuilt = false;
  if (persistDirectory.InsertItem(firstOld, PrvPersDirRef{persistId, offset, 1}) != NO_ERROR)
    return ssdmErrMemoryError;
  if (persistId > newestUserEdit.persistIdSeed) newestUserEdit.persistIdSeed = persistId;
  return NO_ERROR;
}

// Removes the first entry with this offset; an older entry of the same id then answers look-ups
// again. An offset not found is no error and changes nothing.
BrmResult DPowerPointFile::RemovePersistDirectoryEntry(uint32_t offset) {
  for (unsigned k = 0; k < persistDirectory.GetCount(); ++k) {
    if (persistDirectory[k].offset != offset) continue;
    persistIndexBuilt = false;
    const BrmResult rc = persistDirectory.DeleteItem(k);
    if (rc != NO_ERROR) return rc;
    // The seed falls back to the largest id left: with 3, 7 and 5, removing 7 gives 5. An emptied
    // directory gives 0.
    uint32_t seed = 0;
    for (unsigned j = 0; j < persistDirectory.GetCount(); ++j)
      if (persistDirectory[j].persistId > seed) seed = persistDirectory[j].persistId;
    newestUserEdit.persistIdSeed = seed;
    return NO_ERROR;
  }
  return NO_ERROR;
}

// The copy is detached from the list: changing it does not change the entry.
BrmResult DPowerPointFile::GetSlidePersistAtom(uint32_t atomOffset, PSR_SlidePersistAtom** atom) const {
  if (atom == nullptr) return generalErrInvalidParameter;
  for (const DVector<PrvSlideEntry>* list : {&slides, &masters}) {
    for (unsigned k = 0; k < list->GetCount(); ++k) {
      if ((*list)[k].atomOffset != atomOffset) continue;
      *atom = new (std::nothrow) PSR_SlidePersistAtom((*list)[k].atom);
      return *atom != nullptr ? NO_ERROR : ssdmErrMemoryError;
    }
  }
  return ssdmErrSlideNotFound;
}

// Entries refer to notes by position, so the index must be rebuilt when the notes list changes.
BrmResult DPowerPointFile::BuildNotesIndex() {
  notesIndex.Reset();
  for (unsigned k = 0; k < notes.GetCount(); ++k) {
    uint32_t target = 0;
    PptRecordHeader first{};
    uint8_t bytes[4];
    // A notes page that cannot be read belongs to no slide.
    if (GetPersistObjStreamPos(notes[k].atom.persistIdRef, &target, nullptr) != NO_ERROR) continue;
    // The notes atom must be the first child of its container. For a container at 1000 its header
    // lies at 1008 and its body at 1016, whose first word is the slide id.
    if (ReadRecordHeader(documentStream, target + kRecordHeaderSize, &first) != NO_ERROR) continue;
    if (first.type != kRecordNotesAtom || first.length < sizeof bytes) continue;
    if (ReadBytesAt(documentStream, target + 2 * kRecordHeaderSize, bytes, sizeof bytes) != NO_ERROR) continue;
    const PrvNotesOfSlide entry{DByteView(bytes, sizeof bytes).U32(0), k};
    if (notesIndex.AddItem(entry) != NO_ERROR) return ssdmErrMemoryError;
  }
  return NO_ERROR;
}

// A slide without notes also answers NO_ERROR, so callers must preset their outputs to tell the
// cases apart.
BrmResult DPowerPointFile::GetNotePersistAtom(uint32_t slideId, uint32_t* atomOffset,
                                              PSR_NotePersistAtom** atom) const {
  for (unsigned k = 0; k < notesIndex.GetCount(); ++k) {
    // An index entry pointing past the notes list is passed over.
    if (notesIndex[k].slideId != slideId || notesIndex[k].noteIndex >= notes.GetCount()) continue;
    const PrvNoteEntry& entry = notes[notesIndex[k].noteIndex];
    if (atomOffset != nullptr) *atomOffset = entry.atomOffset;
    if (atom == nullptr) return NO_ERROR;
    *atom = new (std::nothrow) PSR_NotePersistAtom(entry.atom);
    return *atom != nullptr ? NO_ERROR : ssdmErrMemoryError;
  }
  return NO_ERROR;
}

// An entry reaches from its atom to the next slide's atom, the last one to the end of the list.
// With atoms at 500 and 740 in a list at 492 of length 400, the sizes are 240 and 900 - 740 = 160.
BrmResult DPowerPointFile::GetSlidePersistDataSize(uint32_t slideIndex, uint32_t* size) const {
  if (size == nullptr) return generalErrInvalidParameter;
  if (slideIndex >= slides.GetCount()) return ssdmErrInvalidSlideIndex;
  const uint32_t start = slides[slideIndex].atomOffset;
  // Held in 64 bits so that position, header and length cannot wrap when added.
  uint64_t end = 0;
  if (slideIndex + 1 < slides.GetCount()) {
    end = slides[slideIndex + 1].atomOffset;
  } else {
    PptRecordHeader list{};
    const BrmResult rc = ReadRecordHeader(documentStream, slideListPosition, &list);
    if (rc != NO_ERROR) return rc;
    end = static_cast<uint64_t>(slideListPosition) + kRecordHeaderSize + list.length;
  }
  // Atoms that do not lie in rising order would give a negative size.
  if (end < start || end - start > UINT32_MAX) return oleErrCorruptFile;
  *size = static_cast<uint32_t>(end - start);
  return NO_ERROR;
}

// The stream stays owned by this object; the caller must not delete it.
BrmResult DPowerPointFile::GetFilePowerPointStream(VFile** file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  *file = documentStream;
  return documentStream != nullptr ? NO_ERROR : ssdmErrNULLPointer;
}

// The first two words of the document atom; both are 0 until a document has been parsed.
BrmResult DPowerPointFile::GetDefaultSlideDimensions(uint32_t* width, uint32_t* height) const {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  const DByteView atom(documentAtom, sizeof documentAtom);
  *width = atom.U32(0);
  *height = atom.U32(4);
  return NO_ERROR;
}

}  // namespace lanternarium
