// Walks the table of checks: every entry with a null handle, then each required pointer null.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "platform/core/ResultCodes.h"
#include "testsupport/TestSupport.h"

namespace {

using lanternarium::LntrCall;
using lanternarium::LntrCheckRow;

// Calls an entry with every pointer valid except the one numbered nulled (0 the handle, 1 the first
// required pointer, ...; -1 none).
using Invoker = std::function<lntr_result(lntr_file_instance file, int nulled)>;

// Wrap only the arguments that the table counts as required, numbered from 1 in a row without
// gaps. The walk nulls the numbers 1 to requiredPointers: a number above that is never nulled, and
// a number left out makes a call with nothing nulled, which then does not give the expected code.
// An argument passed without this wrapper is one the checks let through.
template <typename T>
T* Ptr(T* valid, int nulled, int number) {
  return nulled == number ? nullptr : valid;
}

// The handle has number 0, so it never clashes with the pointers, which start at 1.
lntr_file_instance Handle(lntr_file_instance file, int nulled) { return nulled == 0 ? nullptr : file; }

// Storage behind the pointers the invokers pass. One object serves the whole walk, so what one
// call writes is still there for the next; only the result codes are looked at, which is why
// several out-parameters can share a field. It must not be copied, because clipboard holds the
// address of this object's own text.
struct Scratch {
  // Stands in for every input string: file names, search text and typed text. The second element
  // ends it, and the rest are zero as well.
  uint16_t text[8] = {'a', 0};
  // Its eight units match the capacity of 8 that the invokers pass with it, so a call that does
  // write stays inside the array.
  uint16_t buffer[8] = {};
  int32_t i = 0;
  uint32_t u = 0;
  bool flag = false;
  long date = 0;
  ofc_rect rects[4] = {};
  // Must not exceed the length of rects, as the two are passed together as array and capacity.
  uint32_t capacity = 4;
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  lntr_find_status status = LNTR_FIND_FOUND;
  lntr_find_result found = {};
  lntr_find_region region = {};
  // The next four are null themselves, but their addresses are passed, so the argument that the
  // check sees is not null.
  lntr_find_region* regions = nullptr;
  lntr_find_info* info = nullptr;
  int32_t* offsets = nullptr;
  lntr_outline_element* tree = nullptr;
  lntr_file_signature signature = {};
  lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
  ofc_rgb_value colour = {1, 2, 3};
  uint32_t order[1] = {0};
  // Relies on text being declared earlier and on the object staying where it is.
  lntr_clipboard clipboard = {0, text};
};

// Gives each call that checks its handle one lambda that makes the real call. The lambdas keep
// only the pointer to the scratch data, so that object must outlive the map. A new entry with a
// handle check needs a line here, and an entry without one must have none, or the walk fails.
std::map<LntrCall, Invoker> Invokers(Scratch* s) {
  using C = LntrCall;
  // The number given to Ptr is the pointer's place among the required ones, not its place in the
  // argument list. For kFind the text is 1, the info is 2 and the count is 3, so a call with n = 2
  // nulls the info alone, although it is the fifth argument. Arguments written as plain nullptr
  // are null in every call, also the one with n = -1. That call must not give the null pointer
  // code, so these lines also pin down which pointers may be null, such as the buffer of
  // lntr_file_set_view_buffer.
  return {
      {C::kFileOpenFile, [s](lntr_file_instance f, int n) { return lntr_file_open_file(Handle(f, n), Ptr(s->text, n, 1), nullptr, nullptr, nullptr); }},
      {C::kFileCreateFile, [s](lntr_file_instance f, int n) { return lntr_file_create_file(Handle(f, n), Ptr(s->text, n, 1), LNTR_FORMAT_UNKNOWN, Ptr(&s->signature, n, 2)); }},
      {C::kFileSaveFile, [s](lntr_file_instance f, int n) { return lntr_file_save_file(Handle(f, n), &s->signature); }},
      {C::kFileSaveFileAs, [s](lntr_file_instance f, int n) { return lntr_file_save_file_as(Handle(f, n), Ptr(s->text, n, 1), false, nullptr); }},
      {C::kFileCopyFileAs, [s](lntr_file_instance f, int n) { return lntr_file_copy_file_as(Handle(f, n), Ptr(s->text, n, 1)); }},
      {C::kFileCreateSingleSlideFile, [s](lntr_file_instance f, int n) { return lntr_file_create_single_slide_file(Handle(f, n), 0, Ptr(s->text, n, 1)); }},
      {C::kFileIsFileChanged, [s](lntr_file_instance f, int n) { return lntr_file_is_file_changed(Handle(f, n), &s->flag); }},
      {C::kFileSuspendFile, [](lntr_file_instance f, int n) { return lntr_file_suspend_file(Handle(f, n)); }},
      {C::kFileUnsuspendFile, [s](lntr_file_instance f, int n) { return lntr_file_unsuspend_file(Handle(f, n), Ptr(s->text, n, 1), nullptr, Ptr(&s->signature, n, 2)); }},
      {C::kFileRecoverSuspendedEdits, [s](lntr_file_instance f, int n) { return lntr_file_recover_suspended_edits(Handle(f, n), Ptr(s->text, n, 1), nullptr, Ptr(&s->signature, n, 2)); }},
      {C::kFileAbandonSuspendedEdits, [s](lntr_file_instance f, int n) { return lntr_file_abandon_suspended_edits(Handle(f, n), Ptr(s->text, n, 1), nullptr, Ptr(&s->signature, n, 2)); }},
      {C::kFileCloseSuspendedFile, [s](lntr_file_instance f, int n) { return lntr_file_close_suspended_file(Handle(f, n), s->text, nullptr, false); }},
      {C::kGetDocumentName, [s](lntr_file_instance f, int n) { return lntr_get_document_name(Handle(f, n), Ptr(s->buffer, n, 1), 8, &s->i); }},
      {C::kGetDocumentAuthor, [s](lntr_file_instance f, int n) { return lntr_get_document_author(Handle(f, n), Ptr(s->buffer, n, 1), 8, &s->i); }},
      {C::kGetDocumentDescription, [s](lntr_file_instance f, int n) { return lntr_get_document_description(Handle(f, n), Ptr(s->buffer, n, 1), 8, &s->i); }},
      {C::kGetDocumentCreationDate, [s](lntr_file_instance f, int n) { return lntr_get_document_creation_date(Handle(f, n), Ptr(&s->date, n, 1)); }},
      {C::kGetDocumentLastSavedDate, [s](lntr_file_instance f, int n) { return lntr_get_document_last_saved_date(Handle(f, n), Ptr(&s->date, n, 1)); }},
      {C::kGetSlideCount, [s](lntr_file_instance f, int n) { return lntr_get_slide_count(Handle(f, n), Ptr(&s->i, n, 1)); }},
      {C::kGetSlideTitle, [s](lntr_file_instance f, int n) { return lntr_get_slide_title(Handle(f, n), 0, s->buffer, 8, &s->i); }},
      {C::kGetSlideDimensions, [s](lntr_file_instance f, int n) { return lntr_get_slide_dimensions(Handle(f, n), 0, &s->i, &s->i); }},
      {C::kSlideHasNote, [s](lntr_file_instance f, int n) { return lntr_slide_has_note(Handle(f, n), 0, Ptr(&s->flag, n, 1)); }},
      {C::kGetSlideNote, [s](lntr_file_instance f, int n) { return lntr_get_slide_note(Handle(f, n), 0, s->buffer, 8, 0, &s->i); }},
      {C::kGetSlideOutline, [s](lntr_file_instance f, int n) { return lntr_get_slide_outline(Handle(f, n), 0, Ptr(&s->tree, n, 1)); }},
      {C::kFileInsertSlide, [](lntr_file_instance f, int n) { return lntr_file_insert_slide(Handle(f, n), 0); }},
      {C::kFileDuplicateSlide, [](lntr_file_instance f, int n) { return lntr_file_duplicate_slide(Handle(f, n), 0); }},
      {C::kFileDeleteSlide, [](lntr_file_instance f, int n) { return lntr_file_delete_slide(Handle(f, n), 0); }},
      {C::kFileSetSlideOrder, [s](lntr_file_instance f, int n) { return lntr_file_set_slide_order(Handle(f, n), s->order); }},
      {C::kFileSetViewBuffer, [](lntr_file_instance f, int n) { return lntr_file_set_view_buffer(Handle(f, n), LNTR_VIEW_SLIDE, 0, nullptr, 0, 0); }},
      {C::kFileSetCanvasBuffer, [](lntr_file_instance f, int n) { return lntr_file_set_canvas_buffer(Handle(f, n), LNTR_VIEW_SLIDE, nullptr, 0, 0); }},
      {C::kFileSetDpi, [](lntr_file_instance f, int n) { return lntr_file_set_dpi(Handle(f, n), LNTR_VIEW_SLIDE, 72); }},
      {C::kFileRenderSlide, [](lntr_file_instance f, int n) { return lntr_file_render_slide(Handle(f, n), 0); }},
      {C::kUpdateView, [](lntr_file_instance f, int n) { return lntr_update_view(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 0, 1, 1); }},
      {C::kRenderSlide, [s](lntr_file_instance f, int n) { return lntr_render_slide(Handle(f, n), 0, 0, s->buffer, 1, 1); }},
      {C::kSetHighlightColor, [s](lntr_file_instance f, int n) { return lntr_set_highlight_color(Handle(f, n), Ptr(&s->colour, n, 1)); }},
      {C::kFileScrollDown, [s](lntr_file_instance f, int n) { return lntr_file_scroll_down(Handle(f, n), LNTR_VIEW_OUTLINE, 1, &s->i); }},
      {C::kFileScrollUp, [s](lntr_file_instance f, int n) { return lntr_file_scroll_up(Handle(f, n), LNTR_VIEW_OUTLINE, 1, &s->i); }},
      {C::kFileScrollToSelection, [s](lntr_file_instance f, int n) { return lntr_file_scroll_to_selection(Handle(f, n), LNTR_VIEW_OUTLINE, s->rects, &s->capacity); }},
      {C::kFileScrollToCharacterRange, [](lntr_file_instance f, int n) { return lntr_file_scroll_to_character_range(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 1, nullptr, nullptr); }},
      {C::kFileGetTopLeftCharacter, [s](lntr_file_instance f, int n) { return lntr_file_get_top_left_character(Handle(f, n), LNTR_VIEW_OUTLINE, &s->u); }},
      {C::kFileGetBottomRightCharacter, [s](lntr_file_instance f, int n) { return lntr_file_get_bottom_right_character(Handle(f, n), LNTR_VIEW_OUTLINE, &s->u); }},
      {C::kFileGetCharacterCount, [s](lntr_file_instance f, int n) { return lntr_file_get_character_count(Handle(f, n), LNTR_VIEW_OUTLINE, &s->u); }},
      {C::kFileGetSlideCharacterRange, [s](lntr_file_instance f, int n) { return lntr_file_get_slide_character_range(Handle(f, n), LNTR_VIEW_OUTLINE, 0, &s->u, &s->u); }},
      {C::kFileGetPlainText, [s](lntr_file_instance f, int n) { return lntr_file_get_plain_text(Handle(f, n), LNTR_VIEW_OUTLINE, 0, s->buffer, 8, &s->u); }},
      {C::kFileGetSelectableRange, [s](lntr_file_instance f, int n) { return lntr_file_get_selectable_range(Handle(f, n), LNTR_VIEW_OUTLINE, 0, &s->u, &s->u); }},
      {C::kFileSetSelection, [](lntr_file_instance f, int n) { return lntr_file_set_selection(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 0); }},
      {C::kFileGetSelection, [s](lntr_file_instance f, int n) { return lntr_file_get_selection(Handle(f, n), &s->mode, &s->i, &s->u, &s->u); }},
      {C::kFileGetSelectionRegion, [s](lntr_file_instance f, int n) { return lntr_file_get_selection_region(Handle(f, n), s->rects, &s->capacity); }},
      {C::kFileGetCharacterRangeRegion, [s](lntr_file_instance f, int n) { return lntr_file_get_character_range_region(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 1, s->rects, &s->capacity); }},
      {C::kFileGetCursorLocation, [s](lntr_file_instance f, int n) { return lntr_file_get_cursor_location(Handle(f, n), &s->mode, s->rects); }},
      {C::kFileMoveInsertionPoint, [](lntr_file_instance f, int n) { return lntr_file_move_insertion_point(Handle(f, n), LNTR_MOVE_UP, 0); }},
      {C::kFileMouseDown, [s](lntr_file_instance f, int n) { return lntr_file_mouse_down(Handle(f, n), LNTR_VIEW_OUTLINE, LNTR_MOUSE_SINGLE_TAP, 0, 0, &s->flag); }},
      {C::kFileMouseMove, [s](lntr_file_instance f, int n) { return lntr_file_mouse_move(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 0, &s->flag); }},
      {C::kFileMouseUp, [s](lntr_file_instance f, int n) { return lntr_file_mouse_up(Handle(f, n), LNTR_VIEW_OUTLINE, 0, 0, &s->flag); }},
      {C::kFileEnterText, [s](lntr_file_instance f, int n) { return lntr_file_enter_text(Handle(f, n), s->text); }},
      {C::kFileEnterControlCharacter, [](lntr_file_instance f, int n) { return lntr_file_enter_control_character(Handle(f, n), static_cast<lntr_control_char>(4), false); }},
      {C::kFileCut, [s](lntr_file_instance f, int n) { return lntr_file_cut(Handle(f, n), 0, &s->clipboard); }},
      {C::kFileCopy, [s](lntr_file_instance f, int n) { return lntr_file_copy(Handle(f, n), 0, &s->clipboard); }},
      {C::kFilePaste, [s](lntr_file_instance f, int n) { return lntr_file_paste(Handle(f, n), Ptr(&s->clipboard, n, 1)); }},
      {C::kFileUndo, [](lntr_file_instance f, int n) { return lntr_file_undo(Handle(f, n)); }},
      {C::kFileRedo, [](lntr_file_instance f, int n) { return lntr_file_redo(Handle(f, n)); }},
      {C::kFilePromote, [](lntr_file_instance f, int n) { return lntr_file_promote(Handle(f, n)); }},
      {C::kFileDemote, [](lntr_file_instance f, int n) { return lntr_file_demote(Handle(f, n)); }},
      {C::kFileIsEditTypePossible, [s](lntr_file_instance f, int n) { return lntr_file_is_edit_type_possible(Handle(f, n), LNTR_EDIT_UNDO, &s->flag); }},
      {C::kFileInitializeSlideFindReplace, [](lntr_file_instance f, int n) { return lntr_file_initialize_slide_find_replace(Handle(f, n), 0, 0); }},
      {C::kFileInitializeOutlineFindReplace, [](lntr_file_instance f, int n) { return lntr_file_initialize_outline_find_replace(Handle(f, n), 0, 0); }},
      {C::kFileSetFindReplaceParameters, [s](lntr_file_instance f, int n) { return lntr_file_set_find_replace_parameters(Handle(f, n), s->text, nullptr, 0); }},
      {C::kFileFindNext, [s](lntr_file_instance f, int n) { return lntr_file_find_next(Handle(f, n), &s->status, &s->found); }},
      {C::kFileReplace, [s](lntr_file_instance f, int n) { return lntr_file_replace(Handle(f, n), &s->status, &s->found); }},
      {C::kFileDoReplaceAll, [s](lntr_file_instance f, int n) { return lntr_file_do_replace_all(Handle(f, n), &s->status, &s->i); }},
      {C::kFileGetFoundRegion, [s](lntr_file_instance f, int n) { return lntr_file_get_found_region(Handle(f, n), Ptr(&s->region, n, 1)); }},
      {C::kFileEndFindReplace, [](lntr_file_instance f, int n) { return lntr_file_end_find_replace(Handle(f, n)); }},
      {C::kFind, [s](lntr_file_instance f, int n) { return lntr_find(Handle(f, n), Ptr(s->text, n, 1), 0, 0, Ptr(&s->info, n, 2), Ptr(&s->i, n, 3)); }},
      {C::kGetFoundRegions, [s](lntr_file_instance f, int n) { return lntr_get_found_regions(Handle(f, n), Ptr(&s->i, n, 1), Ptr(&s->regions, n, 2)); }},
      {C::kGetFoundNoteOffsets, [s](lntr_file_instance f, int n) { return lntr_get_found_note_offsets(Handle(f, n), 0, Ptr(&s->i, n, 1), Ptr(&s->offsets, n, 2)); }},
      {C::kStopFind, [](lntr_file_instance f, int n) { return lntr_stop_find(Handle(f, n)); }},
  };
}

// Checks the table itself without calling an entry: its size, its order and that no function name
// comes twice.
TEST(LntrChecks, EveryRowNamesItsEntryOnce) {
  size_t count = 0;
  const LntrCheckRow* rows = lanternarium::LntrCheckRows(&count);
  // Adding or removing an entry means changing this number, and also the 75 in the next test if
  // the entry checks its handle.
  ASSERT_EQ(83u, count);
  std::map<std::string, int> names;
  for (size_t k = 0; k < count; ++k) {
    // Each row must stand at the position given by its enum value, so a row put in the wrong place
    // shows up here even when the total is still right.
    EXPECT_EQ(k, static_cast<size_t>(rows[k].call));
    // The increment yields the count from before, which is 0 the first time a name is met. A
    // second row with the same name yields 1 and fails.
    EXPECT_EQ(0, names[rows[k].function]++) << rows[k].function;
  }
}

// For each row with a handle check this makes 2 + requiredPointers calls: one with a null handle,
// one for each required pointer nulled, and one with nothing nulled. With three required pointers,
// as in kFind, that is five calls. The table gives the expected number of pointers and the map
// gives the calls, so a disagreement between the two fails the test.
TEST(LntrChecks, NullHandleThenEachRequiredPointer) {
  const std::string folder = officina::test::MakeTempDir();
  // Widens byte by byte, which is right only while the temporary folder's path is plain ASCII.
  const std::u16string wide(folder.begin(), folder.end());
  lntr_file_instance file = nullptr;
  // A real instance is needed so that, in the pointer calls, the nulled pointer is the sole reason
  // for the null pointer code. The test stops here on failure, since later calls would all fail on
  // the handle.
  ASSERT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, reinterpret_cast<const uint16_t*>(wide.c_str()), &file));
  Scratch scratch;
  const std::map<LntrCall, Invoker> invokers = Invokers(&scratch);
  size_t count = 0;
  const LntrCheckRow* rows = lanternarium::LntrCheckRows(&count);
  size_t walked = 0;
  for (size_t k = 0; k < count; ++k) {
    const LntrCheckRow& row = rows[k];
    // Puts the function name into each failure message below, as all rows share the same few
    // expectations.
    SCOPED_TRACE(row.function);
    const auto found = invokers.find(row.call);
    // Such rows are skipped, but not silently. If a row loses its handle flag while its invoker is
    // still in the map, this expectation fails.
    if (!row.handleRequired) {
      EXPECT_EQ(invokers.end(), found) << "entries without a handle check are tested on their own";
      continue;
    }
    // Has to be an assertion, because the lines below dereference the iterator.
    ASSERT_NE(invokers.end(), found);
    ++walked;
    // The other pointers are valid in this call, so the code can come only from the handle.
    EXPECT_EQ(generalErrNULLPointer, found->second(file, 0)) << "null handle";
    // Starts at 1, as 0 was the handle, and includes requiredPointers itself.
    for (uint32_t pointer = 1; pointer <= row.requiredPointers; ++pointer) {
      EXPECT_EQ(generalErrNULLPointer, found->second(file, static_cast<int>(pointer))) << "pointer " << pointer;
    }
    // Other errors are accepted here, since no presentation was set up and many entries have
    // nothing to work on. The calls run for real on the one instance in table order, so an entry
    // may meet state left by those before it.
    EXPECT_NE(generalErrNULLPointer, found->second(file, -1)) << "all pointers given";
  }
  // With 83 rows, 75 walked means that 8 have no handle check. The fixed number catches a row that
  // drops out of the walk because its flag and its invoker were both removed.
  EXPECT_EQ(75u, walked);
  // Comes after the loop because every row uses the same instance.
  lntr_release_file_instance(&file);
}

// These entries take a null handle without giving the null pointer code for it, or take no handle
// at all. Those whose result is not compared pass if they return normally.
TEST(LntrChecks, EntriesWithoutAHandleCheck) {
  lntr_file_instance none = nullptr;
  lntr_outline_element* tree = nullptr;
  // The null pointer code is expected here although the table asks for no handle: with all three
  // arguments null there is nowhere to put the new instance.
  EXPECT_EQ(generalErrNULLPointer, lntr_get_file_instance(nullptr, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, lntr_release_memory(none));
  EXPECT_EQ(generalErrObsolete, lntr_open_file());
  lntr_close_file(none);
  lntr_file_close_file(none);
  // The address is valid and the tree it points to is null, which is the state after an earlier
  // release.
  lntr_free_slide_outline(none, &tree);
  // Null is tried at both levels: first no address at all, then the address of a handle that is
  // already null.
  lntr_release_file_instance(nullptr);
  lntr_release_file_instance(&none);
}

}  // namespace
