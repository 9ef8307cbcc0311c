/* The interface header as a C program sees it: the sizes and offsets of its records, for the C++
 * side to compare with its own. */
#include <stddef.h>

#include "lettrino-engine/interface/LtnInterface.h"

size_t ltn_c_record_layout(size_t* values, size_t capacity) {
  const size_t layout[] = {
      sizeof(ltn_view_mode),
      sizeof(ltn_revision_type),
      sizeof(ofc_rect),
      sizeof(ofc_rgb_value),
      sizeof(ltn_pagination_settings),
      sizeof(ltn_update_command),
      offsetof(ltn_update_command, rect),
      sizeof(ltn_file_signature),
      sizeof(ltn_find_result),
      sizeof(ltn_clipboard),
      offsetof(ltn_clipboard, path),
      sizeof(ltn_click_info),
      offsetof(ltn_click_info, target),
      offsetof(ltn_click_info, textboxId),
      sizeof(ltn_click_region),
      offsetof(ltn_click_region, count),
  };
  const size_t count = sizeof(layout) / sizeof(layout[0]);
  for (size_t index = 0; index < count && index < capacity; ++index) values[index] = layout[index];
  return count;
}
