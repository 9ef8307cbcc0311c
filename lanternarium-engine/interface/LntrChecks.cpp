/*
 * Holds one table that says, for each C interface call, whether it needs a handle and how many of
 * its leading pointer arguments must not be null, and applies these rules. LntrCheckPointers looks
 * up the call's row through LntrCheck, tests the handle first and then the pointers, and answers
 * with a single result code. LntrCheckRows gives out the whole table for callers that want to walk
 * it. The table is constant, so the functions share no changing state and can be called in any
 * order.
 */
#include "lanternarium-engine/interface/LntrChecks.h"

#include "platform/core/ResultCodes.h"

namespace lanternarium {

namespace {

// The row's position is its key: LntrCheck indexes by the numeric value of the LntrCall, so the
// rows must stand in the order of that enumeration, without gaps. A row added or moved on one side
// only makes calls use another call's rules. The last two columns are the handle flag and the
// count of required pointers. A count of 0 means that no pointer is tested here, as for
// lntr_get_slide_title; a false flag lets a null handle through, as for lntr_file_close_file.
constexpr LntrCheckRow kRows[] = {
    {LntrCall::kGetFileInstance, "lntr_get_file_instance", false, 1},
    {LntrCall::kReleaseFileInstance, "lntr_release_file_instance", false, 0},
    {LntrCall::kGetVersion, "lntr_get_version", false, 0},
    {LntrCall::kReleaseMemory, "lntr_release_memory", false, 0},
    {LntrCall::kOpenFile, "lntr_open_file", false, 0},
    {LntrCall::kCloseFile, "lntr_close_file", false, 0},
    {LntrCall::kFileOpenFile, "lntr_file_open_file", true, 1},
    {LntrCall::kFileCreateFile, "lntr_file_create_file", true, 2},
    {LntrCall::kFileCloseFile, "lntr_file_close_file", false, 0},
    {LntrCall::kFileSaveFile, "lntr_file_save_file", true, 0},
    {LntrCall::kFileSaveFileAs, "lntr_file_save_file_as", true, 1},
    {LntrCall::kFileCopyFileAs, "lntr_file_copy_file_as", true, 1},
    {LntrCall::kFileCreateSingleSlideFile, "lntr_file_create_single_slide_file", true, 1},
    {LntrCall::kFileIsFileChanged, "lntr_file_is_file_changed", true, 0},
    {LntrCall::kFileSuspendFile, "lntr_file_suspend_file", true, 0},
    {LntrCall::kFileUnsuspendFile, "lntr_file_unsuspend_file", true, 2},
    {LntrCall::kFileRecoverSuspendedEdits, "lntr_file_recover_suspended_edits", true, 2},
    {LntrCall::kFileAbandonSuspendedEdits, "lntr_file_abandon_suspended_edits", true, 2},
    {LntrCall::kFileCloseSuspendedFile, "lntr_file_close_suspended_file", true, 0},
    {LntrCall::kGetDocumentName, "lntr_get_document_name", true, 1},
    {LntrCall::kGetDocumentAuthor, "lntr_get_document_author", true, 1},
    {LntrCall::kGetDocumentDescription, "lntr_get_document_description", true, 1},
    {LntrCall::kGetDocumentCreationDate, "lntr_get_document_creation_date", true, 1},
    {LntrCall::kGetDocumentLastSavedDate, "lntr_get_document_last_saved_date", true, 1},
    {LntrCall::kGetSlideCount, "lntr_get_slide_count", true, 1},
    {LntrCall::kGetSlideTitle, "lntr_get_slide_title", true, 0},
    {LntrCall::kGetSlideDimensions, "lntr_get_slide_dimensions", true, 0},
    {LntrCall::kSlideHasNote, "lntr_slide_has_note", true, 1},
    {LntrCall::kGetSlideNote, "lntr_get_slide_note", true, 0},
    {LntrCall::kGetSlideOutline, "lntr_get_slide_outline", true, 1},
    {LntrCall::kFreeSlideOutline, "lntr_free_slide_outline", false, 0},
    {LntrCall::kFileInsertSlide, "lntr_file_insert_slide", true, 0},
    {LntrCall::kFileDuplicateSlide, "lntr_file_duplicate_slide", true, 0},
    {LntrCall::kFileDeleteSlide, "lntr_file_delete_slide", true, 0},
    {LntrCall::kFileSetSlideOrder, "lntr_file_set_slide_order", true, 0},
    {LntrCall::kFileSetViewBuffer, "lntr_file_set_view_buffer", true, 0},
    {LntrCall::kFileSetCanvasBuffer, "lntr_file_set_canvas_buffer", true, 0},
    {LntrCall::kFileSetDpi, "lntr_file_set_dpi", true, 0},
    {LntrCall::kFileRenderSlide, "lntr_file_render_slide", true, 0},
    {LntrCall::kUpdateView, "lntr_update_view", true, 0},
    {LntrCall::kRenderSlide, "lntr_render_slide", true, 0},
    {LntrCall::kSetHighlightColor, "lntr_set_highlight_color", true, 1},
    {LntrCall::kFileScrollDown, "lntr_file_scroll_down", true, 0},
    {LntrCall::kFileScrollUp, "lntr_file_scroll_up", true, 0},
    {LntrCall::kFileScrollToSelection, "lntr_file_scroll_to_selection", true, 0},
    {LntrCall::kFileScrollToCharacterRange, "lntr_file_scroll_to_character_range", true, 0},
    {LntrCall::kFileGetTopLeftCharacter, "lntr_file_get_top_left_character", true, 0},
    {LntrCall::kFileGetBottomRightCharacter, "lntr_file_get_bottom_right_character", true, 0},
    {LntrCall::kFileGetCharacterCount, "lntr_file_get_character_count", true, 0},
    {LntrCall::kFileGetSlideCharacterRange, "lntr_file_get_slide_character_range", true, 0},
    {LntrCall::kFileGetPlainText, "lntr_file_get_plain_text", true, 0},
    {LntrCall::kFileGetSelectableRange, "lntr_file_get_selectable_range", true, 0},
    {LntrCall::kFileSetSelection, "lntr_file_set_selection", true, 0},
    {LntrCall::kFileGetSelection, "lntr_file_get_selection", true, 0},
    {LntrCall::kFileGetSelectionRegion, "lntr_file_get_selection_region", true, 0},
    {LntrCall::kFileGetCharacterRangeRegion, "lntr_file_get_character_range_region", true, 0},
    {LntrCall::kFileGetCursorLocation, "lntr_file_get_cursor_location", true, 0},
    {LntrCall::kFileMoveInsertionPoint, "lntr_file_move_insertion_point", true, 0},
    {LntrCall::kFileMouseDown, "lntr_file_mouse_down", true, 0},
    {LntrCall::kFileMouseMove, "lntr_file_mouse_move", true, 0},
    {LntrCall::kFileMouseUp, "lntr_file_mouse_up", true, 0},
    {LntrCall::kFileEnterText, "lntr_file_enter_text", true, 0},
    {LntrCall::kFileEnterControlCharacter, "lntr_file_enter_control_character", true, 0},
    {LntrCall::kFileCut, "lntr_file_cut", true, 0},
    {LntrCall::kFileCopy, "lntr_file_copy", true, 0},
    {LntrCall::kFilePaste, "lntr_file_paste", true, 1},
    {LntrCall::kFileUndo, "lntr_file_undo", true, 0},
    {LntrCall::kFileRedo, "lntr_file_redo", true, 0},
    {LntrCall::kFilePromote, "lntr_file_promote", true, 0},
    {LntrCall::kFileDemote, "lntr_file_demote", true, 0},
    {LntrCall::kFileIsEditTypePossible, "lntr_file_is_edit_type_possible", true, 0},
    {LntrCall::kFileInitializeSlideFindReplace, "lntr_file_initialize_slide_find_replace", true, 0},
    {LntrCall::kFileInitializeOutlineFindReplace, "lntr_file_initialize_outline_find_replace", true, 0},
    {LntrCall::kFileSetFindReplaceParameters, "lntr_file_set_find_replace_parameters", true, 0},
    {LntrCall::kFileFindNext, "lntr_file_find_next", true, 0},
    {LntrCall::kFileReplace, "lntr_file_replace", true, 0},
    {LntrCall::kFileDoReplaceAll, "lntr_file_do_replace_all", true, 0},
    {LntrCall::kFileGetFoundRegion, "lntr_file_get_found_region", true, 1},
    {LntrCall::kFileEndFindReplace, "lntr_file_end_find_replace", true, 0},
    {LntrCall::kFind, "lntr_find", true, 3},
    {LntrCall::kGetFoundRegions, "lntr_get_found_regions", true, 2},
    {LntrCall::kGetFoundNoteOffsets, "lntr_get_found_note_offsets", true, 2},
    {LntrCall::kStopFind, "lntr_stop_find", true, 0},
};

}  // namespace

// A direct index without a range check or a comparison with the row's own call value, so the
// argument must be an enumerator that has a row. The reference points into the static table and
// stays valid for the whole run.
const LntrCheckRow& LntrCheck(LntrCall call) { return kRows[static_cast<size_t>(call)]; }

// The count may be null if the caller wants only the table. The rows belong to this table and must
// not be freed.
const LntrCheckRow* LntrCheckRows(size_t* count) {
  // The size is worked out here because only this file sees kRows as an array; the caller gets a
  // plain pointer, so it needs the count to know where to stop.
  if (count != nullptr) *count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

// The caller lists the pointers in the order the row counts them, required ones first, since only
// the position decides which are tested. A null handle and a null pointer give the same code, so
// the result does not tell which one was missing.
lntr_result LntrCheckPointers(LntrCall call, const void* handle, std::initializer_list<const void*> required) {
  const LntrCheckRow& row = LntrCheck(call);
  if (row.handleRequired && handle == nullptr) return generalErrNULLPointer;
  uint32_t checked = 0;
  for (const void* pointer : required) {
    // The counter is compared before it goes up, so exactly requiredPointers entries are tested.
    // With a count of 1 and two pointers, the first is tested at 0 and the loop ends at 1, so the
    // second may be null. With a count of 0 it ends before the first test. A list shorter than the
    // count is simply tested to its end, and the absent entries raise no error.
    if (checked++ == row.requiredPointers) break;
    if (pointer == nullptr) return generalErrNULLPointer;
  }
  return NO_ERROR;
}

}  // namespace lanternarium
