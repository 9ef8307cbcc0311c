// Drives the engine through the shared library a program links, and checks that it exports its C
// interface and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "lanternarium-engine/interface/LntrInterface.h"
#include "testsupport/ElfSymbols.h"
#include "testsupport/TestSupport.h"

// Defined in LntrInterfaceC.c and declared by hand, so a change of signature must be made in both
// places. C linkage makes the name match the one the C compiler emits. The function returns how
// many values it has, even when capacity is smaller and only part of them was stored.
extern "C" size_t lntr_c_record_layout(size_t* values, size_t capacity);

namespace {

// Every function of the interface header.
const char* const kEntries[] = {
    "lntr_get_file_instance", "lntr_release_file_instance", "lntr_get_version", "lntr_release_memory",
    "lntr_open_file", "lntr_close_file", "lntr_file_open_file", "lntr_file_create_file", "lntr_file_close_file",
    "lntr_file_save_file", "lntr_file_save_file_as", "lntr_file_copy_file_as", "lntr_file_create_single_slide_file",
    "lntr_file_is_file_changed", "lntr_file_suspend_file", "lntr_file_unsuspend_file",
    "lntr_file_recover_suspended_edits", "lntr_file_abandon_suspended_edits", "lntr_file_close_suspended_file",
    "lntr_get_document_name", "lntr_get_document_author", "lntr_get_document_description",
    "lntr_get_document_creation_date", "lntr_get_document_last_saved_date", "lntr_get_slide_count",
    "lntr_get_slide_title", "lntr_get_slide_dimensions", "lntr_slide_has_note", "lntr_get_slide_note",
    "lntr_get_slide_outline", "lntr_free_slide_outline", "lntr_file_insert_slide", "lntr_file_duplicate_slide",
    "lntr_file_delete_slide", "lntr_file_set_slide_order", "lntr_file_set_view_buffer", "lntr_file_set_canvas_buffer",
    "lntr_file_set_dpi", "lntr_file_render_slide", "lntr_update_view", "lntr_render_slide", "lntr_set_highlight_color",
    "lntr_file_scroll_down", "lntr_file_scroll_up", "lntr_file_scroll_to_selection",
    "lntr_file_scroll_to_character_range", "lntr_file_get_top_left_character", "lntr_file_get_bottom_right_character",
    "lntr_file_get_character_count", "lntr_file_get_slide_character_range", "lntr_file_get_plain_text",
    "lntr_file_get_selectable_range", "lntr_file_set_selection", "lntr_file_get_selection",
    "lntr_file_get_selection_region", "lntr_file_get_character_range_region", "lntr_file_get_cursor_location",
    "lntr_file_move_insertion_point", "lntr_file_mouse_down", "lntr_file_mouse_move", "lntr_file_mouse_up",
    "lntr_file_enter_text", "lntr_file_enter_control_character", "lntr_file_cut", "lntr_file_copy", "lntr_file_paste",
    "lntr_file_undo", "lntr_file_redo", "lntr_file_promote", "lntr_file_demote", "lntr_file_is_edit_type_possible",
    "lntr_file_initialize_slide_find_replace", "lntr_file_initialize_outline_find_replace",
    "lntr_file_set_find_replace_parameters", "lntr_file_find_next", "lntr_file_replace", "lntr_file_do_replace_all",
    "lntr_file_get_found_region", "lntr_file_end_find_replace", "lntr_find", "lntr_get_found_regions",
    "lntr_get_found_note_offsets", "lntr_stop_find",
};

// Compares the symbols read from the built library with the list above. Both sides are sorted
// first, so the order of the list does not matter, and comparing whole vectors catches a missing
// name as well as an extra one. A new entry has to be added to the list and to the count of 83.
TEST(LntrModule, ExportsTheEightyThreeEntriesAndNothingElse) {
  ASSERT_EQ(83u, std::size(kEntries));
  std::vector<uint8_t> image;
  // Without the file's bytes there is nothing to compare, so this stops the test instead of
  // reporting all names as missing.
  ASSERT_TRUE(officina::test::ReadFileBytes(LNTR_MODULE_PATH, &image));
  std::vector<std::string> names = officina::test::DefinedDynamicSymbols(image);
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected(std::begin(kEntries), std::end(kEntries));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, names);
}

// Guards against the two languages seeing different enum sizes, padding or bool. Values are
// matched by position, so this array and the one in LntrInterfaceC.c must list the same items in
// the same order; a record added to one belongs at the same place in the other.
TEST(LntrModule, RecordsAreLaidOutAlikeInCAndCxx) {
  const size_t layout[] = {
      sizeof(lntr_file_instance),
      sizeof(lntr_file_signature),
      sizeof(lntr_file_format_type),
      sizeof(lntr_view_mode),
      sizeof(lntr_clipboard),
      offsetof(lntr_clipboard, path),
      sizeof(lntr_control_char),
      sizeof(lntr_move_direction_type),
      sizeof(lntr_mouse_flags),
      sizeof(lntr_conditional_edit_type),
      sizeof(lntr_find_status),
      sizeof(lntr_find_result),
      offsetof(lntr_find_result, slide),
      sizeof(lntr_find_region),
      offsetof(lntr_find_region, count),
      sizeof(lntr_outline_element),
      offsetof(lntr_outline_element, children),
      sizeof(ofc_rect),
      sizeof(ofc_rgb_value),
      sizeof(bool),
  };
  // Must have at least as many slots as the C side has values. There are 20 now, which leaves 12
  // spare; with too few, the loop below would read past the end.
  size_t values[32] = {};
  const size_t count = lntr_c_record_layout(values, std::size(values));
  // Has to be an ASSERT: with differing counts the loop would run beyond the shorter array.
  ASSERT_EQ(std::size(layout), count);
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(layout[k], values[k]) << "entry " << k;
  // Fixed numbers catch what the comparison cannot, a change that alters a record equally in C and
  // C++.
  EXPECT_EQ(8u, sizeof(lntr_file_signature));
  EXPECT_EQ(16u, sizeof(lntr_find_result));
  EXPECT_EQ(4u, sizeof(lntr_view_mode));
}

// Walks one instance from creation to release across the library boundary, with result codes
// written as plain numbers.
TEST(LntrModule, AnInstanceThroughTheLibrary) {
  const std::string folder = officina::test::MakeTempDir();
  const std::u16string wide(folder.begin(), folder.end());
  lntr_file_instance file = nullptr;
  ASSERT_EQ(0u, lntr_get_file_instance(nullptr, reinterpret_cast<const uint16_t*>(wide.c_str()), &file));
  ASSERT_NE(nullptr, file);
  int32_t count = -1;
  EXPECT_EQ(0x07372B01u, lntr_get_slide_count(file, &count)) << "no presentation open";
  // A refused call leaves the caller's count as it was.
  EXPECT_EQ(-1, count);
  uint16_t version[16] = {};
  int32_t needed = 0;
  // The build part may be skipped by passing null with capacity 0. Sixteen units are enough for
  // the nine characters and terminator of the version, so it arrives uncut.
  EXPECT_EQ(0u, lntr_get_version(version, 16, &needed, nullptr, 0, nullptr));
  EXPECT_EQ(u"2.4.0.138", std::u16string(reinterpret_cast<const char16_t*>(version)));
  lntr_release_file_instance(&file);
  // Release takes the address of the handle so that it can clear it.
  EXPECT_EQ(nullptr, file);
}

}  // namespace
