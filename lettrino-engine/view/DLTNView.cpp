/*
 * Keeps the paginations of one document and brings each up to date when the document changes.
 * Every pagination has a list of update commands at the same index of a second array, and creation
 * and release must keep the two arrays in step. A data change arrives through HandleMessage, goes
 * to UpdateAfterEdit, is applied by ApplyDataChanges, which lets the paginations fill their
 * command lists, and ends in BroadcastDataChange, which hands the lists to the host's callbacks
 * and empties them. Selection and cursor messages touch the remembered caret state alone. Init has
 * to come first, as it supplies the model and the listener registrations.
 */
#include "lettrino-engine/view/DLTNView.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/layout/DPaginationRender.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

// The arrays hold plain pointers, so the objects are deleted before the arrays are emptied. The
// extender is null if Init never got as far as storing it, and then there is nothing to
// unregister.
DLTNView::~DLTNView() {
  for (unsigned i = 0; i < paginations.GetCount(); ++i) delete paginations[i];
  for (unsigned i = 0; i < updateCommandLists.GetCount(); ++i) delete updateCommandLists[i];
  paginations.Reset();
  updateCommandLists.Reset();
  DListenerManager* listeners = platformExtender != nullptr ? platformExtender->GetListenerManager() : nullptr;
  if (listeners != nullptr && listening) {
    if (listeners->UnregisterListener(kChannelSelection, this) == NO_ERROR)
      listeners->UnregisterListener(kChannelDataChange, this);
  }
}

// The selection changer may be null; the model, the extender and its listener manager may not. The
// members are stored before registering because the destructor finds the listener manager through
// platformExtender.
BrmResult DLTNView::Init(IDataProvider* givenModel, ISelectionChanger* changer, IPlatformExtender* extender) {
  if (givenModel == nullptr || extender == nullptr) return wpViewErrInvalidParam;
  DListenerManager* listeners = extender->GetListenerManager();
  if (listeners == nullptr) return wpViewErrInvalidParam;
  model = givenModel;
  selectionChanger = changer;
  platformExtender = extender;
  BrmResult result = listeners->RegisterListener(kChannelSelection, this);
  if (result != NO_ERROR) return result;
  // Set between the two registrations: if the second one fails, the destructor still takes back
  // the first.
  listening = true;
  return listeners->RegisterListener(kChannelDataChange, this);
}

// One function and its user pointer are held per type, and a later call replaces them. The
// function arrives under a general type and is cast to the one it is called by, so it must really
// have the signature of its type. A null function turns the callback off, since each caller tests
// for null.
BrmResult DLTNView::RegisterCallback(ltn_callback_type type, ltn_callback function, void* user) {
  switch (type) {
    case LTN_CALLBACK_CURSOR_CHANGE:
      cursorChangeCallback = reinterpret_cast<ltn_cursor_change_callback>(function);
      cursorChangeUserData = user;
      return NO_ERROR;
    case LTN_CALLBACK_INVALIDATE_RECT:
      invalidateCallback = reinterpret_cast<ltn_invalidate_rect_callback>(function);
      invalidateUserData = user;
      return NO_ERROR;
    case LTN_CALLBACK_UPDATE_COMMANDS:
      updateCommandsCallback = reinterpret_cast<ltn_update_commands_callback>(function);
      updateCommandsUserData = user;
      return NO_ERROR;
    default:
      return wpActionErrInvalidParam;
  }
}

// On success the view owns the new pagination and the caller borrows the pointer; on failure the
// caller's pointer is null and both arrays are as before. Nothing is laid out yet: that is done by
// calls of PaginateChunk.
BrmResult DLTNView::CreateWordWrapPagination(DCanvasManager* canvas, const ltn_pagination_settings& settings,
                                             uint32_t chunk, void* id, DPagination** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  auto* pagination = new (std::nothrow) DPagination();
  if (pagination == nullptr) return wpViewErrMemoryError;
  auto* commands = new (std::nothrow) CommandList();
  if (commands == nullptr) {
    delete pagination;
    return wpViewErrMemoryError;
  }
  // The command list goes in first and the pagination last, so a failure at any step leaves at
  // most the command list to take back.
  BrmResult result = updateCommandLists.AddItem(commands);
  if (result == NO_ERROR) result = pagination->Init(id, model, platformExtender, canvas);
  if (result == NO_ERROR) result = pagination->SetCharacterRange(chunk);
  if (result == NO_ERROR) result = pagination->SetWordWrapLayout(settings);
  if (result == NO_ERROR) result = paginations.AddItem(pagination);
  if (result != NO_ERROR) {
    delete pagination;
    // One list too many means the last entry is the one added above. With two paginations and a
    // third whose Init fails, the counts are 3 and 2 and entry 2 goes; if adding the list itself
    // failed, the counts are equal and no entry is removed.
    if (updateCommandLists.GetCount() > paginations.GetCount())
      updateCommandLists.DeleteItem(updateCommandLists.GetCount() - 1);
    delete commands;
    return result == generalErrMemoryError ? wpViewErrMemoryError : result;
  }
  *out = pagination;
  return NO_ERROR;
}

// The caller's pointer is set to null in every case but a null argument. A pagination the view
// does not hold is not deleted, and the result is still NO_ERROR.
BrmResult DLTNView::ReleasePagination(DPagination** pagination) {
  if (pagination == nullptr) return generalErrInvalidParameter;
  for (unsigned i = 0; i < paginations.GetCount(); ++i) {
    if (paginations[i] != *pagination) continue;
    paginations.DeleteItem(i);
    delete *pagination;
    // The command list at the same index must go too, or every later pagination would be paired
    // with its neighbour's commands.
    if (i < updateCommandLists.GetCount()) {
      delete updateCommandLists[i];
      updateCommandLists.DeleteItem(i);
    }
    break;
  }
  *pagination = nullptr;
  return NO_ERROR;
}

BrmResult DLTNView::GetNumPaginations(uint32_t* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = paginations.GetCount();
  return NO_ERROR;
}

// The pointer handed out stays the view's property and ends with ReleasePagination or the view.
BrmResult DLTNView::GetPagination(uint32_t index, DPagination** out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  if (index >= paginations.GetCount()) return wpViewErrIndexOutOfRange;
  *out = paginations[index];
  return NO_ERROR;
}

// Compares addresses without following them, so the methods below can turn away a foreign or
// already released pointer before using it.
bool DLTNView::Owns(const DPagination* pagination) const {
  for (unsigned i = 0; i < paginations.GetCount(); ++i)
    if (paginations[i] == pagination) return true;
  return false;
}

BrmResult DLTNView::SetPaginationId(DPagination* pagination, void* id) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  return pagination->SetPaginationId(id);
}

BrmResult DLTNView::GetPaginationSettings(DPagination* pagination, ltn_pagination_settings* settings) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  return pagination->GetWordWrapLayout(settings);
}

BrmResult DLTNView::GetCanvasManager(DPagination* pagination, DCanvasManager** canvas) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  return pagination->GetCanvasManager(canvas);
}

BrmResult DLTNView::SetCanvasManager(DPagination* pagination, DCanvasManager* canvas) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  return pagination->SetCanvasManager(canvas);
}

BrmResult DLTNView::GetViewHeight(DPagination* pagination, uint32_t viewMode, int32_t* height) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  return pagination->GetViewHeight(viewMode, height);
}

BrmResult DLTNView::Render(DPagination* pagination, uint32_t viewMode, int32_t x, int32_t y, const DRect& rect) {
  if (!Owns(pagination)) return generalErrInvalidParameter;
  // The renderer takes the interface's rectangle type, so the fields are copied over; the renderer
  // itself lives for this one call.
  const ofc_rect area{rect.x, rect.y, rect.width, rect.height};
  DPaginationRender render(pagination, model);
  return render.Render(viewMode, x, y, &area);
}

// The last call answers wpViewErrPaginationComplete, not NO_ERROR, so a caller repeats while it
// gets NO_ERROR and takes that code as success. The progress pointer may be null.
BrmResult DLTNView::PaginateChunk(DPagination* pagination, uint32_t* progress) {
  if (pagination == nullptr || !Owns(pagination)) return generalErrInvalidParameter;
  return pagination->PaginateNextChunk(progress);
}

// The flag is kept in the canvas managers, not in the view: paginations sharing a manager share
// it, and one created later has whatever its manager holds. A failure leaves the managers already
// visited changed.
BrmResult DLTNView::SetRenderSelections(bool render) {
  for (unsigned i = 0; i < paginations.GetCount(); ++i) {
    DCanvasManager* canvas = nullptr;
    const BrmResult result = paginations[i]->GetCanvasManager(&canvas);
    if (result != NO_ERROR) return result;
    if (canvas != nullptr) canvas->renderSelections = render;
  }
  return NO_ERROR;
}

// Clearing stops at the first pagination that fails, and the caller gets NO_ERROR all the same.
BrmResult DLTNView::PrepareForSave() {
  for (unsigned i = 0; i < paginations.GetCount(); ++i) {
    if (paginations[i]->ClearCaches(true) != NO_ERROR) break;
  }
  return NO_ERROR;
}

// Pairs by index and answers null for a pagination the view does not hold. The list stays the
// view's, and its contents last until the next BroadcastDataChange.
DLTNView::CommandList* DLTNView::GetUpdateCommands(const DPagination* pagination) const {
  for (unsigned i = 0; i < paginations.GetCount() && i < updateCommandLists.GetCount(); ++i)
    if (paginations[i] == pagination) return updateCommandLists[i];
  return nullptr;
}

namespace view_broadcast {

bool HasArea(const ofc_rect& rect) { return rect.width != 0 && rect.height != 0; }

// What a command asks to redraw: a shift covers its rectangle at both positions.
ofc_rect Contribution(const ltn_update_command& command) {
  ofc_rect rect = command.rect;
  if (command.kind != 0) return rect;
  // Rows 100 to 150 shifted by 20 give y 100 and height 70; shifted by -20 they give y 80 and
  // height 70, as subtracting the negative delta makes the height grow.
  if (command.delta >= 0) {
    rect.height += command.delta;
  } else {
    rect.y += command.delta;
    rect.height -= command.delta;
  }
  return rect;
}

}  // namespace view_broadcast

BrmResult DLTNView::BroadcastPagination(DPagination* pagination, CommandList* commands) {
  void* id = pagination->GetPaginationId();
  // The host gets the list's own storage, which is emptied after the broadcast, so it must copy
  // what it wants to keep. An empty list is reported too, with a count of 0.
  if (updateCommandsCallback != nullptr)
    updateCommandsCallback(static_cast<ltn_pagination*>(id), commands->Data(), commands->GetCount(),
                           updateCommandsUserData);
  if (invalidateCallback == nullptr) return NO_ERROR;
  ofc_rect areas[kNumViewModes] = {};
  for (unsigned c = 0; c < commands->GetCount(); ++c) {
    const ltn_update_command& command = (*commands)[c];
    // The view number indexes areas, so a command outside the range is left out of the redraw,
    // though the callback above has already seen it.
    if (command.view >= kNumViewModes) continue;
    const ofc_rect contribution = view_broadcast::Contribution(command);
    ofc_rect& area = areas[command.view];
    // The first contribution replaces the empty rectangle instead of joining it; a union with the
    // zero rectangle could stretch the area to the origin.
    area = view_broadcast::HasArea(area) ? UnionOfRects(area, contribution) : contribution;
  }
  for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
    ofc_rect area = areas[mode];
    if (area.width <= 0 || area.height <= 0) continue;
    int32_t viewHeight = 0;
    const BrmResult result = pagination->GetViewHeight(mode, &viewHeight);
    if (result != NO_ERROR) return result;
    // A rectangle starting at or below the laid-out height has nothing left to redraw.
    if (area.y >= viewHeight) continue;
    // The sum is taken in 64 bits because a y and a height near the 32-bit limit would overflow.
    // With y 900, height 200 and a view 1000 high, the height becomes 100.
    if (int64_t{area.y} + area.height > viewHeight) area.height = viewHeight - area.y;
    invalidateCallback(static_cast<ltn_pagination*>(id), static_cast<ltn_view_mode>(mode), &area,
                       invalidateUserData);
  }
  return NO_ERROR;
}

BrmResult DLTNView::BroadcastDataChange() {
  BrmResult first = NO_ERROR;
  for (unsigned i = 0; i < paginations.GetCount() && first == NO_ERROR; ++i) {
    if (i >= updateCommandLists.GetCount() || updateCommandLists[i] == nullptr) {
      first = generalErrInvalidParameter;
      break;
    }
    // A pagination without an id gives the host nothing to know it by, so it is passed over; its
    // commands are still dropped below.
    if (paginations[i]->GetPaginationId() == nullptr) continue;
    first = BroadcastPagination(paginations[i], updateCommandLists[i]);
  }
  // Runs whatever the broadcasts answered, so commands of this change are not sent again with the
  // next one.
  for (unsigned i = 0; i < updateCommandLists.GetCount(); ++i) {
    CommandList* commands = updateCommandLists[i];
    if (commands == nullptr) continue;
    if (commands->GetCount() <= 5) {
      commands->Clear();
    } else {
      commands->Reset();
    }
  }
  return first;
}

// The order matters: caches built from the old text go first, then the changes are applied, then
// the host is told. A null message clears and broadcasts without applying anything.
BrmResult DLTNView::UpdateAfterEdit(DDataChangeMessage* message) {
  ForgetCaretState(true, true);
  for (unsigned i = 0; i < paginations.GetCount(); ++i) {
    const BrmResult result = paginations[i]->ClearCaches(false);
    if (result != NO_ERROR) return result;
  }
  BrmResult result = message != nullptr ? ApplyDataChanges(*message) : NO_ERROR;
  // Broadcast even when applying failed, so that commands already collected reach the host and the
  // lists start empty next time; the earlier error is the one returned.
  const BrmResult broadcast = BroadcastDataChange();
  return result != NO_ERROR ? result : broadcast;
}

// Builds a format change that covers every story whole and sends it down the path of an edit, so
// the host gets its commands and redraws as usual. It calls UpdateAfterEdit directly, not through
// the listener manager, so other listeners hear nothing.
BrmResult DLTNView::RelayoutStories() {
  if (model == nullptr) return wpViewErrInvalidParam;
  auto* message = new (std::nothrow) DDataChangeMessage();
  if (message == nullptr) return wpViewErrMemoryError;
  message->SetKind(kChangeFormat);
  message->AddFlags(DDataChangeMessage::kRepaginate);
  BrmResult result = NO_ERROR;
  // Relies on the modes before the text boxes being numbered without gaps. Empty stories get no
  // record.
  for (uint32_t mode = LTN_VIEW_MODE_MAIN; mode < LTN_VIEW_MODE_TEXTBOXES && result == NO_ERROR; ++mode) {
    const DomainType story = MapViewModeToDomain(mode);
    unsigned start = 0, end = 0;
    result = model->GetDomainRange(story, &start, &end);
    if (result == NO_ERROR && end > start)
      result = message->StoreInitialSelection(story, DGenericChange::kNoTextbox, start, end);
  }
  if (result == NO_ERROR) result = StoreTextboxRanges(message);
  if (result == NO_ERROR) result = UpdateAfterEdit(message);
  message->Release();
  return result;
}

// The text-box story is laid out box by box: each box (its text and closing mark) gets a record of
// its own under its id. A model may end a box's range at its closing mark or past it; the walk
// moves from a box's end to the next box either way.
BrmResult DLTNView::StoreTextboxRanges(DDataChangeMessage* message) {
  unsigned cp = 0, storyEnd = 0;
  BrmResult result = model->GetDomainRange(kDomainTextbox, &cp, &storyEnd);
  // Needed beside previous, whose starting value 0 is also a valid start: without it a first box
  // at 0 would be taken for one already stored.
  bool stored = false;
  unsigned previous = 0;
  while (result == NO_ERROR && cp < storyEnd) {
    unsigned start = 0, end = 0;
    int id = DGenericChange::kNoTextbox;
    result = model->GetTextboxRangeByOffset(kDomainTextbox, cp, &start, &end);
    if (result != NO_ERROR) break;
    // A range ending before cp would send the walk backwards.
    if (end < cp || start > end) return wpViewErrInvalidParam;
    if (stored && start == previous) {
      cp = end + 1;
      continue;
    }
    result = model->GetTextboxIDByOffset(kDomainTextbox, cp, &id);
    if (result == NO_ERROR)
      result = message->StoreInitialSelection(kDomainTextbox, id, start, std::min(end + 1, storyEnd));
    stored = true;
    previous = start;
    // Take a box at 0 with its mark at 4. A model ending it at 4 is asked again at 4, answers
    // start 0, and the check above moves on to 5; a model ending it at 5 leads straight to the
    // next box. A box ending at cp itself moves the walk by one, so cp grows on every pass.
    cp = end > cp ? end : cp + 1;
  }
  return result;
}

// Sorting comes first because the records are then fetched by index. With changes at 10 and 50,
// the one at 50 is applied first and leaves the positions of the one at 10 untouched. An error
// ends the work for the remaining stories and paginations.
BrmResult DLTNView::ApplyDataChanges(DDataChangeMessage& message) {
  message.SortChangesForBroadcast();
  const uint32_t kind = message.GetKind();
  // A message that does not describe its kind is treated as a text change.
  const auto type = static_cast<DataChangeType>(kind == DDataChangeMessage::kKindNotDescribed ? kChangeText : kind);
  const bool repaginate = (message.GetFlags() & DDataChangeMessage::kRepaginate) != 0;
  for (unsigned i = 0; i < paginations.GetCount(); ++i) {
    if (i >= updateCommandLists.GetCount() || updateCommandLists[i] == nullptr) return generalErrInvalidParameter;
    for (uint32_t story = 0; story < DDataChangeMessage::kStories; ++story) {
      const uint32_t count = message.GetNumChangesForDomain(story);
      // Several records of a story are applied last first, so that each one's positions still hold.
      for (uint32_t k = count; k > 0; --k) {
        DataChange* change = nullptr;
        BrmResult result = message.GetDataChangeForDomainAndIndex(story, k - 1, false, &change);
        if (result == NO_ERROR && change != nullptr)
          result = paginations[i]->UpdateAfterEdit(*change, type, updateCommandLists[i], repaginate, count > 1);
        if (result != NO_ERROR) return result;
      }
    }
  }
  return NO_ERROR;
}

// The anchors and the goal x are dropped separately because some gestures keep one and not the
// other; the line-end flag goes with the anchors.
void DLTNView::ForgetCaretState(bool anchors, bool goal) {
  if (anchors) {
    anchorStart = anchorEnd = anchorTableLevel = kUnset;
    caretAtLineEnd = false;
  }
  if (goal) goalX = static_cast<int32_t>(kUnset);
}

BrmResult DLTNView::HandleMessage(uint32_t channel, IMessage* message) {
  if (message == nullptr) return wpViewErrInvalidParam;
  // Channel and type are both checked before the cast, since static_cast does not test what the
  // message really is. Messages matching no branch are answered with NO_ERROR.
  if (channel == kChannelDataChange && message->GetType() == kMessageDataChange)
    return UpdateAfterEdit(static_cast<DDataChangeMessage*>(message));
  // The caret keys (source 2) keep the anchor and the goal x between presses; pointer gestures
  // (1, 3) and find (4) keep some of them; anything else starts afresh.
  if (channel == kChannelSelection && message->GetType() == kMessageSelectionChange) {
    const uint32_t source = static_cast<DSelectionChangeMessage*>(message)->GetSource();
    // Source 1 keeps the anchors and loses the goal, 2 and 4 keep both, and 3 loses both.
    ForgetCaretState(source != 1 && source != 2 && source != 4, source != 2 && source != 4);
  }
  if (channel == kChannelSelection && message->GetType() == kMessageCursorChange) {
    const uint32_t source = static_cast<DCursorChangeMessage*>(message)->GetSource();
    // Here 3 keeps both, as 2 does, while 4 loses both; 1 again keeps just the anchors. The state
    // is settled before the host's callback runs.
    ForgetCaretState(source != 1 && source != 2 && source != 3, source != 2 && source != 3);
    const bool placed = static_cast<DCursorChangeMessage*>(message)->GetFlag();
    if (cursorChangeCallback != nullptr) cursorChangeCallback(placed, cursorChangeUserData);
  }
  return NO_ERROR;
}

}  // namespace lettrino
