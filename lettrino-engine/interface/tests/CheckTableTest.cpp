// Walks the table of checks: for every row, a null handle, each required pointer null, and each
// engine state the row demands missing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/interface/tests/FakeLists.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::EngineOf;
using lettrino::LtnCheckRow;

// Does nothing; only its address matters, as a callback that is not null.
void Callback() {}

// Calls a function with every pointer argument valid except the one numbered nulled (0 the handle,
// 1 the first required pointer, ...; -1 none).
using Invoker = std::function<ltn_result(ltn_file* file, int nulled)>;

// Picks between the valid pointer and null by the argument's number. With nulled 2, the argument
// numbered 2 becomes null and those numbered 0 and 1 stay valid; with -1 no number matches, so all
// stay valid.
template <typename T>
T* Pointer(T* valid, int nulled, int number) {
  return nulled == number ? nullptr : valid;
}

// The work behind some rows' checks is not built yet: its answer, 0x073700FE, counts as having
// passed the checks.
ltn_result Built(ltn_result result) { return result == generalErrNotImplemented ? ltn_result{NO_ERROR} : result; }

using UnsuspendCall = ltn_result (*)(ltn_file*, const uint16_t*, const uint16_t*, const ltn_file_signature*);
// Serves the three functions that share this signature. The path is pointer 1 and the file
// signature pointer 2. The argument between them is null in every call, so a row that demanded it
// could not pass the walk.
ltn_result Unsuspending(UnsuspendCall call, ltn_file* file, int nulled) {
  const std::u16string path = u"/nonexistent/suspended.doc";
  ltn_file_signature signature{};
  // No suspended document behind the path: the unsuspend's own answer, never a state code.
  const ltn_result result = call(Pointer(file, nulled, 0), nulled == 1 ? nullptr : officina::test::U16(path), nullptr,
                                 Pointer(&signature, nulled, 2));
  // Only this one code is turned into success. A null-pointer or state code goes back unchanged,
  // which is what the walk compares.
  return result == vfileErrFileNotFound ? ltn_result{NO_ERROR} : result;
}

// A row whose state check passed reaches the action manager, which has no model in these checks.
ltn_result Reached(ltn_result result) { return result == wpActionErrInvalidParam ? ltn_result{NO_ERROR} : result; }

// A format record of the instance, for the rows whose handle is a format.
ltn_char_format* CharRecord(ltn_file* file, int nulled) {
  // The format and record are static because the caller gets a pointer that must outlive this
  // function. There is a single record, so two calls give the same address and the later one
  // overwrites the earlier contents.
  static lettrino::DCharFormat format;
  static ltn_char_format record;
  // Filled anew on each call, so the record names the engine of the current test and not one
  // released with an earlier fixture. The file must be valid even when nulled is 0, because the
  // engine is looked up before the null is chosen.
  record = ltn_char_format{EngineOf(file), &format, true};
  return nulled == 0 ? nullptr : &record;
}
ltn_para_format* ParaRecord(ltn_file* file, int nulled) {
  static lettrino::DParaFormat format;
  static ltn_para_format record;
  // Refilled for the same reason as the character record: the static outlives each fixture, but
  // the engine it points to does not.
  record = ltn_para_format{EngineOf(file), &format, true};
  return nulled == 0 ? nullptr : &record;
}

// List records of the instance over fakes, for the rows whose handle is a list manager or format.
ltn_list_manager* ManagerRecord(ltn_file* file, int nulled) {
  // The fake manager is made once and reused by all calls; only the record around it is refilled,
  // so it always names the current engine.
  static lettrino::test::FakeListManager manager;
  static ltn_list_manager record;
  record = ltn_list_manager{EngineOf(file), &manager};
  return nulled == 0 ? nullptr : &record;
}
ltn_list_format* ListRecord(ltn_file* file, int nulled) {
  // Made on the heap once and not deleted here, so the same fake format stands behind every record
  // this function returns, including copies of that record.
  static lettrino::test::FakeListFormat* format = new lettrino::test::FakeListFormat();
  static ltn_list_format record;
  record = ltn_list_format{EngineOf(file), format};
  return nulled == 0 ? nullptr : &record;
}

// The instance's preferences record, for the rows whose handle is one.
ltn_prefs* PrefsRecord(ltn_file* file, int nulled) {
  static ltn_prefs record;
  // The record points at what the engine itself gives for its preferences, with no fake in
  // between. The setters among the invokers therefore work on the instance's own preferences.
  record = ltn_prefs{EngineOf(file), EngineOf(file)->GetAppPreferences()};
  return nulled == 0 ? nullptr : &record;
}

// A revision record of the instance, for the rows whose handle is one.
ltn_revision* RevisionRecord(ltn_file* file, int nulled) {
  static ltn_revision record;
  // Only the engine is filled in, which is what ties the record to the instance. The other members
  // keep the values they had when the static was made.
  record.engine = EngineOf(file);
  return nulled == 0 ? nullptr : &record;
}

// Gives one callable per function name, and the walk looks each row up by that name. The order of
// the numbers in an invoker must follow the order in which its row counts required pointers.
// Arguments the row does not demand are passed valid or null in the same way on every call, so a
// null-pointer answer can come only from the numbered argument.
const std::map<std::string, Invoker>& Invokers() {
  // Receives the bool outputs of several invokers. Being static, it can be used in the lambdas
  // without a capture and stays valid after this function returns. Its value is not looked at.
  static bool flag;
  // The output of the instance invoker alone; the invokers that need a pagination declare their
  // own local of the same name.
  static ltn_file* made;
  static const std::map<std::string, Invoker> invokers = {
      {"ltn_get_file_instance",
       [](ltn_file*, int nulled) {
         // There is no handle here, so the file argument is ignored and the output pointer is
         // number 1. Both folder arguments are null in every call.
         ltn_result result = ltn_get_file_instance(nullptr, nullptr, Pointer(&made, nulled, 1));
         // Whatever instance the call made is released before the result is returned, so the walk
         // leaves only the fixture's instance alive.
         ltn_release_file_instance(&made);
         return result;
       }},
      {"ltn_release_file_instance",
       [](ltn_file*, int) {
         // Shows that a null argument is accepted. The call's own outcome is not used; the invoker
         // answers NO_ERROR itself.
         ltn_release_file_instance(nullptr);
         return ltn_result{NO_ERROR};
       }},
      {"ltn_get_version", [](ltn_file*, int) { return ltn_get_version(nullptr, 0, nullptr, nullptr, 0, nullptr); }},
      {"ltn_file_release_memory",
       [](ltn_file* file, int nulled) { return ltn_file_release_memory(Pointer(file, nulled, 0)); }},
      {"ltn_release_memory", [](ltn_file* file, int nulled) { return ltn_release_memory(Pointer(file, nulled, 0)); }},
      {"ltn_file_register_callback",
       [](ltn_file* file, int nulled) {
         // The callback is pointer 1. The last argument, the context, is null in every call and so
         // is not among the numbered ones.
         return ltn_file_register_callback(Pointer(file, nulled, 0), LTN_CALLBACK_CURSOR_CHANGE,
                                           nulled == 1 ? nullptr : &Callback, nullptr);
       }},
      {"ltn_file_get_configuration_bool",
       [](ltn_file* file, int nulled) {
         // The output is pointer 1. The configuration item is a plain value and has no number.
         return ltn_file_get_configuration_bool(Pointer(file, nulled, 0), LTN_CONFIGURATION_RENDER_SELECTIONS,
                                                Pointer(&flag, nulled, 1));
       }},
      {"ltn_file_set_configuration_bool",
       [](ltn_file* file, int nulled) {
         // A setter taking its value directly: the handle is the only argument that can be null.
         return ltn_file_set_configuration_bool(Pointer(file, nulled, 0), LTN_CONFIGURATION_RENDER_SELECTIONS, true);
       }},
      {"ltn_file_open_file",
       [](ltn_file* file, int nulled) {
         // No document behind the path: the open's own answer, never a state code.
         const std::u16string path = u"/nonexistent/x.doc";
         // Only the handle and the path are numbered. The three trailing pointers are null in
         // every call, so the walk also shows that they are optional.
         const ltn_result result = ltn_file_open_file(
             Pointer(file, nulled, 0), nulled == 1 ? nullptr : officina::test::U16(path), nullptr, nullptr, nullptr);
         // Reaching the file system proves that the handle, pointer and state checks let the call
         // through, so this answer counts as success.
         return result == vfileErrFileNotFound ? ltn_result{NO_ERROR} : result;
       }},
      {"ltn_file_close_file", [](ltn_file* file, int nulled) { return ltn_file_close_file(Pointer(file, nulled, 0)); }},
      {"ltn_file_is_file_changed",
       [](ltn_file* file, int nulled) {
         return ltn_file_is_file_changed(Pointer(file, nulled, 0), Pointer(&flag, nulled, 1));
       }},
      {"ltn_file_initialize_word_wrap_pagination",
       [](ltn_file* file, int nulled) {
         // Zeroed settings are enough, since the walk is about which pointers and states are
         // refused. The settings are pointer 1 and the output is pointer 2.
         ltn_pagination_settings settings{};
         ltn_pagination* made = nullptr;
         const ltn_result result = ltn_file_initialize_word_wrap_pagination(
             Pointer(file, nulled, 0), Pointer(&settings, nulled, 1), 0, Pointer(&made, nulled, 2));
         // Runs after refused calls as well, when made is still null, so the release must accept a
         // pointer to a null pagination.
         ltn_release_pagination(&made);
         return result;
       }},
      {"ltn_release_pagination", [](ltn_file*, int) { return ltn_release_pagination(nullptr); }},
      {"ltn_file_create_file",
       [](ltn_file* file, int nulled) {
         const std::u16string path = u"/nonexistent/new.doc";
         // The signature is passed valid in every call and has no number, unlike the path, which
         // is pointer 1.
         ltn_file_signature signature{};
         // No folder behind the path: the creator's own answer, never a state code.
         const ltn_result result = ltn_file_create_file(
             Pointer(file, nulled, 0), nulled == 1 ? nullptr : officina::test::U16(path), LTN_FORMAT_WORD_97, &signature);
         // The folder in the path does not exist, so a call that got past the checks ends with
         // this code and is counted as having passed.
         return result == vfileErrFileNotFound ? ltn_result{NO_ERROR} : result;
       }},
      {"ltn_file_save_file",
       [](ltn_file* file, int nulled) { return Built(ltn_file_save_file(Pointer(file, nulled, 0), nullptr)); }},
      {"ltn_file_save_file_as",
       [](ltn_file* file, int nulled) {
         const std::u16string path = u"/nonexistent/as.doc";
         // The path is pointer 1. The signature at the end is null in each call, and a
         // not-implemented answer counts as having passed the checks.
         return Built(ltn_file_save_file_as(Pointer(file, nulled, 0), nulled == 1 ? nullptr : officina::test::U16(path),
                                            false, LTN_FORMAT_WORD_97, nullptr));
       }},
      {"ltn_file_copy_file_as",
       [](ltn_file* file, int nulled) {
         const std::u16string path = u"/nonexistent/copy.doc";
         // The path is the only numbered pointer besides the handle; the format is a plain value.
         return Built(ltn_file_copy_file_as(Pointer(file, nulled, 0), nulled == 1 ? nullptr : officina::test::U16(path),
                                            LTN_FORMAT_WORD_97));
       }},
      {"ltn_file_suspend_file",
       [](ltn_file* file, int nulled) {
         // A suspension that passed its checks closes the document; the walker's state is put back.
         const bool open = file != nullptr && EngineOf(file)->IsFileOpen();
         // The open flag was read first because a suspension that succeeds changes it, and the
         // walk's later calls depend on the flag it set.
         const ltn_result result = ltn_file_suspend_file(Pointer(file, nulled, 0));
         // Uses the invoker's own file, which is still valid when the null handle was passed to
         // the call. The flag is therefore put back in that case too.
         if (file != nullptr) EngineOf(file)->SetFileOpen(open);
         return result;
       }},
      {"ltn_file_unsuspend_file",
       [](ltn_file* file, int nulled) {
         // The three suspension invokers differ only in the function they pass on; path, signature
         // and result are handled in the shared helper.
         return Unsuspending(&ltn_file_unsuspend_file, file, nulled);
       }},
      {"ltn_file_recover_suspended_edits",
       [](ltn_file* file, int nulled) {
         return Unsuspending(&ltn_file_recover_suspended_edits, file, nulled);
       }},
      {"ltn_file_abandon_suspended_edits",
       [](ltn_file* file, int nulled) {
         return Unsuspending(&ltn_file_abandon_suspended_edits, file, nulled);
       }},
      {"ltn_file_get_num_unsuspended_paginations",
       [](ltn_file* file, int nulled) {
         uint32_t count = 0;
         // The count is pointer 1; its value is not examined, only the result code.
         return ltn_file_get_num_unsuspended_paginations(Pointer(file, nulled, 0), Pointer(&count, nulled, 1));
       }},
      {"ltn_file_retrieve_unsuspended_pagination",
       [](ltn_file* file, int nulled) {
         ltn_pagination* made = nullptr;
         // Asks for index 0 although nothing was unsuspended, so no pagination can be handed out.
         const ltn_result result =
             ltn_file_retrieve_unsuspended_pagination(Pointer(file, nulled, 0), 0, Pointer(&made, nulled, 1));
         // Holds for each call of the walk, refused or not: the output pointer must still be null
         // afterwards, so a caller never receives a record that was not made.
         EXPECT_EQ(nullptr, made);
         return result;
       }},
      {"ltn_file_get_document_name",
       [](ltn_file* file, int nulled) { return ltn_file_get_document_name(Pointer(file, nulled, 0), nullptr, 0, nullptr); }},
      {"ltn_file_get_document_author",
       [](ltn_file* file, int nulled) {
         // A null buffer, a capacity of 0 and a null size output are passed together. The row
         // numbers none of them, so only the handle can give the null-pointer answer.
         return ltn_file_get_document_author(Pointer(file, nulled, 0), nullptr, 0, nullptr);
       }},
      {"ltn_file_get_document_description",
       [](ltn_file* file, int nulled) {
         // The same arguments as for the author: nothing is asked for, and the state check alone
         // decides the answer.
         return ltn_file_get_document_description(Pointer(file, nulled, 0), nullptr, 0, nullptr);
       }},
      {"ltn_file_get_document_creation_date",
       [](ltn_file* file, int nulled) {
         // The time is a local of each call, so nothing carries over from one row to the next.
         int32_t time = 0;
         return ltn_file_get_document_creation_date(Pointer(file, nulled, 0), Pointer(&time, nulled, 1));
       }},
      {"ltn_file_set_highlight_color",
       [](ltn_file* file, int nulled) {
         // The colour is an input passed by pointer, so it is numbered like an output and can be
         // nulled.
         const ofc_rgb_value blue{0, 0, 255};
         return ltn_file_set_highlight_color(Pointer(file, nulled, 0), Pointer(&blue, nulled, 1));
       }},
      {"ltn_file_get_document_last_saved_date",
       [](ltn_file* file, int nulled) {
         int32_t time = 0;
         return ltn_file_get_document_last_saved_date(Pointer(file, nulled, 0), Pointer(&time, nulled, 1));
       }},
      {"ltn_pagination_mouse_down",
       [](ltn_file* file, int nulled) {
         // A pagination function takes its handle from this record, so number 0 stands for the
         // record and not for the file. The record carries the fixture's engine, whose state the
         // walk sets, and a null second member, so there is no real pagination behind it.
         ltn_pagination record{EngineOf(file), nullptr};
         bool changed = false;
         // The view, the 1 and the coordinates are plain values; the changed flag is the one
         // numbered output.
         return ltn_pagination_mouse_down(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 1, 0, 0,
                                          Pointer(&changed, nulled, 1));
       }},
      {"ltn_pagination_mouse_move",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         bool changed = false;
         // Differs from the mouse-down call in that no view is passed. The handle and the changed
         // flag keep the numbers 0 and 1.
         return ltn_pagination_mouse_move(Pointer(&record, nulled, 0), 0, 0, Pointer(&changed, nulled, 1));
       }},
      {"ltn_pagination_mouse_up",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         bool changed = false;
         return ltn_pagination_mouse_up(Pointer(&record, nulled, 0), 0, 0, Pointer(&changed, nulled, 1));
       }},
      {"ltn_pagination_select_line",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // Has no output pointer, so number 0 is the only one that alters this call.
         return ltn_pagination_select_line(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0);
       }},
      {"ltn_pagination_get_click_info",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // Starts as null and is passed by address, so the address is what number 1 replaces.
         ltn_click_info* info = nullptr;
         return ltn_pagination_get_click_info(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                              Pointer(&info, nulled, 1));
       }},
      {"ltn_pagination_get_current_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // A zeroed region is enough as an output target; the three click-region invokers differ
         // only in the function called.
         ltn_click_region region{};
         return ltn_pagination_get_current_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                   Pointer(&region, nulled, 1));
       }},
      {"ltn_pagination_get_previous_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_click_region region{};
         return ltn_pagination_get_previous_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                   Pointer(&region, nulled, 1));
       }},
      {"ltn_pagination_get_next_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_click_region region{};
         return ltn_pagination_get_next_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                   Pointer(&region, nulled, 1));
       }},
      {"ltn_file_clear_selection",
       [](ltn_file* file, int nulled) { return ltn_file_clear_selection(Pointer(file, nulled, 0)); }},
      {"ltn_file_get_selection",
       [](ltn_file* file, int nulled) {
         // All four outputs are null in every call. A null-pointer answer can therefore come only
         // from the handle.
         return ltn_file_get_selection(Pointer(file, nulled, 0), nullptr, nullptr, nullptr, nullptr);
       }},
      {"ltn_file_enter_text",
       [](ltn_file* file, int nulled) {
         // A UTF-16 text of one character and its closing zero. It is valid, so pointer 1 is
         // refused only when it is nulled.
         const uint16_t text[] = {'a', 0};
         return ltn_file_enter_text(Pointer(file, nulled, 0), Pointer(text, nulled, 1));
       }},
      {"ltn_file_enter_control_character",
       [](ltn_file* file, int nulled) {
         // The control character and the flag are values, which leaves the handle as the only
         // number.
         return ltn_file_enter_control_character(Pointer(file, nulled, 0), LTN_CONTROL_TAB, false);
       }},
      {"ltn_file_undo", [](ltn_file* file, int nulled) { return ltn_file_undo(Pointer(file, nulled, 0)); }},
      {"ltn_file_redo", [](ltn_file* file, int nulled) { return ltn_file_redo(Pointer(file, nulled, 0)); }},
      {"ltn_file_is_edit_type_possible",
       [](ltn_file* file, int nulled) {
         // Uses the shared static flag as output, as its value does not matter to the walk.
         return ltn_file_is_edit_type_possible(Pointer(file, nulled, 0), LTN_EDIT_TYPE_UNDO, Pointer(&flag, nulled, 1));
       }},
      {"ltn_file_cut",
       [](ltn_file* file, int nulled) {
         const ltn_clipboard clipboard{0, officina::test::U16(u"/nonexistent/cut.txt")};
         // The 1 matches the single clipboard entry whose address is passed, and that address is
         // pointer 1.
         return ltn_file_cut(Pointer(file, nulled, 0), 1, Pointer(&clipboard, nulled, 1));
       }},
      {"ltn_file_copy",
       [](ltn_file* file, int nulled) {
         const ltn_clipboard clipboard{0, officina::test::U16(u"/nonexistent/copy.txt")};
         // Built like the cut call, with one entry and its own path, so the two do not name the
         // same file.
         return ltn_file_copy(Pointer(file, nulled, 0), 1, Pointer(&clipboard, nulled, 1));
       }},
      {"ltn_file_paste",
       [](ltn_file* file, int nulled) {
         const ltn_clipboard clipboard{0, officina::test::U16(u"/nonexistent/paste.txt")};
         const ltn_result result = ltn_file_paste(Pointer(file, nulled, 0), Pointer(&clipboard, nulled, 1));
         // Paste is the one clipboard invoker that accepts this code: its source path does not
         // exist, and finding that out means the checks were passed.
         return result == vfileErrFileNotFound ? ltn_result{NO_ERROR} : result;
       }},
      {"ltn_pagination_process_chunk",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         uint32_t progress = 0;
         // The progress output is valid in every call and has no number; the record is the only
         // argument that is nulled.
         return ltn_pagination_process_chunk(Pointer(&record, nulled, 0), &progress);
       }},
      {"ltn_pagination_get_settings",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_pagination_settings settings{};
         // The settings are an output here and pointer 1, where the call that makes a pagination
         // takes them as input.
         return ltn_pagination_get_settings(Pointer(&record, nulled, 0), Pointer(&settings, nulled, 1));
       }},
      {"ltn_pagination_get_view_height",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         int32_t height = 0;
         // The view mode is a value and takes no number, so the height directly after it is
         // pointer 1.
         return ltn_pagination_get_view_height(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN,
                                               Pointer(&height, nulled, 1));
       }},
      {"ltn_pagination_render",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // One pixel serves as the whole buffer. The width and height passed are both 1, so even a
         // call that drew would stay inside it. The last argument is null in every call.
         uint32_t pixel = 0;
         return ltn_pagination_render(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0, &pixel, 1, 1, nullptr);
       }},
      {"ltn_pagination_get_cursor_location",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_view_mode view = LTN_VIEW_MODE_MAIN;
         ofc_rect rect{};
         // Both outputs are valid in every call and neither has a number, so only a null record is
         // tried.
         return ltn_pagination_get_cursor_location(Pointer(&record, nulled, 0), &view, &rect);
       }},
      {"ltn_pagination_get_character_offset_at_point",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         uint32_t offset = 0;
         // The point 0, 0 is given by value; the offset is the single numbered output.
         return ltn_pagination_get_character_offset_at_point(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                             Pointer(&offset, nulled, 1));
       }},
      {"ltn_pagination_locate_character_range",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // Gives room for three rectangles. The array turns into a pointer to its first element
         // when passed to Pointer, so it can be nulled like any other argument.
         ofc_rect rects[3] = {};
         uint32_t count = 0;
         // The range from 0 to 1 is given by value. The rectangles are pointer 1 and the count is
         // pointer 2, and each is nulled in a call of its own.
         return ltn_pagination_locate_character_range(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 1,
                                                      Pointer(rects, nulled, 1), Pointer(&count, nulled, 2));
       }},
      {"ltn_pagination_move_insertion_point",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         return ltn_pagination_move_insertion_point(Pointer(&record, nulled, 0), LTN_MOVE_RIGHT, 0);
       }},
      {"ltn_file_get_character_format",
       [](ltn_file* file, int nulled) {
         ltn_char_format* out = nullptr;
         // The address of out is pointer 1. A call that passes the checks ends in the action
         // manager with the code that Reached turns into success, because no model is loaded.
         return Reached(ltn_file_get_character_format(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_file_set_character_format",
       [](ltn_file* file, int nulled) {
         // The record is built with -1 and nulled outside, because CharRecord gives null for
         // number 0. Passing nulled straight on would drop the format together with the handle and
         // never for number 1.
         return Reached(ltn_file_set_character_format(Pointer(file, nulled, 0), nulled == 1 ? nullptr : CharRecord(file, -1)));
       }},
      {"ltn_release_character_format", [](ltn_file*, int) { return ltn_release_character_format(nullptr); }},
      {"ltn_char_format_set_boolean_value",
       [](ltn_file* file, int nulled) {
         // Here the format record is the handle, so nulled goes straight to CharRecord, where 0
         // gives null.
         return ltn_char_format_set_boolean_value(CharRecord(file, nulled), LTN_CHAR_BOLD, true);
       }},
      {"ltn_char_format_get_boolean_value",
       [](ltn_file* file, int nulled) {
         bool value = false;
         // The record uses number 0 and the output number 1, as for the functions that take a
         // file.
         return ltn_char_format_get_boolean_value(CharRecord(file, nulled), LTN_CHAR_BOLD, Pointer(&value, nulled, 1));
       }},
      {"ltn_char_format_set_uint_value",
       [](ltn_file* file, int nulled) { return ltn_char_format_set_uint_value(CharRecord(file, nulled), LTN_CHAR_SIZE, 20); }},
      {"ltn_char_format_get_uint_value",
       [](ltn_file* file, int nulled) {
         uint32_t value = 0;
         // The value pointer is number 1, the same as in the boolean getter, so both getters can
         // be walked alike.
         return ltn_char_format_get_uint_value(CharRecord(file, nulled), LTN_CHAR_SIZE, Pointer(&value, nulled, 1));
       }},
      {"ltn_char_format_set_rgb_value",
       [](ltn_file* file, int nulled) {
         // The colour is passed by value, so a null record is the only refusal to try.
         return ltn_char_format_set_rgb_value(CharRecord(file, nulled), LTN_CHAR_TEXT_COLOR, ofc_rgb_value{1, 2, 3});
       }},
      {"ltn_char_format_get_rgb_value",
       [](ltn_file* file, int nulled) {
         ofc_rgb_value value{};
         // Unlike the setter, the getter needs a pointer for the colour, and this is number 1.
         return ltn_char_format_get_rgb_value(CharRecord(file, nulled), LTN_CHAR_TEXT_COLOR, Pointer(&value, nulled, 1));
       }},
      {"ltn_file_get_paragraph_format",
       [](ltn_file* file, int nulled) {
         ltn_para_format* out = nullptr;
         return Reached(ltn_file_get_paragraph_format(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_file_set_paragraph_format",
       [](ltn_file* file, int nulled) {
         // The paragraph record is nulled outside its helper, as with the character format: the
         // helper ties null to number 0, which is the file handle here.
         return Reached(ltn_file_set_paragraph_format(Pointer(file, nulled, 0), nulled == 1 ? nullptr : ParaRecord(file, -1)));
       }},
      {"ltn_release_paragraph_format", [](ltn_file*, int) { return ltn_release_paragraph_format(nullptr); }},
      {"ltn_para_format_set_uint_value",
       [](ltn_file* file, int nulled) { return ltn_para_format_set_uint_value(ParaRecord(file, nulled), LTN_PARA_ALIGNMENT, 1); }},
      {"ltn_para_format_get_uint_value",
       [](ltn_file* file, int nulled) {
         uint32_t value = 0;
         // The paragraph record is the handle of the call, so its null comes from the helper and
         // the output's null from Pointer.
         return ltn_para_format_get_uint_value(ParaRecord(file, nulled), LTN_PARA_ALIGNMENT, Pointer(&value, nulled, 1));
       }},
      {"ltn_para_format_set_int_value",
       [](ltn_file* file, int nulled) { return ltn_para_format_set_int_value(ParaRecord(file, nulled), LTN_PARA_LEFT_INDENT, 1); }},
      {"ltn_para_format_get_int_value",
       [](ltn_file* file, int nulled) {
         int32_t value = 0;
         // The signed counterpart of the getter above, with the same numbering.
         return ltn_para_format_get_int_value(ParaRecord(file, nulled), LTN_PARA_LEFT_INDENT, Pointer(&value, nulled, 1));
       }},
      {"ltn_para_format_set_line_spacing",
       [](ltn_file* file, int nulled) { return ltn_para_format_set_line_spacing(ParaRecord(file, nulled), 240, false, false); }},
      {"ltn_para_format_get_line_spacing",
       [](ltn_file* file, int nulled) {
         uint32_t value = 0;
         bool atLeast = false, exact = false;
         // The spacing value and the two flags are pointers 1 to 3. Each is nulled alone, so a
         // check that tested only the first would be noticed.
         return ltn_para_format_get_line_spacing(ParaRecord(file, nulled), Pointer(&value, nulled, 1),
                                                 Pointer(&atLeast, nulled, 2), Pointer(&exact, nulled, 3));
       }},
      {"ltn_file_get_num_styles",
       [](ltn_file* file, int nulled) {
         uint32_t count = 0;
         // With the checks passed, the count is asked of the action manager, whose
         // invalid-parameter answer is then read as success.
         return Reached(ltn_file_get_num_styles(Pointer(file, nulled, 0), Pointer(&count, nulled, 1)));
       }},
      {"ltn_file_get_style_information",
       [](ltn_file* file, int nulled) {
         // Type, buffer and size output are all null and none has a number. Index 0 is not refused
         // by the range test first, because the style count itself cannot be read without a model.
         return Reached(ltn_file_get_style_information(Pointer(file, nulled, 0), 0, nullptr, nullptr, 0, nullptr));
       }},
      {"ltn_file_get_current_style",
       [](ltn_file* file, int nulled) {
         uint32_t index = 0;
         // The function checks its pointers before it writes the no-style value, so a null index
         // gives the null-pointer code here and is not written through.
         return Reached(ltn_file_get_current_style(Pointer(file, nulled, 0), Pointer(&index, nulled, 1)));
       }},
      {"ltn_file_apply_style",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_apply_style(Pointer(file, nulled, 0), 0)); }},
      {"ltn_file_clear_styles",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_clear_styles(Pointer(file, nulled, 0))); }},
      {"ltn_file_get_num_fonts",
       [](ltn_file* file, int nulled) {
         uint32_t count = 0;
         // Numbered like the style count: the handle is 0 and the output is 1.
         return Reached(ltn_file_get_num_fonts(Pointer(file, nulled, 0), Pointer(&count, nulled, 1)));
       }},
      {"ltn_file_get_font_name",
       [](ltn_file* file, int nulled) {
         // As with the style information, a null buffer of capacity 0 is passed and only the
         // handle can be refused.
         return Reached(ltn_file_get_font_name(Pointer(file, nulled, 0), 0, nullptr, 0, nullptr));
       }},
      {"ltn_file_increase_indent",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_increase_indent(Pointer(file, nulled, 0))); }},
      {"ltn_file_decrease_indent",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_decrease_indent(Pointer(file, nulled, 0))); }},
      {"ltn_file_initialize_find_replace",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_initialize_find_replace(Pointer(file, nulled, 0), 0, 0)); }},
      {"ltn_file_set_find_replace_parameters",
       [](ltn_file* file, int nulled) {
         static const uint16_t find[] = {'a', 0};
         // The find text is pointer 1. The replacement is null in every call, so a search without
         // one must get past the checks.
         return Reached(ltn_file_set_find_replace_parameters(Pointer(file, nulled, 0), nulled == 1 ? nullptr : find,
                                                             nullptr, 0));
       }},
      {"ltn_file_find_next",
       [](ltn_file* file, int nulled) {
         ltn_find_status status{};
         // The status starts zeroed and is numbered 1; what the search writes to it is not
         // examined.
         return Reached(ltn_file_find_next(Pointer(file, nulled, 0), Pointer(&status, nulled, 1)));
       }},
      {"ltn_file_replace",
       [](ltn_file* file, int nulled) {
         ltn_find_status status{};
         // Same arguments as the search call, so the two rows are walked alike.
         return Reached(ltn_file_replace(Pointer(file, nulled, 0), Pointer(&status, nulled, 1)));
       }},
      {"ltn_file_do_replace_all",
       [](ltn_file* file, int nulled) {
         ltn_find_status status{};
         uint32_t count = 0;
         // A step that fails ends the sequence it started.
         const bool running = EngineOf(file)->IsReplaceAllInProgress();
         // The running state was read beforehand, since this call can change it. The status is
         // pointer 1 and the count is pointer 2.
         const ltn_result result =
             ltn_file_do_replace_all(Pointer(file, nulled, 0), Pointer(&status, nulled, 1), Pointer(&count, nulled, 2));
         // The flag is put back only when the call got as far as the action manager and failed
         // there. After a refusal by the checks, the flag is left as the call left it.
         if (result == wpActionErrInvalidParam) EngineOf(file)->SetReplaceAllInProgress(running);
         return Reached(result);
       }},
      {"ltn_file_end_find_replace",
       [](ltn_file* file, int nulled) {
         const bool running = EngineOf(file)->IsReplaceAllInProgress();
         const ltn_result result = ltn_file_end_find_replace(Pointer(file, nulled, 0));
         // Ending the search can clear the replace-all flag. Putting it back keeps the state the
         // walk set, so this invoker gives the same kind of answer however often it is called.
         if (result == wpActionErrInvalidParam) EngineOf(file)->SetReplaceAllInProgress(running);
         return Reached(result);
       }},
      {"ltn_file_get_default_find_string",
       [](ltn_file* file, int nulled) {
         // The null buffer with capacity 0 and the null size output have no number, so the handle
         // is the only one that is nulled.
         return Reached(ltn_file_get_default_find_string(Pointer(file, nulled, 0), nullptr, 0, nullptr));
       }},
      {"ltn_file_find_highlight_all",
       [](ltn_file* file, int nulled) {
         static const uint16_t text[] = {'a', 0};
         // These three, with results and the text, make five numbered pointers: text 1, first 2,
         // last 3, results 4 and count 5. The view between them is a value and is not counted.
         uint32_t first = 0, last = 0, count = 0;
         ltn_find_result* results = nullptr;
         return Reached(ltn_file_find_highlight_all(Pointer(file, nulled, 0), nulled == 1 ? nullptr : text,
                                                    LTN_VIEW_MODE_MAIN, Pointer(&first, nulled, 2),
                                                    Pointer(&last, nulled, 3), Pointer(&results, nulled, 4),
                                                    Pointer(&count, nulled, 5)));
       }},
      {"ltn_file_get_num_bookmarks",
       [](ltn_file* file, int nulled) {
         uint32_t count = 0;
         return Reached(ltn_file_get_num_bookmarks(Pointer(file, nulled, 0), Pointer(&count, nulled, 1)));
       }},
      {"ltn_file_get_bookmark_name",
       [](ltn_file* file, int nulled) {
         // Index 0 with null outputs: neither the view nor the name buffer is demanded.
         return Reached(ltn_file_get_bookmark_name(Pointer(file, nulled, 0), 0, nullptr, nullptr, 0, nullptr));
       }},
      {"ltn_file_get_bookmark_location",
       [](ltn_file* file, int nulled) {
         ltn_view_mode view{};
         uint32_t start = 0, end = 0;
         // View, start and end are pointers 1 to 3; the bookmark index before them is a value and
         // does not shift the numbers.
         return Reached(ltn_file_get_bookmark_location(Pointer(file, nulled, 0), 0, Pointer(&view, nulled, 1),
                                                       Pointer(&start, nulled, 2), Pointer(&end, nulled, 3)));
       }},
      {"ltn_file_select_bookmark",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_select_bookmark(Pointer(file, nulled, 0), 0)); }},
      {"ltn_file_add_bookmark",
       [](ltn_file* file, int nulled) {
         static const uint16_t name[] = {'m', 0};
         // The name is static and constant, so it is chosen or nulled directly here without the
         // Pointer helper.
         return Reached(ltn_file_add_bookmark(Pointer(file, nulled, 0), nulled == 1 ? nullptr : name));
       }},
      {"ltn_file_rename_bookmark",
       [](ltn_file* file, int nulled) {
         static const uint16_t name[] = {'m', 0};
         // The index 0 stands before the name, yet the name is still pointer 1, since only
         // pointers are counted.
         return Reached(ltn_file_rename_bookmark(Pointer(file, nulled, 0), 0, nulled == 1 ? nullptr : name));
       }},
      {"ltn_file_delete_bookmark",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_delete_bookmark(Pointer(file, nulled, 0), 0)); }},
      {"ltn_file_is_bookmark_name_valid",
       [](ltn_file* file, int nulled) {
         static const uint16_t name[] = {'m', 0};
         bool valid = false, unique = false;
         // The name is pointer 1. Both outputs are valid in every call and are not numbered.
         return Reached(ltn_file_is_bookmark_name_valid(Pointer(file, nulled, 0), nulled == 1 ? nullptr : name, &valid,
                                                        &unique));
       }},
      {"ltn_file_get_list_manager",
       [](ltn_file* file, int nulled) {
         ltn_list_manager* out = nullptr;
         // The manager's address is pointer 1, and no manager is handed out in the walk because
         // the action manager has no model.
         return Reached(ltn_file_get_list_manager(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_release_list_manager", [](ltn_file*, int) { return ltn_release_list_manager(nullptr); }},
      {"ltn_list_manager_get_unique_list_count",
       [](ltn_file* file, int nulled) {
         uint32_t count = 0;
         // The list manager record is the handle, over a fake manager, so the call needs no
         // document model to give a count.
         return ltn_list_manager_get_unique_list_count(ManagerRecord(file, nulled), LTN_LIST_BULLETED,
                                                       Pointer(&count, nulled, 1));
       }},
      {"ltn_list_manager_get_unique_list_format",
       [](ltn_file* file, int nulled) {
         ltn_list_format* out = nullptr;
         // The fake manager can hand out a format, so this call may succeed and fill out. The
         // result is kept until the release below has run.
         const ltn_result result = ltn_list_manager_get_unique_list_format(ManagerRecord(file, nulled),
                                                                           LTN_LIST_BULLETED, 0, Pointer(&out, nulled, 1));
         // Runs for refused calls too, with out still null. It keeps each successful call from
         // leaving a record behind.
         ltn_release_list_format(&out);
         return result;
       }},
      {"ltn_list_manager_get_default_list_format",
       [](ltn_file* file, int nulled) {
         ltn_list_format* out = nullptr;
         // Has no index, so the output follows the list type directly; the release afterwards is
         // the same as for the unique format.
         const ltn_result result =
             ltn_list_manager_get_default_list_format(ManagerRecord(file, nulled), LTN_LIST_BULLETED, Pointer(&out, nulled, 1));
         ltn_release_list_format(&out);
         return result;
       }},
      {"ltn_file_get_list_format",
       [](ltn_file* file, int nulled) {
         ltn_list_format* out = nullptr;
         // The format output is pointer 1. The two pointers after it are null in every call.
         return Reached(ltn_file_get_list_format(Pointer(file, nulled, 0), Pointer(&out, nulled, 1), nullptr, nullptr));
       }},
      {"ltn_file_set_list_format",
       [](ltn_file* file, int nulled) {
         // The list format is null in every call, so a null format must get past the checks here.
         // The manager after it is pointer 1.
         return Reached(ltn_file_set_list_format(Pointer(file, nulled, 0), nullptr,
                                                 nulled == 1 ? nullptr : ManagerRecord(file, -1), true));
       }},
      {"ltn_file_is_matching_list_above",
       [](ltn_file* file, int nulled) {
         bool matching = false;
         // Three pointers are numbered: the format 1, the manager 2 and the output 3. Both records
         // are built with -1 and nulled outside, since their helpers know only number 0.
         return Reached(ltn_file_is_matching_list_above(Pointer(file, nulled, 0),
                                                        nulled == 1 ? nullptr : ListRecord(file, -1),
                                                        nulled == 2 ? nullptr : ManagerRecord(file, -1),
                                                        Pointer(&matching, nulled, 3)));
       }},
      {"ltn_release_list_format", [](ltn_file*, int) { return ltn_release_list_format(nullptr); }},
      {"ltn_list_format_are_equal",
       [](ltn_file* file, int nulled) {
         // A second record is needed because ListRecord returns the same static each time. Without
         // the copy, both arguments would be one address.
         static ltn_list_format other;
         // Copies the members, so both records name the same engine and the same fake format.
         other = *ListRecord(file, -1);
         bool equal = false;
         return ltn_list_format_are_equal(ListRecord(file, nulled), nulled == 1 ? nullptr : &other,
                                          Pointer(&equal, nulled, 2));
       }},
      {"ltn_list_format_get_preview_string",
       [](ltn_file* file, int nulled) {
         // The preview is asked for with no buffer and no size output, so the call passes on its
         // handle alone.
         return ltn_list_format_get_preview_string(ListRecord(file, nulled), 0, 1, nullptr, 0, nullptr);
       }},
      {"ltn_list_format_get_list_format_type",
       [](ltn_file* file, int nulled) {
         ltn_list_format_type type{};
         // The list record is the handle and the type is pointer 1; the fake format behind the
         // record gives the answer.
         return ltn_list_format_get_list_format_type(ListRecord(file, nulled), Pointer(&type, nulled, 1));
       }},
      {"ltn_list_format_get_number_format_type",
       [](ltn_file* file, int nulled) {
         ltn_list_numbering_type type{};
         // The 0 is passed by value before the output, so the output keeps number 1.
         return ltn_list_format_get_number_format_type(ListRecord(file, nulled), 0, Pointer(&type, nulled, 1));
       }},
      {"ltn_list_format_get_char_format",
       [](ltn_file* file, int nulled) {
         ltn_char_format* out = nullptr;
         // A successful call makes a character format record, so the result is stored first and
         // the record released before returning.
         const ltn_result result = ltn_list_format_get_char_format(ListRecord(file, nulled), 0, Pointer(&out, nulled, 1));
         ltn_release_character_format(&out);
         return result;
       }},
      {"ltn_list_format_get_para_format",
       [](ltn_file* file, int nulled) {
         ltn_para_format* out = nullptr;
         // The paragraph counterpart, released through its own function because the record is of
         // another type.
         const ltn_result result = ltn_list_format_get_para_format(ListRecord(file, nulled), 0, Pointer(&out, nulled, 1));
         ltn_release_paragraph_format(&out);
         return result;
       }},
      {"ltn_file_begin_spell_check",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_begin_spell_check(Pointer(file, nulled, 0))); }},
      {"ltn_file_spell_check_get_next_word",
       [](ltn_file* file, int nulled) {
         ltn_spell_check_result found{};
         const uint16_t* word = nullptr;
         uint32_t length = 0;
         ltn_find_result position{};
         // All four outputs are demanded, in the order found, word, length, position. The
         // spell-check function clears word and length right after its checks, so a null among
         // them has to be refused before that.
         return Reached(ltn_file_spell_check_get_next_word(Pointer(file, nulled, 0), Pointer(&found, nulled, 1),
                                                           Pointer(&word, nulled, 2), Pointer(&length, nulled, 3),
                                                           Pointer(&position, nulled, 4)));
       }},
      {"ltn_file_spell_check_select_word",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_spell_check_select_word(Pointer(file, nulled, 0))); }},
      {"ltn_file_spell_check_correct_word",
       [](ltn_file* file, int nulled) {
         static const uint16_t word[] = {'w', 0};
         // The one-letter word ends in a zero, as the conversion to a VString reads it as a
         // terminated string.
         return Reached(ltn_file_spell_check_correct_word(Pointer(file, nulled, 0), nulled == 1 ? nullptr : word));
       }},
      {"ltn_file_end_spell_check",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_end_spell_check(Pointer(file, nulled, 0))); }},
      {"ltn_file_set_show_track_changes",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_set_show_track_changes(Pointer(file, nulled, 0), false)); }},
      {"ltn_file_get_show_track_changes",
       [](ltn_file* file, int nulled) {
         bool show = false;
         // The getter's output is pointer 1, while its setter takes the value directly and has the
         // handle alone.
         return Reached(ltn_file_get_show_track_changes(Pointer(file, nulled, 0), Pointer(&show, nulled, 1)));
       }},
      {"ltn_file_get_application_preferences",
       [](ltn_file* file, int nulled) {
         ltn_prefs* out = nullptr;
         // The result is taken before the release, and Reached is applied last. A refused call
         // leaves out null, and the release is still made.
         const ltn_result result =
             ltn_file_get_application_preferences(Pointer(file, nulled, 0), Pointer(&out, nulled, 1));
         ltn_release_application_preferences(&out);
         return Reached(result);
       }},
      {"ltn_file_set_application_preferences",
       [](ltn_file* file, int nulled) {
         // The record is built with -1 and nulled outside, so that number 0 nulls the file and
         // number 1 the preferences.
         return Reached(ltn_file_set_application_preferences(Pointer(file, nulled, 0),
                                                             nulled == 1 ? nullptr : PrefsRecord(file, -1)));
       }},
      {"ltn_release_application_preferences", [](ltn_file*, int) { return ltn_release_application_preferences(nullptr); }},
      {"ltn_prefs_set_boolean_value",
       [](ltn_file* file, int nulled) {
         // The preferences record is the handle, so nulled goes straight to its helper. A call
         // that passes changes the fixture's own preferences, which are dropped with the instance.
         return ltn_prefs_set_boolean_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_COLOR_BY_AUTHOR, true);
       }},
      {"ltn_prefs_get_boolean_value",
       [](ltn_file* file, int nulled) {
         bool value = false;
         // Reads through the same record that the setter uses; only the result code matters, not
         // the value.
         return ltn_prefs_get_boolean_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_COLOR_BY_AUTHOR,
                                            Pointer(&value, nulled, 1));
       }},
      {"ltn_prefs_set_uint_value",
       [](ltn_file* file, int nulled) {
         return ltn_prefs_set_uint_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_DISPLAY_TYPE, 4);
       }},
      {"ltn_prefs_get_uint_value",
       [](ltn_file* file, int nulled) {
         uint32_t value = 0;
         // The preference item is a value, which makes the output pointer 1.
         return ltn_prefs_get_uint_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_DISPLAY_TYPE,
                                         Pointer(&value, nulled, 1));
       }},
      {"ltn_prefs_set_rgb_value",
       [](ltn_file* file, int nulled) {
         return ltn_prefs_set_rgb_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_COLOR, ofc_rgb_value{255, 0, 0});
       }},
      {"ltn_prefs_get_rgb_value",
       [](ltn_file* file, int nulled) {
         ofc_rgb_value value{};
         // The colour is returned through a pointer, so unlike the colour setter this call has two
         // numbers to try.
         return ltn_prefs_get_rgb_value(PrefsRecord(file, nulled), LTN_PREF_INSERTION_COLOR, Pointer(&value, nulled, 1));
       }},
      {"ltn_file_get_current_revision",
       [](ltn_file* file, int nulled) {
         ltn_revision* out = nullptr;
         // The three calls for the current, next and previous revision share one shape: file 0,
         // output 1, and the action manager's answer counted as success.
         return Reached(ltn_file_get_current_revision(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_file_get_next_revision",
       [](ltn_file* file, int nulled) {
         ltn_revision* out = nullptr;
         return Reached(ltn_file_get_next_revision(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_file_get_previous_revision",
       [](ltn_file* file, int nulled) {
         ltn_revision* out = nullptr;
         return Reached(ltn_file_get_previous_revision(Pointer(file, nulled, 0), Pointer(&out, nulled, 1)));
       }},
      {"ltn_release_revision", [](ltn_file*, int) { return ltn_release_revision(nullptr); }},
      {"ltn_revision_get_type",
       [](ltn_file* file, int nulled) {
         ltn_revision_type type{};
         // The revision record is the handle. Its members beyond the engine are as first made,
         // which is enough for a type to be read from it.
         return ltn_revision_get_type(RevisionRecord(file, nulled), Pointer(&type, nulled, 1));
       }},
      {"ltn_revision_get_author",
       [](ltn_file* file, int nulled) {
         uint32_t needed = 0;
         // The size output is valid in every call while the buffer is null with capacity 0, a
         // request for the size alone. Neither has a number.
         return ltn_revision_get_author(RevisionRecord(file, nulled), nullptr, 0, &needed);
       }},
      {"ltn_revision_get_date_time",
       [](ltn_file* file, int nulled) {
         int32_t minute = 0, hour = 0, day = 0, month = 0, year = 0;
         // The five outputs are pointers 1 to 5 in the order minute, hour, day, month, year. Each
         // is nulled in its own call, so all five need a check.
         return ltn_revision_get_date_time(RevisionRecord(file, nulled), Pointer(&minute, nulled, 1),
                                           Pointer(&hour, nulled, 2), Pointer(&day, nulled, 3),
                                           Pointer(&month, nulled, 4), Pointer(&year, nulled, 5));
       }},
      {"ltn_file_show_revision",
       [](ltn_file* file, int nulled) {
         // The revision is an argument beside the file handle here, so it is nulled outside its
         // helper as number 1.
         return Reached(ltn_file_show_revision(Pointer(file, nulled, 0), nulled == 1 ? nullptr : RevisionRecord(file, -1)));
       }},
      {"ltn_file_get_revision_view",
       [](ltn_file* file, int nulled) {
         ltn_view_mode view{};
         // The revision is pointer 1 and the view is pointer 2, so the call has three numbers
         // together with the handle.
         return Reached(ltn_file_get_revision_view(Pointer(file, nulled, 0),
                                                   nulled == 1 ? nullptr : RevisionRecord(file, -1),
                                                   Pointer(&view, nulled, 2)));
       }},
      {"ltn_file_get_revision_balloon_color",
       [](ltn_file* file, int nulled) {
         ofc_rgb_value color{};
         // Numbered like the revision view, with a colour as the second pointer.
         return Reached(ltn_file_get_revision_balloon_color(Pointer(file, nulled, 0),
                                                            nulled == 1 ? nullptr : RevisionRecord(file, -1),
                                                            Pointer(&color, nulled, 2)));
       }},
      {"ltn_file_has_tracked_change",
       [](ltn_file* file, int nulled) {
         bool has = false;
         return Reached(ltn_file_has_tracked_change(Pointer(file, nulled, 0), Pointer(&has, nulled, 1)));
       }},
      {"ltn_file_insert_table",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_insert_table(Pointer(file, nulled, 0), 2, 2)); }},
      {"ltn_file_delete_table",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_delete_table(Pointer(file, nulled, 0))); }},
      {"ltn_file_insert_rows",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_insert_rows(Pointer(file, nulled, 0), LTN_INSERT_AFTER)); }},
      {"ltn_file_delete_rows",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_delete_rows(Pointer(file, nulled, 0))); }},
      {"ltn_file_set_hyperlink",
       [](ltn_file* file, int nulled) {
         // The address has one letter and the text is empty. Both are non-null, so an empty text
         // must get past the pointer check and is refused only when it is nulled.
         static const uint16_t address[] = {'a', 0}, text[] = {0};
         return Reached(ltn_file_set_hyperlink(Pointer(file, nulled, 0), nulled == 1 ? nullptr : address,
                                               nulled == 2 ? nullptr : text));
       }},
      {"ltn_file_get_hyperlink",
       [](ltn_file* file, int nulled) {
         // Every output is null and none is numbered, which matches the function's checks: they
         // demand the handle alone.
         return Reached(ltn_file_get_hyperlink(Pointer(file, nulled, 0), nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr));
       }},
      {"ltn_file_remove_hyperlink",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_remove_hyperlink(Pointer(file, nulled, 0))); }},
      {"ltn_file_stop_find", [](ltn_file* file, int nulled) { return Reached(ltn_file_stop_find(Pointer(file, nulled, 0))); }},
      {"ltn_file_get_character_count",
       [](ltn_file* file, int nulled) {
         uint32_t first = 0, last = 0;
         // Both outputs are valid in each call and have no number, so only the handle is nulled.
         return Reached(ltn_file_get_character_count(Pointer(file, nulled, 0), LTN_VIEW_MODE_MAIN, &first, &last));
       }},
      {"ltn_file_word_count",
       [](ltn_file* file, int nulled) {
         int32_t count = 0;
         // The count is signed here, unlike the other counts, but it is pointer 1 in the same way.
         return Reached(ltn_file_word_count(Pointer(file, nulled, 0), Pointer(&count, nulled, 1)));
       }},
      {"ltn_file_has_tables",
       [](ltn_file* file, int nulled) {
         // Writes to the shared static flag, whose value the walk does not read.
         return Reached(ltn_file_has_tables(Pointer(file, nulled, 0), Pointer(&flag, nulled, 1)));
       }},
      {"ltn_file_get_maximum_page_width",
       [](ltn_file* file, int nulled) {
         int32_t width = 0;
         return Reached(ltn_file_get_maximum_page_width(Pointer(file, nulled, 0), Pointer(&width, nulled, 1)));
       }},
      {"ltn_pagination_page_layout_size",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         int32_t width = 0, height = 0;
         // The page number 0 is a value, so width and height are pointers 1 and 2.
         return Reached(ltn_pagination_page_layout_size(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0,
                                                        Pointer(&width, nulled, 1), Pointer(&height, nulled, 2)));
       }},
      {"ltn_pagination_locate_textbox",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ofc_rect rect{};
         // The 1 before the output is a value; the rectangle takes number 1.
         return Reached(ltn_pagination_locate_textbox(Pointer(&record, nulled, 0), 1, Pointer(&rect, nulled, 1)));
       }},
      {"ltn_pagination_get_current_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_click_region region{};
         return Reached(ltn_pagination_get_current_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                                Pointer(&region, nulled, 1)));
       }},
      {"ltn_pagination_get_previous_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_click_region region{};
         return Reached(ltn_pagination_get_previous_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                                 Pointer(&region, nulled, 1)));
       }},
      {"ltn_pagination_get_next_click_region",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ltn_click_region region{};
         return Reached(ltn_pagination_get_next_click_region(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0,
                                                             Pointer(&region, nulled, 1)));
       }},
      {"ltn_pagination_select_word",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // Takes a point and has no output, so a null record is the only null to try.
         return Reached(ltn_pagination_select_word(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0));
       }},
      {"ltn_pagination_select_area",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         // The corners 0, 0 and 5, 5 are values, so this too has the record as its only number.
         return Reached(ltn_pagination_select_area(Pointer(&record, nulled, 0), LTN_VIEW_MODE_MAIN, 0, 0, 5, 5));
       }},
      {"ltn_file_select_all",
       [](ltn_file* file, int nulled) { return Reached(ltn_file_select_all(Pointer(file, nulled, 0), LTN_VIEW_MODE_MAIN)); }},
      {"ltn_pagination_get_revision_location",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ofc_rect rect{};
         uint32_t count = 7;
         // RevisionRecord gives null for number 0, so subtracting 1 makes the revision pointer 1.
         // With nulled 1 it gets 0 and returns null; with nulled 0 it gets -1 and stays valid, so
         // the pagination alone is null.
         return Reached(ltn_pagination_get_revision_location(Pointer(&record, nulled, 0), RevisionRecord(file, nulled - 1),
                                                             Pointer(&rect, nulled, 2), Pointer(&count, nulled, 3)));
       }},
      {"ltn_pagination_get_revision_balloon_location",
       [](ltn_file* file, int nulled) {
         ltn_pagination record{EngineOf(file), nullptr};
         ofc_rect rect{};
         // The same shift as for the revision location; the rectangle follows as pointer 2.
         return Reached(ltn_pagination_get_revision_balloon_location(
             Pointer(&record, nulled, 0), RevisionRecord(file, nulled - 1), Pointer(&rect, nulled, 2)));
       }},
  };
  // The map is built on the first call and kept, so the references and iterators the walk takes
  // from it stay valid.
  return invokers;
}

// Gives each test its own engine instance in its own working folder, so flags set by one test
// cannot reach another.
class CheckTable : public ::testing::Test {
 protected:
  void SetUp() override {
    base = officina::test::MakeTempDir();
    // Set before the instance is made, so the folder is already in place when the engine starts.
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, officina::test::U16(officina::test::Wide(base)), &file));
  }
  void TearDown() override {
    // Also runs when SetUp failed. The handle starts as null, so the release then gets a pointer
    // to a null handle.
    ltn_release_file_instance(&file);
    // Removed after the release, so the variable is still set while the engine shuts down, and the
    // next test starts without it.
    unsetenv("OFFICINA_WORK_DIR");
  }

  std::string base;
  ltn_file* file = nullptr;
};

// Tries every row in a fixed order: nulls first, then no document, then a document without a view,
// then a running replace-all. The order of the checks is tested with it: the nulls are tried while
// no document is open, so a function that looked at the state first would give the wrong code.
TEST_F(CheckTable, EveryRowRefusesNullsAndMissingStates) {
  size_t count = 0;
  const LtnCheckRow* rows = lettrino::LtnCheckRows(&count);
  // An empty table would run no row and pass without testing anything.
  ASSERT_GT(count, 0u);
  for (size_t index = 0; index < count; ++index) {
    const LtnCheckRow& row = rows[index];
    // Adds the function's name to any failure inside this turn of the loop, as the expectations
    // are the same for all rows.
    SCOPED_TRACE(row.function);
    auto found = Invokers().find(row.function);
    // A new row needs an entry in the invoker map. This is fatal because the next line reads
    // through the iterator, so the walk stops at the first such row.
    ASSERT_NE(Invokers().end(), found) << "a row without an invoker";
    const Invoker& call = found->second;
    if (row.handleRequired) EXPECT_EQ(generalErrNULLPointer, call(file, 0)) << "null handle";
    // A row with requiredPointers 3 gets calls with 1, 2 and 3 nulled, one at a time. The numbers
    // in its invoker must therefore run without a gap from 1.
    for (uint32_t pointer = 1; pointer <= row.requiredPointers; ++pointer) {
      EXPECT_EQ(generalErrNULLPointer, call(file, static_cast<int>(pointer))) << "null pointer " << pointer;
    }
    // Functions without a handle have no engine to put into a state, so their rows end after the
    // pointer tests.
    if (!row.handleRequired) continue;  // nothing to check the state of

    lettrino::DLTNEngineBase* engine = EngineOf(file);
    // No document open.
    engine->SetFileOpen(false);
    // Both flags are set explicitly, so the first answer depends on the missing document alone and
    // not on an earlier invoker.
    engine->SetReplaceAllInProgress(false);
    // The value -1 nulls nothing, so only the state can refuse this call.
    const ltn_result closed = call(file, -1);
    // The expected code is that of the first check the row does not skip: the document, then the
    // view. A row that skips both must succeed, as no replace-all is running.
    if ((row.state & lettrino::kStateSkipFileOpen) == 0) {
      EXPECT_EQ(generalErrFileNotOpen, closed);
    } else if ((row.state & lettrino::kStateSkipView) == 0) {
      EXPECT_EQ(generalErrNoOffscreenBuffer, closed);
    } else {
      EXPECT_EQ(NO_ERROR, closed);
    }
    // A document open without its view.
    engine->SetFileOpen(true);
    const ltn_result viewless = call(file, -1);
    // Opening the document removes the first obstacle but makes no view. A row that demands a view
    // therefore gives the same code whether or not it skips the document check.
    EXPECT_EQ((row.state & lettrino::kStateSkipView) == 0 ? generalErrNoOffscreenBuffer : NO_ERROR, viewless);
    // A replace-all sequence running: reachable here when the view check is skipped.
    if ((row.state & lettrino::kStateSkipView) != 0) {
      engine->SetReplaceAllInProgress(true);
      // The document is open and the view check skipped, so the replace-all check is the only one
      // left that can refuse. A row that skips this as well must succeed.
      EXPECT_EQ((row.state & lettrino::kStateSkipReplaceAll) == 0 ? wpActionErrReplaceAllInProgress : NO_ERROR,
                call(file, -1));
    }
    // Puts the engine back for the next row, whose null tests count on a closed document.
    engine->SetFileOpen(false);
    engine->SetReplaceAllInProgress(false);
  }
}

// Tests the state check directly, without a function in between, over chosen combinations of state
// and skip bits.
TEST_F(CheckTable, VerifyEngineStateFlags) {
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  // One engine state, the skip bits passed in and the code expected for them. There is no member
  // for a view, as none of the cases has one.
  struct StateCase {
    bool open;
    bool replacing;
    uint32_t flags;
    BrmResult expected;
  };
  // The cases show bit 1 skipping the document check, bit 2 the view check and bit 4 the
  // replace-all check. Flags 3 with a replace-all running meets only the last check and is
  // refused; flags 7 skips all three. Flags 4 with no document gives the document's code, so that
  // check comes first.
  const StateCase cases[] = {
      {false, false, 0, generalErrFileNotOpen},  {true, false, 0, generalErrNoOffscreenBuffer},
      {false, false, 1, generalErrNoOffscreenBuffer}, {false, false, 3, NO_ERROR},
      {false, true, 3, wpActionErrReplaceAllInProgress}, {false, true, 7, NO_ERROR},
      {true, true, 2, wpActionErrReplaceAllInProgress},  {false, true, 4, generalErrFileNotOpen},
      {true, true, 6, NO_ERROR},
  };
  for (const StateCase& c : cases) {
    // Message writes bools as words, so the case with no document, a replace-all and flags 3 is
    // shown as falsetrue3.
    SCOPED_TRACE(::testing::Message() << c.open << c.replacing << c.flags);
    engine->SetFileOpen(c.open);
    engine->SetReplaceAllInProgress(c.replacing);
    EXPECT_EQ(c.expected, engine->VerifyEngineState(c.flags));
  }
  // Leaves the engine with no document and no sequence before the fixture releases it.
  engine->SetFileOpen(false);
  engine->SetReplaceAllInProgress(false);
}

TEST_F(CheckTable, InstanceRowsWork) {
  // Callbacks need no document: the state check skips the open and view checks.
  EXPECT_EQ(NO_ERROR, ltn_file_register_callback(file, LTN_CALLBACK_INVALIDATE_RECT, &Callback, this));
  // A callback type of 3 is refused by its value, with the handle and the callback both valid, so
  // the code differs from a null-pointer answer.
  EXPECT_EQ(wpActionErrInvalidParam,
            ltn_file_register_callback(file, static_cast<ltn_callback_type>(3), &Callback, nullptr));
  // This function accepts a null handle, unlike most calls that take a file.
  EXPECT_EQ(NO_ERROR, ltn_file_release_memory(nullptr));
  EXPECT_EQ(NO_ERROR, ltn_release_memory(file));
  uint16_t version[32];
  uint32_t needed = 0;
  // Asks for the first of the two texts only; the second buffer and its size output are null.
  EXPECT_EQ(NO_ERROR, ltn_get_version(version, 32, &needed, nullptr, 0, nullptr));
  // Fixes the reported length and, below, the first character, not the whole text. A version text
  // of another length needs a new number here.
  EXPECT_EQ(11u, needed);
  EXPECT_EQ(u'2', version[0]);
  // With no document the configuration is out of reach.
  bool value = false;
  // Both configuration calls give the document's code although all their arguments are valid, so
  // the setting can be neither read nor changed before a document is open.
  EXPECT_EQ(generalErrFileNotOpen, ltn_file_get_configuration_bool(file, LTN_CONFIGURATION_RENDER_SELECTIONS, &value));
  EXPECT_EQ(generalErrFileNotOpen, ltn_file_set_configuration_bool(file, LTN_CONFIGURATION_RENDER_SELECTIONS, false));
}

}  // namespace
