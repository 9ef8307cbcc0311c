/*
 * Opens a Word 97-2003 document for editing and keeps the objects that represent it. The compound
 * file is recognised and its protection read from the head of "WordDocument", then its streams are
 * copied into working files, and the FIB and the objects are loaded from those copies. The calls
 * depend on each other in that order: OpenWorkingFiles needs the storage OpenModelSpecificFile
 * leaves open, CreateFib needs the main copy, and LoadFileObjects needs the FIB.
 * ConcludeModelSpecificFileOpening validates and repairs what was loaded, reads the summary
 * properties and closes the storage. Loaded objects sit in a slot array, with typed members
 * pointing at the same objects.
 */
#include "lettrino-engine/doc/DWordModel.h"

#include <cstring>
#include <new>

#include "lettrino-engine/doc/DocLeakFile.h"
#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DLvcx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "package/docprops/CompoundSummary.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace word_model_open {

// Bits of the 16-bit flags word at byte 10 of the FIB. They combine freely: 0x0300 is an encrypted
// document whose table stream is number 1.
constexpr uint16_t kFibFlagGlossary = 0x0002;
constexpr uint16_t kFibFlagEncrypted = 0x0100;
constexpr uint16_t kFibFlagReadOnlyRecommended = 0x0400;
constexpr uint16_t kFibFlagWriteReservation = 0x0800;
constexpr uint16_t kFibFlagWhichTable = 0x0200;
// The mark of the old format at FIB byte 36, and the stamp at byte 38 that CheckFileIntegrity tests.
constexpr uint16_t kOldFormatMark = 0x4E47;
constexpr uint16_t kIntegrityStamp = 0x9BAC;
// Pairs that mark a document kind this model refuses.
constexpr uint32_t kPairGlossary = 10;
constexpr uint32_t kPairWorkbook = 54;
constexpr uint32_t kPairVersionInfo = 77;
// Index into the extended pairs, which follow the first 93: 93 + 26 = 119.
constexpr uint32_t kExtendedVersionInfo = 26;  // pair 119
constexpr uint32_t kPairAuthors = 51;
constexpr uint32_t kPairListNames = 91;

// The 16-bit values at bytes 34 to 60 of the block are its short words 1 to 14.
uint16_t ShortWordAt(const wdFIB& fib, unsigned byteOffset) { return fib.shortWords[(byteOffset - 32) / 2]; }

// Reads the flags word at byte 10 and the identifier at byte 0 of "WordDocument".
BrmResult ReadFibHead(DHandleStruct* storage, uint16_t* ident, uint16_t* flags) {
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(storage, "WordDocument", &stream);
  // A compound file without "WordDocument" is some other kind of document, so a missing stream
  // becomes "not recognized"; other errors keep their own code.
  if (rc != NO_ERROR) return rc == oleErrNotFound ? wdmErrFileNotRecognized : rc;
  char head[12] = {};
  unsigned long count = 0;
  rc = OleReadStream(stream, sizeof head, head, &count);
  // Closed before the result is looked at, so the failing paths below release the stream too.
  OleCloseStream(&stream);
  // The flags word ends at byte 11, so a stream shorter than 12 bytes cannot hold a FIB head and
  // is reported as not recognized, not as a read error.
  if (rc == vfileErrEOF || (rc == NO_ERROR && count < sizeof head)) return wdmErrFileNotRecognized;
  if (rc != NO_ERROR) return rc;
  *ident = static_cast<uint16_t>(get_le16(head));
  *flags = static_cast<uint16_t>(get_le16(head + 10));
  return NO_ERROR;
}

}  // namespace word_model_open

using namespace word_model_open;

// ---- the tracked-change ranges' FIB pairs ----------------------------------------------------------

uint32_t DWordModel::NonWordFibInfo::Kind(NonWordPlexTypes type) {
  // Every type other than insertions is taken as deletions.
  return type == kTrackInsertions ? IFib::kFcLcbTrackInsert : IFib::kFcLcbTrackDelete;
}
// These four go straight to the FIB given at construction and keep nothing themselves, so this
// object must not be used after that FIB is gone; CreateFib and the destructor delete it before
// the FIB.
uint32_t DWordModel::NonWordFibInfo::GetDataPos(NonWordPlexTypes type) { return fib->GetDataPos(Kind(type)); }
uint32_t DWordModel::NonWordFibInfo::GetDataLength(NonWordPlexTypes type) { return fib->GetDataLength(Kind(type)); }
void DWordModel::NonWordFibInfo::SetDataPos(NonWordPlexTypes type, uint32_t value) {
  fib->SetDataPos(Kind(type), value);
}
void DWordModel::NonWordFibInfo::SetDataLength(NonWordPlexTypes type, uint32_t value) {
  fib->SetDataLength(Kind(type), value);
}

// ---- construction ------------------------------------------------------------------------------------

DWordModel::DWordModel() = default;

// The order matters: the listeners were registered with the FIB, the delete queue, the messenger
// and the copied streams, so they are unregistered before any of these is closed or deleted. The
// working files are closed with remove false, since removing them is left to CloseWorkingFiles.
DWordModel::~DWordModel() {
  UnloadFileObjects(false);
  UnregisterListeners();
  CloseDocStreams(GetPlatformExtender(), &copies, false);
  CloseStorage();
  delete messenger;
  delete deleteQueue;
  delete nonWordFibInfo;
  delete fib;
}

// May be called repeatedly. The storage reads through compoundFile, so it is closed first.
void DWordModel::CloseStorage() {
  if (storage != nullptr) OleCloseStorage(storage);
  storage = nullptr;
  compoundFile.Close();
}

// Also runs from the destructor, when the extender may be gone; the listeners then get a null
// manager.
void DWordModel::UnregisterListeners() {
  IPlatformExtender* extender = GetPlatformExtender();
  modelListeners.Unregister(extender != nullptr ? extender->GetListenerManager() : nullptr);
}

// A messenger from an earlier call is kept and initialised again with the slot array. The caches
// are cleared even if that fails, and the failure is still returned.
BrmResult DWordModel::InitModelSpecificData() {
  if (messenger == nullptr) messenger = new (std::nothrow) DDataMessenger();
  if (messenger == nullptr) return wdmErrMemoryError;
  BrmResult rc = messenger->Init(objects, kObjectCount);
  ClearDataCaches(0xF);
  return rc;
}

// ---- recognition and protection ---------------------------------------------------------------------

BrmResult DWordModel::Recognize(DHandleStruct* root, unsigned char* table, bool* data) {
  if (root == nullptr || table == nullptr || data == nullptr) return generalErrInvalidParameter;
  uint16_t ident = 0, flags = 0;
  BrmResult rc = ReadFibHead(root, &ident, &flags);
  if (rc != NO_ERROR) return rc;
  // Only the Word 97 identifier is accepted. Neither output is written before this point, so after
  // a failure they hold what the caller put there.
  if (ident != DFib::kIdentWord97) return wdmErrFileNotRecognized;
  *table = (flags & kFibFlagWhichTable) != 0 ? 1 : 0;
  // "Data" is optional: failing to open it for whatever reason counts as having none and does not
  // fail the recognition. The answer later decides whether FlattenStreams copies that stream.
  DHandleStruct* stream = nullptr;
  *data = OpenDocStream(root, "Data", &stream) == NO_ERROR;
  if (stream != nullptr) OleCloseStream(&stream);
  return NO_ERROR;
}

BrmResult DWordModel::OpenModelSpecificFile(VFile* file, unsigned* protection, unsigned* openFlags,
                                            VString* password, VString* password2) {
  if (file == nullptr || protection == nullptr || openFlags == nullptr) return generalErrInvalidParameter;
  // A storage from an earlier open is dropped first, because compoundFile is about to be
  // initialised for another file.
  CloseStorage();
  BrmResult rc = compoundFile.Init(file);
  if (rc == NO_ERROR) rc = compoundFile.Open(VFile::kReadOnly);
  if (rc != NO_ERROR) return rc;
  // The file is opened here just to test whether it is a compound file, then closed again, so that
  // OleOpenDocFile receives it closed.
  const bool compound = OleIsDocFile(&compoundFile) != 0;
  compoundFile.Close();
  if (!compound) return wdmErrFileNotRecognized;
  rc = OleOpenDocFile(&compoundFile, 0, &storage);
  // The pointer is reset so that CloseStorage does not try to close a storage that failed to open.
  if (rc != NO_ERROR) {
    storage = nullptr;
    return wdmErrFileNotRecognized;
  }
  // Recognize comes first because it sets tableStream, which CheckProtection needs to find the
  // encryption information.
  rc = Recognize(storage, &tableStream, &hasData);
  if (rc == NO_ERROR) rc = CheckProtection(file, protection);
  if (rc == NO_ERROR && *protection != 0) rc = ReactToProtection(*protection, openFlags, password, password2);
  // On success the storage stays open for OpenWorkingFiles to copy from; after a failure that call
  // finds none and gives generalErrNotInitialized.
  if (rc != NO_ERROR) CloseStorage();
  return rc;
}

// Reads from the open storage and not from the file argument. The bits add up: flags of 0x0D00
// (0x0100 + 0x0400 + 0x0800) report all three protections. If the encryption information cannot be
// read or its version is refused, the call returns at once with just the encrypted bit set.
BrmResult DWordModel::CheckProtection(VFile*, unsigned* protection) {
  if (protection == nullptr) return generalErrInvalidParameter;
  *protection = 0;
  uint16_t ident = 0, flags = 0;
  BrmResult rc = ReadFibHead(storage, &ident, &flags);
  if (rc != NO_ERROR) return rc;
  if ((flags & kFibFlagEncrypted) != 0) {
    *protection |= kProtectEncrypted;
    rc = encryption.GetEncryptionInformation(storage, tableStream);
    if (rc == NO_ERROR) rc = encryption.CheckVersion();
    if (rc != NO_ERROR) return rc;
  }
  if ((flags & kFibFlagReadOnlyRecommended) != 0) *protection |= kProtectReadOnlyRecommended;
  if ((flags & kFibFlagWriteReservation) != 0) *protection |= kProtectWriteReservation;
  return NO_ERROR;
}

// Relies on the encryption information that CheckProtection read for an encrypted document.
BrmResult DWordModel::CheckPassword(VString* password) {
  return encryption.CheckPassword(password) ? NO_ERROR : wdmErrPasswordProtected;
}

// ---- working files ------------------------------------------------------------------------------------

BrmResult DWordModel::OpenWorkingFiles(unsigned* resumeChange, unsigned* openFlags, bool* newFiles) {
  if (storage == nullptr) return generalErrNotInitialized;
  uint32_t fileCheck = 0;
  // The checksum comes from the source storage and goes to OpenDocWorkingFiles along with the
  // stored identity.
  BrmResult rc = GenerateDocChecksum(storage, &fileCheck);
  if (rc != NO_ERROR) return rc;
  // The identity is worked on in a local copy, filled from the members here and written back after
  // the call.
  DocIdentity identity{};
  std::memcpy(identity.idText, documentId, sizeof identity.idText);
  identity.check = checkValue;
  uint32_t resume = 0, flags = *openFlags;
  // FlattenCopies sets this as soon as fresh copying starts, so after a failure it tells half-made
  // copies from the files of a suspended document.
  flattening = false;
  // While the call runs, IdText gives the text of this local identity, so FlattenStreams and
  // UnsuspendStreams see any change made to it before it reaches documentId. The pointer must be
  // cleared again before the function returns, because identity is on the stack.
  opening = &identity;
  rc = OpenDocWorkingFiles(GetPlatformExtender(), this, fileCheck, &identity, &resume, &flags, newFiles);
  opening = nullptr;
  // Copies half made for a fresh open are removed; a suspension's files stay for another try.
  if (rc != NO_ERROR && flattening) CloseDocStreams(GetPlatformExtender(), &copies, true);
  // Written back on failure too, as are the resume change and the flags.
  std::memcpy(documentId, identity.idText, sizeof documentId);
  checkValue = identity.check;
  *resumeChange = resume;
  *openFlags = flags;
  return rc;
}

BrmResult DWordModel::FlattenStreams() { return FlattenCopies(hasData); }

// The flag is set before any copying, so that a copy failing halfway is cleaned up by
// OpenWorkingFiles. The encryption is passed on only when it holds a key; otherwise the key is
// null.
BrmResult DWordModel::FlattenCopies(bool withData) {
  flattening = true;
  const DDocEncryption* key = encryption.HasKey() ? &encryption : nullptr;
  return FlattenDocStreams(GetPlatformExtender(), IdText(), storage, tableStream, withData, key, &copies);
}

// The counterpart of FlattenStreams for a suspended document: it fills the same copies from the
// working files that exist already, without using the storage.
BrmResult DWordModel::UnsuspendStreams() { return UnsuspendDocStreams(GetPlatformExtender(), IdText(), &copies); }

// Outside OpenWorkingFiles this is the stored documentId.
const char* DWordModel::IdText() const { return opening != nullptr ? opening->idText : documentId; }


BrmResult DWordModel::PurgeTempFiles(bool leak) {
  // The qualified name is needed: inside the class the plain name finds this method and hides the
  // free function. The same holds for AreRequiredTempFilesPresent below.
  return lettrino::PurgeTempFiles(GetPlatformExtender(), IdText(), leak);
}

BrmResult DWordModel::AreRequiredTempFilesPresent(IPlatformExtender* extender, bool* present) {
  return lettrino::AreRequiredTempFilesPresent(extender, documentId, present);
}

// The document's key goes with its working files: a suspended document asks for its password again.
BrmResult DWordModel::CloseWorkingFiles(bool remove) {
  // The listeners were registered with the copied streams, so they go before those streams are
  // closed.
  UnregisterListeners();
  encryption.Clear();
  savingKey.Clear();
  return CloseDocStreams(GetPlatformExtender(), &copies, remove);
}

// ---- loading --------------------------------------------------------------------------------------------

BrmResult DWordModel::CreateFib(IFib** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  if (copies.main == nullptr) return generalErrNotInitialized;
  // nonWordFibInfo points into the FIB, so it goes first and is nulled; a failure further down
  // then leaves no pointer to a deleted FIB. Pointers handed out by an earlier CreateFib or
  // GetFibPointer end here.
  delete nonWordFibInfo;
  nonWordFibInfo = nullptr;
  delete fib;
  fib = new (std::nothrow) DFib();
  if (fib == nullptr) return wdmErrMemoryError;
  // The FIB is read from the start of the main working copy, not from the source file. If that
  // fails the new object stays in fib, to be freed by the next call or the destructor, and *out is
  // not set.
  BrmResult rc = fib->Read(copies.main, 0);
  if (rc != NO_ERROR) return rc;
  nonWordFibInfo = new (std::nothrow) NonWordFibInfo(fib);
  if (nonWordFibInfo == nullptr) return wdmErrMemoryError;
  *out = fib;
  return NO_ERROR;
}

BrmResult DWordModel::InitMessagingObjects() {
  // The delete queue is reused if it exists. The FIB, the messenger and the copies are handed over
  // as they are now, so CreateFib, InitModelSpecificData and OpenWorkingFiles must have run
  // before.
  if (deleteQueue == nullptr) deleteQueue = new (std::nothrow) DDeleteQueue();
  if (deleteQueue == nullptr) return wdmErrMemoryError;
  return modelListeners.Register(GetPlatformExtender()->GetListenerManager(), fib, deleteQueue, messenger,
                            {copies.main, copies.table, copies.data});
}

// The objects that exist so far are loaded in their order; the others keep their slots empty.
BrmResult DWordModel::LoadFileObjects(unsigned resumeChange, bool newFiles) {
  // The parameters are a member, reset on each load, so their address stays valid after this
  // function returns.
  loadParams = DataLoadParams();
  DataLoadParams& params = loadParams;
  params.fib = fib;
  params.listenerManager = GetPlatformExtender()->GetListenerManager();
  params.domainManager = GetDomainManager();
  params.genericChange = GetChangeLog();
  params.extender = GetPlatformExtender();
  params.tableStream = copies.table;
  params.workingFilePrefix = documentId;
  params.changeNumber = resumeChange;
  params.dataChangeMessage = GetDataChangeMessage();
  params.create = newFiles;
  params.locale = GetLTNLocale();

  wordState = new (std::nothrow) DWordState();
  if (wordState == nullptr) return wdmErrMemoryError;
  objects[kSlotWordState] = wordState;
  // The word state is loaded before the other objects exist. Only a state of kStateNone is moved
  // to loaded-empty; one that already has a state keeps it.
  BrmResult rc = wordState->Load(&params, GetSelectionManager(), nonWordFibInfo);
  if (rc == NO_ERROR && wordState->GetState() == DWordState::kStateNone)
    rc = wordState->SetState(DWordState::kStateLoadedEmpty);
  if (rc != NO_ERROR) return rc;

  // Each object is stored twice: the slot serves code that walks all objects, the typed member
  // serves direct calls. Both must be set together, and UnloadFileObjects nulls the members again.
  objects[kSlotPieceTable] = pieceTable = new (std::nothrow) DPieceTable();
  objects[kSlotCharacterPages] = characterPages = new (std::nothrow) DChpx();
  objects[kSlotParagraphPages] = paragraphPages = new (std::nothrow) DPapx();
  objects[kSlotLevelPages] = levelPages = new (std::nothrow) DLvcx();
  objects[kSlotListDefinitions] = listDefinitions = new (std::nothrow) DLst();
  objects[kSlotListLevels] = listLevels = new (std::nothrow) DLvl();
  objects[kSlotListOverrides] = listOverrides = new (std::nothrow) DLfo();
  objects[kSlotText] = textObject = new (std::nothrow) DTextObject();
  objects[kSlotStyleSheet] = styleSheet = new (std::nothrow) DStsh();
  objects[kSlotFontTable] = fontTable = new (std::nothrow) DSttbfffn();
  objects[kSlotDop] = dop = new (std::nothrow) DDop();
  objects[kSlotListNames] = listNames = new (std::nothrow) DSttbf();
  objects[kSlotAuthors] = authors = new (std::nothrow) DSttbfRMark();
  // The allocations are checked together here, before the first Load, so none of the loads below
  // meets a null object from this group.
  for (unsigned slot : {kSlotPieceTable, kSlotCharacterPages, kSlotParagraphPages, kSlotLevelPages, kSlotText,
                        kSlotStyleSheet, kSlotFontTable, kSlotListDefinitions, kSlotListLevels, kSlotListOverrides,
                        kSlotDop, kSlotListNames, kSlotAuthors}) {
    if (objects[slot] == nullptr) return wdmErrMemoryError;
  }

  unsigned mainSize = 0;
  // The size of the main copy bounds both the piece table and the text object below.
  rc = copies.main->GetSize(&mainSize);
  if (rc == NO_ERROR) rc = pieceTable->Load(&params, mainSize);
  if (rc != NO_ERROR) return rc;
  pieceTable->SetGenericChange(GetChangeLog());
  // The character and paragraph pages take the data copy as their second stream, while the level
  // pages take the table copy.
  rc = characterPages->Load(&params, copies.main, copies.data, DPx::kCharacterKind);
  if (rc == NO_ERROR) rc = paragraphPages->Load(&params, copies.main, copies.data, DPx::kParagraphKind);
  if (rc == NO_ERROR) rc = levelPages->Load(&params, copies.main, copies.table, DPx::kLevelKind);
  if (rc != NO_ERROR) return rc;
  // Pieces may point anywhere in the stream (fast saves append text behind the block's range), so
  // the text object serves the whole stream; every piece was checked to lie inside it.
  rc = textObject->Load(&params, copies.main, 0, mainSize);
  if (rc == NO_ERROR) rc = styleSheet->Load(&params);
  if (rc == NO_ERROR) rc = fontTable->Load(&params);
  if (rc == NO_ERROR) rc = LoadNotes(&params);
  // The shape manager is created only once the notes have loaded. After an earlier failure its
  // slot stays empty, which ValidateFile allows for.
  if (rc == NO_ERROR) {
    objects[kSlotShapes] = shapes = new (std::nothrow) DShapeMgr();
    rc = shapes != nullptr ? shapes->Load(&params) : wdmErrMemoryError;
  }
  if (rc == NO_ERROR) rc = LoadSections(&params);
  if (rc == NO_ERROR) {
    objects[kSlotBookmarks] = bookmarks = new (std::nothrow) DBkmkMgr();
    rc = bookmarks != nullptr ? bookmarks->Load(&params, nullptr) : wdmErrMemoryError;
  }
  // The spelling and grammar state and the autosummary (kinds 55, 90 and 89) are not read.
  listLevels->SetSiblings(listDefinitions, listOverrides);
  // The overrides load before the definitions and levels, so a damaged override table is already
  // replaced by an empty one when those two load.
  if (rc == NO_ERROR) rc = listOverrides->Load(&params);
  if (rc == wdmErrUnknown) {
    // A damaged list-override table (its count beyond its length: its position names other bytes) is
    // read as none, as other readers take it: the document opens, its list paragraphs without numbers.
    fib->SetDataPos(lists::kKindLfo, 0);
    // With position and length both zero the second Load finds no table. Only wdmErrUnknown is
    // treated this way; other errors end the loading.
    fib->SetDataLength(lists::kKindLfo, 0);
    rc = listOverrides->Load(&params);
  }
  if (rc == NO_ERROR) rc = listDefinitions->Load(&params);
  if (rc == NO_ERROR) rc = listLevels->Load(&params);
  if (rc == NO_ERROR) rc = LoadFields(&params);
  if (rc == NO_ERROR) rc = dop->Load(&params);
  if (rc == NO_ERROR) rc = authors->Load(&params, kPairAuthors);
  if (rc == NO_ERROR) rc = listNames->Load(&params, kPairListNames);
  return rc;
}

// The section descriptors (their property exceptions read from the main stream) and the header
// stories' ranges.
BrmResult DWordModel::LoadSections(DataLoadParams* params) {
  objects[kSlotSections] = sections = new (std::nothrow) DSed();
  objects[kSlotHeaderStories] = headerStories = new (std::nothrow) DHdd();
  if (sections == nullptr || headerStories == nullptr) return wdmErrMemoryError;
  BrmResult rc = sections->Load(params, copies.main);
  if (rc == NO_ERROR) rc = headerStories->Load(params);
  // The sections are linked to the header stories even when a load failed; both objects exist by
  // this point.
  sections->SetHeaderStories(headerStories);
  return rc;
}

// The field plexes of the seven stories, in the order of their slots.
BrmResult DWordModel::LoadFields(DataLoadParams* params) {
  // The plexes in the order of the stories: main, footnotes, headers, comments, endnotes, text boxes,
  // header text boxes.
  static constexpr uint32_t kFieldKinds[kStoryCount] = {16, 18, 17, 19, 48, 57, 59};
  // The index is the story and also the offset of the slot. The FIB pairs do not follow story
  // order: story 1, the footnotes, reads pair 18, and story 2, the headers, reads pair 17.
  // GetFieldPlex uses the same index, so the table above must keep this order.
  for (unsigned i = 0; i < kStoryCount; ++i) {
    objects[kSlotFirstFields + i] = fields[i] = new (std::nothrow) DFld();
    if (fields[i] == nullptr) return wdmErrMemoryError;
    BrmResult rc = fields[i]->Load(params, kFieldKinds[i]);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult DWordModel::ConcludeModelSpecificFileOpening(unsigned resumeChange, bool fresh) {
  // Validation runs first, so a refused document is left before CheckFileIntegrity can change the
  // length of its main story.
  BrmResult rc = ValidateFile();
  if (rc == NO_ERROR) rc = CheckFileIntegrity();
  if (rc == NO_ERROR) rc = MergeFastSavedFormatting();
  if (rc == NO_ERROR) rc = LoadParagraphCharacterBounds(resumeChange, fresh);
  if (rc == NO_ERROR) rc = LoadTrackChangePlexes();
  if (rc == NO_ERROR) {
    // The document's revision marking: its deleted text shows, and the application shows its
    // tracked changes.
    showTrackDeletions = dop->GetRevisionMarking();
    DAppState* state = GetPlatformExtender() != nullptr ? GetPlatformExtender()->GetAppState() : nullptr;
    if (state != nullptr) state->showTrackChanges = showTrackDeletions;
  }
  // The properties are read from the source storage, so this must come before CloseStorage. Both
  // calls also run when a step above failed, and rc still carries that failure.
  LoadDocProperties();
  CloseStorage();
  return rc;
}

// The summary properties never fail the opening: their result is kept for GetDocProperties.
void DWordModel::LoadDocProperties() {
  clear_doc_prop(&documentProperties);
  documentPropertiesStatus = NO_ERROR;
  DHandleStruct* stream = nullptr;
  // The byte 5 at the front is part of the stream's name. A document without the stream keeps the
  // cleared properties and a status of NO_ERROR.
  if (OpenDocStream(storage, "\x05SummaryInformation", &stream) != NO_ERROR) return;
  documentPropertiesStatus = doc_prop_binary(stream, ReadCompoundStream, &documentProperties);
  OleCloseStream(&stream);
}

BrmResult DWordModel::ValidateFile() {
  const wdFIB* block = fib != nullptr ? fib->GetFib() : nullptr;
  if (block == nullptr) return generalErrNotInitialized;
  // Byte 36 is short word (36 - 32) / 2 = 2.
  if (ShortWordAt(*block, 36) == kOldFormatMark) return wdmErrFileIsTooOld;
  if ((block->flags & kFibFlagGlossary) != 0 || fib->GetDataLength(kPairGlossary) != 0) return wdmErrFileIsGlossary;
  if (fib->GetDataLength(kPairWorkbook) != 0) return wdmErrFileIsWorkbook;
  if (fib->GetDataLength(kPairVersionInfo) != 0) return wdmErrFileContainsVersionInfo;
  // The count is tested first because a shorter FIB has no entry 26; it must hold at least 27
  // extended pairs before that one may be read.
  if (block->extendedCount > kExtendedVersionInfo && block->extended[kExtendedVersionInfo].lcb != 0)
    return wdmErrFileContainsVersionInfo;
  if (block->pnNext != 0) return wdmErrFileContainsSupplementalFiles;
  bool linked = false;
  // The shapes are searched last, after the cheaper tests on the FIB. Without a shape manager the
  // document counts as having no linked text boxes.
  const BrmResult rc = shapes != nullptr ? shapes->SearchForTextboxLinks(&linked) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  return linked ? wdmErrDocHasTextboxLinks : NO_ERROR;
}

// A document from a writer that left the main story's length short of its text: the missing
// characters are added at once, up to the end of the last piece.
BrmResult DWordModel::CheckFileIntegrity() {
  const wdFIB* block = fib->GetFib();
  // The repair applies only to this exact pattern in short words 2, 3 and 4: zero, the stamp,
  // zero.
  if (ShortWordAt(*block, 36) == 0 && ShortWordAt(*block, 40) == 0 && ShortWordAt(*block, 38) == kIntegrityStamp) {
    // The other stories' lengths are summed in 64 bits so that several large 32-bit values cannot
    // overflow. Text in another story would follow the main text, and the end of the last piece
    // would then say nothing about the main story's length.
    int64_t others = 0;
    for (unsigned story = DFib::kCcpFtn; story <= DFib::kCcpHdrTxbx; ++story) others += block->longWords[story];
    uint32_t first = 0, last = 0;
    if (others <= 0 && pieceTable->GetPieceTableRange(&first, &last) == NO_ERROR) {
      const int32_t main = fib->GetMainTextCount();
      // The upper bound keeps the cast to a signed 32-bit value below in range. With a recorded
      // main length of 100 and a last piece ending at 112, the main story grows by 12; if the
      // length is already 112, nothing changes.
      if (main >= 0 && last > static_cast<uint32_t>(main) && last <= 0x7FFFFFFFu) {
        // The size update applies to the current domain, so the main story has to be selected
        // first.
        GetDomainManager()->SetCurrentDomain(kDomainMain, nullptr);
        GetDomainManager()->UpdateDomainSize(static_cast<int32_t>(last) - main);
      }
    }
  }
  // Sent whether or not the length was corrected, and after the correction, so that the objects
  // check themselves against the final length.
  return messenger->SendCheckDataNotification();
}

BrmResult DWordModel::UnloadFileObjects(bool remove) {
  // The base class deals with the slots; the typed members are only further pointers to the same
  // objects, so they are nulled and not deleted. This happens even if the base class reports an
  // error. A new typed member must be added to this list, or it keeps pointing at an unloaded
  // object.
  const BrmResult rc = DWordModelBase::UnloadFileObjects(remove);
  wordState = nullptr;
  pieceTable = nullptr;
  textObject = nullptr;
  dop = nullptr;
  paragraphCache = nullptr;
  characterPages = nullptr;
  paragraphPages = nullptr;
  levelPages = nullptr;
  // The loop variable is a reference to the pointer; a plain copy would leave the array unchanged.
  for (DFld*& plex : fields) plex = nullptr;
  bookmarks = nullptr;
  footnoteReferences = endnoteReferences = nullptr;
  commentReferences = nullptr;
  footnoteTexts = endnoteTexts = commentTexts = nullptr;
  shapes = nullptr;
  sections = nullptr;
  headerStories = nullptr;
  listDefinitions = nullptr;
  listLevels = nullptr;
  listOverrides = nullptr;
  styleSheet = nullptr;
  fontTable = nullptr;
  listNames = nullptr;
  authors = nullptr;
  trackInsertions = nullptr;
  trackDeletions = nullptr;
  ClearDataCaches(0xF);
  return rc;
}

// ---- accessors and stubs ------------------------------------------------------------------------------

BrmResult DWordModel::GetWordStatePointer(DWordState** state) {
  // The pointer remains the model's, and is null before loading and after UnloadFileObjects.
  if (state == nullptr) return generalErrInvalidParameter;
  *state = wordState;
  return NO_ERROR;
}

// Unlike the loaded objects, the messenger survives UnloadFileObjects and lasts until the model is
// destroyed.
BrmResult DWordModel::GetDataMessengerPointer(DDataMessenger** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = messenger;
  return NO_ERROR;
}

BrmResult DWordModel::GetFibPointer(IFib** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = fib;
  return NO_ERROR;
}

BrmResult DWordModel::GetLvcPointer(DLvc** lvc) {
  if (lvc == nullptr) return generalErrInvalidParameter;
  *lvc = paragraphCache;
  return NO_ERROR;
}

// A story outside the seven gives a null plex with NO_ERROR, as does one not loaded yet, so
// callers must test the pointer and not just the result.
BrmResult DWordModel::GetFieldPlex(DomainType story, DPointPlex** plex) {
  if (plex == nullptr) return generalErrInvalidParameter;
  *plex = story < kStoryCount ? fields[story] : nullptr;
  return NO_ERROR;
}

BrmResult DWordModel::GetBookmarkManagerPointer(DBkmkMgr** manager) {
  if (manager == nullptr) return generalErrInvalidParameter;
  *manager = bookmarks;
  return NO_ERROR;
}

BrmResult DWordModel::GetRevisionObjects(DTrackChangePlex** insertions, DTrackChangePlex** deletions,
                                         DSttbfRMark** authorTable) {
  // Each output is optional, so a caller can ask for just the ones it needs.
  if (insertions != nullptr) *insertions = trackInsertions;
  if (deletions != nullptr) *deletions = trackDeletions;
  if (authorTable != nullptr) *authorTable = authors;
  return NO_ERROR;
}

// Reports success without touching the buffer or the length, so a caller must set both beforehand
// if it reads them afterwards.
BrmResult DWordModel::GetRawCharFormat(unsigned, char*, unsigned*) { return NO_ERROR; }
BrmResult DWordModel::SetRawCharFormat(unsigned, const char*, unsigned) { return NO_ERROR; }
BrmResult DWordModel::PrepareForPaste() { return NO_ERROR; }

// Answers zero for both values whatever the story and position; either output may be null.
BrmResult DWordModel::GetAbsolutelyPositionedTabInfo(DomainType, unsigned, unsigned* alignment, unsigned* position) {
  if (alignment != nullptr) *alignment = 0;
  if (position != nullptr) *position = 0;
  return NO_ERROR;
}

}  // namespace lettrino
