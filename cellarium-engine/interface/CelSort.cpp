// Sorting the rows of the selection by one key column.
#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

constexpr BrmResult kMergedInRange = 0x07371722;

// Checks everything before the sort command runs, so a refused call changes no cells. The edit
// lock is reported ahead of merged ranges.
cel_result Sort(cel_file* file, int32_t key_column, bool ascending) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  // A displayed chart is refused before the selection is read.
  if (file->table != nullptr && file->table->is_displaying_chart()) return generalErrInvalidParameter;
  cell_rect_t selection{};
  BrmResult rc = cel_selection_rect(file, &selection);
  if (rc != NO_ERROR) return rc;
  const cell_rect_t range = cel_normalized_range(selection);
  // The key lies in the range: from the active cell's column to the rectangle's last one.
  if (!cel_valid_column(key_column) || key_column < selection.first_column || key_column > range.last_column) {
    return generalErrInvalidParameter;
  }
  if (cel_edits_locked(file)) return kCelLockedContent;
  // A merged range that only partly overlaps the selection is enough to refuse the sort.
  if (cel_range_touches_merged(xls_get_active_sheet(file->workbook), range)) return kMergedInRange;
  xls_sort_info info{range.first_row, range.first_column, range.last_row, range.last_column, {}};
  // The key is stored as an offset within the range: key column 5 in a range starting at column 2
  // becomes 3.
  info.keys[0] = xls_sort_key{static_cast<int16_t>(key_column - range.first_column), static_cast<uint8_t>(ascending)};
  // Only one key is used; the other two slots hold -1, which no offset inside the range can equal.
  info.keys[1] = xls_sort_key{-1, 0};
  info.keys[2] = xls_sort_key{-1, 0};
  return xls_do_sort(file->cmd, &info);
}

}  // namespace

extern "C" {

cel_result cel_sort_ascending(cel_file* file, int32_t key_column) { return Sort(file, key_column, true); }

cel_result cel_sort_descending(cel_file* file, int32_t key_column) { return Sort(file, key_column, false); }

}  // extern "C"
