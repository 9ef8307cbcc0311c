// The command layer of the word engine: the engine object sends it every document command, and it
// owns the document's model, its view and, for plain-text documents, the text liaison.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "package/docprops/DocProps.h"
#include "package/host/LineEndingType.h"
#include "lettrino-engine/store/DomainType.h"
#include "package/DVector.h"
#include "platform/core/Point.h"
#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;
class VString;

namespace lettrino {

class DAppState;
class DCharFormat;
class DParaFormat;
class IListFormat;
class IListManager;
class ISpellCheckCallback;
class DTrackChangeOptions;
struct Revision;
struct SpellCheckResult;
struct WordCountInfo;
class IOpenFileParams;
class DCanvasManager;
class DLTNView;
class DPagination;
class DPredictiveTextHelper;
class DTextLiason;
class IModel;
class LTNLocale;
struct CoreClipboard;

class DActionManager {
 public:
  // The three program callbacks, indexed by ltn_callback_type.
  static constexpr uint32_t kCallbackCount = 3;
  struct Callback {
    ltn_callback function;
    void* user;
  };

  DActionManager() = default;
  ~DActionManager();
  DActionManager(const DActionManager&) = delete;
  DActionManager& operator=(const DActionManager&) = delete;

  // Keeps the extender and the style names and takes the application state from the extender. A
  // null extender, locale or application state gives 0x07370A02 (what is not null is still kept).
  BrmResult Init(IPlatformExtender* extender, LTNLocale* locale);
  // Keeps the callback of types 0-2 (others give 0x07370A02 and keep nothing) for this view and
  // every later one.
  BrmResult RegisterCallback(ltn_callback_type type, ltn_callback function, void* user);
  // Whether a document is open with its view; a null out is ignored. Always 0.
  BrmResult IsFileOpen(bool* open) const;

  BrmResult IsFileChanged(bool* changed);
  BrmResult GetDocProperties(doc_props_t* properties);

  // The document roads. OpenFile recognises the file, makes the model of its format, opens it and
  // makes the view; after a failure nothing is open. CloseFile closes and destroys both.
  BrmResult OpenFile(VFile* file, const IOpenFileParams* params, ltn_file_signature* signature, VString* password);
  BrmResult CloseFile();
  // Writes a new empty document of the format into the file without opening it: a package (format
  // 1) or a Word 97-2003 document (format 2); any other format writes nothing (0).
  // A full disk gives 0x07370A06, a creator that cannot be made 0x07370A01.
  BrmResult CreateFile(VFile* file, ltn_file_format_type format);
  // Leaves the document in its working files and destroys the model and view; the model's result.
  BrmResult SuspendFile();
  // Reopens a suspended document from its working files. With the document of that signature still
  // open nothing changes; another open document gives 0x07370A03 and is torn down.
  BrmResult UnsuspendFile(VFile* file, ltn_file_signature* signature, ltn_data_recovery_preference preference,
                          VString* password, bool* filesMissing, bool* recoveryOk);
  // The save roads (the model's own format only: plain text needs the text liaison, 0x073700FE).
  // Disk and permission problems (0x07370A04 for a read-only file, 0x07370327, 0x07370323,
  // 0x07370109, disk overflow) leave the document open; other failures tear it down.
  BrmResult SaveFile(ltn_file_signature* signature);
  BrmResult SaveFileAs(VFile* file, ltn_file_signature* signature, bool deleteOld, ltn_file_format_type format);
  BrmResult CopyFileAs(VFile* file, ltn_file_format_type format);
  // The views lay their stories out again after the tracked-change display changed.
  BrmResult RelayoutForRevisions();
  // A click-region question of the view, asked as every pointer question is.
  using ClickRegionQuery = BrmResult (DLTNView::*)(DPagination*, ltn_view_mode, int32_t, int32_t, ltn_click_region*);
  BrmResult AskClickRegion(ClickRegionQuery query, DPagination* pagination, ltn_view_mode viewMode, int32_t x,
                           int32_t y, ltn_click_region* region);
  // generalErrImproperMouseSeq while the pointer is down.
  BrmResult EnsureProperMouseEventSequence() const;
  // Makes the model of a format: the package model for Office Open XML (formats 1 and 12), the
  // binary model for Word 97-2003 and plain text (formats 2 and 7-10), 0x07370301 for any other.
  BrmResult InitModel(ltn_file_format_type format);
  BrmResult InitView();
  void DestroyMemberClasses();
  // The common reaction to an unexpected failure: the document is torn down unless the code is one
  // that leaves it in place. The code is returned.
  BrmResult HandleError(BrmResult code);

  // The view's paginations.
  BrmResult CreateWordWrapPagination(DCanvasManager* canvas, const ltn_pagination_settings& settings, uint32_t chunk,
                                     void* id, DPagination** out);
  BrmResult ReleasePagination(DPagination** pagination);
  BrmResult GetNumPaginations(uint32_t* count);
  BrmResult GetPagination(uint32_t index, DPagination** out);
  BrmResult SetPaginationId(DPagination* pagination, void* id);
  BrmResult GetPaginationSettings(DPagination* pagination, ltn_pagination_settings* settings);
  BrmResult GetCanvasManager(DPagination* pagination, DCanvasManager** canvas);
  BrmResult SetCanvasManager(DPagination* pagination, DCanvasManager* canvas);
  BrmResult PaginateChunk(DPagination* pagination, uint32_t* progress);
  BrmResult GetViewHeight(DPagination* pagination, ltn_view_mode viewMode, int32_t* height);
  BrmResult SetRenderSelections(bool render);
  // The caret and hit-test queries of the view; the caret keys move only in edit modes 2 and 3.
  BrmResult GetCursorLocation(DPagination* pagination, ltn_view_mode* viewMode, ofc_rect* rect);
  BrmResult GetCharOffsetAtPoint(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                 uint32_t* offset);
  BrmResult LocateCharacterRange(DPagination* pagination, ltn_view_mode viewMode, uint32_t start, uint32_t end,
                                 ofc_rect* rects, uint32_t* count);
  BrmResult MoveInsertionPoint(DPagination* pagination, uint32_t direction, uint32_t flags);
  BrmResult GetClickInfo(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                         ltn_click_info* info);
  // The view's click regions after the pointer sequence check; plain text under the point
  // (0x07370907) is answered without the error handling.
  BrmResult GetCurrentClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                  ltn_click_region* region);
  BrmResult GetNextClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                               ltn_click_region* region);
  BrmResult GetPreviousClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                   ltn_click_region* region);

  // Editing commands. Each needs the model (0x07370A02 without it, nothing torn down), acts in edit
  // mode 3 only (smart tab in any, a word correction in 4; other modes answer 0 and do nothing),
  // refuses while a pointer-down is pending (0x0737000F) and sends a failure through HandleError.
  BrmResult EnterText(VString* text);
  BrmResult EnterReturn();
  BrmResult EnterSoftReturn();
  BrmResult EnterPageBreak();
  BrmResult EnterSmartTab(bool flag);
  BrmResult EnterBackspace();
  BrmResult EnterForwardDelete();
  BrmResult CorrectWord(VString* text);
  BrmResult Undo();
  BrmResult Redo();
  // Clipboard files must be closed (0x07370A07, through HandleError).
  BrmResult Copy(DVector<CoreClipboard>* clipboards);
  BrmResult Cut(DVector<CoreClipboard>* clipboards);
  BrmResult Paste(const CoreClipboard* clipboard);
  BrmResult EnsureClipboardsAreClosed(DVector<CoreClipboard>* clipboards);
  // Selection: a caret at the document's start, before the final mark of the last story holding
  // text (text boxes, endnotes, comments, footnotes, then the main text), or at the end of the
  // first range (before a paragraph or cell mark it follows).
  BrmResult SetSelectionToStartOfDocument();
  BrmResult SetSelectionToEndOfDocument();
  BrmResult ClearSelection();
  // The pointer sequence down, move*, up; a second down, or a move or up without one, answers
  // 0x0737000F. In edit mode 4 the pointer is disabled (0x07370010).
  BrmResult MouseDown(DPagination* pagination, ltn_view_mode viewMode, uint32_t button, uint32_t clickCount,
                      uint32_t flags, const DPoint& point, bool* changed);
  BrmResult MouseMove(DPagination* pagination, const DPoint& point, bool* changed);
  BrmResult MouseUp(DPagination* pagination, const DPoint& point, bool* changed);
  BrmResult SelectLine(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point);
  // The whole story of the selection (inside a text box, that box).
  BrmResult SelectAll();

  // Document queries. HasTables and GetMaximumPageWidth need their out (else 0x07370A02); the widest
  // page is in twips, 0 for an empty main text.
  BrmResult HasTables(bool* tables);
  BrmResult GetWordCount(WordCountInfo* info);
  BrmResult GetMaximumPageWidth(int32_t* width);
  BrmResult GetDomainRange(DomainType story, uint32_t* start, uint32_t* end);
  // The view's geometry queries and click regions; plain text under the point gives 0x07370907,
  // which keeps the document.
  BrmResult LocateTextbox(DPagination* pagination, int32_t id, ofc_rect* rect);
  BrmResult GetPageSize(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point, int32_t* width,
                        int32_t* height);

  // Formats of the selection: a null format does nothing. The reads work in any edit mode and
  // without the pointer check; the changes act in edit mode 3 only.
  BrmResult GetCharacterFormat(DCharFormat* format);
  BrmResult SetCharacterFormat(DCharFormat* format);
  BrmResult GetParagraphFormat(DParaFormat* format);
  BrmResult SetParagraphFormat(DParaFormat* format);
  BrmResult ClearStyles();
  BrmResult IncreaseIndent();
  BrmResult DecreaseIndent();
  BrmResult GetNumStyles(uint32_t* count);
  // An index out of range gives 0x07370005 and keeps the document.
  BrmResult GetStyleInformation(uint32_t index, VString* name, ltn_style_type* type);
  BrmResult GetNumFonts(uint32_t* count);
  BrmResult GetFontName(uint32_t index, VString* name);

  // Find and replace through the model's find state. FindNext, Replace and ReplaceAll need an
  // initialised find state (0x07370009).
  // The procedure flags and the second word (the budget of a call with flag 4) pass in this order.
  BrmResult InitializeFindReplace(uint32_t flags, uint32_t start);
  BrmResult SetFindReplaceParameters(const VString* find, const VString* replace, uint32_t flags);
  BrmResult FindNext(uint32_t* status);
  BrmResult Replace(uint32_t* status);
  BrmResult ReplaceAll(uint32_t* status, uint32_t* count);
  BrmResult EndFindReplace();
  BrmResult GetDefaultFindString(VString* text);
  // Every match of text in the view mode's story; the results belong to the model.
  BrmResult MultiFind(const VString& text, ltn_view_mode viewMode, uint32_t* first, uint32_t* last,
                      ltn_find_result** results, uint32_t* count);
  BrmResult EndMultiFind();

  // Bookmarks of the document: the changes act in edit mode 3 only.
  BrmResult AddBookmark(const VString& name);
  BrmResult RenameBookmark(uint32_t index, const VString& name);
  BrmResult DeleteBookmark(uint32_t index);
  BrmResult IsBookmarkNameValid(const VString& name, bool* valid, bool* used);
  BrmResult GetBookmarkName(uint32_t index, VString* name);
  BrmResult GetNumBookmarks(uint32_t* count);
  // The story and the end are written when asked.
  BrmResult GetBookmarkLocation(uint32_t index, DomainType* story, uint32_t* start, uint32_t* end);
  BrmResult SelectBookmark(uint32_t index);

  // Lists: the caller owns the manager handed out and holds a reference of each format.
  BrmResult GetListManager(IListManager** manager);
  BrmResult IsMatchingListAbove(const IListFormat* format, IListManager* manager, bool* matching);
  // The selection's list format (null when none), whether it is in a list and whether one list
  // format holds throughout.
  BrmResult GetAutoNumberFormat(IListFormat** format, bool* inList, bool* uniform);
  // A null format removes the list; edit mode 3 only.
  BrmResult SetAutoNumberFormat(IListFormat* format, IListManager* manager, bool apply);

  // Spell check. Both begins remember the edit mode; the one with a callback switches to edit
  // mode 4 and answers the model's result directly, as do its continuation and the end, which
  // brings the remembered mode back.
  BrmResult BeginSpellCheck();
  BrmResult BeginSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* found);
  BrmResult ContinueSpellCheck(ISpellCheckCallback* callback, SpellCheckResult* found);
  // A spell check not started (0x07370332) or without a word (0x07370339) keeps the document.
  BrmResult SpellCheckGetNextWord(ltn_spell_check_result* found, VString** word, ltn_find_result* position);
  BrmResult SpellCheckSelectWord();
  BrmResult SpellCheckCorrectWord(VString* word);
  BrmResult EndSpellCheck();

  // Tracked changes: whether they are shown and the options they are drawn with live in the
  // application state; the model hears whether deleted text shows.
  BrmResult GetShowTrackChanges(bool* show) const;
  BrmResult SetShowTrackChangeBalloons(bool show);
  BrmResult SetTrackChangeOptions(const DTrackChangeOptions& options);
  BrmResult GetTrackChangeOptions(DTrackChangeOptions* options);

  // Revisions: a null out gives 0x07370004; no revision (0x07370337) keeps the document.
  BrmResult GetNextRevision(Revision* revision);
  BrmResult GetPreviousRevision(Revision* revision);
  BrmResult GetCurrentRevision(Revision* revision);
  BrmResult ShowRevision(const Revision& revision);
  BrmResult HasTrackedChange(bool* tracked);
  // View mode 5 (none) first, then the view mode of the revision's story.
  BrmResult GetRevisionView(const Revision& revision, ltn_view_mode* viewMode);
  // The rectangles of the revision's range in its story's view mode (the count 0 first).
  BrmResult GetRevisionLocation(DPagination* pagination, const Revision& revision, ofc_rect* rects, uint32_t* count);
  // Where the revision's balloon points: the caret when it is a caret inside the revision, else the
  // first character of the selection of the revision's story.
  BrmResult GetRevisionBalloonLocation(DPagination* pagination, const Revision& revision, ofc_rect* rect);
  // The author's revision colour.
  BrmResult GetRevisionBalloonColor(int32_t author, ltn_revision_type type, DRGBValue* colour);

  // Tables and hyperlinks: the changes act in edit mode 3 only.
  BrmResult InsertTable(uint32_t rows, uint32_t columns);
  BrmResult DeleteTable();
  BrmResult InsertRows(ltn_insertion_location_type location);
  BrmResult DeleteRows();
  // An empty text shows the address.
  BrmResult SetHyperlink(const VString& address, const VString& text);
  BrmResult RemoveHyperlink();
  BrmResult GetHyperlink(VString* address, VString* text, uint32_t* status);

  ltn_file_format_type GetOpenFormat() const { return openFormat; }
  LineEndingType GetOpenLineEnding() const { return openLineEnding; }
  DLTNView* GetView() const { return view; }
  IModel* GetModel() const { return model; }
  // Makes the plain-text liaison when there is none.
  BrmResult CreateTextLiason();
  // Whether the open document is a plain-text file edited through a working binary document.
  bool IsTextFile() const { return isTextFile; }

  // The input method's helper, made on first need while a document is open (none: 0x07370A02); the
  // manager keeps it and hands out the same one until it goes.
  BrmResult GetPredictiveTextHelper(DPredictiveTextHelper** helper);

  IPlatformExtender* GetExtender() const { return extender; }
  DAppState* GetAppState() const { return appState; }
  LTNLocale* GetLocale() const { return locale; }
  const Callback& GetCallback(ltn_callback_type type) const { return callbacks[type % kCallbackCount]; }

 private:
  IModel* model = nullptr;
  DLTNView* view = nullptr;
  DTextLiason* textLiaison = nullptr;  // owned, made on first need
  DPredictiveTextHelper* predictiveText = nullptr;  // owned, made on first need
  IPlatformExtender* extender = nullptr;
  DAppState* appState = nullptr;
  LTNLocale* locale = nullptr;
  const IOpenFileParams* openParams = nullptr;
  ltn_file_format_type openFormat = LTN_FORMAT_NOT_RECOGNIZED;
  LineEndingType openLineEnding = static_cast<LineEndingType>(0);
  bool pointerDown = false;
  bool isTextFile = false;
  // The edit mode a spell check began in.
  int32_t savedEditMode = 3;
  Callback callbacks[kCallbackCount] = {};

  BrmResult GiveModelLocale();
  BrmResult SaveTextFileAs(VFile* file, ltn_file_format_type format);
  int32_t EditMode() const;
  // The model's SetText in the edit mode given (-1: any).
  BrmResult ReplaceSelection(const VString* text, unsigned flags, int32_t mode);
  // A model change in edit mode 3 after the pointer check, through HandleError.
  BrmResult RunEdit(BrmResult (*edit)(IModel*, void*), void* argument);
  // A find step of an initialised find state.
  BrmResult RunFindStep(BrmResult (*step)(IModel*, uint32_t*, uint32_t*), uint32_t* status, uint32_t* count);
  // Tells the model (when there is one) whether deleted text shows.
  BrmResult ShowDeletions(bool show, const DTrackChangeOptions& options);
  // One revision step of the model (after the pointer check when sequence is set).
  BrmResult StepRevision(BrmResult (*step)(IModel*, Revision*), Revision* revision, bool sequence);
  BrmResult EnterControlCharacter(char character);
  BrmResult PlaceCaret(DomainType story, uint32_t offset);
};

}  // namespace lettrino
