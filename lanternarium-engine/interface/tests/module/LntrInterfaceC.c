/* The interface header as a C program sees it: the sizes and offsets of its records, for the C++
 * side to compare with its own. */
#include <stddef.h>

#include "lanternarium-engine/interface/LntrInterface.h"

size_t lntr_c_record_layout(size_t* values, size_t capacity) {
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
  const size_t count = sizeof(layout) / sizeof(layout[0]);
  for (size_t index = 0; index < count && index < capacity; ++index) values[index] = layout[index];
  return count;
}
