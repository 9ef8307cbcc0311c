// The model of one PowerPoint 97-2003 presentation's file: the compound file is opened, its
// "PowerPoint Document" and "Current User" streams are copied into working files, the user-edit chain
// is followed from "Current User" to build the persist directory, and the document container is walked
// for the slide, master and notes lists, the document atom and the slideshow settings. Every later
// read goes to the record where it lies in the working copy of the document stream.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lanternarium-engine/model/DLNTRModelBase.h"
#include "lanternarium-engine/model/DPowerPointState.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/ppt-slide/DSlideFormatting.h"
#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"
#include "lanternarium-engine/ppt/PptFontList.h"
#include "lanternarium-engine/ppt/PptMasterStyles.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "package/DVector.h"
#include "package/workfile/WorkingFileId.h"
#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class IPlatformModelExtender;
class VFile;
class VString;

namespace lanternarium {

class DPowerPointSlide;

// A persist directory entry; new entries stand before old ones, and the first with an id answers.
struct PrvPersDirRef {
  uint32_t persistId;
  uint32_t offset;
  uint32_t isNew;
};

struct PSR_SlidePersistAtom {
  uint32_t persistIdRef;
  uint32_t flags;
  int32_t numberTexts;
  uint32_t slideId;
  uint32_t reserved;
};
using PSR_NotePersistAtom = PSR_SlidePersistAtom;

// A slide or master: the offset of its SlidePersistAtom (the entry's key), its extended paragraph
// atoms (owned) and the atom's words.
struct PrvSlideEntry {
  uint32_t atomOffset;
  DVector<PrvExtParaAtom>* extParaAtoms;
  PSR_SlidePersistAtom atom;
};

struct PrvNoteEntry {
  uint32_t atomOffset;
  PSR_NotePersistAtom atom;
};

// The newest UserEditAtom's seven words.
struct PrvUserEdit {
  uint32_t lastSlideIdRef;
  uint32_t version;
  uint32_t previousEdit;
  uint32_t persistDirectory;
  uint32_t documentPersistId;
  uint32_t persistIdSeed;
  uint32_t lastView;
};

constexpr unsigned kDocumentAtomSize = 40;
constexpr unsigned kSlideshowInfoSize = 80;
constexpr unsigned kTextTypeCount = kMasterTextTypes;
// The working files of a document, after its id.
constexpr const char* kPptStreamName = "PptStream.brm";
constexpr const char* kUserStreamName = "UserStream.brm";

class DPowerPointFile final : public DLNTRModelBase, public IPowerPointParentFile {
 public:
  struct PrvContainerLoc {
    uint32_t type;
    uint32_t offset;
  };

  DPowerPointFile();
  ~DPowerPointFile() override;
  DPowerPointFile(const DPowerPointFile&) = delete;
  DPowerPointFile& operator=(const DPowerPointFile&) = delete;

  // Whether the file is a compound file (ssdmErrFileNotRecognized otherwise); it is closed again.
  static BrmResult Recognize(VFile* file);

  // Opens the presentation. A failed open leaves no working file behind.
  BrmResult OpenFile(VFile* file, IPlatformModelExtender* extender);
  // Closes the presentation and removes its working files.
  BrmResult CloseFile() override;
  // Points the document file at another path and reads the working streams again; known entries are
  // refreshed in place.
  BrmResult Repoint(const VFile* file) override;

  // The persist directory.
  BrmResult GetPersistObjStreamPos(uint32_t persistId, uint32_t* offset, uint32_t* isNew) const override;
  BrmResult AddPersistDirectoryEntry(uint32_t offset, uint32_t persistId);
  BrmResult RemovePersistDirectoryEntry(uint32_t offset);
  const DVector<PrvPersDirRef>& PersistDirectory() const { return persistDirectory; }

  const DVector<PrvSlideEntry>& SlideList() const { return slides; }
  const DVector<PrvSlideEntry>& MasterList() const { return masters; }
  const DVector<PrvNoteEntry>& NotesList() const { return notes; }
  uint32_t SlideListPosition() const { return slideListPosition; }
  uint32_t MasterListPosition() const { return masterListPosition; }
  uint32_t NotesListPosition() const { return notesListPosition; }
  uint32_t DocumentPosition() const { return documentPosition; }
  const PrvUserEdit& NewestUserEdit() const { return newestUserEdit; }
  const uint8_t* DocumentAtom() const { return documentAtom; }
  const uint8_t* SlideshowInfo() const { return slideshowInfo; }
  const DVector<PrvContainerLoc>& ContainerPositions() const { return containers; }
  uint32_t MasterStylePosition(unsigned textType) const;
  uint32_t Checksum() const { return checksum; }
  const char* UniqueId() const { return uniqueId; }

  // An allocated copy (the caller deletes it) of the persist atom of a slide or master by its key.
  BrmResult GetSlidePersistAtom(uint32_t atomOffset, PSR_SlidePersistAtom** atom) const override;
  // The notes page of a slide: its atom's offset and, when asked, an allocated copy of its atom; none
  // (or one whose container cannot be read) leaves both untouched.
  BrmResult GetNotePersistAtom(uint32_t slideId, uint32_t* atomOffset, PSR_NotePersistAtom** atom) const override;
  // Reads again which slide each notes page belongs to (after the notes list changed).
  BrmResult BuildNotesIndex();
  // The bytes a slide's entry takes in the slide list; an index beyond the list is refused.
  BrmResult GetSlidePersistDataSize(uint32_t slideIndex, uint32_t* size) const;
  BrmResult GetFilePowerPointStream(VFile** file) const override;
  BrmResult GetDefaultSlideDimensions(uint32_t* width, uint32_t* height) const override;
  BrmResult GetStreamSize(uint32_t* size) const override { return StreamSize(size); }
  BrmResult FindWatchedContainer(uint32_t bodyOffset, uint32_t* length, bool* watched) override;

  // Master style references by text type (0 to 8; others ssdmErrInvalidStyleIndex).
  BrmResult SetMasterStyleAtomReference(uint16_t textType, uint32_t offset) override;
  BrmResult GetMasterStyleAtomReference(uint16_t textType, uint32_t* offset) const override;
  BrmResult SetMasterExtendedStyleAtomReference(uint16_t textType, uint32_t offset) override;
  BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) override;
  BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) override;
  BrmResult GetMasterExtendedParaStyle(uint16_t textType, uint16_t level, PowerPointExtendedParaFormat* format) override;

  // The queries of the views (DPowerPointFileQueries.cpp). Slide ids of masters are negative.
  BrmResult GetSlide(uint32_t slideId, ISlide** slide) override;
  BrmResult GetSlideFromParent(uint32_t slideId, ISlide** slide) override { return GetSlide(slideId, slide); }
  BrmResult GetSlideCount(uint16_t* count, bool displayable) override;
  BrmResult GetSlideID(uint16_t index, uint32_t* slideId, bool displayable) override;
  BrmResult GetSlideIndex(uint32_t slideId, uint16_t* index) const;
  BrmResult GetSlideTitle(uint32_t slideId, VString* title) override;
  // 0x07372C2D for a slide that does not advance by itself.
  BrmResult GetSlideTiming(uint32_t slideId, uint32_t* milliseconds) override;
  BrmResult GetSlideshowRange(uint16_t* first, uint16_t* last) override;
  bool IsAutoRunEnabled() override;
  BrmResult GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family, uint16_t* name,
                        uint32_t size) override;
  const PptFontList& Fonts() const { return fonts; }
  // Adds the possible ones of the asked edit kinds (more than one slide, a range selected) to *possible.
  BrmResult GetOptionalDataActions(uint32_t asked, uint32_t* possible) override;
  BrmResult GetSlideOutline(int32_t slideIndex, SlideOutlineData** outline, int32_t* count) override;
  BrmResult ReleaseSlideOutline(SlideOutlineData** outline) override;
  BrmResult GetDocProperties(doc_props_t* properties) override;
  BrmResult GetNoteCharacterCount(uint32_t* count) override;
  BrmResult GetOutlineCharacterCount(uint32_t* count) override;
  // This model has no index of its own for the flatteners: ssdmErrNotImplemented.
  BrmResult FlattenPlaceholderText(DList<CharacterBlock*>* blocks) override;
  BrmResult FlattenNoteText(DList<CharacterBlock*>* blocks) override;

  // The model as the engine holds it (DPowerPointFileModel.cpp): reference counted; the open builds the
  // text views' indexes. Operations that come with saving in place, resuming and edits answer
  // ssdmErrNotImplemented.
  void AddRef() override { ++references; }
  void Release() override;
  BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* second) override;
  BrmResult SetSelection(const PptSelection* newSelection) override;
  BrmResult GetSelection(PptSelection* out) override;
  BrmResult GetPictureInfo(uint32_t index, uint16_t* type, IBrmStream** stream) override;
  BrmResult GetVisibleWordBounds(uint16_t slide, uint16_t block, uint32_t offset, bool withTrailingSpaces,
                                 uint32_t* start, uint32_t* end) override;
  BrmResult SuspendFile(DPresViewState* viewState) override;
  BrmResult UnsuspendFile(VFile* file, VString* password, IPlatformExtender* extender, DataRecoveryPrefType preference,
                          const FileSignature* signature, DPresViewState* viewState, bool* notResumed,
                          bool* tempFilesMissing, bool* recovered, bool* viewStateRestored) override;
  BrmResult CloseSuspendedFile(IPlatformExtender* extender, const FileSignature& signature, bool keepInLeakFile) override;
  BrmResult GetFileSignature(FileSignature* signature) override;
  BrmResult SaveFile() override;
  BrmResult SaveFileAs(VFile* file, bool deleteOld) override;
  BrmResult CopyFileAs(VFile* file) override;
  BrmResult CreateSingleSlideFile(uint16_t index, const uint16_t* path) override;
  BrmResult GetFileEdited(bool* edited) override;
  BrmResult SetText(const uint16_t* text, uint32_t length, uint32_t kind) override;
  BrmResult InsertSlide() override;
  BrmResult InsertSlideAtIndex(int32_t index) override;
  BrmResult DuplicateSlide() override;
  BrmResult DeleteSlide() override;
  BrmResult SetSlideOrder(const uint32_t* slideIds) override;
  BrmResult Promote() override;
  BrmResult Demote() override;
  BrmResult Cut(VFile* clipboard) override;
  BrmResult Copy(VFile* clipboard) override;
  BrmResult Paste(VFile* clipboard) override;
  BrmResult Replace(VString* text) override;
  BrmResult ReplaceAll(IFindEngine* engine, VString* find, VString* replacement, uint16_t* count) override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult CheckCanEditInSelection(bool* can, bool forDelete) override;

  // The slide cache: each slot holds one reference.
  BrmResult FindSlideInCache(uint32_t slideId, DPowerPointSlide** slide);
  BrmResult AddSlideToCache(uint32_t slideId, DPowerPointSlide* slide);
  void RemoveSlideFromCache(uint32_t slideId);
  void FreeAllUnusedSlides();
  BrmResult ReleaseMemory() override;
  void ClearTextCacheInCachedSlides();
  DPowerPointState* SavedState() const { return savedState; }
  // A slide or master copied into this document: its shape ids renumbered from firstShapeId in the
  // working stream, and the pictures its picture frames show counted in their blip-store entries. The
  // cached slide object of that id is dropped, so that the next one reads the new ids.
  BrmResult EnsureValidShapeAndPicData(uint32_t slideId, uint32_t firstShapeId);
  // The pictures of the blip store, found while the document container was walked.
  const DPowerPointPictures& Pictures() const { return pictureList; }
  DPowerPointPictures& Pictures() { return pictureList; }

 private:
  // A notes page's slide and its entry in the notes list.
  struct PrvNotesOfSlide {
    uint32_t slideId;
    uint32_t noteIndex;
  };
  struct PrvSlideSlot {
    uint32_t slideId;
    DPowerPointSlide* slide;
  };

  void ReleaseCachedSlides();
  BrmResult OpenActiveFileStorage();
  void CloseActiveFileStorage();
  BrmResult GenerateChecksum();
  BrmResult GenerateUniqueID();
  BrmResult FlattenStreams();
  BrmResult PrepareFile(bool revert);
  BrmResult ParseCurrentUserStream(uint32_t* offset);
  BrmResult ParseUserEditChain(uint32_t offset, bool revert);
  BrmResult ParsePersistentDirectory(uint32_t offset, bool mark);
  BrmResult ParseForSlides(uint32_t documentPersistId);
  BrmResult FindMainMasterContainer(uint32_t* offset);
  BrmResult ParsePowerPointStream(uint32_t start);
  BrmResult VisitRecord(const PptRecord& record, WalkStep* step);
  BrmResult ParseSlidePersistAtom(const PptRecord& record);
  BrmResult AddSlideEntry(DVector<PrvSlideEntry>* list, const PSR_SlidePersistAtom& atom, uint32_t offset);
  BrmResult AddNoteEntry(const PSR_NotePersistAtom& atom, uint32_t offset);
  BrmResult AttachExtParaAtom(uint32_t offset, uint16_t instance);
  BrmResult ReadBody(const PptRecord& record, uint8_t* body, uint32_t size);
  BrmResult ParseFontEntityAtom(const PptRecord& record);
  BrmResult StreamSize(uint32_t* size) const;
  void CloseWorkingFiles(bool discard);
  void FreeLists();

  VFile* documentFile = nullptr;
  DHandleStruct* storage = nullptr;
  DHandleStruct* pictures = nullptr;
  char uniqueId[kWorkingFileIdTextSize] = {};
  uint32_t checksum = 0;
  VFile* userStream = nullptr;
  VFile* documentStream = nullptr;
  IPlatformModelExtender* extender = nullptr;
  uint32_t progTagsPosition = 0;
  uint32_t progTagsLength = 0;
  DVector<PrvContainerLoc> containers;
  uint32_t documentPosition = 0;
  DVector<PrvPersDirRef> persistDirectory;
  // The directory's (persist id, entry) pairs in order, built at the first look-up after a change; the
  // first pair of an id names the entry a look-up takes.
  mutable std::vector<std::pair<uint32_t, uint32_t>> persistIndex;
  mutable bool persistIndexBuilt = false;
  uint32_t masterListPosition = 0;
  DVector<PrvSlideEntry> masters;
  uint32_t slideListPosition = 0;
  DVector<PrvSlideEntry> slides;
  uint32_t notesListPosition = 0;
  DVector<PrvNoteEntry> notes;
  PrvUserEdit newestUserEdit = {};
  uint8_t documentAtom[kDocumentAtomSize] = {};
  uint8_t slideshowInfo[kSlideshowInfoSize] = {};
  uint32_t masterStyles[kTextTypeCount] = {};
  uint32_t masterExtendedStyles[kTextTypeCount] = {};
  // The slide id and instance of the last OutlineTextPropsHeader9Atom met.
  uint32_t extParaSlideId = 0;
  uint16_t extParaInstance = 0;
  DPowerPointState* savedState = nullptr;
  DPowerPointPictures pictureList;
  int references = 1;
  PptSelection selection{};
  PptFontList fonts;
  PptMasterStyleCache masterStyleCache;
  DVector<PrvSlideSlot> slideCache;
  // The runs, numbers, colours and drawing of every slide made here.
  DSlideFormatting slideFormatting;
  DVector<PrvNotesOfSlide> notesIndex;
  bool slideCacheUsed = false;
};

}  // namespace lanternarium
