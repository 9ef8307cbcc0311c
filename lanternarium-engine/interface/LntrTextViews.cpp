// The lntr_ entries of one family. The outline and notes views: scrolling, offsets, selection, regions, caret and pointer.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// Forwards scrolling, selection, region, caret and pointer calls on the text views to the engine.
// Each entry checks the handle alone and then passes its arguments on, so null outputs, view modes
// and offsets are judged by the engine. Two pairs of entries share an engine method and differ in
// one constant: the scroll calls and the calls for the corner characters. The selection is state
// kept by the engine, so some calls name no view and depend on what earlier calls selected.
lntr_result lntr_file_scroll_down(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileScrollDown, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileScroll(mode, 1, pixels, scrolled);
}

lntr_result lntr_file_scroll_up(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileScrollUp, file);
  if (checked != NO_ERROR) return checked;
  // 0 scrolls up and 1, in lntr_file_scroll_down, scrolls down. The direction is carried by this
  // argument and not by the sign of pixels, so swapping the constants would reverse both entries.
  return EngineOf(file)->FileScroll(mode, 0, pixels, scrolled);
}

lntr_result lntr_file_scroll_to_selection(lntr_file_instance file, lntr_view_mode mode, ofc_rect* rects, uint32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileScrollToSelection, file);
  if (checked != NO_ERROR) return checked;
  // *count must hold the capacity of rects on entry. If the region has 3 rectangles and *count is
  // 2, the call gives 0x07370004 and writes none of them.
  return EngineOf(file)->FileScrollToSelection(mode, rects, count);
}

lntr_result lntr_file_scroll_to_character_range(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end, ofc_rect* rects, uint32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileScrollToCharacterRange, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileScrollToCharacterRange(mode, first, end, rects, count);
}

lntr_result lntr_file_get_top_left_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetTopLeftCharacter, file);
  if (checked != NO_ERROR) return checked;
  // false asks for the top left character, true for the bottom right one.
  return EngineOf(file)->FileGetViewCharacter(mode, false, offset);
}

lntr_result lntr_file_get_bottom_right_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetBottomRightCharacter, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetViewCharacter(mode, true, offset);
}

lntr_result lntr_file_get_character_count(lntr_file_instance file, lntr_view_mode mode, uint32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetCharacterCount, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetCharacterCount(mode, count);
}

lntr_result lntr_file_get_slide_character_range(lntr_file_instance file, lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetSlideCharacterRange, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetSlideCharacterRange(mode, slide, first, end);
}

lntr_result lntr_file_get_plain_text(lntr_file_instance file, lntr_view_mode mode, uint32_t offset, uint16_t* buffer, uint32_t capacity, uint32_t* copied) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetPlainText, file);
  if (checked != NO_ERROR) return checked;
  // The copied text has no terminating 0, so the caller must take its length from copied and not
  // search for an end. Starting 12 units before the end of a block, with room enough, gives 12
  // units; text in the next block needs another call with a later offset.
  return EngineOf(file)->FileGetPlainText(mode, offset, buffer, capacity, copied);
}

lntr_result lntr_file_get_selectable_range(lntr_file_instance file, lntr_view_mode mode, uint32_t offset, uint32_t* first, uint32_t* end) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetSelectableRange, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetSelectableRange(mode, offset, first, end);
}

lntr_result lntr_file_set_selection(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetSelection, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetSelection(mode, first, end);
}

lntr_result lntr_file_get_selection(lntr_file_instance file, lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetSelection, file);
  if (checked != NO_ERROR) return checked;
  // mode is an output here, unlike in lntr_file_set_selection: the engine reports which view holds
  // the selection, so the caller need not know it beforehand.
  return EngineOf(file)->FileGetSelection(mode, slide, first, end);
}

lntr_result lntr_file_get_selection_region(lntr_file_instance file, ofc_rect* rects, uint32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetSelectionRegion, file);
  if (checked != NO_ERROR) return checked;
  // No view is named because the region belongs to the current selection;
  // lntr_file_get_character_range_region takes a mode since its range is independent of the
  // selection.
  return EngineOf(file)->FileGetSelectionRegion(rects, count);
}

lntr_result lntr_file_get_character_range_region(lntr_file_instance file, lntr_view_mode mode, uint32_t a, uint32_t b, ofc_rect* rects, uint32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetCharacterRangeRegion, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetCharacterRangeRegion(mode, a, b, rects, count);
}

lntr_result lntr_file_get_cursor_location(lntr_file_instance file, lntr_view_mode* mode, ofc_rect* rect) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetCursorLocation, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetCursorLocation(mode, rect);
}

lntr_result lntr_file_move_insertion_point(lntr_file_instance file, lntr_move_direction_type direction, lntr_navigation_flags flags) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileMoveInsertionPoint, file);
  if (checked != NO_ERROR) return checked;
  // The engine picks the view from its own state, as no mode is passed. The flags combine as bits,
  // so ctrl with shift is 3. Directions 4 and 5 have no named constant but are accepted; 6 and
  // above are refused.
  return EngineOf(file)->FileMoveInsertionPoint(direction, flags);
}

lntr_result lntr_file_mouse_down(lntr_file_instance file, lntr_view_mode mode, lntr_mouse_flags flags, int32_t x, int32_t y, bool* redraw) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileMouseDown, file);
  if (checked != NO_ERROR) return checked;
  // The tap count comes as a flag and not as a number: a triple tap is 4, not 3. It is given on
  // mouse down alone; the move and up entries carry just the view and the position, so the engine
  // has to remember what kind of press began the gesture if it needs it later.
  return EngineOf(file)->FileMouseDown(mode, flags, x, y, redraw);
}

lntr_result lntr_file_mouse_move(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileMouseMove, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileMouseMove(mode, x, y, redraw);
}

lntr_result lntr_file_mouse_up(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileMouseUp, file);
  if (checked != NO_ERROR) return checked;
  // redraw is an output of all three pointer entries, so the caller should look at it after each
  // one and not just when the pointer is released.
  return EngineOf(file)->FileMouseUp(mode, x, y, redraw);
}

}  // extern "C"
