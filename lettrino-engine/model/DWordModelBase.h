// The format-independent word model: implements the read side and the document operations once, and
// asks the format model (the binary or the XML one) through its pure operations for whatever
// depends on the file format. This share holds the change log and linked changes, the selection
// set with its notifications and change files, the data-change broadcast, and undo and redo.
#pragma once

#include <cstdint>
#include <string>

#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/model/FindReplaceState.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/SpellCheckState.h"
#include "lettrino-engine/store/format/Revision.h"
#include "package/docprops/DocProps.h"
#include "platform/core/ITimerManager.h"

class IMessage;

namespace lettrino {

struct BasicAutoNumberData;
struct wdLVLF;
class DBkmkMgr;
class DDataChangeMessage;
class DDataMessenger;
class DDeleteQueue;
class DDomainManager;
class DGenericChange;
class DLvc;
class DPointPlex;
class DSelectionChange;
class DSelectionManager;
class DSttbfRMark;
class DTrackChangePlex;
class DWordState;
class IFib;
struct DataChange;

class DWordModelBase : public IModel {
 public:
  DWordModelBase();
  ~DWordModelBase() override;
  DWordModelBase(const DWordModelBase&) = delete;
  DWordModelBase& operator=(const DWordModelBase&) = delete;

  BrmResult GetTotalNumChars(unsigned* count) const override;
  BrmResult GetDataRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                         DDataType* type) override;
  BrmResult GetCharacterFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) override;
  BrmResult GetParagraphFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) override;
  BrmResult GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) override;
  BrmResult GetVisibleWordBounds(DomainType story, unsigned cp, bool forward, unsigned* start, unsigned* end) override;
  BrmResult GetRowFormat(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end,
                         wdSmallTAP* tap) override;
  BrmResult GetCellRange(DomainType story, unsigned cp, unsigned depth, unsigned* start, unsigned* end) override;
  BrmResult GetCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned* index) override;
  BrmResult GetCellRangeFromCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned index, unsigned* start,
                                      unsigned* end) override;
  BrmResult GetSectionProperties(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                 wdSmallSEP* sep) override;
  BrmResult GetBookmarkRange(unsigned index, DomainType* story, unsigned* start, unsigned* end) override;
  BrmResult ScanForFieldType(DomainType story, unsigned start, unsigned end, uint32_t fieldType, unsigned* cp) override;
  BrmResult GetSelection(DomainType story, unsigned* count, const DSelection** selections) override;
  BrmResult GetSelectionDomain(DomainType* story) override;
  BrmResult GetMultiFindResults(DVector<ltn_find_result>** results) override;
  BrmResult GetAutoNumber(DomainType story, unsigned cp, VString* text, unsigned* alignment, unsigned* follow,
                          signed char* numberFormat, VString* levelText) override;
  BrmResult IsMatchingListAbove(const IListFormat* format, IListManager* manager,
                                unsigned short* listOverride) override;
  BrmResult GetRevision(DomainType story, unsigned cp, Revision* revision) override;
  BrmResult GetCurrentRevision(Revision* revision) override;
  BrmResult HasTrackedChange(bool* tracked) override;
  BrmResult GetDomainAndCharRangeOfRevision(const Revision& revision, DomainType* story, unsigned* start,
                                            unsigned* end) override;
  BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* password2,
                     const IOpenFileParams* params, unsigned* openFlags) override;
  BrmResult CloseFile() override;
  BrmResult SuspendFile(const IViewSuspender* suspender) override;
  BrmResult UnsuspendFile(VFile* file, IPlatformExtender* extender, const ltn_file_signature& signature,
                          IViewSuspender* suspender, ltn_data_recovery_preference preference, VString* password,
                          bool* reopenedFresh, bool* needsSave) override;
  BrmResult CloseSuspendedFile(IPlatformExtender* extender, const ltn_file_signature& signature,
                               bool keepLeak) override;
  BrmResult GetFileEdited(bool* edited) override;
  BrmResult GetFileSignature(ltn_file_signature* signature) override;
  VFile* GetFile() override;
  BrmResult Repoint(const VFile* file) override;
  BrmResult GetDisplayableSelectedText(VString* text) override;
  BrmResult GetCharacterFormat(DomainType story, DCharFormat* format) override;
  BrmResult GetParagraphFormat(DomainType story, DParaFormat* format) override;
  BrmResult GetSectionFormat(DomainType story, DSectionFormat* format) override;
  BrmResult GetAutoNumberFormat(IListFormat** format, bool* indeterminate, bool* listStart) override;
  BrmResult GetSelectedListLevels(bool* levels) override;
  BrmResult GetNumBookmarks(unsigned* count) override;
  BrmResult GetBookmarkName(unsigned index, VString* name) override;
  BrmResult SelectBookmark(unsigned index) override;
  BrmResult GetWordCount(WordCountInfo* info) override;
  BrmResult Copy(DVector<CoreClipboard>* clipboard) override;
  ISelectionChanger* GetSelectionChanger() override;
  BrmResult GetDocProperties(doc_props_t* properties) override;
  BrmResult ScanForTable(bool* found) override;
  BrmResult ClearStyles() override;
  BrmResult SaveFile() override;
  BrmResult SaveFileAs(VFile* file, bool deleteOld) override;
  BrmResult CopyFileAs(VFile* file) override;
  BrmResult SetText(const VString* text, unsigned flags) override;
  BrmResult DeleteTable() override;
  BrmResult DeleteRows() override;
  BrmResult SetCharacterFormat(DCharFormat* format) override;
  BrmResult SetParagraphFormat(DParaFormat* format) override;
  BrmResult SetAutoNumberFormat(IListFormat* format, IListManager* manager, bool apply) override;
  // Puts the paragraphs of the list of the paragraph at a document position, from that paragraph
  // (kFromListStart: from its list's first paragraph) to the end of its story, into a list override,
  // each keeping its level; covered is the story range touched. Writes into the open change.
  static constexpr unsigned kFromListStart = 4;
  BrmResult SetListFormatByParagraph(unsigned position, unsigned short listOverride, unsigned flags,
                                     DSelection* covered);
  // Takes the paragraph at a document position and the one after it out of their list (the return
  // key on an empty list paragraph). Writes into the open change.
  BrmResult ApplyClearAutoNumberRule(unsigned position);
  BrmResult IncreaseIndent() override;
  BrmResult DecreaseIndent() override;
  BrmResult IsValidBookmarkName(const VString* name, bool* valid, bool* used) override;
  BrmResult AddBookmark(const VString* name) override;
  BrmResult RenameBookmark(unsigned index, const VString* name) override;
  BrmResult DeleteBookmark(unsigned index) override;
  BrmResult GetHyperlink(VString* address, VString* text, unsigned* status) override;
  BrmResult SetHyperlink(const VString* address, const VString* text) override;
  BrmResult RemoveHyperlink() override;
  BrmResult Cut(DVector<CoreClipboard>* clipboard) override;
  BrmResult Paste(const CoreClipboard* clipboard) override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult BeginSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) override;
  BrmResult ContinueSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result) override;
  BrmResult EndSpellCheck() override;
  BrmResult BeginSpellCheck() override;
  BrmResult SpellCheckGetNextWord(ltn_spell_check_result* result, VString** word, ltn_find_result* found) override;
  BrmResult CorrectWord(VString* word) override;
  BrmResult SpellCheckSelectWord() override;
  BrmResult InitializeFindReplace(unsigned start, unsigned flags) override;
  BrmResult SetFindReplaceParameters(const VString* find, const VString* replace, unsigned flags) override;
  BrmResult FindNext(unsigned* status) override;
  BrmResult Replace(unsigned* status) override;
  BrmResult ReplaceAll(unsigned* status, unsigned* count) override;
  bool IsFindReplaceInitialized() override;
  BrmResult GetDefaultFindString(VString* text) override;
  BrmResult Find(const VString& text, unsigned flags, IFindCallback* callback, unsigned* status) override;
  BrmResult FindNext(unsigned flags, IFindCallback* callback, unsigned* status) override;
  BrmResult Replace(const VString& find, VString& replace, unsigned flags, IFindCallback* callback,
                    unsigned* status) override;
  BrmResult ReplaceAll(const VString& find, VString& replace, unsigned flags, IFindCallback* callback, unsigned* count,
                       unsigned* status) override;
  BrmResult EndFindReplace() override;
  BrmResult MultiFind(const VString& text, DomainType story, unsigned* start, unsigned* end, ltn_find_result** results,
                      unsigned* count) override;
  BrmResult EndMultiFind() override;
  BrmResult GetNextRevision(Revision* revision) override;
  BrmResult GetPreviousRevision(Revision* revision) override;
  BrmResult ShowRevision(const Revision& revision) override;
  BrmResult SetShowTrackDeletions(bool show) override;
  BrmResult SetPredictiveTextMode(bool on) override;
  BrmResult SetLTNLocale(LTNLocale* locale) override;
  // Operations of the format models.
  virtual BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections,
                                 SelectionSourceType source, unsigned visibleStart, unsigned visibleEnd);
  virtual BrmResult GetStyleIndexFromIstd(unsigned istd, unsigned* index) = 0;
  virtual unsigned GetIstdFromStyleIndex(unsigned index) = 0;
  virtual BrmResult InitModelSpecificData() = 0;
  virtual BrmResult OpenModelSpecificFile(VFile* file, unsigned* protection, unsigned* openFlags, VString* password,
                                          VString* password2) = 0;
  virtual BrmResult AreRequiredTempFilesPresent(IPlatformExtender* extender, bool* present) = 0;
  virtual BrmResult PurgeTempFiles(bool leak) = 0;
  virtual BrmResult CheckProtection(VFile* file, unsigned* protection) = 0;
  virtual BrmResult CheckPassword(VString* password) = 0;
  virtual BrmResult OpenWorkingFiles(unsigned* resumeChange, unsigned* openFlags, bool* newFiles) = 0;
  virtual BrmResult CloseWorkingFiles(bool remove) = 0;
  virtual BrmResult CreateFib(IFib** fib) = 0;
  virtual BrmResult LoadFileObjects(unsigned resumeChange, bool newFiles) = 0;
  virtual BrmResult InitMessagingObjects() = 0;
  virtual BrmResult ConcludeModelSpecificFileOpening(unsigned resumeChange, bool newFiles) = 0;
  virtual BrmResult SetDataDomain(DomainType story) = 0;
  virtual BrmResult PeekText(unsigned cp, unsigned short* character, bool documentPosition) = 0;
  virtual BrmResult IsEndOfCell(unsigned cp, bool* endOfCell) = 0;
  virtual BrmResult GetRawCharFormat(unsigned cp, char* grpprl, unsigned* length) = 0;
  virtual BrmResult SetRawCharFormat(unsigned cp, const char* grpprl, unsigned length) = 0;
  virtual BrmResult GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) = 0;
  virtual BrmResult GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) = 0;
  virtual BrmResult GetSectionProperties(unsigned cp, unsigned* start, unsigned* end, wdSmallSEP* sep) = 0;
  virtual BrmResult GetRowFormat(unsigned cp, unsigned depth, unsigned* start, unsigned* end, wdSmallTAP* tap) = 0;
  virtual BrmResult GetCellRange(unsigned cp, unsigned depth, unsigned* start, unsigned* end) = 0;
  // The level as it applies to paragraphs of the list override: its header, its number text (a new
  // array the caller frees with delete[], when asked) and whether the override sets its start.
  virtual BrmResult GetFullLevelData(unsigned listOverride, unsigned level, wdLVLF* lvlf, uint16_t** text,
                                     uint16_t* textLength, bool* startOverridden) = 0;
  virtual BrmResult GetBasicLevelData(unsigned listOverride, unsigned level, BasicAutoNumberData* data) = 0;
  virtual BrmResult GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* restartAfter) = 0;
  virtual BrmResult SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) = 0;
  virtual BrmResult GetWordStatePointer(DWordState** state) = 0;
  virtual BrmResult GetDataMessengerPointer(DDataMessenger** messenger) = 0;
  virtual BrmResult GetFibPointer(IFib** fib) = 0;
  virtual BrmResult GetLvcPointer(DLvc** lvc) = 0;
  virtual BrmResult GetBookmarkManagerPointer(DBkmkMgr** manager) = 0;
  // The tracked-insertion and tracked-deletion plexes and the revision-author table of the open
  // document, null while none is loaded; each output may be null.
  virtual BrmResult GetRevisionObjects(DTrackChangePlex** insertions, DTrackChangePlex** deletions,
                                       DSttbfRMark** authors) = 0;
  virtual BrmResult InsertHyperlinkInternal(unsigned start, unsigned end, const VString& address, bool look) = 0;
  virtual BrmResult RemoveHyperlinkInternal(unsigned fieldPosition, bool resetLook, unsigned* removed) = 0;
  virtual BrmResult AddBookmarkInternal(unsigned start, unsigned end, const VString* name) = 0;
  virtual BrmResult RenameBookmarkInternal(unsigned index, const VString* name) = 0;
  virtual BrmResult DeleteBookmarkInternal(unsigned index) = 0;
  virtual BrmResult SaveChangesToFile(VFile* file);
  virtual BrmResult ModelSpecificSave(VFile* file, unsigned char inPlace, unsigned* check) = 0;
  // Whether the file a save wrote opens again, before it replaces anything; a format whose copies are
  // not checked answers NO_ERROR.
  virtual BrmResult CheckSavedCopy(VFile* written) {
    (void)written;
    return NO_ERROR;
  }
  virtual BrmResult CleanUpMarkers() = 0;
  // The version just written is now the document (a save in place or a save as, not a copy).
  virtual void DocumentSaved() {}
  virtual BrmResult ClearCachesAfterUndo() = 0;
  virtual BrmResult ClearPropogatedEdits() = 0;
  virtual BrmResult EditText(DSelection* documentRange, DSelection* storyRange, const VString* text,
                             DDataChangeMessage* message, unsigned flags) = 0;
  virtual BrmResult RemoveText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, unsigned storyEnd,
                               int textboxId, DDataChangeMessage* message, unsigned flags) = 0;
  virtual BrmResult CheckPreserveAutoNumberFormatRule(const DSelection* selection, bool* applies, char** data,
                                                      unsigned* length) = 0;
  virtual BrmResult ApplyPreserveAutoNumberFormatRule(unsigned position, char* data, unsigned length) = 0;
  virtual BrmResult SetCharacterFormatSingleSelection(DCharFormat* format, const DSelection* range) = 0;
  virtual BrmResult SetParagraphFormatSingleSelection(DParaFormat* format, const DSelection* range, bool rebuild,
                                                      bool leaveTable) = 0;
  virtual BrmResult UpdateRowFormat(wdSmallTAP* row, unsigned cp, unsigned depth) = 0;
  virtual BrmResult GetFollowStyle(unsigned short istd, unsigned* follow) = 0;
  virtual BrmResult PrepareAutoNumberFormat(unsigned short listOverride, bool markList, unsigned char level,
                                            bool markLevel, DParaFormat* format) = 0;
  virtual BrmResult CreateListDefinition(IListFormat* format, unsigned* listOverride) = 0;
  // Gives a list format the level properties a new list definition of it would be written with, so
  // that it compares equal to a list made from it before.
  virtual BrmResult CompleteListFormat(IListFormat* format) {
    (void)format;
    return NO_ERROR;
  }
  virtual BrmResult PrepareForPaste() = 0;
  virtual BrmResult GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) = 0;
  virtual BrmResult ClearInsertionPointFormatting() = 0;
  virtual BrmResult GetCharacterRun(DomainType story, unsigned cp, DRange* run) = 0;
  virtual BrmResult UnloadFileObjects(bool remove);
  virtual BrmResult GetFibTotalTextCount(unsigned* count) const = 0;
  // The timer manager's call: the autosave timer's ends the open change and checks storage; any
  // other id is ignored.
  void TimerCallback(unsigned timerId, void* data);
  static constexpr unsigned kNoTimer = 0x7FFE7FFE;
  unsigned GetAutoSaveTimerId() const { return autoSaveTimer; }

  // The document position whose character format stands for [start, end): its start, or for an
  // insertion point the character before it unless it opens its paragraph.
  BrmResult GetCharacterFormatBase(unsigned start, unsigned end, unsigned* position);

  // The field at or around a document position: its type (the begin mark's second byte), begin,
  // separator and end marks and whether it is nested in another's result. Outputs may be null; a
  // position in no complete field reports kFieldNotFound for every part.
  static constexpr uint32_t kFieldNotFound = 0x7FFE7FFE;
  BrmResult LocateField(uint32_t cp, uint32_t* type, uint32_t* begin, uint32_t* separator, uint32_t* end,
                        bool* nested);
  // The outermost field around story position cp of the story: from the field around cp outward
  // while the one found is nested, never before the story's start; [begin mark, end mark + 1) in
  // story positions. No field found leaves start and end as they are. The story is made current.
  BrmResult OutermostFieldRange(DomainType story, uint32_t cp, unsigned* start, unsigned* end);
  // The field plex of a story; null when the story has none.
  virtual BrmResult GetFieldPlex(DomainType story, DPointPlex** plex) = 0;

  // Edit flags of EditText and RemoveText.
  static constexpr unsigned kEditFormatBase = 0x1;
  static constexpr unsigned kEditTableOverride = 0x4;  // table flags 3, plain mode, depth lowered by one
  static constexpr unsigned kEditInternal = 0x8;       // no propagation of dependent deletions afterwards
  static constexpr unsigned kEditKeepSelection = 0x10;
  // The removal takes whole header blocks of sections that went: the header descriptors are removed
  // after it by the blocks (RemoveSectionHeaders), not moved with the text.
  static constexpr unsigned kEditHeaderBlocks = 0x20;
  // How a range over tables is deleted, and what GetTableSelectionInformation found about it.
  static constexpr unsigned kDeletePlain = 0;
  static constexpr unsigned kDeleteParagraphs = 1;
  static constexpr unsigned kDeleteCells = 2;
  static constexpr unsigned kTableStartsInside = 0x01;
  static constexpr unsigned kTableEndsInside = 0x02;
  static constexpr unsigned kTableHoldsEnd = 0x04;
  static constexpr unsigned kTableInFirstCell = 0x08;
  static constexpr unsigned kTableDepthsDiffer = 0x10;
  // Document positions; each output may be null.
  BrmResult GetTableSelectionInformation(unsigned start, unsigned end, unsigned* mode, unsigned* depth,
                                         unsigned* flags);
  // The text of the cell at cp (its mark kept), cut to range, removed; the range removed reported.
  BrmResult RemoveCellText(unsigned cp, const DSelection& range, unsigned depth, int textboxId,
                           DDataChangeMessage* message, unsigned flags, unsigned* start, unsigned* end);
  // Empties the cells of a selection over cells from the last one back, their marks kept.
  BrmResult RemoveCellsBackward(const DSelection& document, unsigned depth, int textboxId,
                                DDataChangeMessage* message, unsigned flags);
  // Before a deletion over tables (its table flags and depth): a row left before the range loses the
  // vertical merges it starts; a row left after it turns the merges it continues into starts where
  // the row below still continues them, and drops them elsewhere. Rows changed are written back.
  BrmResult CheckVerticallyMergedCells(const DSelection& document, unsigned flags, unsigned depth);
  BrmResult CheckVerticallyMergedCellsPrevious(unsigned cp, unsigned depth);
  BrmResult CheckVerticallyMergedCellsNext(unsigned cp, unsigned depth);
  // The cell's left and right boundaries in twips.
  BrmResult GetCellWidth(unsigned cp, unsigned depth, int* left, int* right);

  // The plain-text clipboard. The filter makes a text fit the clipboard: table, line, page and
  // column marks become paragraph marks, other control characters underscores; at a known story
  // position (kPositionNotSet when none) the document's special characters in U+0021..U+0029
  // become underscores too.
  BrmResult FilterClipboardBuffer(std::u16string* text, DomainType story, uint32_t position);
  // Writes the displayed text of every selection, in the traversal's direction, at the file's
  // position (UTF-16LE, no byte-order mark).
  BrmResult CopyPlainText(VFile* file, DSelectionManager::TraversalDirection direction);
  // Writes every selection as rich text from the file's start: a group per displayed piece of equal
  // paragraph and character format. Nothing displayed leaves the file empty.
  BrmResult CopyRTF(VFile* file, DSelectionManager::TraversalDirection direction);
  // Pastes the open file's text in place of the earliest selection, in pieces of 511 units, as
  // one linked change; the caret ends after the text.
  BrmResult PastePlainText(VFile* file);
  // Pastes the open file's rich text in place of the earliest selection as one linked change: its
  // text with the formats of its runs and paragraphs; the caret ends after the text. A file with no
  // text deletes a selected range. Cancelled from the progress, the paste is undone.
  BrmResult PasteRTF(VFile* file);
  // The earliest selection kept inside the story and short of its last paragraph mark.
  DSelection PasteTarget() const;
  // Text entry: the two roads of SetText, the caret widened by the character a deletion removes,
  // and the rules of the return key (each check on the selection's document range, each rule
  // applied at a document position).
  BrmResult SetTextSingleSelection(const VString* text, unsigned flags, BrmResult* broadcast);
  BrmResult SetTextMultipleSelection(const VString* text, BrmResult* broadcast);
  BrmResult CreateBackspaceSelection(DSelection* documentRange, DSelection* selection, bool forwards, bool* moved);
  BrmResult CheckTableStartRule(const DSelection& documentRange, bool* applies);
  BrmResult ApplyTableStartRule(unsigned position);
  BrmResult CheckFollowStyleRule(const DSelection& documentRange, bool* applies);
  BrmResult FollowStyle(unsigned position);
  BrmResult CheckClearAutoNumberRule(const DSelection& documentRange, bool* applies);
  // Tab and shift-tab (SetText flags 0x20, 0x40) inside a table: the next or previous cell's text
  // becomes the selection; nothing moves past the table's ends.
  BrmResult HandleTableTabNavigation(const DSelection& documentRange, unsigned flags);
  // Whether the application is in its normal edit mode (tab types, indents and adds rows).
  bool InNormalEditMode() const;
  // Asks the views to bring the selection into view.
  BrmResult BroadcastShowSelection();
  BrmResult AdjacentTableCell(unsigned cp, unsigned depth, bool forwards, uint32_t tableStart, uint32_t tableEnd,
                              unsigned* target, bool* none);
  BrmResult IsTabPassingOver(unsigned cp, unsigned depth, bool* passOver);
  // Format edits over the selections: each returns the story range it covered.
  BrmResult SetCharacterFormatMultipleSelection(DCharFormat* format, DSelection* covered);
  BrmResult SetParagraphFormatMultipleSelection(DParaFormat* format, DSelection* covered);
  // List edits: whether SetAutoNumberFormat changes anything and the override of a list above it
  // continues; every selected paragraph put into a list override at level 0 (0: out of lists).
  BrmResult DetermineSetAutoNumberBehavior(IListFormat* format, IListManager* manager, bool join, bool* apply,
                                           unsigned short* match);
  BrmResult SetListFormatBySelection(unsigned short listOverride, DSelection* covered);
  // When the last change of the current story reaches the end of its first paragraph and that
  // paragraph is in a list, its number is redrawn too: the redraw reaches back to the paragraph start.
  BrmResult UpdateDataChangeForAutoNumberFormat();
  // The default paragraph font over a story range; hyperlink results take the hyperlink style.
  BrmResult SetDefaultCharacterStyle(const DSelection& storyRange);
  BrmResult ClearCurrentSelectionParagraphStyle(bool keepCharacters, DSelection* covered);
  // One indent step of delta twips for every paragraph of the selections; broadcast is the result
  // of the data-change broadcast.
  BrmResult AdjustIndent(int delta, BrmResult* broadcast);

  // Hyperlink status of the selection (bits; 0 alone is one hyperlink, its begin reported).
  static constexpr unsigned kLinkOne = 0;
  static constexpr unsigned kLinkAndOthers = 1;
  static constexpr unsigned kLinkOtherField = 2;
  static constexpr unsigned kLinkNone = 4;
  static constexpr unsigned kLinkCrossesStructure = 8;
  static constexpr unsigned kLinkTextComplex = 0x10;
  static constexpr unsigned kLinkAtEntryEnd = 0x20;
  BrmResult GetHyperlinkStatusInSelection(unsigned* fieldPosition, unsigned* status);
  // More than 510 characters or a control character.
  static bool IsHyperlinkTextComplex(const VString& text);
  // The field code written at start and the end mark after end (story positions); the marks'
  // positions reported.
  BrmResult InsertHyperlinkText(unsigned start, unsigned end, const VString& address, unsigned* begin,
                                unsigned* separator, unsigned* fieldEnd);
  // The link look over a new link's result (story CPs), which becomes the selection: blue text, single
  // underline.
  BrmResult ApplyLinkLook(const DSelection& result);
  // A former link's result (document CPs), which becomes the selection, loses the link look where it
  // still has it: a mixed or single underline goes, a mixed or blue colour becomes 0.
  BrmResult ResetLinkLook(DomainType story, const DSelection& range);
  // Bookmark name flags.
  static constexpr unsigned kBookmarkHidden = 0x1;
  static constexpr unsigned kBookmarkEmptyName = 0x2;
  static constexpr unsigned kBookmarkNotShown = 0x4;
  BrmResult GetBookmarkName(unsigned index, VString* name, unsigned* flags);
  BrmResult MakeValidBookmarkName(VString* name);

  // Deletions of dependent story text a text edit queued (a note's text, a text box's story): carried
  // out as internal edits in the same undo step, or dropped.
  BrmResult PropagateDeletions(DDeleteQueue* queue);
  BrmResult DropDeletions(DDeleteQueue* queue);
  // A story range (story positions of the current story) removed as an internal edit.
  BrmResult RemoveStoryRange(uint32_t start, uint32_t end, unsigned flags = kEditInternal);
  BrmResult PropogateOne(IMessage* message);
  // After the header text of count sections' blocks from block on (removed characters) went: their
  // descriptors go too. Models without header descriptors have nothing to do.
  virtual BrmResult RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed);
  // Closes the change log's record before an edit of another place, opening a linked one.
  virtual BrmResult ForceChangeState(unsigned documentStart, unsigned documentEnd) = 0;

  // Linked changes: runs of change records that undo and redo as one step.
  BrmResult StartLinkedChange(DataChangeType kind, bool forceNew);
  BrmResult LinkChange(DataChangeType kind);
  BrmResult EndLinkedChange();
  BrmResult ConditionallyEndLinkedChange();
  // The textbox a document position of the current story lies in, or none outside the textbox story.
  BrmResult FormatTextboxId(unsigned documentCp, int* id);
  // A record of its own for a format over [start, end), unless the open one has recorded nothing yet.
  BrmResult OpenFormatRecord(unsigned start, unsigned end);
  // The answer both models give to IsEditTypePossible: undo, redo, cut and copy, table, row and page
  // break insertion, hyperlink insertion and editing.
  BrmResult EditTypePossible(ltn_conditional_edit_type type, bool* possible);
  BrmResult StartFormatEdit(uint32_t* startChange);
  BrmResult EndFormatEdit(uint32_t startChange, const DSelection& selection, bool listFormat);
  void SetRedrawRangeUpParagraphExtension(bool on);
  void SetRedrawRangeDownParagraphExtension(bool on);
  BrmResult FlushChangeFiles();

  // Selections.
  BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections, SelectionSourceType source,
                         bool userChange, unsigned visibleStart, unsigned visibleEnd);
  BrmResult BroadcastSelectionClear();
  BrmResult BroadcastUndoRedoSelection();
  BrmResult ConditionallySendCursorChangeMessage(SelectionSourceType source, bool flag);
  BrmResult IsStationaryInsertionPoint(DomainType story, unsigned count, const DSelection* selections,
                                       bool* stationary) const;
  BrmResult CreateMaintainedSelection(DSelection** copy, unsigned* count, DomainType* story) const;
  static void UpdateMaintainedSelection(DSelection* copy, unsigned count, DomainType copyStory, unsigned position,
                                        DomainType story, int delta);
  static void DestroyMaintainedSelection(DSelection* copy);
  BrmResult RestrictSelectionToSubdocumentEntry(DSelection* documentSelection, DSelection* selection);

  // Data-change messages.
  BrmResult BroadcastDataChange();
  void ExtendDataChangeToParagraphs(DataChange* last);
  BrmResult StoreDataChangeSelection(const DSelection& selection, int textboxId, DDataChangeMessage* message);
  BrmResult ConditionallyCreateDataChange(DomainType story, int textboxId, const DSelection& selection,
                                          DataChange** record);
  static void UpdateDataChangeSelection(DataChange* record, uint32_t preStart, uint32_t preEnd, uint32_t postStart,
                                        uint32_t postEnd);
  BrmResult UpdateDomainDataChangeOnUndoRedo(DomainType story);

  // The general objects every document has, made before a document loads and given the document's
  // working files by LoadGeneralChangeObjects.
  BrmResult InitGeneralObjects(IPlatformExtender* platformExtender, DDomainManager* domains);
  BrmResult LoadGeneralChangeObjects(const char* idText, unsigned resumeChange, bool newFiles);
  BrmResult UnloadGeneralChangeObjects(bool remove);
  DGenericChange* GetChangeLog() const { return changeLog; }
  IPlatformExtender* GetPlatformExtender() const { return extender; }
  DSelectionManager* GetSelectionManager() const { return selectionManager; }
  DDataChangeMessage* GetDataChangeMessage() const { return dataChangeMessage; }
  DDomainManager* GetDomainManager() const { return domainManager; }
  // The built-in style names the style sheet is loaded with; null: English.
  const LTNLocale* GetLTNLocale() const { return locale; }
  DSelectionChange* GetSelectionChangeFile(bool redoSide) const { return redoSide ? redoSelections : undoSelections; }

 protected:
  BrmResult FinishLinkEdit(DomainType story, const DSelection& before, const DSelection& after, int32_t delta);
  BrmResult FinishBookmarkEdit(DomainType story, const DSelection& range);
  DSelection DocumentRangeOf(const DSelection& storyRange) const;
  DSelection StoryRangeOf(const DSelection& documentRange) const;
  // The document range widened to the paragraphs it touches (a caret: its paragraph).
  BrmResult WholeParagraphs(const DSelection& documentRange, DSelection* paragraphs);
  BrmResult IndentParagraph(unsigned start, unsigned end, int delta, bool* changed);
  // Protection flags the format model reports while it opens the document.
  static constexpr uint32_t kProtectEncrypted = 0x1;
  static constexpr uint32_t kProtectWriteReservation = 0x2;
  static constexpr uint32_t kProtectReadOnlyRecommended = 0x100;

  // Open flags of OpenFile.
  static constexpr uint32_t kOpenWithPassword = 0x1;
  static constexpr uint32_t kOpenReopening = 0x2;
  static constexpr uint32_t kOpenRecovered = 0x8;
  // Storage at or below this many free bytes brings up the low-storage warning.
  static constexpr uint32_t kLowStorageBytes = 24999;

  // The format model calls it while it opens a protected document: an encrypted one needs its
  // password (wdmErrPasswordProtected otherwise); a write-reserved one shows the password-to-modify
  // message on a first open without a second password.
  BrmResult ReactToProtection(uint32_t protection, unsigned* openFlags, VString* password, VString* password2);
  BrmResult PerformLowStorageCheck();
  // Creates the general change objects and loads the document's objects at a change number.
  BrmResult PrepareObjectsOnOpen(unsigned resumeChange, bool newFiles);
  // Cuts the change log, the selection change files and every object's change file at their
  // current positions.
  BrmResult TruncateChangeFiles();
  // Recovery: redoes the change log's complete runs from change 0, up to the change the session had
  // reached (DWordModelBaseRecovery.cpp).
  BrmResult ReplayCompleteChanges(uint32_t reached);
  // The autosave timer: one run of three minutes, started by the first change after the last one
  // fired; its callback ends the open change so the edits reach the working files.
  static constexpr unsigned kAutoSaveInterval = 180000;
  BrmResult CreateAutoSaveTimer();
  void DestroyAutoSaveTimer();
  BrmResult AutoSave();

  // The document id text and check value that name the working files; cleared together.
  void ClearDocumentId();
  // Both from a signature (an id of 0 is refused and clears them).
  BrmResult SetDocumentId(const ltn_file_signature& signature);

  // A story position as a document position (the story made current), and a document range back
  // into the story.
  BrmResult ToDocumentPosition(DomainType story, unsigned cp, unsigned* documentCp);
  void ToStoryRange(DomainType story, unsigned* start, unsigned* end);
  // Whether the paragraph mark at a document position of the current story is displayed.
  BrmResult IsMarkDisplayable(DomainType story, unsigned documentMark, bool* displayable);
  // The format a list number starts from: that of the mark ending the paragraph at the story
  // position, without underline and small capitals.
  BrmResult GetParagraphMarkFormat(DomainType story, unsigned cp, wdSmallCHP* chp);

  // The combined selection in document positions, its story made current.
  BrmResult CombinedDocumentSelection(DSelection* document, DSelection* story);

  // Whether deleted revision text is displayed; the format model sets it from the document at open.
  bool showTrackDeletions = false;

  // The file's flush and the change files' reset, in the order saves need them.
  BrmResult FlushObjects();
  BrmResult ResetChangeFiles();

  // The document's properties as read at open, and the result of reading them.
  doc_props_t documentProperties{};
  BrmResult documentPropertiesStatus = NO_ERROR;

  // The document's own file (owned), its protection, and the identity of its working files.
  VFile* documentFile = nullptr;
  uint32_t protectionFlags = 0;
  char documentId[12] = {};
  uint32_t checkValue = 0;

  // What every format model's SetSelectionInternal does: a user's change first ends the open change,
  // or in predictive-text mode begins a new text record of it; then the set is replaced, in the
  // current story, without notifications.
  BrmResult ReplaceSelectionSet(unsigned count, const DSelection* selections, bool userChange);

 private:
  class AutoSaveCallback : public ITimerManagerCallback {
   public:
    explicit AutoSaveCallback(DWordModelBase* model) : model(model) {}
    void OnTimer(unsigned timerId, void* data) override { model->TimerCallback(timerId, data); }

   private:
    DWordModelBase* model;
  };

  class SelectionChanger : public ISelectionChanger {
   public:
    explicit SelectionChanger(DWordModelBase* model) : model(model) {}
    BrmResult SetSelection(DomainType story, unsigned count, const DSelection* selections, SelectionSourceType source,
                           unsigned visibleStart, unsigned visibleEnd) override {
      return model->SetSelection(story, count, selections, source, visibleStart, visibleEnd);
    }

   private:
    DWordModelBase* model;
  };

  // Writes the document, with the edits when there are any, into a new file beside the target that
  // then replaces it; *check receives the saved file's check value (unchanged without edits).
  BrmResult WriteDocumentTo(VFile* target, bool edits, uint32_t* check);
  BrmResult SetSavedState(uint16_t value);
  BrmResult HasEdits(bool* edits);
  // After a save into the document's own file: the saved file is the base, the history is gone.
  BrmResult ForgetHistory();

  BrmResult Broadcast(uint32_t channel, IMessage* message);
  BrmResult BroadcastChangeNotice(bool start);
  BrmResult SetUpSelectionChange(class DSelectionChangeMessage* message, DomainType story, unsigned count,
                                 const DSelection* selections, unsigned visibleStart, unsigned visibleEnd);
  BrmResult SelectionPass(DomainType story, unsigned count, const DSelection* selections, SelectionSourceType source,
                          bool userChange, unsigned visibleStart, unsigned visibleEnd);
  BrmResult DescribeDataChangeFromGenericChange(bool redo, bool extend, bool severalSelections,
                                                DSelection* accumulated);
  BrmResult StepRecord(bool redo, DSelection* maintained, unsigned maintainedCount, DomainType maintainedStory,
                       bool severalSelections, DSelection* accumulated);
  BrmResult SetUndoSelection(DomainType story, uint32_t kind, unsigned count, const DSelection* maintained);
  BrmResult SetRedoSelection(uint32_t changeNumber, DomainType story, uint32_t kind, bool textChanged, unsigned count,
                             const DSelection* maintained);
  BrmResult SelectionFromDataChange(DomainType story, bool range);
  BrmResult SnapToEditable(DomainType story, uint32_t position, bool atEnd, uint32_t* snapped);
  uint32_t ToStoryPosition(uint32_t documentPosition) const;

  BrmResult DeleteTableRange(DSelection document, unsigned editFlags);
  // Find and replace. The search buffer holds the editable text of one story from a document
  // position, with the document range each run of it came from.
  using FindBuffer = FindTextBuffer;
  BrmResult SetParametersForInitialFind(VString* singleWord);
  BrmResult SetParametersForContinuedFind();
  BrmResult FirstSelection(DomainType* story, DSelection* selection);
  BrmResult FillEditableTextBuffer(uint32_t position, uint32_t limit, uint32_t endLimit, FindBuffer* buffer,
                                   DomainType* story);
  BrmResult ExtendEditableTextBuffer(uint32_t limit, FindBuffer* buffer);
  BrmResult FindInGrowingBuffer(uint32_t chunk, bool exact, FindBuffer* buffer, uint32_t* offset);
  void KeepMatchedBuffer(FindBuffer* buffer, uint32_t offset, DRange match);
  BrmResult ContinueCarriedBuffer(uint32_t position, uint32_t limit, uint32_t endLimit, FindBuffer* buffer,
                                  DomainType* story, bool* taken);
  void CarryMatchedBuffer(DRange match, uint32_t totalBefore);
  static BrmResult EditableBufferCP2DocumentCP(const FindBuffer& buffer, uint32_t offset, bool atEnd,
                                               uint32_t* position);
  BrmResult InternalFind(IFindCallback* callback, unsigned* status);
  BrmResult SearchRange(IFindCallback* callback, unsigned* status, uint32_t* countsAs);
  BrmResult SelectMatch(DomainType story, DSelection match);
  BrmResult InternalReplace(IFindCallback* callback, unsigned* status);
  BrmResult ReplaceSelection(DomainType story, DSelection selection);
  BrmResult InternalReplaceAll(IFindCallback* callback, unsigned* status);
  BrmResult FindReplaceAll(IFindCallback* callback, bool direct, unsigned* status, unsigned* count);
  void ShiftFindRange(uint32_t matchEnd, int32_t delta);
  BrmResult BroadcastMultiFindSelectionChange(const DVector<ltn_find_result>& results, uint32_t view, uint32_t first,
                                              uint32_t last);
  // Spell check. The word found from a document position: its text (UTF-16), the document positions
  // of its first and last characters; when none is found, *last is where the search may go on.
  BrmResult GetNextSpellCheckWord(VString* word, uint32_t position, uint32_t* start, uint32_t* last, bool* found);
  BrmResult GetSpellCheckRun(DomainType story, uint32_t cp, unsigned* start, unsigned* end, bool* plain);
  // Whether any position of a story range is shown.
  BrmResult IsAnyOfRangeDisplayable(DomainType story, uint32_t start, uint32_t end, bool* shown);
  BrmResult SetInitialSpellCheckParameters();
  BrmResult ResetSpellCheck();
  // The next word of the running phase, taken as the current word; without one, the phase that
  // follows is set up and *result tells which.
  BrmResult NextSpellCheckWordInPhase(bool* found, uint32_t* result);
  BrmResult SelectSpellCheckWord();
  // The current word replaced by text as one undo step; the check's positions follow the text.
  BrmResult ReplaceSpellCheckWord(VString* text);
  BrmResult InternalSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* result);
  // Called after each edit SetText makes: a running check starts again from the selection.
  void ConditionallyResetSpellCheck();

  // Revisions (DWordModelBaseRevisions.cpp). The plex of a kind (deletion or insertion) or null.
  DTrackChangePlex* RevisionPlex(uint32_t kind);
  // Fills a found revision from the plex at a document position: range, author, date, name, kind.
  BrmResult FillRevision(uint32_t kind, uint32_t cp, Revision* revision);
  // The start of the tracked range a walk finds in one plex from a document position; found false
  // when the plex has none there.
  BrmResult NextTrackedStart(uint32_t kind, uint32_t from, uint32_t* start, bool* found);
  BrmResult PreviousTrackedStart(uint32_t kind, uint32_t p, uint32_t* start, bool* found);
  // The walks' common start: the revision cleared, the combined selection's start as a document
  // position, and whether the current revision was widened.
  BrmResult StartRevisionWalk(Revision* revision, uint32_t* selectionStart, bool* widened);
  // The walks' common end: the winning plex fills the revision, which is widened to editable text.
  BrmResult FinishRevisionWalk(BrmResult rc, bool found, uint32_t kind, uint32_t cp, Revision* revision);
  BrmResult VerifyRevisionRange(Revision* revision);

  BrmResult InitGeneral();
  BrmResult OpenSteps(VFile* file, VString* password, VString* password2, unsigned* openFlags);
  // The view's state in the saved-state file, through the format model's save state.
  BrmResult WriteViewState(const IViewSuspender* suspender);
  BrmResult ReadViewState(IViewSuspender* suspender);

  IPlatformExtender* extender = nullptr;
  DDomainManager* domainManager = nullptr;
  DDomainManager* ownedDomains = nullptr;  // the one PrepareObjectsOnOpen made
  bool initialised = false;
  DSelectionManager* selectionManager = nullptr;
  DDataChangeMessage* dataChangeMessage = nullptr;
  DGenericChange* changeLog = nullptr;
  DSelectionChange* undoSelections = nullptr;
  DSelectionChange* redoSelections = nullptr;
  bool predictiveTextMode = false;
  const LTNLocale* locale = nullptr;  // not owned
  SelectionChanger selectionChanger{this};
  AutoSaveCallback autoSaveCallback{this};
  unsigned autoSaveTimer = kNoTimer;
  FindReplaceState find;
  SpellCheckState spell;
  // The revision ShowRevision last showed (or GetCurrentRevision found); a new selection clears it.
  Revision currentRevision;
};

}  // namespace lettrino
