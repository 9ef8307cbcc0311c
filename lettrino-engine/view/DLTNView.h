// The view controller of an open word document: it owns the document's paginations (one
// word-wrap layout per screen width) with one update-command list beside each, listens to the
// model's selection and edit messages, and reports what must be redrawn through the program's
// three callbacks.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/IViewSuspender.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/view/EditableRangeCache.h"
#include "package/DVector.h"
#include "package/messages/IListener.h"
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

class DCanvasManager;
class DDataChangeMessage;
class DSelectionChangeMessage;
class DPagination;
struct SelectionInfo;
class IDataProvider;
class ISelectionChanger;

class DFieldInfo;

class DLTNView : public IListener, public IViewSuspender {
 public:
  using CommandList = DVector<ltn_update_command>;
  static constexpr uint32_t kUnset = 0x7fff7fff;

  DLTNView() = default;
  ~DLTNView() override;
  DLTNView(const DLTNView&) = delete;
  DLTNView& operator=(const DLTNView&) = delete;

  // Keeps the three pointers and listens on the selection channel, then the edit channel.
  BrmResult Init(IDataProvider* model, ISelectionChanger* changer, IPlatformExtender* extender);
  // Types 0-2 keep the function (null removes it) and its user data; others 0x07370A02.
  BrmResult RegisterCallback(ltn_callback_type type, ltn_callback function, void* user);

  BrmResult CreateWordWrapPagination(DCanvasManager* canvas, const ltn_pagination_settings& settings, uint32_t chunk,
                                     void* id, DPagination** out);
  // Releases the pagination when it is one of the view's; *pagination is null afterwards.
  BrmResult ReleasePagination(DPagination** pagination);
  BrmResult GetNumPaginations(uint32_t* count) const;
  BrmResult GetPagination(uint32_t index, DPagination** out) const;
  BrmResult SetPaginationId(DPagination* pagination, void* id);
  BrmResult GetPaginationSettings(DPagination* pagination, ltn_pagination_settings* settings);
  BrmResult GetCanvasManager(DPagination* pagination, DCanvasManager** canvas);
  BrmResult SetCanvasManager(DPagination* pagination, DCanvasManager* canvas);
  BrmResult GetViewHeight(DPagination* pagination, uint32_t viewMode, int32_t* height);
  BrmResult Render(DPagination* pagination, uint32_t viewMode, int32_t x, int32_t y, const DRect& rect);
  BrmResult PaginateChunk(DPagination* pagination, uint32_t* progress);
  BrmResult SetRenderSelections(bool render);
  BrmResult PrepareForSave();

  // The caret's rectangle (width 1; (-1, -1, -1, -1) for a selection) and its view mode.
  BrmResult GetCursorLocation(DPagination* pagination, ltn_view_mode* viewMode, ofc_rect* rect);
  BrmResult GetCharOffsetAtPoint(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                 uint32_t* offset);
  // Up to three rectangles of [start, end) of the view mode's story.
  BrmResult LocateCharacterRange(DPagination* pagination, ltn_view_mode viewMode, uint32_t start, uint32_t end,
                                 ofc_rect* rects, uint32_t* count);
  // The caret keys: direction 0 up, 1 down, 2 left, 3 right, 4 home, 5 end (others do nothing);
  // flags bit 0 the larger unit, bit 1 extends the selection.
  BrmResult MoveInsertionPoint(DPagination* pagination, uint32_t direction, uint32_t flags);
  // Pointer selection. A down places the caret (click count 1, or edit modes 0 and 4), selects the
  // word (2) or the paragraph (3 and more) under the point; flags bit 2 asks for the offset past a
  // line's end, bit 4 for a plain caret at the range's start. A move extends the selection from the
  // anchor by the same unit, backwards when the point lies before it; an up ends the gesture.
  BrmResult MouseDown(DPagination* pagination, ltn_view_mode viewMode, uint32_t button, uint32_t clickCount,
                      uint32_t flags, const DPoint& point, bool* changed);
  BrmResult MouseMove(DPagination* pagination, const DPoint& point, bool* changed);
  BrmResult MouseUp(DPagination* pagination, const DPoint& point, bool* changed);
  // What lies under the point (kind 0 for plain text). An external link's address is a new
  // 0-terminated UTF-16 text made with the C allocator, which the receiver frees.
  BrmResult GetClickInfo(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                         ltn_click_info* info);
  // The clickable region (link, note, comment or text box anchor, object) under the point, or the
  // first one after or before the region or character under it, with up to three rectangles.
  // Plain text under the point answers 0x07370907 to the first; none found gives kind 0.
  BrmResult GetCurrentClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                  ltn_click_region* region);
  BrmResult GetNextClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                               ltn_click_region* region);
  BrmResult GetPreviousClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                   ltn_click_region* region);

  // Selects the whole story of the selection; inside a text box, that text box.
  BrmResult SelectAll();
  // The bounds of text box id's text in the text box view mode; a missing or empty box 0x07370902.
  BrmResult LocateTextbox(DPagination* pagination, int32_t id, ofc_rect* rect);
  // The page width and height (twips) of the section holding the text at the point; a note's text
  // counts where its reference stands, an endnote's at the end of the main text. Null outputs are
  // skipped.
  BrmResult GetPageSize(DPagination* pagination, ltn_view_mode viewMode, const DPoint& point, int32_t* width,
                        int32_t* height);

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  // The suspend record at offset: eight interaction words, the pagination count, each pagination's
  // own record. Reading refuses a layout kind other than word wrap and a count the rest of the file
  // cannot hold (0x07370902), and then releases the paginations it made.
  BrmResult SerializeOut(VFile* file, uint32_t offset) const override;
  BrmResult SerializeIn(VFile* file, uint32_t offset) override;
  // After an edit: callback 2 with each pagination's commands (also none), callback 1 with one
  // rectangle per view mode cut to the view's height; every list is emptied afterwards.
  BrmResult BroadcastDataChange();
  // Every pagination lays the main text, notes, comments and text boxes out again and the program
  // hears of it: how revisions are shown changed, and with it what is drawn and which text shows.
  BrmResult RelayoutStories();
  // The update-command list kept beside a pagination (null for a stranger).
  CommandList* GetUpdateCommands(const DPagination* pagination) const;

  ISelectionChanger* GetSelectionChanger() const { return selectionChanger; }
  void SetSelectionChanger(ISelectionChanger* changer) { selectionChanger = changer; }
  uint32_t PaginationCount() const { return paginations.GetCount(); }
  uint32_t CommandListCount() const { return updateCommandLists.GetCount(); }

 private:
  // What every caret key starts from: the selection, its story's bounds, the reference character.
  struct CaretContext {
    DPagination* pagination = nullptr;
    uint32_t viewMode = 0;
    DomainType story = kDomainNone;
    DSelection range{0, 0};
    uint32_t storyStart = 0;
    uint32_t storyEnd = 0;
    uint32_t ch = 0;
    uint32_t level = 0;
    bool larger = false;
    bool extend = false;
  };
  BrmResult StartCaretMove(DPagination* pagination, bool vertical, uint32_t flags, CaretContext* c, bool* none);
  BrmResult FindValidStartOffset(const CaretContext& c);
  BrmResult MoveSideways(const CaretContext& c, bool right);
  BrmResult MoveHomeEnd(const CaretContext& c, bool end);
  BrmResult ExtendInTable(const CaretContext& c, DSelection from, uint32_t target, bool right, DSelection* grown,
                          bool* handled);
  BrmResult ReduceInTable(const CaretContext& c, DSelection from, bool right, DSelection* grown, bool* handled);
  BrmResult CellAt(const CaretContext& c, uint32_t offset, uint32_t level, uint32_t* start, uint32_t* end);
  BrmResult FindValidCellInRow(const CaretContext& c, uint32_t offset, uint32_t level, bool last, bool* found,
                               uint32_t* start, uint32_t* end);
  BrmResult AdjustInsertionResultSeletion(const CaretContext& c, DSelection* range);
  BrmResult SetExtendedSelection(const CaretContext& c, bool right, DSelection range);
  BrmResult ExtendVerticallyInTable(const CaretContext& c, bool down, uint32_t target, DSelection* range);
  BrmResult ReduceToStartRow(const CaretContext& c, uint32_t level, uint32_t position, DSelection* range);
  BrmResult TableParagraphEdges(const CaretContext& c, unsigned* start, unsigned* end);
  BrmResult HitLineAt(const CaretContext& c, uint32_t offset, uint32_t* target);
  BrmResult MoveVertically(const CaretContext& c, bool down);
  BrmResult LineBelowOrAbove(const CaretContext& c, bool down, uint32_t* target);
  BrmResult RowBelowOrAbove(const CaretContext& c, bool down, uint32_t* target);
  BrmResult IsInvalidCell(const CaretContext& c, uint32_t offset, bool* invalid);
  BrmResult SetCaretSelection(const CaretContext& c, DSelection range);
  bool Owns(const DPagination* pagination) const;
  void ForgetCaretState(bool anchors, bool goal);
  // A selection change: each changed range, widened to the story's selection, is redrawn on every
  // pagination that shows it (callback 1 with the rectangles' union, callback 2 with one
  // invalidate command).
  BrmResult HandleSelectionChangeMessage(const DSelectionChangeMessage* message);
  BrmResult UpdateAfterSelectionChange(DomainType story, uint32_t start, uint32_t end);
  // The unit range (character, word, paragraph) at offset; exchanged when it lies before the anchor
  // of a drag.
  BrmResult GetCurrentMouseRange(DomainType story, uint32_t level, uint32_t offset, bool atLineEnd, uint32_t* start,
                                 uint32_t* end);
  BrmResult ClipToTextbox(DomainType story, uint32_t anchor, uint32_t* start, uint32_t* end);
  // Outside edit modes 2 and 3, a tracked change under *start widens the range to the whole change.
  BrmResult SelectIfRevision(DomainType story, uint32_t* start, uint32_t* end);
  // What a drag to the hit point selects, [*low, *high): whole cells or whole rows where the
  // selection reaches across a table's cells or rows, else the unit ranges of anchor and point.
  BrmResult DragRange(DPagination* pagination, const SelectionInfo& hit, uint32_t* low, uint32_t* high);
  // The range one side of a drag (the anchor or the point) adds: a whole row where the side lies in
  // a row block at the level, else its unit range.
  BrmResult DragSideRange(DPagination* pagination, uint32_t level, uint32_t unitLevel, uint32_t offset,
                          bool atLineEnd, uint32_t* start, uint32_t* end);
  // Moves *start to its row's start at the level, and on up while that row's first cell continues
  // a vertical merge.
  BrmResult ExtendToMergedRowStart(uint32_t level, uint32_t* start);
  void ResetGesture();
  // The click information of a tapped reference mark, text box anchor or field.
  BrmResult NoteClickInfo(DomainType story, uint32_t cp, uint32_t kind, ltn_click_info* info);
  BrmResult TextboxClickInfo(DomainType story, uint32_t cp, ltn_click_info* info);
  BrmResult FieldClickInfo(DomainType story, uint32_t level, uint32_t cp, ltn_click_info* info);
  // A tapped field's information; tapped when it lies in a table of contents (itself or through
  // its enclosing fields). A tap on the table itself stands for its entry: the page reference, else
  // the link, of the visible paragraph at cp.
  BrmResult GetTappedOnField(DomainType story, uint32_t level, uint32_t cp, DFieldInfo* field, bool* tapped);
  // The tap kind (DRenderEngine::TapCharType) of a character of the story, as a walk for click
  // regions sees it; the region's range and click kind of a character of a tap kind; its rectangles.
  BrmResult ClickKindAt(DPagination* pagination, uint32_t viewMode, uint32_t cp, uint32_t* kind);
  BrmResult ClickRangeOf(DomainType story, uint32_t cp, uint32_t kind, uint32_t* start, uint32_t* end,
                         ltn_click_type* type);
  BrmResult FillClickRegion(DPagination* pagination, uint32_t viewMode, uint32_t cp, uint32_t kind,
                            ltn_click_region* region, uint32_t* start, uint32_t* end);
  // The first clickable character from the one under the point onward (or backward).
  BrmResult WalkClickRegions(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y, bool forward,
                             ltn_click_region* region);
  int32_t EditMode() const;
  BrmResult BroadcastPagination(DPagination* pagination, CommandList* commands);
  // The edit road: caches cleared, every pagination brought up to date with each changed story's
  // records, the commands broadcast.
  BrmResult UpdateAfterEdit(DDataChangeMessage* message);
  BrmResult StoreTextboxRanges(DDataChangeMessage* message);
  BrmResult ApplyDataChanges(DDataChangeMessage& message);

  IDataProvider* model = nullptr;
  // The story and view mode of the pointer gesture under way.
  DomainType gestureStory = kDomainMain;
  uint32_t gestureViewMode = 0;
  ISelectionChanger* selectionChanger = nullptr;
  IPlatformExtender* platformExtender = nullptr;
  uint32_t anchorStart = kUnset;
  // A pointer-down marked a table-of-contents entry: the up (or a drag away) puts the caret at the
  // pointer-down point instead.
  bool fieldTapPending = false;
  uint32_t anchorEnd = kUnset;
  uint32_t pointerUnit = 0;
  int32_t pointerDownX = static_cast<int32_t>(kUnset);
  int32_t pointerDownY = static_cast<int32_t>(kUnset);
  int32_t goalX = static_cast<int32_t>(kUnset);
  uint32_t anchorTableLevel = kUnset;
  bool caretAtLineEnd = false;
  EditableRangeCache editableCache;
  bool listening = false;
  ltn_invalidate_rect_callback invalidateCallback = nullptr;
  ltn_update_commands_callback updateCommandsCallback = nullptr;
  ltn_cursor_change_callback cursorChangeCallback = nullptr;
  void* invalidateUserData = nullptr;
  void* updateCommandsUserData = nullptr;
  void* cursorChangeUserData = nullptr;
  DVector<DPagination*> paginations;
  DVector<CommandList*> updateCommandLists;
};

}  // namespace lettrino
