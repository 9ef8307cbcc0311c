// The document model of Word 97-2003 binary documents. It recognises the compound file, reacts to its
// protection (an RC4 password opens an encrypted one), copies its streams into working files or
// reopens the copies a suspension left, creates and loads the store objects over them, and answers
// the read queries of layout and the editing operations from those objects.
//
// The spelling and grammar state plexes and the autosummary (kinds 55, 90 and 89) are not read:
// their slots in the object array stay empty.
#pragma once

#include <functional>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DDocEncryption.h"
#include "lettrino-engine/doc/DocOpenDecision.h"
#include "lettrino-engine/doc/DocStreamCopies.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/ModelListeners.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/INonWordFibInfoProvider.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/wdPCD.h"
#include "platform/core/VFile.h"

struct DHandleStruct;

namespace lettrino {

class DDataMessenger;
class DDeleteQueue;
class DChpx;
class DFld;
class DAndRef;
class DDop;
class DFndRef;
class DHdd;
class DSed;
class DLfo;
class DLst;
class DLvcx;
class DLvl;
class DPapx;
class DPointPlex;
class DPx;
class DRangePlex;
class DStsh;
class DSttbf;
class DSttbfRMark;
class DTrackChangePlex;
class DTrackDeletePlex;
class DTrackInsertPlex;
class DSttbfffn;
class DPieceTable;
class DStream;
class DTextObject;
class DShapeMgr;
class DWordState;
struct wdPICF;
namespace word_model_track_changes {
struct MarkedRun;
}

class DWordModel : public DWordModelBase, private IDocWorkingFileSteps {
 public:
  // The store objects in the messenger's fixed order; the save state comes last.
  enum ObjectSlot : unsigned {
    kSlotPieceTable = 0,
    kSlotCharacterPages = 1,
    kSlotParagraphPages = 2,
    kSlotLevelPages = 3,
    kSlotText = 4,
    kSlotParagraphCache = 5,
    kSlotStyleSheet = 6,
    kSlotFirstFields = 7,  // seven field plexes, one per story
    kSlotFootnoteReferences = 14,
    kSlotCommentReferences = 15,
    kSlotEndnoteReferences = 16,
    kSlotBookmarks = 17,
    kSlotShapes = 18,
    kSlotSections = 19,
    kSlotFontTable = 23,
    kSlotHeaderStories = 24,
    kSlotFootnoteTexts = 25,
    kSlotEndnoteTexts = 26,
    kSlotCommentTexts = 27,
    kSlotListDefinitions = 28,
    kSlotListLevels = 29,
    kSlotListOverrides = 30,
    kSlotDop = 31,
    kSlotListNames = 32,
    kSlotAuthors = 33,
    kSlotTrackInsertions = 34,
    kSlotTrackDeletions = 35,
    kSlotWordState = 36,
    kObjectCount = 37,
  };
  // What GetDisplayableRange reports besides the flag.
  static constexpr unsigned kReasonFieldCode = 0x1;
  static constexpr unsigned kReasonFieldResult = 0x2;
  static constexpr unsigned kReasonDeleted = 0x4;
  static constexpr unsigned kReasonHidden = 0x8;
  static constexpr unsigned kReasonFieldVanished = 0x10;
  static constexpr unsigned kStoryCount = 7;
  // Both bounds of an empty cache.
  static constexpr uint32_t kCacheEmpty = 0x7FFE7FFE;
  // The text cache holds this many bytes of UTF-16.
  static constexpr unsigned kTextCacheBytes = 1024;

  DWordModel();
  ~DWordModel() override;

  using DWordModelBase::GetCellRange;
  using DWordModelBase::GetCharacterFormat;
  using DWordModelBase::GetParagraphFormat;
  using DWordModelBase::GetRowFormat;
  using DWordModelBase::GetSectionProperties;

  // Recognition: "WordDocument" must begin with the Word 97-2003 identifier (else
  // wdmErrFileNotRecognized); its flags say which table stream the document uses; hasData whether a
  // "Data" stream exists.
  static BrmResult Recognize(DHandleStruct* storage, unsigned char* tableStream, bool* hasData);

  // Open road (the base model's OpenFile calls these in order).
  BrmResult InitModelSpecificData() override;
  BrmResult OpenModelSpecificFile(VFile* file, unsigned* protection, unsigned* openFlags, VString* password,
                                  VString* password2) override;
  BrmResult CheckProtection(VFile* file, unsigned* protection) override;
  BrmResult CheckPassword(VString* password) override;
  BrmResult OpenWorkingFiles(unsigned* resumeChange, unsigned* openFlags, bool* newFiles) override;
  BrmResult CloseWorkingFiles(bool remove) override;
  BrmResult AreRequiredTempFilesPresent(IPlatformExtender* extender, bool* present) override;
  BrmResult PurgeTempFiles(bool leak) override;
  BrmResult CreateFib(IFib** fib) override;
  BrmResult InitMessagingObjects() override;
  BrmResult LoadFileObjects(unsigned resumeChange, bool newFiles) override;
  BrmResult ConcludeModelSpecificFileOpening(unsigned resumeChange, bool newFiles) override;
  BrmResult UnloadFileObjects(bool remove) override;
  BrmResult ValidateFile();
  // The paragraph-level cache: loaded when the document or its working copy brings a usable one,
  // otherwise built.
  BrmResult LoadParagraphCharacterBounds(unsigned resumeChange, bool fresh);
  // Fast-saved documents: the pieces' property modifiers folded into the pages at open.
  BrmResult MergeFastSavedFormatting();
  BrmResult CheckDuplicateFcSpace(uint32_t index, uint32_t fc, uint32_t fcEnd, bool* shared);
  BrmResult FixDuplicateFcSpace(uint32_t index, const wdPCD& pcd, uint32_t firstCp, uint32_t endCp, uint32_t* fcStart,
                                uint32_t* fcEnd);
  BrmResult ApplyFastSavePapx(uint32_t firstCp, uint32_t endCp, const std::vector<uint8_t>& sprms);
  BrmResult ApplyFastSaveChpx(uint32_t firstCp, uint32_t endCp, const std::vector<uint8_t>& sprms);
  BrmResult DestroyFastSavedFormatting();
  // A paragraph's cache entry from its properties; starts holds the lists met so far (sorted by list
  // id): the first paragraph of a list gets the list-start flag. A depth above 255 gives
  // wdmErrMaxTableEmbeddingExceeded.
  BrmResult GenerateLvcEntryFromPap(const wdSmallPAP& pap, std::vector<DLvc::ListStart>* starts, uint32_t index,
                                    LvcEntry* entry);
  void LoadDocProperties();
  BrmResult CheckFileIntegrity();

  // Text queries; positions are story positions unless said otherwise.
  BrmResult SetDataDomain(DomainType story) override;
  BrmResult GetDomainRange(DomainType story, unsigned* start, unsigned* end) override;
  BrmResult GetText(DomainType story, unsigned start, unsigned count, VString* text) override;
  BrmResult PeekText(unsigned cp, unsigned short* character, bool documentPosition) override;
  BrmResult GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) override;
  BrmResult GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* displayable,
                                unsigned* reasons) override;
  BrmResult GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end, bool* editable) override;
  BrmResult GetFibTotalTextCount(unsigned* count) const override;
  BrmResult GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) override;
  // The picture at cp of story, inline or anchored there (DWordModelGraphic.cpp): kind 0 and no stream,
  // with success, where none can be read; only a disk overflow is reported.
  BrmResult GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) override;
  BrmResult SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) override;
  // Empties the caches: bit 1 text, 2 display, 4 character runs, 8 paragraphs.
  void ClearDataCaches(unsigned bits);
  BrmResult ClearCachesAfterUndo() override;

  // Accessors of the open road.
  BrmResult GetWordStatePointer(DWordState** state) override;
  BrmResult GetDataMessengerPointer(DDataMessenger** messenger) override;
  BrmResult GetFibPointer(IFib** fib) override;
  BrmResult GetLvcPointer(DLvc** lvc) override;
  BrmResult GetFieldPlex(DomainType story, DPointPlex** plex) override;
  // The tracked-insertion or tracked-deletion plex; null before a document is open.
  DTrackChangePlex* GetTrackChangePlex(bool deletions) const;
  BrmResult GetBookmarkManagerPointer(DBkmkMgr** manager) override;
  BrmResult GetRevisionObjects(DTrackChangePlex** insertions, DTrackChangePlex** deletions,
                               DSttbfRMark** authorTable) override;
  const char* GetDocumentId() const { return documentId; }
  uint32_t GetProtection() const { return protectionFlags; }

  // Formats at document positions, resolved through the styles and the property pages. The
  // paragraph range comes from the paragraph pages until the paragraph-level cache is loaded.
  BrmResult GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) override;
  BrmResult GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp, bool insertionPoint);
  BrmResult GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) override;
  BrmResult GetCharacterRun(DomainType story, unsigned cp, DRange* run) override;
  BrmResult ComputeCharacterRun(unsigned cp, DRange* fileRange, DRange* cpRange);
  // The row at a table depth around a document position, from the paragraph cache, with its
  // properties from the row end's PAPX (tap may be null).
  BrmResult GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) override;
  BrmResult GetCellRange(unsigned cp, unsigned depth, unsigned* start, unsigned* end) override;
  BrmResult IsEndOfCell(unsigned cp, bool* endOfCell) override;
  BrmResult ComputeParagraphEndCP(unsigned cp, unsigned* end);
  // The style's properties onto whichever records are given (an istd beyond the styles does nothing),
  // and the same for its bases first, from the most basic; at most kMaxStyleBases bases are followed
  // and a loop of bases ends the chain.
  static constexpr unsigned kMaxStyleBases = 11;
  BrmResult ApplyStyle(uint16_t istd, wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap);
  BrmResult ApplyStyleChain(uint16_t istd, wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap);
  void InitChp(wdSmallCHP* chp) const;
  BrmResult ResolveParagraphFormat(const uint8_t* grpprl, uint32_t length, wdSmallPAP* out);
  void ApplyListLevel(const uint8_t* grpprl, uint32_t length, wdSmallPAP* pap);
  BrmResult ReadParagraphFormat(unsigned cp, uint32_t* first, uint32_t* last, wdSmallPAP* pap);
  bool StartsCellAfter(const wdSmallPAP& previous, uint32_t previousEnd, const wdSmallPAP& pap);
  bool EndsCell(uint32_t last, const wdSmallPAP& pap);
  void ApplyAutomaticSpacing(uint32_t first, uint32_t last, wdSmallPAP* pap);
  BrmResult ResolveCharacterFormat(uint16_t paragraphStyle, const uint8_t* grpprl, uint32_t length, wdSmallCHP* out);

  // List levels from the list tables, and the format of a list number: the paragraph mark's character
  // properties without underline and small capitals, then the level's own character properties.
  BrmResult GetFullLevelData(unsigned listOverride, unsigned level, wdLVLF* lvlf, uint16_t** text,
                             uint16_t* textLength, bool* startOverridden) override;
  BrmResult GetBasicLevelData(unsigned listOverride, unsigned level, BasicAutoNumberData* data) override;
  BrmResult GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* restartAfter) override;
  BrmResult GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned listOverride, unsigned level,
                                         wdSmallCHP* chp) override;

  // Fonts and styles, from the font table and the style sheet.
  BrmResult GetNumFonts(unsigned* count) override;
  BrmResult GetFont(unsigned index, wdSmallFFN* font) override;
  BrmResult GetNumStyles(unsigned* count) override;
  BrmResult GetStyleInformation(unsigned index, VString* name, ltn_style_type* type) override;
  BrmResult GetStyleIndexFromLocaleStyleId(uint32_t styleId, unsigned* index) override;
  BrmResult GetStyleIndexFromIstd(unsigned istd, unsigned* index) override;
  unsigned GetIstdFromStyleIndex(unsigned index) override;
  BrmResult GetFollowStyle(unsigned short istd, unsigned* follow) override;

  // Stubs of this model.
  BrmResult GetRawCharFormat(unsigned cp, char* grpprl, unsigned* length) override;
  BrmResult SetRawCharFormat(unsigned cp, const char* grpprl, unsigned length) override;
  BrmResult PrepareForPaste() override;
  BrmResult GetAbsolutelyPositionedTabInfo(DomainType story, unsigned cp, unsigned* alignment,
                                           unsigned* position) override;

  // Text edits; positions are document positions unless said otherwise.
  BrmResult EditText(DSelection* documentRange, DSelection* storyRange, const VString* text,
                     DDataChangeMessage* message, unsigned flags) override;
  BrmResult RemoveText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, unsigned storyEnd,
                       int textboxId, DDataChangeMessage* message, unsigned flags) override;
  // Ends the change log's record and opens a linked one when the coming edit cannot continue it.
  BrmResult CheckChangeState(unsigned documentStart, unsigned documentEnd, const std::u16string* text, bool force);
  BrmResult ForceChangeState(unsigned documentStart, unsigned documentEnd) override;
  BrmResult RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed) override;
  // Carries out the deletions of dependent story text the last edit queued; or drops them.
  BrmResult PropogateEdits();
  BrmResult ClearPropogatedEdits() override;
  BrmResult IsEditTypePossible(ltn_conditional_edit_type type, bool* possible) override;

  // Tables and rows (DWordModelTableInserts.cpp): inserted mark by mark as one table-structure step.
  // A table goes at the selection's start (a paragraph split first when that is inside one), nested
  // in the cell there; rows are copies of the first or last selected row, above or below them.
  // Column commands show the unavailable message and change nothing.
  BrmResult InsertTable(unsigned rows, unsigned columns) override;
  BrmResult InsertRows(ltn_insertion_location_type location) override;
  BrmResult InsertColumns(ltn_insertion_location_type location) override;
  BrmResult DeleteColumns() override;
  // The rows the selection touches, the one a copy is made of (the first above, the last below) and
  // their table depth (0 outside tables, no rows).
  BrmResult GetSelectedRowCount(ltn_insertion_location_type location, unsigned* count, DSelection* templateRow,
                                unsigned* depth);
  // count whole rows from the one at a story position, each without its row-end mark.
  BrmResult SelectRows(unsigned storyOffset, unsigned depth, unsigned count);
  // The paragraph properties of new cells or of a new row end of cellCount cells between left and
  // right (kRowEdgeNotGiven: a page-wide row); or those of the template mark at a document
  // position (a row end made ready for a copy above or below), its characters' without revisions.
  BrmResult SetRowFormattingOverrides(unsigned depth, bool row, unsigned cellCount, int left, int right);
  BrmResult SetRowFormattingOverrides(unsigned cp, ltn_insertion_location_type location, bool rowEnd,
                                      bool takePapx, bool takeChpx);
  void ClearRowFormattingOverrides();
  // Every loaded object checks its data.

  // The format's answers to the base model's queries and edits.
  BrmResult GetFieldInformation(DomainType, unsigned, DFieldInfo*) override;
  BrmResult GetShapeInformation(DomainType, unsigned, DShapeType*) override;
  BrmResult GetTextboxRange(DomainType, unsigned, unsigned*, unsigned*) override;
  BrmResult GetTextboxRangeByOffset(DomainType, unsigned, unsigned*, unsigned*) override;
  BrmResult GetTextboxRangeByID(DomainType, int, unsigned*, unsigned*) override;
  BrmResult DoesTextboxExist(DomainType, int, bool*) override;
  BrmResult GetListManager(IListManager**) override;
  BrmResult GetFootnoteReferenceText(DomainType, unsigned, VString*) override;
  BrmResult GetFootnoteRange(DomainType, unsigned, unsigned*, unsigned*) override;
  BrmResult GetFootnoteReferenceOffset(DomainType, unsigned, unsigned*) override;
  BrmResult GetEndnoteReferenceText(DomainType, unsigned, VString*) override;
  BrmResult GetEndnoteRange(DomainType, unsigned, unsigned*, unsigned*) override;
  BrmResult GetEndnoteReferenceOffset(DomainType, unsigned, unsigned*) override;
  BrmResult GetAnnotationReferenceText(DomainType, unsigned, VString*) override;
  BrmResult GetAnnotationRange(DomainType, unsigned, unsigned*, unsigned*) override;
  BrmResult GetAnnotationReferenceOffset(DomainType, unsigned, unsigned*) override;
  BrmResult GetSymbolInfo(DomainType, unsigned, VString*, unsigned*) override;
  BrmResult VerifyData() override;
  BrmResult GetSectionProperties(unsigned, unsigned*, unsigned*, wdSmallSEP*) override;
  BrmResult InsertHyperlinkInternal(unsigned, unsigned, const VString&, bool) override;
  BrmResult RemoveHyperlinkInternal(unsigned, bool, unsigned*) override;
  BrmResult AddBookmarkInternal(unsigned, unsigned, const VString*) override;
  BrmResult RenameBookmarkInternal(unsigned, const VString*) override;
  BrmResult DeleteBookmarkInternal(unsigned) override;
  BrmResult CleanUpMarkers() override;
  BrmResult CheckPreserveAutoNumberFormatRule(const DSelection*, bool*, char**, unsigned*) override;
  BrmResult ApplyPreserveAutoNumberFormatRule(unsigned, char*, unsigned) override;
  BrmResult SetCharacterFormatSingleSelection(DCharFormat*, const DSelection*) override;
  BrmResult SetParagraphFormatSingleSelection(DParaFormat*, const DSelection*, bool, bool) override;
  BrmResult UpdateRowFormat(wdSmallTAP* row, unsigned cp, unsigned depth) override;
  // The row around cp at depth rewritten from the record: its definition sprms (boundaries, cell
  // descriptors, shading), alignment and height; one linked format change.
  BrmResult SetRowFormat(const wdSmallTAP* row, unsigned cp, unsigned depth);
  // The PAPX grpprl (istd included) of a row's row-end mark, twice: as stored and a copy to edit.
  struct RowGrpprls {
    RowGrpprls() = default;
    RowGrpprls(const RowGrpprls&) = delete;
    RowGrpprls& operator=(const RowGrpprls&) = delete;
    ~RowGrpprls();
    uint32_t fc = 0;     // of the row-end mark
    unsigned mark = 0;   // its document position
    uint8_t* stored = nullptr;
    uint8_t* copy = nullptr;
    unsigned storedLength = 0;
    unsigned length = 0;  // of the copy
  };
  BrmResult GetRowModificationGrpprls(unsigned cp, unsigned depth, RowGrpprls* row);
  // The selected cells' span in the row of the earlier of the first and last selection: left edge of
  // its first cell, right edge of the last one it reaches; the table's start (document position) and
  // depth.
  BrmResult DropColumnLines(unsigned* tableStart, unsigned* depth, int* left, int* right);
  // A column edit's undo record: the open linked change is linked on, or one is started; a column
  // change records [start, end) (document positions) as formatted.
  BrmResult LinkColumnChange(DataChangeType kind, unsigned start, unsigned end);
  BrmResult PrepareAutoNumberFormat(unsigned short, bool, unsigned char, bool, DParaFormat*) override;
  BrmResult CreateListDefinition(IListFormat*, unsigned*) override;
  BrmResult CompleteListFormat(IListFormat* format) override;
  BrmResult ClearInsertionPointFormatting() override;
  BrmResult ModelSpecificSave(VFile* file, unsigned char inPlace, unsigned* check) override;
  // A fresh model opens the written copy (an encrypted one, whose password is not kept, is not checked).
  BrmResult CheckSavedCopy(VFile* written) override;
  // The paragraph [start, end) given a PAPX grpprl (istd included) as a linked format change.
  BrmResult ApplyPapxGrpprlAsLinkedChange(int textboxId, unsigned start, unsigned end, const uint8_t* grpprl,
                                          uint32_t length, bool* applied);
  // One character given a grpprl as a linked format change; applied stays false when it has it already.
  BrmResult ApplyChpxGrpprlAsLinkedChange(int textboxId, unsigned cp, const uint8_t* grpprl, uint32_t length,
                                          bool* applied);
  // A field's marks (story offsets; kNoFieldMark for one that is missing) made special characters.
  static constexpr unsigned kNoFieldMark = 0x7FFE7FFE;
  BrmResult FormatFieldDefinitionAsLinkedChange(unsigned begin, unsigned separator, unsigned end);
  // The ranges a story is divided into, in its own positions: the header stories, the note or
  // comment texts, the text boxes of the main text; for the main story the sections (main-text
  // positions). Null for the others or before a document is loaded.
  const DRangePlex* GetEntryRanges(DomainType story) const;

 private:
  // The tracked-change plexes' data ranges, kept by the save state across a suspension.
  class NonWordFibInfo final : public INonWordFibInfoProvider {
   public:
    explicit NonWordFibInfo(DFib* fib) : fib(fib) {}
    uint32_t GetDataPos(NonWordPlexTypes type) override;
    uint32_t GetDataLength(NonWordPlexTypes type) override;
    void SetDataPos(NonWordPlexTypes type, uint32_t value) override;
    void SetDataLength(NonWordPlexTypes type, uint32_t value) override;

   private:
    static uint32_t Kind(NonWordPlexTypes type);
    DFib* fib;
  };

  // What the sprm engine asks of this document.
  class SprmInfo final : public ISprmInfoProvider {
   public:
    explicit SprmInfo(DWordModel* model) : model(model) {}
    // A document without a "Data" stream gets an empty one (saved with the document).
    IBrmShiftStream* CreateDataStream() override;
    IBrmShiftStream* GetDataStream() override;
    unsigned GetMaxILfo() override;
    unsigned GetMaxStyleIndex() override;
    BrmResult FindFont(VString* name, unsigned int* index) override;
    unsigned GetIstdFromStyleIndex(unsigned int index) override { return model->GetIstdFromStyleIndex(index); }

   private:
    DWordModel* model;
  };

  // What list formats ask of this document: formats from level grpprls and back.
  class ListInfo final : public IListInfoProvider {
   public:
    explicit ListInfo(DWordModel* model) : model(model) {}
    BrmResult CreateParaFormat(const uint8_t* grpprl, uint32_t length, DParaFormat* format) override;
    BrmResult CreateCharFormat(const uint8_t* grpprl, uint32_t length, DCharFormat* format) override;
    BrmResult CreateChpx(const DCharFormat* format, uint8_t* buffer, uint32_t* length) override;
    BrmResult CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) override;

   private:
    DWordModel* model;
  };

  // Text edits' steps.
  struct ParagraphMergeRule {
    bool applies = false;
    std::vector<uint8_t> grpprl;  // the first paragraph's PAPX, istd included
    bool firstEndsInnerCell = false;
  };
  BrmResult MarkEndsInnerCell(unsigned cp, bool* endsCell);
  BrmResult CheckEditRanges(const DSelection& document, const DSelection& story);
  BrmResult AddText(unsigned documentCp, unsigned documentEnd, unsigned storyCp, int textboxId,
                    unsigned characterBaseFc, unsigned paragraphBaseFc, std::u16string* text,
                    DDataChangeMessage* message);
  // wdmErrBadTableDefinition when a removal leaving a table (or entering one) would cut a row.
  BrmResult CheckRowsWholeAtTableEdges(const DSelection& document);
  // A non-empty selection removed as plain text, across paragraphs or cell by cell.
  BrmResult RemoveSelection(const DSelection& document, const DSelection& story, bool hasText, int textboxId,
                            DDataChangeMessage* message, unsigned flags, uint32_t* paragraphBase);
  BrmResult FilePositionOf(uint32_t cp, uint32_t* fc);
  // The text ranges of the notes of a note story, or null.
  DRangePlex* NoteTextsOf(DomainType story) const;
  // The footnote, endnote and comment reference plexes (document positions) that every edit shifts.
  std::array<DPointPlex*, 3> NoteReferencePlexes() const;
  BrmResult ParagraphBaseFc(uint32_t cp, uint32_t* fc);
  BrmResult CharacterBaseFc(const DSelection& range, uint32_t* fc);
  BrmResult ReadGrpprlAt(DPx* pages, uint32_t cp, uint8_t* grpprl, uint32_t capacity, uint32_t* length);
  BrmResult CheckParaMerge(const DSelection& range, DDataChangeMessage* message);
  BrmResult CheckParaMergeExceptionRule(const DSelection& range, ParagraphMergeRule* rule);
  BrmResult ApplyParaMergeExceptionRule(unsigned cp, int textboxId, const ParagraphMergeRule& rule, bool* applied);
  BrmResult RegenerateLvcEntry(uint32_t cp);
  BrmResult InsertTableMark(unsigned* cp, const VString& mark, unsigned flags);
  BrmResult FinishTableEdit(BrmResult rc);
  BrmResult ReadRowSprms(const RowGrpprls& row, std::vector<uint8_t>* work, unsigned* length);
  // Every paragraph's references into the data stream name whole records there; else
  // wdmErrMissingHugePapx (or the stream's error).
  BrmResult VerifyDataStreamReferences();
  BrmResult WriteRowGrpprl(const RowGrpprls& row, const uint8_t* old, unsigned oldLength, const uint8_t* grpprl,
                           unsigned length);
  BrmResult FormatCharacterRuns(const DSelection& ordered, uint8_t* old, uint8_t* merged,
                                const std::function<BrmResult(uint32_t, unsigned*)>& mergeRun);
 public:
  BrmResult FormatFieldDefinitionAsLinkedChange(const unsigned* marks, unsigned count);
 private:
  BrmResult CheckAutoNumberFormatInsertion(unsigned cp, unsigned count, DDataChangeMessage* message);
  BrmResult UpdateSubdocMarker();

  // Pictures (DWordModelGraphic.cpp). The picture header at the "Data" copy's position, which is left
  // after it. The header word of the blip that the records behind a header lead to, the copy left on
  // the blip's length (0 when the records lead to none). The picture's format and the stream over its
  // bytes from the blip at the position of the copy that holds it: the main copy for a floating
  // picture (whose picf is null), the "Data" copy for an inline one.
  BrmResult GetGraphicHeader(wdPICF* picf);
  BrmResult SkipToInlineGraphic(uint32_t* headerWord, const wdPICF& picf);
  BrmResult IdentifyGraphicData(bool floating, const wdPICF* picf, GraphicType* graphic);
  BrmResult FindInlineGraphic(unsigned cp, GraphicType* graphic);
  BrmResult FindFloatingGraphic(DomainType story, unsigned cp, GraphicType* graphic);
  // The kind of a picture character (special character 1) at cp of story: a picture, a zero-width
  // character when no picture can be found there, nothing for an uncompressed one.
  DCharType CheckPictureMarker(DomainType story, unsigned cp);

  // The steps of the working-file decision.
  BrmResult FlattenStreams() override;
  BrmResult UnsuspendStreams() override;
  BrmResult RecoverFromDataError(uint32_t* openFlags) override;

  // Saving the stream copies into a compound file (DWordModelSave.cpp).
  const char* TableStreamName() const;
  // wdmErrLowStorageCannotSave when the streams grow by more than the free space less 1024 bytes.
  BrmResult PerformLowStorageSaveCheck(DHandleStruct* root, VFile* file);
  // Adds a copy to the storage as the named stream, encrypted under savingKey for a protected document.
  BrmResult WrapStream(DHandleStruct* root, const char* name, DStream* copy);
  // A protected document's next version gets a key of its own (fresh salt and verifier).
  BrmResult PrepareSaveKey();
  void DocumentSaved() override;

  // The copies made afresh from the document; the data copy only when withData.
  BrmResult FlattenCopies(bool withData);
  // Recovery (DWordModelSaveRecovery.cpp): the bytes the edits appended to the main stream copy
  // go into "recovery.brm" (when there are any) and the copies are made again from the document;
  // a data copy the edits appended to is kept as it is.
  BrmResult FlattenStreamsForRecovery(uint32_t* mainSize, VFile* recovery, bool* haveRecovery);

  void CloseStorage();
  void UnregisterListeners();
  BrmResult LoadFields(DataLoadParams* params);
  BrmResult LoadSections(DataLoadParams* params);
  // The tracked-change plexes, once the text is checked: loaded when the working copy holds them,
  // otherwise built from the revision marks of the character runs.
  BrmResult LoadTrackChangePlexes();
  BrmResult FindMarkedRuns(std::vector<word_model_track_changes::MarkedRun>* runs);
  uint32_t TotalTextCount() const;
  BrmResult BuildParagraphCache();
  bool ParagraphCacheUsable() const;
  DCharType SpecialCharType(DomainType story, uint32_t documentCp, unsigned short code, const wdSmallCHP& chp) const;
  // Notes and comments: the text plexes (story offsets) and their references (document positions).
  BrmResult LoadNotes(DataLoadParams* params);
  struct NoteObjects {
    DomainType story;
    DPointPlex* references;
    DRangePlex* texts;
  };
  NoteObjects Notes(DomainType noteStory) const;
  bool HasReferenceAt(const DPointPlex* references, uint32_t documentCp) const;
  // An anchor of a floating shape at documentCp of the main or header story.
  bool HasShapeAt(DomainType story, uint32_t documentCp) const;
  // The index of the note or comment at cp of story: from its text in the note story, else from its
  // reference there.
  BrmResult NoteIndexAt(DomainType story, unsigned cp, DomainType noteStory, uint32_t* index);
  BrmResult NoteRange(DomainType story, unsigned cp, DomainType noteStory, unsigned* start, unsigned* end);
  BrmResult NoteReferenceOffset(DomainType story, unsigned cp, DomainType noteStory, unsigned* offset);
  BrmResult NoteNumberText(DomainType story, unsigned cp, DomainType noteStory, VString* text);
  void FormatRange(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end, bool* displayable,
                   unsigned* reasons);
  // The paragraph's first CP: the start of the paragraph run holding cp, followed back over pieces.
  BrmResult ParagraphStartCP(uint32_t cp, uint32_t* start);
  // The paragraph around cp from the paragraph and cell marks of the text alone.
  BrmResult ParagraphByMarks(uint32_t cp, uint32_t* start, uint32_t* end);
  // The piece of cp and cp's file position.
  // generalErrInvalidParameter for depth 0 or a position in text shallower than the depth.
  BrmResult CheckTableDepthAt(unsigned cp, unsigned depth);
  bool IsRowMarkAt(uint32_t paragraph, unsigned depth) const;
  // The paragraph's range, and whether it ends a cell of that depth.
  BrmResult EndsCellAt(uint32_t paragraph, unsigned depth, uint32_t* first, uint32_t* end, bool* endsCell);
  BrmResult PieceOf(uint32_t cp, uint32_t* firstCp, uint32_t* endCp, wdPCD* pcd, uint32_t* fc);
  // The field state at the nearest field mark before cp (or at cp): whether cp is a mark itself,
  // and the range [*start, *end) around cp that no mark splits, with its displayability and reason.
  BrmResult FieldRange(DomainType story, uint32_t cp, uint32_t storyEnd, uint32_t* start, uint32_t* end,
                       bool* displayable, unsigned* reasons);
  // The characters of [documentStart, documentStart + count) piece by piece.
  BrmResult ReadDocumentText(uint32_t documentStart, uint32_t count, std::u16string* out);

  // The compound file, open from OpenModelSpecificFile to the end of the opening.
  VFile compoundFile;
  DHandleStruct* storage = nullptr;
  unsigned char tableStream = 0;
  bool hasData = false;
  DocStreamCopies copies;
  bool flattening = false;  // the copies of this open are being made afresh
  // While the working files are opened, the identity being decided; the steps name files by it.
  DocIdentity* opening = nullptr;
  const char* IdText() const;
  DFib* fib = nullptr;
  DDocEncryption encryption;
  // The key of the version being saved; the document's key once that version is the document.
  DDocEncryption savingKey;
  SprmInfo sprmInfo{this};
  ListInfo listInfo{this};
  NonWordFibInfo* nonWordFibInfo = nullptr;
  DDataMessenger* messenger = nullptr;
  DDeleteQueue* deleteQueue = nullptr;
  ModelListeners modelListeners;
  // Kept for the objects that hold on to the load context.
  DataLoadParams loadParams;
  DDataObject* objects[kObjectCount] = {};
  DWordState* wordState = nullptr;
  DPieceTable* pieceTable = nullptr;
  DTextObject* textObject = nullptr;
  DDop* dop = nullptr;
  DLvc* paragraphCache = nullptr;
  DChpx* characterPages = nullptr;
  DPapx* paragraphPages = nullptr;
  DLvcx* levelPages = nullptr;
  DFld* fields[kStoryCount] = {};
  DBkmkMgr* bookmarks = nullptr;
  DFndRef* footnoteReferences = nullptr;
  DAndRef* commentReferences = nullptr;
  DFndRef* endnoteReferences = nullptr;
  DRangePlex* footnoteTexts = nullptr;
  DRangePlex* endnoteTexts = nullptr;
  DRangePlex* commentTexts = nullptr;
  DShapeMgr* shapes = nullptr;
  DSed* sections = nullptr;
  DHdd* headerStories = nullptr;
  DLst* listDefinitions = nullptr;
  DLvl* listLevels = nullptr;
  DLfo* listOverrides = nullptr;
  // Field state of the current story's field plex after mark fieldStateIndex - 1: one entry per open
  // field, true while its code runs (before its separator). Sequential display queries continue it.
  DomainType fieldStateStory = kDomainNone;
  uint32_t fieldStateIndex = 0;
  std::vector<bool> fieldState;
  DStsh* styleSheet = nullptr;
  DSttbfffn* fontTable = nullptr;
  DSttbf* listNames = nullptr;
  DSttbfRMark* authors = nullptr;
  DTrackInsertPlex* trackInsertions = nullptr;
  DTrackDeletePlex* trackDeletions = nullptr;

  // Text cache: story range [textCacheStart, textCacheEnd) of textCacheStory, as UTF-16.
  DomainType textCacheStory = kDomainMain;
  uint32_t textCacheStart = kCacheEmpty;
  uint32_t textCacheEnd = kCacheEmpty;
  char16_t textCache[kTextCacheBytes / 2] = {};
  // Character and paragraph caches: document ranges and their records.
  uint32_t charCacheStart = kCacheEmpty;
  uint32_t charCacheEnd = kCacheEmpty;
  wdSmallCHP charCache;
  uint32_t paraCacheStart = kCacheEmpty;
  uint32_t paraCacheEnd = kCacheEmpty;
  wdSmallPAP paraCache;
  // Display cache.
  DomainType displayCacheStory = kDomainMain;
  uint32_t displayCacheStart = kCacheEmpty;
  uint32_t displayCacheEnd = kCacheEmpty;
  bool displayCacheFlag = false;
  unsigned displayCacheReasons = 0;
};

}  // namespace lettrino
