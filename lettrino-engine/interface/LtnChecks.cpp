/*
 * Keeps one constant table with a row for each ltn_ call and applies that row to the call's
 * arguments and engine state. A caller passes its LtnCall, its handle and its pointer arguments;
 * the row says whether the handle may be null, how many of the leading pointers must be set and
 * which state value goes to VerifyEngineState. Pointers are tested first, and the engine is
 * reached through the handle only afterwards. Lookup is plain indexing by the call's value, so two
 * compile-time assertions tie the table to the LtnCall enumeration.
 */
#include "lettrino-engine/interface/LtnChecks.h"

#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

namespace {

// Each row gives the call, its exported name, whether the handle is required, how many leading
// pointers are required, and the state value for VerifyEngineState. The number counts positions in
// the list the caller passes, not the parameters of the exported function:
// ltn_file_get_bookmark_name has 0 here although it takes three pointers, and
// ltn_file_get_bookmark_location has 3 for view, start and end. Changing a number therefore means
// looking at the list in the matching function too. A new row goes to the place its call has in
// the enumeration.
constexpr LtnCheckRow kRows[] = {
    {LtnCall::kGetFileInstance, "ltn_get_file_instance", false, 1, kStateNone},
    {LtnCall::kReleaseFileInstance, "ltn_release_file_instance", false, 0, kStateNone},
    {LtnCall::kGetVersion, "ltn_get_version", false, 0, kStateNone},
    {LtnCall::kFileReleaseMemory, "ltn_file_release_memory", false, 0, kStateNone},
    {LtnCall::kReleaseMemory, "ltn_release_memory", false, 0, kStateNone},
    {LtnCall::kFileRegisterCallback, "ltn_file_register_callback", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileGetConfigurationBool, "ltn_file_get_configuration_bool", true, 1, kStateAll},
    {LtnCall::kFileSetConfigurationBool, "ltn_file_set_configuration_bool", true, 0, kStateAll},
    {LtnCall::kFileOpenFile, "ltn_file_open_file", true, 1, kStateNone},
    {LtnCall::kFileCloseFile, "ltn_file_close_file", false, 0, kStateNone},
    {LtnCall::kFileIsFileChanged, "ltn_file_is_file_changed", true, 1, kStateAll},
    {LtnCall::kFileInitializeWordWrapPagination, "ltn_file_initialize_word_wrap_pagination", true, 2, kStateAll},
    {LtnCall::kReleasePagination, "ltn_release_pagination", false, 0, kStateAll},
    {LtnCall::kPaginationProcessChunk, "ltn_pagination_process_chunk", true, 0, kStateAll},
    {LtnCall::kPaginationGetSettings, "ltn_pagination_get_settings", true, 1, kStateAll},
    {LtnCall::kPaginationGetViewHeight, "ltn_pagination_get_view_height", true, 1, kStateAll},
    {LtnCall::kPaginationRender, "ltn_pagination_render", true, 0, kStateAll},
    {LtnCall::kFileCreateFile, "ltn_file_create_file", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileSaveFile, "ltn_file_save_file", true, 0, kStateAll},
    {LtnCall::kFileSaveFileAs, "ltn_file_save_file_as", true, 1, kStateAll},
    {LtnCall::kFileCopyFileAs, "ltn_file_copy_file_as", true, 1, kStateAll},
    // Suspending ends a running replace-all sequence before its state check.
    {LtnCall::kFileSuspendFile, "ltn_file_suspend_file", true, 0, kStateSkipView | kStateSkipReplaceAll},
    {LtnCall::kFileUnsuspendFile, "ltn_file_unsuspend_file", true, 2, kStateNone},
    {LtnCall::kFileRecoverSuspendedEdits, "ltn_file_recover_suspended_edits", true, 2, kStateNone},
    {LtnCall::kFileAbandonSuspendedEdits, "ltn_file_abandon_suspended_edits", true, 2, kStateNone},
    {LtnCall::kFileGetNumUnsuspendedPaginations, "ltn_file_get_num_unsuspended_paginations", true, 1, kStateAll},
    {LtnCall::kFileRetrieveUnsuspendedPagination, "ltn_file_retrieve_unsuspended_pagination", true, 1, kStateAll},
    {LtnCall::kFileGetDocumentName, "ltn_file_get_document_name", true, 0, kStateSkipFileOpen},
    {LtnCall::kFileGetDocumentAuthor, "ltn_file_get_document_author", true, 0, kStateSkipFileOpen},
    {LtnCall::kFileGetDocumentDescription, "ltn_file_get_document_description", true, 0, kStateSkipFileOpen},
    {LtnCall::kFileGetDocumentCreationDate, "ltn_file_get_document_creation_date", true, 1, kStateSkipFileOpen},
    {LtnCall::kFileGetDocumentLastSavedDate, "ltn_file_get_document_last_saved_date", true, 1, kStateSkipFileOpen},
    {LtnCall::kFileSetHighlightColor, "ltn_file_set_highlight_color", true, 1, kStateAll},
    {LtnCall::kPaginationGetCursorLocation, "ltn_pagination_get_cursor_location", true, 0, kStateAll},
    {LtnCall::kPaginationGetCharacterOffsetAtPoint, "ltn_pagination_get_character_offset_at_point", true, 1, kStateAll},
    {LtnCall::kPaginationLocateCharacterRange, "ltn_pagination_locate_character_range", true, 2, kStateAll},
    {LtnCall::kPaginationMoveInsertionPoint, "ltn_pagination_move_insertion_point", true, 0, kStateAll},
    {LtnCall::kPaginationMouseDown, "ltn_pagination_mouse_down", true, 1, kStateAll},
    {LtnCall::kPaginationMouseMove, "ltn_pagination_mouse_move", true, 1, kStateAll},
    {LtnCall::kPaginationMouseUp, "ltn_pagination_mouse_up", true, 1, kStateAll},
    {LtnCall::kPaginationSelectLine, "ltn_pagination_select_line", true, 0, kStateAll},
    {LtnCall::kPaginationGetClickInfo, "ltn_pagination_get_click_info", true, 1, kStateAll},
    {LtnCall::kPaginationGetCurrentClickRegion, "ltn_pagination_get_current_click_region", true, 1, kStateAll},
    {LtnCall::kPaginationGetPreviousClickRegion, "ltn_pagination_get_previous_click_region", true, 1, kStateAll},
    {LtnCall::kPaginationGetNextClickRegion, "ltn_pagination_get_next_click_region", true, 1, kStateAll},
    {LtnCall::kFileClearSelection, "ltn_file_clear_selection", true, 0, kStateAll},
    {LtnCall::kFileGetSelection, "ltn_file_get_selection", true, 0, kStateAll},
    {LtnCall::kFileEnterText, "ltn_file_enter_text", true, 1, kStateAll},
    {LtnCall::kFileEnterControlCharacter, "ltn_file_enter_control_character", true, 0, kStateAll},
    {LtnCall::kFileUndo, "ltn_file_undo", true, 0, kStateAll},
    {LtnCall::kFileRedo, "ltn_file_redo", true, 0, kStateAll},
    {LtnCall::kFileIsEditTypePossible, "ltn_file_is_edit_type_possible", true, 1, kStateAll},
    {LtnCall::kFileCut, "ltn_file_cut", true, 1, kStateAll},
    {LtnCall::kFileCopy, "ltn_file_copy", true, 1, kStateAll},
    {LtnCall::kFilePaste, "ltn_file_paste", true, 1, kStateAll},
    // Format handles are checked against their engine's state.
    {LtnCall::kFileGetCharacterFormat, "ltn_file_get_character_format", true, 1, kStateAll},
    {LtnCall::kFileSetCharacterFormat, "ltn_file_set_character_format", true, 1, kStateAll},
    {LtnCall::kReleaseCharacterFormat, "ltn_release_character_format", false, 0, kStateNone},
    {LtnCall::kCharFormatSetBooleanValue, "ltn_char_format_set_boolean_value", true, 0, kStateAll},
    {LtnCall::kCharFormatGetBooleanValue, "ltn_char_format_get_boolean_value", true, 1, kStateAll},
    {LtnCall::kCharFormatSetUintValue, "ltn_char_format_set_uint_value", true, 0, kStateAll},
    {LtnCall::kCharFormatGetUintValue, "ltn_char_format_get_uint_value", true, 1, kStateAll},
    {LtnCall::kCharFormatSetRgbValue, "ltn_char_format_set_rgb_value", true, 0, kStateAll},
    {LtnCall::kCharFormatGetRgbValue, "ltn_char_format_get_rgb_value", true, 1, kStateAll},
    {LtnCall::kFileGetParagraphFormat, "ltn_file_get_paragraph_format", true, 1, kStateAll},
    {LtnCall::kFileSetParagraphFormat, "ltn_file_set_paragraph_format", true, 1, kStateAll},
    {LtnCall::kReleaseParagraphFormat, "ltn_release_paragraph_format", false, 0, kStateNone},
    {LtnCall::kParaFormatSetUintValue, "ltn_para_format_set_uint_value", true, 0, kStateAll},
    {LtnCall::kParaFormatGetUintValue, "ltn_para_format_get_uint_value", true, 1, kStateAll},
    {LtnCall::kParaFormatSetIntValue, "ltn_para_format_set_int_value", true, 0, kStateAll},
    {LtnCall::kParaFormatGetIntValue, "ltn_para_format_get_int_value", true, 1, kStateAll},
    {LtnCall::kParaFormatSetLineSpacing, "ltn_para_format_set_line_spacing", true, 0, kStateAll},
    {LtnCall::kParaFormatGetLineSpacing, "ltn_para_format_get_line_spacing", true, 3, kStateAll},
    {LtnCall::kFileGetNumStyles, "ltn_file_get_num_styles", true, 1, kStateSkipView},
    {LtnCall::kFileGetStyleInformation, "ltn_file_get_style_information", true, 0, kStateSkipView},
    {LtnCall::kFileGetCurrentStyle, "ltn_file_get_current_style", true, 1, kStateAll},
    {LtnCall::kFileApplyStyle, "ltn_file_apply_style", true, 0, kStateAll},
    {LtnCall::kFileClearStyles, "ltn_file_clear_styles", true, 0, kStateAll},
    {LtnCall::kFileGetNumFonts, "ltn_file_get_num_fonts", true, 1, kStateSkipView},
    {LtnCall::kFileGetFontName, "ltn_file_get_font_name", true, 0, kStateSkipView},
    {LtnCall::kFileIncreaseIndent, "ltn_file_increase_indent", true, 0, kStateAll},
    {LtnCall::kFileDecreaseIndent, "ltn_file_decrease_indent", true, 0, kStateAll},
    {LtnCall::kFileInitializeFindReplace, "ltn_file_initialize_find_replace", true, 0, kStateAll},
    {LtnCall::kFileSetFindReplaceParameters, "ltn_file_set_find_replace_parameters", true, 1, kStateAll},
    {LtnCall::kFileFindNext, "ltn_file_find_next", true, 1, kStateAll},
    {LtnCall::kFileReplace, "ltn_file_replace", true, 1, kStateAll},
    {LtnCall::kFileDoReplaceAll, "ltn_file_do_replace_all", true, 2, kStateSkipReplaceAll},
    {LtnCall::kFileEndFindReplace, "ltn_file_end_find_replace", true, 0, kStateSkipReplaceAll},
    {LtnCall::kFileGetDefaultFindString, "ltn_file_get_default_find_string", true, 0, kStateSkipView},
    {LtnCall::kFileFindHighlightAll, "ltn_file_find_highlight_all", true, 5, kStateAll},
    {LtnCall::kFileStopFind, "ltn_file_stop_find", true, 0, kStateAll},
    // Selecting a bookmark needs the view; the other bookmark functions only the document.
    {LtnCall::kFileGetNumBookmarks, "ltn_file_get_num_bookmarks", true, 1, kStateSkipView},
    {LtnCall::kFileGetBookmarkName, "ltn_file_get_bookmark_name", true, 0, kStateSkipView},
    {LtnCall::kFileGetBookmarkLocation, "ltn_file_get_bookmark_location", true, 3, kStateSkipView},
    {LtnCall::kFileSelectBookmark, "ltn_file_select_bookmark", true, 0, kStateAll},
    {LtnCall::kFileAddBookmark, "ltn_file_add_bookmark", true, 1, kStateSkipView},
    {LtnCall::kFileRenameBookmark, "ltn_file_rename_bookmark", true, 1, kStateSkipView},
    {LtnCall::kFileDeleteBookmark, "ltn_file_delete_bookmark", true, 0, kStateSkipView},
    {LtnCall::kFileIsBookmarkNameValid, "ltn_file_is_bookmark_name_valid", true, 1, kStateSkipView},
    // List managers and list formats are checked against their engine's state.
    {LtnCall::kFileGetListManager, "ltn_file_get_list_manager", true, 1, kStateAll},
    {LtnCall::kReleaseListManager, "ltn_release_list_manager", false, 0, kStateNone},
    {LtnCall::kListManagerGetUniqueListCount, "ltn_list_manager_get_unique_list_count", true, 1, kStateAll},
    {LtnCall::kListManagerGetUniqueListFormat, "ltn_list_manager_get_unique_list_format", true, 1, kStateAll},
    {LtnCall::kListManagerGetDefaultListFormat, "ltn_list_manager_get_default_list_format", true, 1, kStateAll},
    {LtnCall::kFileGetListFormat, "ltn_file_get_list_format", true, 1, kStateAll},
    {LtnCall::kFileSetListFormat, "ltn_file_set_list_format", true, 1, kStateAll},
    {LtnCall::kFileIsMatchingListAbove, "ltn_file_is_matching_list_above", true, 3, kStateAll},
    {LtnCall::kReleaseListFormat, "ltn_release_list_format", false, 0, kStateNone},
    {LtnCall::kListFormatAreEqual, "ltn_list_format_are_equal", true, 2, kStateAll},
    {LtnCall::kListFormatGetPreviewString, "ltn_list_format_get_preview_string", true, 0, kStateAll},
    {LtnCall::kListFormatGetListFormatType, "ltn_list_format_get_list_format_type", true, 1, kStateAll},
    {LtnCall::kListFormatGetNumberFormatType, "ltn_list_format_get_number_format_type", true, 1, kStateAll},
    {LtnCall::kListFormatGetCharFormat, "ltn_list_format_get_char_format", true, 1, kStateAll},
    {LtnCall::kListFormatGetParaFormat, "ltn_list_format_get_para_format", true, 1, kStateAll},
    {LtnCall::kFileBeginSpellCheck, "ltn_file_begin_spell_check", true, 0, kStateAll},
    {LtnCall::kFileSpellCheckGetNextWord, "ltn_file_spell_check_get_next_word", true, 4, kStateAll},
    {LtnCall::kFileSpellCheckSelectWord, "ltn_file_spell_check_select_word", true, 0, kStateAll},
    {LtnCall::kFileSpellCheckCorrectWord, "ltn_file_spell_check_correct_word", true, 1, kStateAll},
    {LtnCall::kFileEndSpellCheck, "ltn_file_end_spell_check", true, 0, kStateAll},
    // Tracked-change preferences need no document.
    {LtnCall::kFileSetShowTrackChanges, "ltn_file_set_show_track_changes", true, 0, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileGetShowTrackChanges, "ltn_file_get_show_track_changes", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileGetApplicationPreferences, "ltn_file_get_application_preferences", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileSetApplicationPreferences, "ltn_file_set_application_preferences", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kReleaseApplicationPreferences, "ltn_release_application_preferences", false, 0, kStateNone},
    {LtnCall::kPrefsSetBooleanValue, "ltn_prefs_set_boolean_value", true, 0, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kPrefsGetBooleanValue, "ltn_prefs_get_boolean_value", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kPrefsSetUintValue, "ltn_prefs_set_uint_value", true, 0, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kPrefsGetUintValue, "ltn_prefs_get_uint_value", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kPrefsSetRgbValue, "ltn_prefs_set_rgb_value", true, 0, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kPrefsGetRgbValue, "ltn_prefs_get_rgb_value", true, 1, kStateSkipFileOpen | kStateSkipView},
    {LtnCall::kFileGetCurrentRevision, "ltn_file_get_current_revision", true, 1, kStateAll},
    {LtnCall::kFileGetNextRevision, "ltn_file_get_next_revision", true, 1, kStateAll},
    {LtnCall::kFileGetPreviousRevision, "ltn_file_get_previous_revision", true, 1, kStateAll},
    {LtnCall::kReleaseRevision, "ltn_release_revision", false, 0, kStateNone},
    {LtnCall::kRevisionGetType, "ltn_revision_get_type", true, 1, kStateAll},
    {LtnCall::kRevisionGetAuthor, "ltn_revision_get_author", true, 0, kStateAll},
    {LtnCall::kRevisionGetDateTime, "ltn_revision_get_date_time", true, 5, kStateAll},
    {LtnCall::kFileShowRevision, "ltn_file_show_revision", true, 1, kStateAll},
    {LtnCall::kFileGetRevisionView, "ltn_file_get_revision_view", true, 2, kStateAll},
    {LtnCall::kFileGetRevisionBalloonColor, "ltn_file_get_revision_balloon_color", true, 2, kStateAll},
    {LtnCall::kFileHasTrackedChange, "ltn_file_has_tracked_change", true, 1, kStateAll},
    {LtnCall::kFileInsertTable, "ltn_file_insert_table", true, 0, kStateAll},
    {LtnCall::kFileDeleteTable, "ltn_file_delete_table", true, 0, kStateAll},
    {LtnCall::kFileInsertRows, "ltn_file_insert_rows", true, 0, kStateAll},
    {LtnCall::kFileDeleteRows, "ltn_file_delete_rows", true, 0, kStateAll},
    {LtnCall::kFileSetHyperlink, "ltn_file_set_hyperlink", true, 2, kStateAll},
    {LtnCall::kFileGetHyperlink, "ltn_file_get_hyperlink", true, 0, kStateAll},
    {LtnCall::kFileRemoveHyperlink, "ltn_file_remove_hyperlink", true, 0, kStateAll},
    // A story's range is known without a view.
    {LtnCall::kFileGetCharacterCount, "ltn_file_get_character_count", true, 0, kStateSkipView},
    {LtnCall::kFileWordCount, "ltn_file_word_count", true, 1, kStateAll},
    {LtnCall::kFileHasTables, "ltn_file_has_tables", true, 1, kStateAll},
    {LtnCall::kFileGetMaximumPageWidth, "ltn_file_get_maximum_page_width", true, 1, kStateAll},
    {LtnCall::kPaginationPageLayoutSize, "ltn_pagination_page_layout_size", true, 2, kStateAll},
    {LtnCall::kPaginationLocateTextbox, "ltn_pagination_locate_textbox", true, 1, kStateAll},
    {LtnCall::kPaginationSelectWord, "ltn_pagination_select_word", true, 0, kStateAll},
    {LtnCall::kPaginationSelectArea, "ltn_pagination_select_area", true, 0, kStateAll},
    {LtnCall::kFileSelectAll, "ltn_file_select_all", true, 0, kStateAll},
    {LtnCall::kPaginationGetRevisionLocation, "ltn_pagination_get_revision_location", true, 3, kStateAll},
    {LtnCall::kPaginationGetRevisionBalloonLocation, "ltn_pagination_get_revision_balloon_location", true, 2, kStateAll},
};

// The array takes its size from its rows, so a forgotten or surplus row shows up here. The order
// check below cannot find a missing last row, because it walks only the rows that exist: without
// the last one, those left would still stand at their own indexes.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == static_cast<size_t>(LtnCall::kCount), "one row per call");

// Compares each row's call with its position, which also rules out duplicates, as one value cannot
// equal two positions. If the rows of kFileCut and kFileCopy changed places, the count would still
// be right, but the first of the two would fail here. Being constexpr, the function can run inside
// the assertion below and costs nothing when the program runs.
constexpr bool RowsInCallOrder() {
  for (size_t index = 0; index < sizeof(kRows) / sizeof(kRows[0]); ++index) {
    // The enumeration's values have to run from 0 upwards without gaps for this to hold, so an
    // enumerator given a value of its own out of sequence stops the build.
    if (static_cast<size_t>(kRows[index].call) != index) return false;
  }
  return true;
}
// Without this, a row in the wrong place would quietly apply another call's pointer count and
// state value. Together with the count check it makes the index in LtnCheck reach the row that
// names the same call.
static_assert(RowsInCallOrder(), "rows are indexed by their call");

}  // namespace

// There is no range check: call has to be a real call, below kCount. kCount itself would index one
// past the last row. The reference is to constant static data, so it stays valid and may be kept.
const LtnCheckRow& LtnCheck(LtnCall call) { return kRows[static_cast<size_t>(call)]; }

// Gives the whole table, for code that walks the rows instead of looking one up. The count is
// written through the pointer without a test, so it must not be null. The rows come in the order
// of LtnCall, and the caller neither frees nor changes them.
const LtnCheckRow* LtnCheckRows(size_t* count) {
  *count = sizeof(kRows) / sizeof(kRows[0]);
  return kRows;
}

// Tests only whether pointers are null and never reads what they point to, so it needs no engine
// and suits any kind of handle, which is why that parameter is a plain const void pointer. The
// first null that matters ends the test, and a missing handle and a missing argument give the same
// error code.
ltn_result LtnCheckPointers(LtnCall call, const void* handle, std::initializer_list<const void*> required) {
  const LtnCheckRow& row = LtnCheck(call);
  // Rows with handleRequired false, such as those of the release calls, let a null handle pass.
  // Code that uses such a row has to deal with null itself before it touches the handle.
  if (row.handleRequired && handle == nullptr) return generalErrNULLPointer;
  uint32_t index = 0;
  // The order of the list matters, as the row knows only a number: required pointers come first
  // and optional ones after them. A list shorter than the row's number passes if its entries are
  // set, because the loop sees only what it was given; a row asking for 3 does not notice that
  // just two were listed.
  for (const void* pointer : required) {
    // The index has to advance for each pointer, so its increment stands on the left of the
    // condition, where it always runs. With the operands exchanged only null pointers would be
    // counted: for a row requiring 1 and a list of a set pointer followed by a null one, the null
    // would be met at index 0 and refused. As written it is met at index 1, which is not below 1,
    // and passes.
    if (index++ < row.requiredPointers && pointer == nullptr) return generalErrNULLPointer;
  }
  return NO_ERROR;
}

// Pointer errors take precedence over state errors: a call with a null argument on an engine in
// the wrong state reports the null. Nothing is changed by the check itself, so a caller can return
// its result directly.
ltn_result LtnCheckFile(LtnCall call, ltn_file* file, std::initializer_list<const void*> required) {
  // For a row that requires the handle, this is what keeps a null file from reaching EngineOf. A
  // row that does not, such as that of kFileCloseFile, lets null through, so its caller has to
  // sort out a null file before coming here.
  const ltn_result result = LtnCheckPointers(call, file, required);
  if (result != NO_ERROR) return result;
  // The row's state value decides which conditions the engine tests. kFileGetNumBookmarks passes
  // kStateSkipView and kFileSelectBookmark passes kStateAll, so the two can get different answers
  // from the same engine. The engine's result is returned unchanged.
  return EngineOf(file)->VerifyEngineState(LtnCheck(call).state);
}

// The counterpart of LtnCheckFile for calls whose handle is a pagination. The order is the same,
// pointers before state, with one more test between them because the engine is found through a
// field of the handle.
ltn_result LtnCheckPagination(LtnCall call, ltn_pagination* pagination, std::initializer_list<const void*> required) {
  // The field read below needs a pagination that is not null. kReleasePagination has
  // handleRequired false, so with that row the caller has to handle null before this function is
  // used.
  const ltn_result result = LtnCheckPointers(call, pagination, required);
  if (result != NO_ERROR) return result;
  // A pagination with no engine has no state to ask about and is reported with the same code as a
  // null handle. The test has to stand before the call below, which goes through this pointer.
  if (pagination->engine == nullptr) return generalErrNULLPointer;
  // The state belongs to the engine and not to the pagination, so paginations of one engine get
  // the same answer for the same call as long as the engine's state does not change.
  return pagination->engine->VerifyEngineState(LtnCheck(call).state);
}

}  // namespace lettrino
