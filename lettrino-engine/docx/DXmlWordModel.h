// The word engine's model of Office Open XML word-processing packages (.docx and the macro-enabled
// .docm alike), a format model under DWordModelBase. It recognises a package, opens it (decrypting a
// password-protected package into a working copy first) and, on a fresh open, unpacks the parts the
// engine edits into working files. The package is never unpacked whole: the main document part goes
// into a partially zipped working stream, its relationships, the three note-like stories with their
// relationships, and the styles, font-table and numbering parts into plain working files; every other
// part stays in the package. Every working file name is the working-file id (decimal text) followed by
// its own name.
//
// The load makes the 33 data objects over those files and the table stream, whose directory is the
// package's file information (DXmlFib): story parts and their relationships, the reference and text
// plexes of notes, comments and text boxes, styles, fonts and numbering, the field plexes, the
// paragraph-level cache, bookmarks, the non-editable ranges, the byte cache, sections, revision
// authors, tracked changes and the saved state. A fresh open scans every story into the plexes.
//
// The operations are spread over files named after their feature (DXmlWordModel<Feature>.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lettrino-engine/docx/WordSettingsPart.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/ModelListeners.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "package/zip/DPZFile.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/ResultCodes.h"

class DXMLEncryption;
class IPlatformExtender;
class VString;

namespace lettrino {

class DAndRef;
class DBkmkMgr;
class DDataObject;
class DDataMessenger;
class DDeleteQueue;
class DFld;
class DFndRef;
class DLvc;
class DPointPlex;
class DRangePlex;
class DXmlEditablePlex;
class DStream;
class DSttbfRMark;
class DTrackChangePlex;
class DTrackDeletePlex;
class DTrackInsertPlex;
class DWordState;
class DXmlByteCache;
class DXmlDomainPart;
class DXmlFib;
class DXmlFontsPart;
class DXmlMainDocPart;
class DXmlNumbersPart;
class DXmlRefDocPart;
class DXmlRelationshipPart;
class DXmlStylesPart;

class DXmlWordModel : public DWordModelBase {
 public:
  // The supporting parts, in the order the model keeps their names.
  enum SupportingPart : unsigned {
    kMainDocumentPart, kFootnotesPart, kEndnotesPart, kCommentsPart, kStylesPart, kFontTablePart,
    kNumberingPart, kThemePart, kSettingsPart, kSupportingPartCount
  };
  // The parts unpacked into plain working files.
  enum WorkingPart : unsigned {
    kMainRelationships, kFootnotesDocument, kFootnotesRelationships, kEndnotesDocument, kEndnotesRelationships,
    kCommentsDocument, kCommentsRelationships, kStylesDocument, kFontsDocument, kNumbersDocument, kWorkingPartCount
  };
  // The data objects in the messenger's fixed order (the order they are created in).
  enum ObjectSlot : unsigned {
    kSlotMainPart = 0,
    kSlotFootnotesPart = 1,
    kSlotEndnotesPart = 2,
    kSlotCommentsPart = 3,
    kSlotFirstRelationships = 4,  // main, footnotes, endnotes, comments
    kSlotTextboxAnchors = 8,
    kSlotFootnoteReferences = 9,
    kSlotEndnoteReferences = 10,
    kSlotCommentReferences = 11,
    kSlotTextboxTexts = 12,
    kSlotFootnoteTexts = 13,
    kSlotEndnoteTexts = 14,
    kSlotCommentTexts = 15,
    kSlotFonts = 16,
    kSlotStyles = 17,
    kSlotNumbering = 18,
    kSlotFirstFields = 19,  // main, text boxes, footnotes, endnotes, comments
    kSlotParagraphCache = 24,
    kSlotBookmarks = 25,
    kSlotEditableRanges = 26,
    kSlotByteCache = 27,
    kSlotSections = 28,
    kSlotAuthors = 29,
    kSlotTrackInsertions = 30,
    kSlotTrackDeletions = 31,
    kSlotWordState = 32,
    kObjectCount = 33,
  };
  // The stories with a field plex of their own, in slot order.
  enum FieldStory : unsigned { kFieldsMain, kFieldsTextbox, kFieldsFootnote, kFieldsEndnote, kFieldsComment, kFieldStoryCount };
  // Data kinds of the table stream.
  static constexpr uint32_t kKindTrackInsertions = 96;
  static constexpr uint32_t kKindTrackDeletions = 97;
  static constexpr uint32_t kKindParagraphCache = 98;
  static constexpr uint32_t kKindEditableRanges = 99;
  static constexpr uint32_t kKindFootnoteReferences = 100;
  static constexpr uint32_t kKindFootnoteTexts = 101;
  static constexpr uint32_t kKindEndnoteReferences = 102;
  static constexpr uint32_t kKindEndnoteTexts = 103;
  static constexpr uint32_t kKindCommentTexts = 105;
  static constexpr uint32_t kKindTextboxAnchors = 108;
  static constexpr uint32_t kKindTextboxTexts = 109;
  static constexpr uint32_t kKindFirstFields = 114;
  static constexpr uint32_t kKindSections = 119;
  static constexpr uint32_t kKindAuthors = 120;
  static constexpr uint32_t kKindByteCache = 121;
  // Relationship kinds of the four relationship parts.
  static constexpr unsigned kRelationshipsMain = 4;
  // Model flags: the package is encrypted; its settings ask for a password to modify.
  static constexpr uint32_t kFlagEncrypted = 1;
  static constexpr uint32_t kFlagWriteProtected = 2;
  // The one buffer every copy out of the package goes through.
  static constexpr unsigned kUnpackBufferSize = 60000;
  // The main part's working stream makes parts of at most half this size.
  static constexpr uint32_t kMainStreamSize = 200000;
  // Bytes decrypted at a time.
  static constexpr unsigned kDecryptStep = 20480;
  // Both bounds of an empty cache.
  static constexpr uint32_t kCacheEmpty = 0x7FFE7FFE;
  static constexpr const char* kMainZipName = "XMLMainDocPart.zip";
  static constexpr const char* kMainWindowAName = "XMLMainDocPartTempA.brm";
  static constexpr const char* kMainWindowBName = "XMLMainDocPartTempB.brm";
  static constexpr const char* kDecryptedName = "DecryptedWordFile.brm";
  static constexpr const char* kTableStreamName = "XMLTableStream.brm";
  // Scratch files of a save: the content types being edited, the encryption's working file, the
  // decrypted package being saved, and the compound file it is encrypted into.
  static constexpr const char* kContentTypesName = "XMLContentTypes.xml";
  static constexpr const char* kDecryptedTempName = "DecryptedTempFile.brm";
  static constexpr const char* kEncryptCopyName = "EncryptCopyFile.brm";
  static constexpr const char* kEncryptedTempName = "EncryptedTempFile.brm";
  // The entries a save writes: four stories with their relationships, styles, font table, numbering
  // and the content types.
  static constexpr unsigned kSaveEntryCount = 12;
  static const char* const kWorkingPartNames[kWorkingPartCount];

  // The extender is lent and must outlive the model; without one the model takes the one OpenFile
  // is given.
  explicit DXmlWordModel(IPlatformExtender* extender = nullptr);
  // Unloads the objects, closes the package and every working stream; a decrypted working copy is
  // deleted.
  ~DXmlWordModel() override;
  DXmlWordModel(const DXmlWordModel&) = delete;
  DXmlWordModel& operator=(const DXmlWordModel&) = delete;

  using DWordModelBase::GetCellRange;
  using DWordModelBase::GetCharacterFormat;
  using DWordModelBase::GetParagraphFormat;
  using DWordModelBase::GetRowFormat;
  using DWordModelBase::GetSectionProperties;

  // ---- package open (DXmlWordModel.cpp, DXmlWordModelUnpack.cpp) ----------------------------------
  // 0 when the file is a word-processing package; wdmErrFileNotRecognized when it is not (also for a
  // null file or one that is no zip), else the error met. The file is left closed.
  static BrmResult RecognizeWordXMLFile(VFile* file);
  // Sets kFlagEncrypted in protection (cleared first) when the file is an encrypted package.
  BrmResult CheckProtection(VFile* file, unsigned* protection) override;
  // NO_ERROR only when the package is encrypted and the password opens it; else wdmErrPasswordProtected.
  BrmResult CheckPassword(VString* password) override;
  // Opens the document (decrypting it when it is encrypted: a missing or wrong password gives
  // wdmErrPasswordProtected and writes nothing) and recognises it, keeping the package open.
  BrmResult OpenModelSpecificFile(VFile* file, uint32_t* flags, VString* password);
  // The same as the open road's step: the working-file id becomes the document's, and an encrypted
  // package adds the with-password open flag.
  BrmResult OpenModelSpecificFile(VFile* file, unsigned* protection, unsigned* openFlags, VString* password,
                                  VString* password2) override;
  // The fresh open: unpacks the parts into working files and creates the table stream.
  BrmResult OpenWorkingFiles();
  // ---- the working files' later life (DXmlWordModelLifecycle.cpp) ----------------------------------
  // The open road's step: a plain open is fresh; a reopen by id (the reopening flag) resumes the files
  // a suspension left, recovers the stored edits (flag 0x10), abandons them (flag 0x20), or asks the
  // caller to choose (wdmErrFileNeedsRecovery, wdmErrFileNeedsConflictResolution). The package is
  // closed on any failure.
  BrmResult OpenWorkingFiles(unsigned* resumeChange, unsigned* openFlags, bool* newFiles) override;
  // Closes the working streams and the package; the working files stay.
  void CloseWorkingFiles();
  // The same; with discard every working file of the document goes (emptied instead when the platform
  // reuses working files), unless the main part's windows could not be zipped back: those stay.
  BrmResult CloseWorkingFiles(bool discard) override;
  // Whether the main part's working zip, the saved state and the change log exist and the saved state
  // holds something.
  BrmResult AreRequiredTempFilesPresent(IPlatformExtender* extender, bool* present) override;
  // Discards every working file of the document that holds something, appending it to a new leak file
  // first when keepData is set; empty ones stay only when the platform reuses working files.
  BrmResult PurgeTempFiles(bool keepData) override;

  // The supporting part's entry name, "" when the package has none.
  const std::string& GetSupportingPartName(SupportingPart part) const { return partNames[part]; }
  // The main document part's working stream (open after OpenWorkingFiles).
  DPZFile* GetMainDocumentStream() { return mainOpen ? &mainStream : nullptr; }
  // A part's working stream, null when the package lacks the part.
  VFileStream* GetPartStream(WorkingPart part) { return partStreams[part].get(); }
  // The table stream over "XMLTableStream.brm" (open after OpenWorkingFiles).
  DStream* GetTableStream() { return tableStream; }
  const char* GetWorkingFileId() const { return workingId.c_str(); }
  // Uses this id instead of drawing one (a resumed document keeps its id).
  void SetWorkingFileId(const char* id) { workingId = id != nullptr ? id : ""; }
  // The package's unzip handle while it is open (null after the load ends).
  BrmZip::unzFile GetPackage() const { return zip; }
  // The document the package is read from (the caller's file or the decrypted copy), for windows
  // over its entries.
  VFile* GetPackageFile() const { return document; }
  uint32_t GetModelFlags() const { return modelFlags; }
  const DocSettings& GetNoteSettings() const { return noteSettings; }
  bool GetTrackRevisions() const { return trackRevisions; }
  const std::string& GetHighestBookmarkId() const { return highestBookmarkId; }

  // ---- load (DXmlWordModelLoad.cpp) --------------------------------------------------------------
  BrmResult InitModelSpecificData() override;
  BrmResult CreateFib(IFib** fib) override;
  BrmResult InitMessagingObjects() override;
  BrmResult LoadFileObjects(unsigned resumeChange, bool newFiles) override;
  BrmResult ConcludeModelSpecificFileOpening(unsigned resumeChange, bool newFiles) override;
  BrmResult UnloadFileObjects(bool remove) override;
  // A new working file of that name with its stream (written with text when text is not null).
  BrmResult CreateNewPartFile(const char* name, const char* text, WorkingPart part);
  // A story part and its relationships loaded from their streams (either may be absent: the story
  // loads empty, the relationships stay unloaded).
  BrmResult LoadDocAndRelParts(XmlDataLoadParams* params, const std::string& partName, IBrmShiftStream* document,
                               IBrmShiftStream* relationships, DXmlDomainPart* part, unsigned storyKind,
                               DXmlRelationshipPart* relationshipPart, unsigned relationshipKind);
  // The settings part's note numbering, track-revisions flag and write protection.
  BrmResult ParseSettingsPart(DocSettings* settings);
  // The theme's major and minor latin font names ("" when absent).
  BrmResult ParseThemePart(std::string* major, std::string* minor);
  // The core properties of the package into the base model's document properties; never fails the open.
  void ParseDocPropsPart();
  // Closes the plex at end with two ranges [e, end - 1) and [end - 1, end) of the given records when
  // its last range ends at e below end.
  static BrmResult AddLastEntryToRangePlex(DRangePlex* plex, uint32_t end, const void* records);
  // Unpacks the package afresh, loads the objects and redoes the edits the change log holds, up to the
  // change the saved state reached; adds the recovered open flag.
  BrmResult RecoverFromDataError(unsigned* openFlags);

  // ---- the story switch and the read accessors of the load (DXmlWordModelText.cpp,
  // DXmlWordModelFormats.cpp) ---------------------------------------------------------------------------
  BrmResult SetDataDomain(DomainType story) override;
  // The current field plex becomes the story's (stories without one keep the previous plex).
  void SetCurrentField(DomainType story);
  // The story part holding a story: footnotes, comments, endnotes their parts; any other the main part.
  DXmlDomainPart* GetDomainPart(DomainType story) const;
  // The byte offsets of every paragraph of every story, in the paragraph-level cache's order.
  DXmlByteCache* GetByteCache() const { return byteCache; }
  // Empties the caches of the four story parts.
  void ClearDataCaches();
  BrmResult ClearCachesAfterUndo() override;
  BrmResult GetDomainRange(DomainType story, unsigned* start, unsigned* end) override;
  BrmResult GetText(DomainType story, unsigned start, unsigned count, VString* text) override;
  BrmResult PeekText(unsigned cp, unsigned short* character, bool documentPosition) override;
  BrmResult GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* displayable,
                                unsigned* kind) override;
  BrmResult GetCharacterRun(DomainType story, unsigned cp, DRange* run) override;
  BrmResult GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* editable) override;
  BrmResult GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) override;
  BrmResult IsEndOfCell(unsigned cp, bool* endOfCell) override;
  BrmResult GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetFibTotalTextCount(unsigned* count) const override;
  BrmResult GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) override;
  BrmResult GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) override;
  BrmResult GetSectionProperties(unsigned cp, unsigned* start, unsigned* end, wdSmallSEP* sep) override;
  BrmResult GetCellRange(unsigned cp, unsigned depth, unsigned* start, unsigned* end) override;
  BrmResult GetWordStatePointer(DWordState** state) override;
  BrmResult GetDataMessengerPointer(DDataMessenger** messenger) override;
  BrmResult GetFibPointer(IFib** fib) override;
  BrmResult GetLvcPointer(DLvc** lvc) override;
  BrmResult GetBookmarkManagerPointer(DBkmkMgr** manager) override;
  BrmResult GetRevisionObjects(DTrackChangePlex** insertions, DTrackChangePlex** deletions,
                               DSttbfRMark** authorTable) override;
  BrmResult GetFieldPlex(DomainType story, DPointPlex** plex) override;

  // ---- rows (DXmlWordModelRows.cpp) -----------------------------------------------------------------
  BrmResult GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) override;

  // ---- notes and comments (DXmlWordModelNotes.cpp) ---------------------------------------------------
  // The reference points and the text ranges of story 1 (footnotes), 3 (comments) or 4 (endnotes);
  // null for any other story.
  DPointPlex* GetRefObject(DomainType story) const;
  DRangePlex* GetTxtObject(DomainType story) const;
  BrmResult GetFndEndAndReferenceOffset(DomainType noteStory, DomainType story, unsigned cp, unsigned* reference);
  BrmResult GetFndEndAndRange(DomainType noteStory, DomainType story, unsigned cp, unsigned* start, unsigned* end);
  BrmResult GetFndEndReferenceText(DomainType noteStory, DomainType story, unsigned cp, VString* text);
  BrmResult GetFootnoteReferenceText(DomainType story, unsigned cp, VString* text) override;
  BrmResult GetFootnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetFootnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) override;
  BrmResult GetEndnoteReferenceText(DomainType story, unsigned cp, VString* text) override;
  BrmResult GetEndnoteRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetEndnoteReferenceOffset(DomainType story, unsigned cp, unsigned* reference) override;
  BrmResult GetAnnotationReferenceText(DomainType story, unsigned cp, VString* text) override;
  BrmResult GetAnnotationRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetAnnotationReferenceOffset(DomainType story, unsigned cp, unsigned* reference) override;

  // ---- text boxes and shapes (DXmlWordModelTextboxes.cpp) -------------------------------------------
  BrmResult GetShapeInformation(DomainType story, unsigned cp, DShapeType* type) override;
  BrmResult GetTextboxRange(DomainType story, unsigned index, unsigned* start, unsigned* end) override;
  BrmResult GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) override;
  BrmResult GetTextboxRangeByID(DomainType story, int id, unsigned* start, unsigned* end) override;
  BrmResult DoesTextboxExist(DomainType story, int id, bool* exists) override;

  // ---- fields, symbols, tabs and pictures (DXmlWordModelFields.cpp, DXmlWordModelPictures.cpp) -----
  BrmResult GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) override;
  BrmResult GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) override;
  BrmResult GetAbsolutelyPositionedTabInfo(DomainType story, unsigned cp, unsigned* alignment,
                                           unsigned* position) override;
  BrmResult GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) override;

  // ---- lists (DXmlWordModelLists.cpp) -------------------------------------------------------------
  BrmResult GetListManager(IListManager** manager) override;
  BrmResult GetFullLevelData(unsigned listOverride, unsigned level, wdLVLF* lvlf, uint16_t** text,
                             uint16_t* textLength, bool* startOverridden) override;
  BrmResult GetBasicLevelData(unsigned listOverride, unsigned level, BasicAutoNumberData* data) override;
  BrmResult GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* restartAfter) override;
  BrmResult GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned listOverride, unsigned level,
                                         wdSmallCHP* chp) override;

  // ---- styles and fonts (DXmlWordModelStyles.cpp) -------------------------------------------------
  BrmResult GetNumStyles(unsigned* count) override;
  BrmResult GetStyleInformation(unsigned index, VString* name, ltn_style_type* type) override;
  BrmResult GetStyleIndexFromLocaleStyleId(uint32_t styleId, unsigned* index) override;
  BrmResult GetStyleIndexFromIstd(unsigned istd, unsigned* index) override;
  unsigned GetIstdFromStyleIndex(unsigned index) override;
  BrmResult GetFollowStyle(unsigned short istd, unsigned* follow) override;
  BrmResult GetNumFonts(unsigned* count) override;
  BrmResult GetFont(unsigned index, wdSmallFFN* font) override;

  // ---- saving (DXmlWordModelSave.cpp) -----------------------------------------------------------
  // Writes the parts the model keeps into the package file (or, for an encrypted document, into the
  // compound file) the base model's save hands over; *check becomes 1.
  BrmResult ModelSpecificSave(VFile* file, unsigned char inPlace, unsigned* check) override;
  BrmResult SaveChangesToFile(VFile* file) override;
  BrmResult SaveFileAs(VFile* file, bool deleteOld) override;
  BrmResult CopyFileAs(VFile* file) override;
  void DocumentSaved() override;

  // ---- operations of later stages: edits, saving, data checks (DXmlWordModelPending.cpp) ----------
  BrmResult GetRawCharFormat(unsigned cp, char* grpprl, unsigned* length) override;
  BrmResult SetRawCharFormat(unsigned cp, const char* grpprl, unsigned length) override;
  BrmResult SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) override;
  // ---- hyperlinks (DXmlWordModelHyperlinks.cpp): a HYPERLINK field written around a story range, or
  // taken away around its result -------------------------------------------------------------------
  BrmResult InsertHyperlinkInternal(unsigned start, unsigned end, const VString& address, bool look) override;
  BrmResult RemoveHyperlinkInternal(unsigned fieldPosition, bool resetLook, unsigned* removed) override;
  // Field marks [first, end) of the document gone from the story XML (story CPs from storyFirst).
  BrmResult ForgetRemovedFieldMarks(DomainType story, int textboxId, unsigned first, unsigned end,
                                    unsigned storyFirst);
  // ---- bookmarks (DXmlWordModelBookmarks.cpp): document CPs; the manager and the story part change
  // together -----------------------------------------------------------------------------------------
  BrmResult AddBookmarkInternal(unsigned start, unsigned end, const VString* name) override;
  BrmResult RenameBookmarkInternal(unsigned index, const VString* name) override;
  BrmResult DeleteBookmarkInternal(unsigned index) override;
  // The highest identifier of the bookmarks the manager holds, read from their start elements.
  BrmResult DetermineMaxBookmarkID();
  // ---- other edits -----------------------------------------------------------------------------------
  BrmResult CleanUpMarkers() override;
  BrmResult ClearPropogatedEdits() override;
  BrmResult EditText(DSelection* documentRange, DSelection* storyRange, const VString* text,
                     DDataChangeMessage* message, unsigned flags) override;
  BrmResult RemoveText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, unsigned storyEnd,
                       int textboxId, DDataChangeMessage* message, unsigned flags) override;
  // Text edits (DXmlWordModelTextEdits.cpp): the story part's XML changes in place, every position
  // table follows.
  BrmResult AddText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, int textboxId,
                    const std::u16string& text, DDataChangeMessage* message);
  BrmResult FormatTypedText(DXmlDomainPart* part, uint32_t documentStart, const std::u16string& text);
  BrmResult ShiftFieldsAfterTyping(const DXmlDomainPart* part, unsigned documentStart, unsigned storyStart,
                                   int32_t added);
  // [start, end) of the text-box story whose XML went with the box's anchor.
  BrmResult ForgetRemovedTextbox(unsigned documentStart, unsigned documentEnd);
  BrmResult UpdateObjectsAfterTextRemoval(DomainType story, int textboxId, unsigned documentStart,
                                          unsigned documentEnd, unsigned storyStart, unsigned storyEnd);
  // A deletion [documentStart, documentEnd) joining paragraphs whose marks differ redraws whole
  // paragraphs (DXmlWordModelParagraphMerge.cpp).
  BrmResult CheckParaMerge(DXmlDomainPart* part, unsigned documentStart, unsigned documentEnd);
  // After a removal at cp of the main text that joined paragraphs: a joined paragraph that still holds
  // a section break ends its section in the sections table too.
  BrmResult KeepSectionBreak(DXmlDomainPart* part, unsigned cp);
  // The change log's record goes on when the edit ending at documentEnd continues it in the same story.
  BrmResult CheckChangeState(unsigned documentEnd, bool force);
  BrmResult ForceChangeState(unsigned documentStart, unsigned documentEnd) override;
  BrmResult PropogateEdits();
  BrmResult CheckPreserveAutoNumberFormatRule(const DSelection* selection, bool* applies, char** data,
                                              unsigned* length) override;
  BrmResult ApplyPreserveAutoNumberFormatRule(unsigned position, char* data, unsigned length) override;
  // List paragraphs (DXmlWordModelListParagraphs.cpp). The entry of the paragraph holding cp in the
  // paragraph-level cache again from the paragraph's properties; *changed (may be null) says whether it
  // changed.
  BrmResult RegenerateLvcEntry(uint32_t cp, bool afterShift, bool* changed = nullptr);
  // Text typed up to the end of a list paragraph redraws the paragraph from its start (its number).
  void CheckAutoNumberFormatInsertion(uint32_t cp, uint32_t count, DDataChangeMessage* message);
  BrmResult SetCharacterFormatSingleSelection(DCharFormat* format, const DSelection* range) override;
  BrmResult SetParagraphFormatSingleSelection(DParaFormat* format, const DSelection* range, bool rebuild,
                                              bool leaveTable) override;
  BrmResult UpdateRowFormat(wdSmallTAP* row, unsigned cp, unsigned depth) override;
  BrmResult PrepareAutoNumberFormat(unsigned short listOverride, bool markList, unsigned char level, bool markLevel,
                                    DParaFormat* format) override;
  BrmResult CreateListDefinition(IListFormat* format, unsigned* listOverride) override;
  BrmResult PrepareForPaste() override;
  BrmResult ClearInsertionPointFormatting() override;
  void AddCharacterStyleOf(const DCharFormat& format);
  // The format waiting at the insertion point cp, or null.
  const DCharFormat* GetInsertionPointFormat(uint32_t cp) const;
  BrmResult InsertTable(unsigned rows, unsigned columns) override;
  BrmResult InsertRows(ltn_insertion_location_type location) override;
  BrmResult InsertColumns(ltn_insertion_location_type location) override;
  BrmResult DeleteColumns() override;
  BrmResult IsEditTypePossible(ltn_conditional_edit_type type, bool* possible) override;
  BrmResult VerifyData() override;

 private:
  // Package open.
  BrmResult GenerateUniqueID();
  void ReleaseUniqueID();
  BrmResult OpenEncryptedFile(VFile* file, VString* password);
  BrmResult OpenPackage();
  void ClosePackage();
  void RemovePlaintext();
  BrmResult DecompressFiles();
  BrmResult OpenMainStream();
  BrmResult DecompressFile(IBrmStream* target, const std::string& entry, char* buffer, unsigned size);
  BrmResult InitWorkingFileStream(const std::string& entry, WorkingPart part, char* buffer, unsigned size);
  BrmResult DoesFileExistInArchive(const std::string& entry, bool* exists);
  BrmResult GetSupportingPartNames(IBrmStream* relationships, const std::string& base);
  BrmResult CreateTableStream();
  // The resume: the working files a suspension left, opened again.
  BrmResult UnsuspendStreams();
  // The id of the working files: the model's own, or the one the caller named.
  const char* LifecycleId() const;

  // Saving.
  struct SaveEntry {
    IBrmStream* stream = nullptr;  // null: the entry is not written
    std::string name;
  };
  BrmResult SavePackageInto(VFile* package, unsigned* check);
  BrmResult PrepareContentTypes(VFile* package, VFile* file, std::unique_ptr<VFileStream>* stream);
  BrmResult DeclareSupportingParts(IBrmStream* types);
  void GetSaveEntries(IBrmStream* types, SaveEntry entries[kSaveEntryCount]);
  BrmResult WriteSaveEntries(VFile* package, IBrmStream* types, unsigned* check);
  BrmResult SaveEncryptedInto(VFile* target, unsigned* check);
  // Every scratch file of a save, whatever the save's outcome.
  void DropSaveScratch();

  // Load.
  BrmResult CreateObjects();
  BrmResult LoadStoryParts(XmlDataLoadParams* params);
  BrmResult LoadSupportingParts(XmlDataLoadParams* params, const std::string& major, const std::string& minor);
  BrmResult LoadPlexes();
  BrmResult ParseStories(bool keepBookmarkIds);
  BrmResult CloseThePlexes();
  void UnregisterListeners();
  void ClearObjectPointers();

  IPlatformExtender* extender;
  VFile* document = nullptr;  // the caller's file, or the decrypted copy
  VFile decrypted;
  // An encrypted document's package as the last save wrote it, until it replaces the decrypted copy.
  VFile savedPackage;
  bool savingCopy = false;
  std::unique_ptr<DXMLEncryption> encryption;
  BrmZip::zlib_vfile_opaque_data_s zipContext{};
  BrmZip::unzFile zip = nullptr;
  std::string workingId;
  std::string partNames[kSupportingPartCount];
  VFile mainZip, windowA, windowB;
  DPZFile mainStream;
  bool mainOpen = false;
  VFile partFiles[kWorkingPartCount];
  std::unique_ptr<VFileStream> partStreams[kWorkingPartCount];
  DStream* tableStream = nullptr;  // reference-counted

  uint32_t modelFlags = 0;
  DocSettings noteSettings;
  bool trackRevisions = false;

  // The highest bookmark identifier of the package (decimal text, "" for none); known once the open
  // kept it or DetermineMaxBookmarkID read it.
  std::string highestBookmarkId;
  bool highestBookmarkIdKnown = false;

  // The load's context and the objects it made (owned through objects, destroyed by the messenger).
  DXmlFib* fib = nullptr;
  DDataMessenger* messenger = nullptr;
  DDeleteQueue* deleteQueue = nullptr;
  ModelListeners modelListeners;
  DataLoadParams loadParams;
  XmlDataLoadParams xmlParams;
  DDataObject* objects[kObjectCount] = {};
  DXmlMainDocPart* mainPart = nullptr;
  DXmlRefDocPart* footnotesPart = nullptr;
  DXmlRefDocPart* endnotesPart = nullptr;
  DXmlRefDocPart* commentsPart = nullptr;
  DXmlRelationshipPart* relationshipParts[4] = {};  // main, footnotes, endnotes, comments
  DFndRef* textboxAnchors = nullptr;
  DFndRef* footnoteReferences = nullptr;
  DFndRef* endnoteReferences = nullptr;
  DAndRef* commentReferences = nullptr;
  DRangePlex* textboxTexts = nullptr;
  DRangePlex* footnoteTexts = nullptr;
  DRangePlex* endnoteTexts = nullptr;
  DRangePlex* commentTexts = nullptr;
  DXmlFontsPart* fontsPart = nullptr;
  DXmlStylesPart* stylesPart = nullptr;
  DXmlNumbersPart* numbersPart = nullptr;
  DFld* fields[kFieldStoryCount] = {};
  DLvc* paragraphCache = nullptr;
  DBkmkMgr* bookmarks = nullptr;
  DXmlEditablePlex* editableRanges = nullptr;  // the non-editable ranges (one record per range, 1 editable)
  DXmlByteCache* byteCache = nullptr;
  DRangePlex* sections = nullptr;
  DSttbfRMark* authors = nullptr;
  DTrackInsertPlex* trackInsertions = nullptr;
  DTrackDeletePlex* trackDeletions = nullptr;
  DWordState* wordState = nullptr;
  // The field plex of the current story.
  DFld* currentField = nullptr;
  // A character format chosen at an insertion point, waiting for the text typed there.
  static constexpr uint32_t kNoInsertionFormat = 0x7FFF7FFF;
  DCharFormat insertionFormat;
  uint32_t insertionFormatCp = kNoInsertionFormat;
};

}  // namespace lettrino
