// The word engine's entry points as the program reaches them. The program refers to them weakly, so
// that it links against any build of the engine library: a function the library lacks resolves to
// null at run time, which engineCall answers with "not implemented" (0x073700FE) instead of calling
// through null.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/LtnResults.h"

#pragma weak ltn_char_format_get_boolean_value
#pragma weak ltn_char_format_get_rgb_value
#pragma weak ltn_char_format_get_uint_value
#pragma weak ltn_char_format_set_boolean_value
#pragma weak ltn_char_format_set_rgb_value
#pragma weak ltn_char_format_set_uint_value
#pragma weak ltn_file_close_file
#pragma weak ltn_file_copy
#pragma weak ltn_file_create_file
#pragma weak ltn_file_cut
#pragma weak ltn_file_decrease_indent
#pragma weak ltn_file_do_replace_all
#pragma weak ltn_file_end_find_replace
#pragma weak ltn_file_enter_control_character
#pragma weak ltn_file_enter_text
#pragma weak ltn_file_find_next
#pragma weak ltn_file_get_character_format
#pragma weak ltn_file_get_default_find_string
#pragma weak ltn_file_get_font_name
#pragma weak ltn_file_get_num_fonts
#pragma weak ltn_file_get_paragraph_format
#pragma weak ltn_file_get_selection
#pragma weak ltn_file_increase_indent
#pragma weak ltn_file_initialize_find_replace
#pragma weak ltn_file_initialize_word_wrap_pagination
#pragma weak ltn_file_is_edit_type_possible
#pragma weak ltn_file_is_file_changed
#pragma weak ltn_file_open_file
#pragma weak ltn_file_paste
#pragma weak ltn_file_redo
#pragma weak ltn_file_register_callback
#pragma weak ltn_file_replace
#pragma weak ltn_file_save_file
#pragma weak ltn_file_save_file_as
#pragma weak ltn_file_set_character_format
#pragma weak ltn_file_set_find_replace_parameters
#pragma weak ltn_file_set_highlight_color
#pragma weak ltn_file_set_paragraph_format
#pragma weak ltn_file_undo
#pragma weak ltn_pagination_get_character_offset_at_point
#pragma weak ltn_pagination_get_click_info
#pragma weak ltn_pagination_get_cursor_location
#pragma weak ltn_pagination_get_view_height
#pragma weak ltn_pagination_locate_character_range
#pragma weak ltn_pagination_mouse_down
#pragma weak ltn_pagination_mouse_move
#pragma weak ltn_pagination_mouse_up
#pragma weak ltn_pagination_move_insertion_point
#pragma weak ltn_pagination_process_chunk
#pragma weak ltn_pagination_render
#pragma weak ltn_para_format_get_uint_value
#pragma weak ltn_para_format_set_uint_value
#pragma weak ltn_release_character_format
#pragma weak ltn_release_file_instance
#pragma weak ltn_release_pagination
#pragma weak ltn_release_paragraph_format

// The entry's result, or 0x073700FE when the library lacks it.
template <typename... Parameters, typename... Arguments>
uint32_t engineCall(ltn_result (*entry)(Parameters...), Arguments... arguments) {
  return entry == nullptr ? ltnErrNotImplemented : entry(arguments...);
}
