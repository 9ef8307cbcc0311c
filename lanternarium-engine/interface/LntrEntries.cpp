/*
 * Gives C callers an opaque handle to an engine object and forwards each family of calls to it.
 * lntr_get_file_instance builds the engine and hands out its address as the handle, the other
 * entries cast that address back, and lntr_release_file_instance destroys the engine, so a handle
 * is good only between those two calls. Entries that return a result mostly refuse a null handle
 * with generalErrNULLPointer before they touch the engine, while the void ones ignore it. Work
 * goes either to the engine's own methods or to the action manager it hands out. Some entries only
 * check their arguments and then answer generalErrNotImplemented.
 */
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/interface/DLNTREngine.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "package/version/VersionString.h"

using lanternarium::DLNTREngine;
using lanternarium::DLNTREngineBase;

namespace {

// The handle is made from a DLNTREngine pointer and read back here as a DLNTREngineBase pointer.
// reinterpret_cast adjusts no address, so the base must sit at the very start of the engine
// object; a layout that moves it would break every entry that uses this helper. There is no null
// test here, so callers make it first.
DLNTREngineBase* Engine(lntr_file_instance file) { return reinterpret_cast<DLNTREngineBase*>(file); }

// Handed whole to GetVersionString, which fills both the version and the build text from it, so
// the number and order of the parts must stay what that function reads.
constexpr uint32_t kVersion[] = {2, 4, 0, 138};

}  // namespace

extern "C" {

// Builds the engine in two steps, fonts first and then the working folder. The caller gets either
// NO_ERROR with a live handle or an error with a null one, so nothing has to be released after a
// failure. The one exception is a null out, which is refused before anything is allocated.
lntr_result lntr_get_file_instance(const uint16_t* fontFolder, const uint16_t* workingFolder,
                                   lntr_file_instance* out) {
  if (out == nullptr) return generalErrNULLPointer;
  // The nothrow form turns a failed allocation into a null pointer, which becomes an error code
  // below instead of a bad_alloc exception passing through a C interface. The handle is stored
  // before the test, so in that case the caller already holds null.
  auto* engine = new (std::nothrow) DLNTREngine();
  *out = reinterpret_cast<lntr_file_instance>(engine);
  if (engine == nullptr) return generalErrMemoryError;
  BrmResult result = engine->InitializeCoreCode(fontFolder);
  // Runs only when the fonts were set up, so the first error is the one the caller sees and a
  // later step cannot overwrite it.
  if (result == NO_ERROR) result = engine->CallSetBaseWorkingDirectory(workingFolder);
  if (result != NO_ERROR) {
    // Undoes a half-made engine in order: close, UnInit, then delete, since the first two need the
    // object alive. The handle was stored before the set-up began, so it has to be cleared
    // afterwards or the caller would keep the address of a deleted engine.
    engine->CloseFile();
    engine->UnInit();
    delete engine;
    *out = nullptr;
  }
  return result;
}

// Takes the address of the handle so that it can clear it. A second release through the same
// variable then stops at the first test and does nothing. Copies of the handle kept elsewhere are
// not cleared and must not be used again.
void lntr_release_file_instance(lntr_file_instance* instance) {
  if (instance == nullptr || *instance == nullptr) return;
  DLNTREngineBase* engine = Engine(*instance);
  // UnInit is a call on the engine, so it has to come before the delete.
  engine->UnInit();
  delete engine;
  *instance = nullptr;
}

// Fills two texts in one call, and either can be left out by passing a null buffer. The needed
// counts are optional as well.
lntr_result lntr_get_version(uint16_t* version, int32_t versionCapacity, int32_t* versionNeeded, uint16_t* build,
                             int32_t buildCapacity, int32_t* buildNeeded) {
  // A capacity matters only when its buffer is given: a null version with capacity 0 passes, while
  // a real version buffer with capacity 0 gives generalErrInvalidParameter. This return comes
  // before the needed counts are written, so they keep their old values. The test also keeps a
  // negative capacity of a given buffer from turning into a huge unsigned number in the casts
  // below.
  if ((version != nullptr && versionCapacity < 1) || (build != nullptr && buildCapacity < 1)) {
    return generalErrInvalidParameter;
  }
  // Local counts let GetVersionString write its answers even when the caller passed null for one
  // or both. They start at 0, so a count it leaves alone is reported as 0.
  uint32_t vNeeded = 0;
  uint32_t bNeeded = 0;
  BrmResult result = GetVersionString(kVersion, version, static_cast<uint32_t>(versionCapacity), &vNeeded, build,
                                      static_cast<uint32_t>(buildCapacity), &bNeeded);
  // Written whatever the result is, so a caller still receives the counts when GetVersionString
  // fails.
  if (versionNeeded != nullptr) *versionNeeded = static_cast<int32_t>(vNeeded);
  if (buildNeeded != nullptr) *buildNeeded = static_cast<int32_t>(bNeeded);
  return result;
}

// A null handle counts as success here, unlike in most entries: with no engine there is no memory
// to release.
lntr_result lntr_release_memory(lntr_file_instance file) { return file == nullptr ? 0 : Engine(file)->ReleaseMemory(); }
// Takes no handle and gives the same answer on every call. Opening is done by lntr_file_open_file.
lntr_result lntr_open_file(void) { return generalErrObsolete; }
// Does nothing with the handle. The entry that reaches the engine's CloseFile is
// lntr_file_close_file.
void lntr_close_file(lntr_file_instance) {}
// Returns nothing, so a null handle is passed over in silence. The engine itself stays allocated
// after the close, and the handle must still go to lntr_release_file_instance.
void lntr_file_close_file(lntr_file_instance file) {
  if (file != nullptr) Engine(file)->CloseFile();
}
// Takes back an outline obtained from lntr_get_slide_outline. It needs a live engine to do so, so
// outlines have to be freed before the handle is released; with a null handle the outline is left
// as it is.
void lntr_free_slide_outline(lntr_file_instance file, lntr_outline_element** outline) {
  if (file != nullptr) Engine(file)->FreeSlideOutline(outline);
}

// Only the handle is tested here. Path, password, signature and format go on as given, and
// OpenFile decides which of them may be null.
lntr_result lntr_file_open_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password, lntr_file_signature* signature, lntr_file_format_type* format) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->OpenFile(path, password, signature, format);
}

// The answer depends on the arguments alone and the engine is never called. Null pointers are
// judged before the format: a null path with a format above LNTR_FORMAT_PPTX gives
// generalErrNULLPointer, and only with both pointers set does that format give
// generalErrInvalidParameter.
lntr_result lntr_file_create_file(lntr_file_instance file, const uint16_t* path, lntr_file_format_type format, lntr_file_signature* signature) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr || signature == nullptr ? generalErrNULLPointer : (format > LNTR_FORMAT_PPTX ? generalErrInvalidParameter : generalErrNotImplemented);
}

lntr_result lntr_file_save_file(lntr_file_instance file, lntr_file_signature*) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->SaveFile(nullptr);
}

// Only the path decides the answer after the handle. The bool and the signature are not read, so a
// null signature is no error.
lntr_result lntr_file_save_file_as(lntr_file_instance file, const uint16_t* path, bool, lntr_file_signature*) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

lntr_result lntr_file_copy_file_as(lntr_file_instance file, const uint16_t* path) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

// The slide is 16 bits wide here, while the other slide entries take int32_t. A caller's larger
// value is cut down before this code sees it: 65536 would arrive as 0.
lntr_result lntr_file_create_single_slide_file(lntr_file_instance file, uint16_t slide, const uint16_t* path) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->CreateSingleSlideFile(slide, path);
}

lntr_result lntr_file_is_file_changed(lntr_file_instance file, bool* changed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileIsFileChanged(changed);
}

lntr_result lntr_file_suspend_file(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->SuspendFile();
}

// Path and signature are judged before the final answer, so a null in either gives
// generalErrNULLPointer. The password is not read. The next two entries follow the same order.
lntr_result lntr_file_unsuspend_file(lntr_file_instance file, const uint16_t* path, const uint16_t*, lntr_file_signature* signature) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr || signature == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

lntr_result lntr_file_recover_suspended_edits(lntr_file_instance file, const uint16_t* path, const uint16_t*, lntr_file_signature* signature) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr || signature == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

lntr_result lntr_file_abandon_suspended_edits(lntr_file_instance file, const uint16_t* path, const uint16_t*, lntr_file_signature* signature) {
  if (file == nullptr) return generalErrNULLPointer;
  return path == nullptr || signature == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

// Only the handle is judged, so null paths and signatures get the same answer as real ones.
lntr_result lntr_file_close_suspended_file(lntr_file_instance file, const uint16_t*, const lntr_file_signature*, bool) {
  if (file == nullptr) return generalErrNULLPointer;
  return generalErrNotImplemented;
}

// Buffer, capacity and needed go through untouched, as they do for the author and the description,
// so any rule on sizes or null buffers is the engine's. Capacity is signed, so a negative value
// also arrives there as it is.
lntr_result lntr_get_document_name(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetDocumentName(buffer, capacity, needed);
}

lntr_result lntr_get_document_author(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetDocumentAuthor(buffer, capacity, needed);
}

lntr_result lntr_get_document_description(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetDocumentDescription(buffer, capacity, needed);
}

// The width of long differs between platforms: 32 bits on 64-bit Windows, 64 bits on 64-bit Linux
// and macOS. Caller and engine must therefore be built for the same data model, or the write
// through date would not match the caller's variable.
lntr_result lntr_get_document_creation_date(lntr_file_instance file, long* date) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetDocumentCreationDate(date);
}

lntr_result lntr_get_document_last_saved_date(lntr_file_instance file, long* date) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetDocumentLastSavedDate(date);
}

lntr_result lntr_get_slide_count(lntr_file_instance file, int32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetSlideCount(count);
}

// The slide number is neither range-checked nor shifted here, so it means to the caller exactly
// what it means to the engine.
lntr_result lntr_get_slide_title(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetSlideTitle(slide, buffer, capacity, needed);
}

lntr_result lntr_get_slide_dimensions(lntr_file_instance file, int32_t slide, int32_t* width, int32_t* height) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetSlideDimensions(slide, width, height);
}

lntr_result lntr_slide_has_note(lntr_file_instance file, int32_t slide, bool* has) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->SlideHasNote(slide, has);
}

// Capacity and start are neighbours of the same type, so swapping them would still compile. The
// order here must stay that of the engine's GetSlideNote.
lntr_result lntr_get_slide_note(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity, int32_t start, int32_t* needed) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetSlideNote(slide, buffer, capacity, start, needed);
}

// The result has to be given back through lntr_free_slide_outline with the same handle, while that
// handle is still live.
lntr_result lntr_get_slide_outline(lntr_file_instance file, int32_t slide, lntr_outline_element** out) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetSlideOutline(slide, out);
}

lntr_result lntr_file_insert_slide(lntr_file_instance file, int32_t index) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileInsertSlide(index);
}

lntr_result lntr_file_duplicate_slide(lntr_file_instance file, int32_t index) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileDuplicateSlide(index);
}

lntr_result lntr_file_delete_slide(lntr_file_instance file, int32_t index) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileDeleteSlide(index);
}

// The array comes without a length. How many entries are read is settled on the engine's side, and
// the caller has to supply at least that many.
lntr_result lntr_file_set_slide_order(lntr_file_instance file, const uint32_t* order) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetSlideOrder(order);
}

lntr_result lntr_file_set_view_buffer(lntr_file_instance file, lntr_view_mode mode, ofc_pixel_format format, void* buffer, int32_t width, int32_t height) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetViewBuffer(mode, format, buffer, width, height);
}

// Ends in the same engine method as lntr_file_set_view_buffer, with the pixel format fixed at 0
// because this entry gives the caller no way to choose one. A change to FileSetViewBuffer
// therefore affects both entries.
lntr_result lntr_file_set_canvas_buffer(lntr_file_instance file, lntr_view_mode mode, void* buffer, int32_t width, int32_t height) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetViewBuffer(mode, 0, buffer, width, height);
}

lntr_result lntr_file_set_dpi(lntr_file_instance file, lntr_view_mode mode, int32_t dpi) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetDpi(mode, dpi);
}

lntr_result lntr_file_render_slide(lntr_file_instance file, int32_t slide) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileRenderSlide(slide);
}

lntr_result lntr_update_view(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->UpdateView(mode, x, y, width, height);
}

// The slide, format, buffer and sizes are unnamed and never read, so the buffer stays untouched.
// Drawing that reaches the engine goes through lntr_file_render_slide, which takes no buffer of
// its own.
lntr_result lntr_render_slide(lntr_file_instance file, int32_t, ofc_pixel_format, void*, int32_t, int32_t) {
  if (file == nullptr) return generalErrNULLPointer;
  return generalErrNotImplemented;
}

lntr_result lntr_set_highlight_color(lntr_file_instance file, const ofc_rgb_value* colour) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->SetHighlightColor(colour);
}

// Down and up share FileScroll and differ only in its second argument, 1 for down and 0 for up.
// The pixel count is not negated for either: scrolling up by 30 passes 0 and 30, not -30.
lntr_result lntr_file_scroll_down(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileScroll(mode, 1, pixels, scrolled);
}

lntr_result lntr_file_scroll_up(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileScroll(mode, 0, pixels, scrolled);
}

lntr_result lntr_file_scroll_to_selection(lntr_file_instance file, lntr_view_mode mode, ofc_rect* rects, uint32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileScrollToSelection(mode, rects, count);
}

lntr_result lntr_file_scroll_to_character_range(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end, ofc_rect* rects, uint32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileScrollToCharacterRange(mode, first, end, rects, count);
}

// Both corner entries share FileGetViewCharacter: false asks for the top left character, true for
// the bottom right one.
lntr_result lntr_file_get_top_left_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetViewCharacter(mode, false, offset);
}

lntr_result lntr_file_get_bottom_right_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetViewCharacter(mode, true, offset);
}

lntr_result lntr_file_get_character_count(lntr_file_instance file, lntr_view_mode mode, uint32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetCharacterCount(mode, count);
}

lntr_result lntr_file_get_slide_character_range(lntr_file_instance file, lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetSlideCharacterRange(mode, slide, first, end);
}

lntr_result lntr_file_get_plain_text(lntr_file_instance file, lntr_view_mode mode, uint32_t offset, uint16_t* buffer, uint32_t capacity, uint32_t* copied) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetPlainText(mode, offset, buffer, capacity, copied);
}

lntr_result lntr_file_get_selectable_range(lntr_file_instance file, lntr_view_mode mode, uint32_t offset, uint32_t* first, uint32_t* end) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetSelectableRange(mode, offset, first, end);
}

// First and end are not compared or swapped here, so a reversed or empty range reaches the engine
// as the caller gave it.
lntr_result lntr_file_set_selection(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetSelection(mode, first, end);
}

lntr_result lntr_file_get_selection(lntr_file_instance file, lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetSelection(mode, slide, first, end);
}

lntr_result lntr_file_get_selection_region(lntr_file_instance file, ofc_rect* rects, uint32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetSelectionRegion(rects, count);
}

lntr_result lntr_file_get_character_range_region(lntr_file_instance file, lntr_view_mode mode, uint32_t a, uint32_t b, ofc_rect* rects, uint32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetCharacterRangeRegion(mode, a, b, rects, count);
}

lntr_result lntr_file_get_cursor_location(lntr_file_instance file, lntr_view_mode* mode, ofc_rect* rect) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetCursorLocation(mode, rect);
}

lntr_result lntr_file_move_insertion_point(lntr_file_instance file, lntr_move_direction_type direction, lntr_navigation_flags flags) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileMoveInsertionPoint(direction, flags);
}

// The three mouse entries share FileMouse, whose first argument names the event: 0 for down, 1 for
// move, 2 for up. A drag from (10, 10) to (40, 10) arrives as event 0 at 10, 10, then event 1 and
// event 2 at 40, 10. Only the down event carries the caller's flags.
lntr_result lntr_file_mouse_down(lntr_file_instance file, lntr_view_mode mode, lntr_mouse_flags flags, int32_t x, int32_t y, bool* redraw) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileMouse(0, mode, flags, x, y, redraw);
}

// A move has no flags of its own, but FileMouse wants some, so LNTR_MOUSE_SINGLE_TAP fills the
// place. It says nothing about how the press began; the up event does the same.
lntr_result lntr_file_mouse_move(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileMouse(1, mode, LNTR_MOUSE_SINGLE_TAP, x, y, redraw);
}

lntr_result lntr_file_mouse_up(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileMouse(2, mode, LNTR_MOUSE_SINGLE_TAP, x, y, redraw);
}

lntr_result lntr_file_enter_text(lntr_file_instance file, const uint16_t* text) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileEnterText(text);
}

lntr_result lntr_file_enter_control_character(lntr_file_instance file, lntr_control_char character, bool shift) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileEnterControlCharacter(character, shift);
}

// Cut and copy run the same engine method, and the last argument alone tells them apart: true
// here, false for copy. A change to how FileCut fills the files affects both.
lntr_result lntr_file_cut(lntr_file_instance file, int32_t count, lntr_clipboard* files) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileCut(count, files, true);
}

lntr_result lntr_file_copy(lntr_file_instance file, int32_t count, lntr_clipboard* files) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileCut(count, files, false);
}

lntr_result lntr_file_paste(lntr_file_instance file, lntr_clipboard* clipboard) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FilePaste(clipboard);
}

// Undo and redo go straight to the action manager, so both act on the one history held behind this
// handle.
lntr_result lntr_file_undo(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->Undo();
}

lntr_result lntr_file_redo(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->Redo();
}

lntr_result lntr_file_promote(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->PromoteItem();
}

lntr_result lntr_file_demote(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->DemoteItem();
}

lntr_result lntr_file_is_edit_type_possible(lntr_file_instance file, lntr_conditional_edit_type kind, bool* possible) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->IsEditTypePossible(kind, possible);
}

// The slide and outline forms start the same InitializeFindReplace and differ only in the view
// constant they pass. Start and flags go through unchecked.
lntr_result lntr_file_initialize_slide_find_replace(lntr_file_instance file, int32_t start, lntr_find_procedure_flags flags) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->InitializeFindReplace(LNTR_VIEW_SLIDE, start, flags);
}

lntr_result lntr_file_initialize_outline_find_replace(lntr_file_instance file, int32_t start, lntr_find_procedure_flags flags) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->InitializeFindReplace(LNTR_VIEW_OUTLINE, start, flags);
}

// Goes to the engine's own method, while starting, finding, replacing and ending go to the action
// manager.
lntr_result lntr_file_set_find_replace_parameters(lntr_file_instance file, const uint16_t* search, const uint16_t* replacement, lntr_find_replace_flags flags) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileSetFindReplaceParameters(search, replacement, flags);
}

lntr_result lntr_file_find_next(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->FindNext(status, result);
}

lntr_result lntr_file_replace(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->Replace(status, result);
}

lntr_result lntr_file_do_replace_all(lntr_file_instance file, lntr_find_status* status, int32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->ReplaceAll(status, count);
}

lntr_result lntr_file_get_found_region(lntr_file_instance file, lntr_find_region* region) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->FileGetFoundRegion(region);
}

lntr_result lntr_file_end_find_replace(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return Engine(file)->GetActionManager()->EndFindReplace();
}

// The two numbers between search and info are never read. Once search, info and count are all set
// the answer is generalErrNotImplemented, and neither info nor count is written, so a caller must
// not read them.
lntr_result lntr_find(lntr_file_instance file, const uint16_t* search, int32_t, int32_t, lntr_find_info** info, int32_t* count) {
  if (file == nullptr) return generalErrNULLPointer;
  return search == nullptr || info == nullptr || count == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

// Both output pointers are tested but never written, whichever error comes back.
lntr_result lntr_get_found_regions(lntr_file_instance file, int32_t* count, lntr_find_region** regions) {
  if (file == nullptr) return generalErrNULLPointer;
  return count == nullptr || regions == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

lntr_result lntr_get_found_note_offsets(lntr_file_instance file, int32_t, int32_t* count, int32_t** offsets) {
  if (file == nullptr) return generalErrNULLPointer;
  return count == nullptr || offsets == nullptr ? generalErrNULLPointer : generalErrNotImplemented;
}

// Succeeds for any non-null handle without calling the engine. lntr_find above never starts a
// search, so there is none to stop.
lntr_result lntr_stop_find(lntr_file_instance file) {
  if (file == nullptr) return generalErrNULLPointer;
  return NO_ERROR;
}

}  // extern "C"
