// The ltn_ pagination functions: making and releasing a pagination, laying it out chunk by chunk
// and drawing it into the caller's buffer.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"

using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckPagination;
using lettrino::LtnCheckPointers;

extern "C" {

// Turns a caller's pagination handle into calls on the engine and its action manager. Apart from
// release, each function first runs a check keyed by its own LtnCall value and returns a failing
// code unchanged, so the handle is not followed until it has passed. A pagination begins here from
// a file and its settings, advances through chunk calls, then serves drawing, hit tests and
// selection. Mouse input runs down, move, up, and the word and area selections replay that
// sequence themselves. Highlight colour and click information are held by the engine, not by the
// pagination handle.
ltn_result ltn_file_initialize_word_wrap_pagination(ltn_file* file, const ltn_pagination_settings* settings,
                                                    int32_t chunk, ltn_pagination** out) {
  // Both settings and out are on the required list because the lambda below dereferences settings
  // and MakeHandle is given out. Chunk goes on to the engine as it came.
  const ltn_result result = LtnCheckPointers(LtnCall::kFileInitializeWordWrapPagination, file, {settings, out});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = lettrino::EngineOf(file);
  // The engine fills the new handle's record through the first lambda, whose result code tells
  // MakeHandle whether creation worked. Capturing by reference is fine as long as MakeHandle runs
  // the lambda before it returns, since settings, chunk and engine are locals of this call.
  return lettrino::MakeHandle(
      engine, out,
      [&](ltn_pagination* record) { return engine->CreateWordWrapPagination(*settings, chunk, record); },
      [](ltn_pagination*) {});
}

// Takes the address of the caller's handle, as the other release functions do, and hands
// ReleaseHandle a step that gives the inner pagination back to the action manager. The step's code
// goes back through ReleaseHandle, so keep its error returns distinct from NO_ERROR.
ltn_result ltn_release_pagination(ltn_pagination** pagination) {
  return lettrino::ReleaseHandle(pagination, [](ltn_pagination* record) -> ltn_result {
    // A record with no engine or no inner pagination has nothing to give back, so it counts as
    // released successfully. This test must stay ahead of the next line, which follows
    // record->engine.
    if (record->engine == nullptr || record->pagination == nullptr) return NO_ERROR;
    // The state this call needs comes from its own LtnCheck row. If the engine is not in that
    // state, the inner pagination is not passed to the action manager and the error is returned.
    ltn_result result = record->engine->VerifyEngineState(LtnCheck(LtnCall::kReleasePagination).state);
    if (result != NO_ERROR) return result;
    // The address of the member is passed rather than its value, so the action manager can change
    // the pointer held in the record.
    return record->engine->GetActionManager()->ReleasePagination(&record->pagination);
  });
}

// Advances the layout by one call to PaginateChunk and returns its code, so a caller lays out a
// long document by calling again. Progress is optional here, and for that reason it is absent from
// the list of required pointers.
ltn_result ltn_pagination_process_chunk(ltn_pagination* pagination, uint32_t* progress) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationProcessChunk, pagination, {});
  if (result != NO_ERROR) return result;
  // Stands in when the caller passes a null progress, so PaginateChunk gets a valid address either
  // way. The value written to it is dropped.
  uint32_t ignored = 0;
  return pagination->engine->GetActionManager()->PaginateChunk(pagination->pagination,
                                                                progress != nullptr ? progress : &ignored);
}

// Reads the settings back from the action manager's pagination rather than from anything stored at
// creation in this layer. Settings is a required output.
ltn_result ltn_pagination_get_settings(ltn_pagination* pagination, ltn_pagination_settings* settings) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetSettings, pagination, {settings});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetPaginationSettings(pagination->pagination, settings);
}

// The height is asked for one view at a time, so a caller that shows several views calls once for
// each.
ltn_result ltn_pagination_get_view_height(ltn_pagination* pagination, ltn_view_mode view, int32_t* height) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetViewHeight, pagination, {height});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetViewHeight(pagination->pagination, view, height);
}

// Differs from its neighbours in handing the whole handle, not the inner pagination, to the engine
// itself instead of the action manager. Buffer and rect are not on a required list here, so they
// reach Render exactly as the caller gave them, nulls included.
ltn_result ltn_pagination_render(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y, void* buffer,
                                 int32_t width, int32_t height, const ofc_rect* rect) {
  const ltn_result result = LtnCheckPointers(LtnCall::kPaginationRender, pagination);
  if (result != NO_ERROR) return result;
  // LtnCheckPointers is given only the handle, so the engine inside it is tested here before the
  // call goes through it.
  if (pagination->engine == nullptr) return generalErrNULLPointer;
  return pagination->engine->Render(pagination, view, x, y, buffer, width, height, rect);
}

// Both outputs are required: the cursor's rectangle means little without the view it lies in, so
// the two are filled by the same call.
ltn_result ltn_pagination_get_cursor_location(ltn_pagination* pagination, ltn_view_mode* view, ofc_rect* rect) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetCursorLocation, pagination, {view, rect});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetCursorLocation(pagination->pagination, view, rect);
}

// The reverse of locating a range: a point in the given view goes in and a character offset comes
// out, which can then serve as a bound for ltn_pagination_locate_character_range.
ltn_result ltn_pagination_get_character_offset_at_point(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                                        int32_t y, uint32_t* offset) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetCharacterOffsetAtPoint, pagination, {offset});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetCharOffsetAtPoint(pagination->pagination, view, x, y, offset);
}

// Both rects and count are required and go straight through, so the meaning of count and the limit
// on rectangles written are settled by LocateCharacterRange. Start and end are passed on without
// being ordered or clamped here.
ltn_result ltn_pagination_locate_character_range(ltn_pagination* pagination, ltn_view_mode view, uint32_t start,
                                                 uint32_t end, ofc_rect* rects, uint32_t* count) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationLocateCharacterRange, pagination, {rects, count});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->LocateCharacterRange(pagination->pagination, view, start, end, rects,
                                                                      count);
}

ltn_result ltn_pagination_move_insertion_point(ltn_pagination* pagination, ltn_move_direction_type direction,
                                               ltn_navigation_flags flags) {
  // The checks come in three steps: null handle, then flags, then the full pagination check. A
  // null handle with flags 9 therefore reports the handle, while a handle that is not null with
  // flags 9 reports the parameter before the pagination check is made.
  const ltn_result checked = LtnCheckPointers(LtnCall::kPaginationMoveInsertionPoint, pagination);
  if (checked != NO_ERROR) return checked;
  // Only the larger unit and extension are flags a caller may give.
  if (flags > 3) return generalErrInvalidParameter;
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationMoveInsertionPoint, pagination, {});
  if (result != NO_ERROR) return result;
  // Bit 4 is added on each call and cannot come from the caller, since the test above refuses
  // values over 3. Flags 1 reaches the action manager as 5, and flags 3 as 7.
  return pagination->engine->GetActionManager()->MoveInsertionPoint(pagination->pagination,
                                                                     static_cast<uint32_t>(direction), flags | 4u);
}

// Sets a colour on the engine that belongs to the file, so it is not tied to one pagination. The
// null checks come first because both the engine lookup and the colour test follow those pointers.
ltn_result ltn_file_set_highlight_color(ltn_file* file, const ofc_rgb_value* color) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileSetHighlightColor, file, {color});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = lettrino::EngineOf(file);
  // The engine's state is verified directly instead of through LtnCheckFile. It comes before the
  // colour test, so a wrong state is reported even when the colour is white.
  result = engine->VerifyEngineState(LtnCheck(LtnCall::kFileSetHighlightColor).state);
  if (result != NO_ERROR) return result;
  // White has no secondary colour to show a selection over it.
  if (color->red == 255 && color->green == 255 && color->blue == 255) return generalErrInvalidParameter;
  // Reached with any colour but pure white: 255, 255, 254 is accepted, while 255, 255, 255 has
  // already been refused.
  engine->SetHighlightColor(*color);
  return NO_ERROR;
}

ltn_result ltn_pagination_mouse_down(ltn_pagination* pagination, ltn_view_mode view, ltn_mouse_flags flags, int32_t x,
                                     int32_t y, bool* changed) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationMouseDown, pagination, {changed});
  if (result != NO_ERROR) return result;
  // The highest click bit wins.
  const uint32_t clicks = (flags & 4) != 0 ? 3 : (flags & 2) != 0 ? 2 : (flags & 1) != 0 ? 1 : 0;
  // Flags with none of the three low bits set carry no click, so 8 is refused. Flags 3 gives two
  // clicks and flags 6 gives three, because the tests above run from the highest bit down.
  if (clicks == 0) return generalErrInvalidParameter;
  return pagination->engine->GetActionManager()->MouseDown(pagination->pagination, view, 0, clicks, 0, DPoint{x, y},
                                                           changed);
}

// Takes no view, unlike mouse down: the point goes to the action manager with the pagination
// alone. The same holds for mouse up.
ltn_result ltn_pagination_mouse_move(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationMouseMove, pagination, {changed});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->MouseMove(pagination->pagination, DPoint{x, y}, changed);
}

// Ends the sequence that mouse down began. Changed is required here too, so a caller with no
// interest in it must still give a valid address.
ltn_result ltn_pagination_mouse_up(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationMouseUp, pagination, {changed});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->MouseUp(pagination->pagination, DPoint{x, y}, changed);
}

// Selects a line through one SelectLine call, without the down and up pair that word selection
// uses.
ltn_result ltn_pagination_select_line(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationSelectLine, pagination, {});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->SelectLine(pagination->pagination, view, DPoint{x, y});
}

ltn_result ltn_pagination_get_click_info(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                         ltn_click_info** info) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetClickInfo, pagination, {info});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = pagination->engine;
  // The engine's click record is reused by each call, so it is cleared first to keep one click's
  // data from showing up in the next. A pointer received earlier should be read before this
  // function is called again.
  engine->ClearClickInfo();
  ltn_click_info* record = engine->GetClickInfo();
  const ltn_result found =
      engine->GetActionManager()->GetClickInfo(pagination->pagination, view, x, y, record);
  // The caller gets a pointer to the engine's own record, not a new handle, so there is nothing
  // for it to release. When the lookup fails, the caller's pointer is left as it was.
  if (found == NO_ERROR) *info = record;
  return found;
}

ltn_result ltn_pagination_get_current_click_region(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                                   int32_t y, ltn_click_region* region) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetCurrentClickRegion, pagination, {region});
  if (result != NO_ERROR) return result;
  *region = ltn_click_region{};
  // The region was reset just above, after the checks, so the action manager starts from an empty
  // one. If a check fails, the caller's region keeps its old contents. The previous and next
  // lookups follow the same order.
  return pagination->engine->GetActionManager()->GetCurrentClickRegion(pagination->pagination, view, x, y, region);
}

ltn_result ltn_pagination_get_previous_click_region(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                                    int32_t y, ltn_click_region* region) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetPreviousClickRegion, pagination, {region});
  if (result != NO_ERROR) return result;
  *region = ltn_click_region{};
  return pagination->engine->GetActionManager()->GetPreviousClickRegion(pagination->pagination, view, x, y, region);
}

ltn_result ltn_pagination_get_next_click_region(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                                ltn_click_region* region) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationGetNextClickRegion, pagination, {region});
  if (result != NO_ERROR) return result;
  *region = ltn_click_region{};
  return pagination->engine->GetActionManager()->GetNextClickRegion(pagination->pagination, view, x, y, region);
}

ltn_result ltn_pagination_page_layout_size(ltn_pagination* pagination, ltn_view_mode view, int32_t y, int32_t* width,
                                           int32_t* height) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationPageLayoutSize, pagination, {width, height});
  if (result != NO_ERROR) return result;
  // A page is picked by its vertical position alone, so the point is built with x fixed at 0. Both
  // outputs are required, and a caller that wants just one must still pass two addresses.
  return pagination->engine->GetActionManager()->GetPageSize(pagination->pagination, view, DPoint{0, y}, width,
                                                             height);
}
ltn_result ltn_pagination_locate_textbox(ltn_pagination* pagination, uint32_t textbox, ofc_rect* rect) {
  const ltn_result result = LtnCheckPagination(LtnCall::kPaginationLocateTextbox, pagination, {rect});
  if (result != NO_ERROR) return result;
  // An id beyond what a text box can carry names none.
  if (textbox > 0x7FFFFFFFu) return wpViewErrInvalidParam;
  // The range test above keeps this cast from changing the number: 0x7FFFFFFF is the largest id
  // that passes, while 0x80000000 would not fit a signed 32-bit value.
  return pagination->engine->GetActionManager()->LocateTextbox(pagination->pagination, static_cast<int32_t>(textbox),
                                                               rect);
}
// Selects by replaying a double click at one point, so the result follows the same path as a
// caller's own mouse calls.
ltn_result ltn_pagination_select_word(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y) {
  ltn_result result = LtnCheckPagination(LtnCall::kPaginationSelectWord, pagination, {});
  if (result != NO_ERROR) return result;
  lettrino::DActionManager* actions = pagination->engine->GetActionManager();
  bool changed = false;
  // The 2 is the click count, the same value ltn_pagination_mouse_down passes for flags 2. Changed
  // goes to a local because this function does not report it.
  result = actions->MouseDown(pagination->pagination, view, 0, 2, 0, DPoint{x, y}, &changed);
  // The release is sent only after a successful press and at the same point, so no drag is
  // involved.
  if (result == NO_ERROR) result = actions->MouseUp(pagination->pagination, DPoint{x, y}, &changed);
  return result;
}
// Replays a drag from the first point to the second. The view is given with the press alone, as
// move and up take none.
ltn_result ltn_pagination_select_area(ltn_pagination* pagination, ltn_view_mode view, int32_t x1, int32_t y1,
                                      int32_t x2, int32_t y2) {
  ltn_result result = LtnCheckPagination(LtnCall::kPaginationSelectArea, pagination, {});
  if (result != NO_ERROR) return result;
  lettrino::DActionManager* actions = pagination->engine->GetActionManager();
  bool changed = false;
  // One click starts the drag, and the argument after the click count is 4 where
  // ltn_pagination_mouse_down and ltn_pagination_select_word pass 0. Keep that difference if these
  // calls are ever merged.
  result = actions->MouseDown(pagination->pagination, view, 0, 1, 4, DPoint{x1, y1}, &changed);
  // The move must come between press and release, since it carries the second point while the
  // button counts as down. Each step runs only if the one before it succeeded, and the first
  // failing code is returned.
  if (result == NO_ERROR) result = actions->MouseMove(pagination->pagination, DPoint{x2, y2}, &changed);
  if (result == NO_ERROR) result = actions->MouseUp(pagination->pagination, DPoint{x2, y2}, &changed);
  return result;
}

}  // extern "C"
