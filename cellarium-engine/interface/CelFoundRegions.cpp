// cel_find: every match of a text in a span of rows, collected into a list the instance keeps. A
// later call with the same text that touches the span searches only the rows it adds, in front of
// or behind the list, so every cell is listed once and in order.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/CelFindState.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/xlsx-model/CellFind.h"

namespace {

// A row of the workbook in sheet order: sheet, then row.
int64_t Key(int32_t sheet, int32_t row) { return int64_t(sheet) * (kCelLastRow + 1) + row; }

void ClearList(cel_find_record* find) {
  std::free(find->found);
  find->found = nullptr;
  find->count = 0;
  find->first_sheet = find->first_row = find->last_sheet = find->last_row = 0;
  find->searched = 0;
}

void SetFindState(cel_file* file, void* state) {
  if (file->table != nullptr) file->table->state.find_state = state;
}

// The matches in the rows from (first sheet, first row) to (last sheet, last row), every column, as
// located cells on their own sheets.
BrmResult Collect(cel_file* file, int32_t first_sheet, int32_t first_row, int32_t last_sheet, int32_t last_row,
                  std::vector<cel_cell_info>* out) {
  xls_file* wb = file->workbook;
  // Through the last row's last cell: an end after it would lie past the last sheet of the workbook,
  // where a range search ends before it starts.
  cel_find_replace_params_t span{};
  span.start_sheet = uint32_t(first_sheet);
  span.start_row = uint16_t(first_row);
  span.end_sheet = uint32_t(last_sheet);
  span.end_row = uint16_t(last_row);
  span.end_column = uint8_t(kCelLastColumn);
  xls_array matches{};
  cel_find_match_list_init(wb, &matches);
  xls_apos_sheet at{};
  cel_cache_search_stop_t stop = cel_search_end;
  BrmResult rc = cel_find_with_flags(wb, file->locale, file->find.text, &span, &at, &stop, &matches);
  for (uint32_t i = 0; rc == NO_ERROR && i < matches.count; ++i) {
    const auto* match = static_cast<const xls_apos_sheet*>(xls_array_access(&matches, i));
    const int32_t listed = cel_workbook_to_listed(file, uint32_t(xls_sheet_index(match->sheet)));
    uint32_t index = 0;
    if (cel_listed_to_workbook(file, listed, &index) != NO_ERROR) continue;  // a sheet the interface skips
    cel_cell_info info{};
    rc = cel_fill_cell_info(file, listed, match->pos.column, match->pos.row, &info);
    if (rc == NO_ERROR) out->push_back(info);
  }
  xls_array_free(&matches);
  return rc;
}

// Puts the new matches in front of (or behind) the list.
BrmResult Merge(cel_find_record* find, const std::vector<cel_cell_info>& added, bool in_front) {
  if (added.empty()) return NO_ERROR;
  const size_t count = find->count + added.size();
  auto* list = static_cast<cel_cell_info*>(std::malloc(count * sizeof(cel_cell_info)));
  if (list == nullptr) return generalErrMemoryError;
  cel_cell_info* old_place = list + (in_front ? added.size() : 0);
  if (find->count > 0) std::memcpy(old_place, find->found, find->count * sizeof(cel_cell_info));
  std::memcpy(in_front ? list : list + find->count, added.data(), added.size() * sizeof(cel_cell_info));
  std::free(find->found);
  find->found = list;
  find->count = uint32_t(count);
  return NO_ERROR;
}

// Searches the rows a request adds to the span and grows it.
BrmResult Extend(cel_file* file, int32_t first_sheet, int32_t first_row, int32_t last_sheet, int32_t last_row) {
  cel_find_record& find = file->find;
  const int64_t span_first = Key(find.first_sheet, find.first_row), span_last = Key(find.last_sheet, find.last_row);
  if (Key(last_sheet, last_row) < span_first - 1 || Key(first_sheet, first_row) > span_last + 1) {
    return generalErrInvalidParameter;
  }
  std::vector<cel_cell_info> before, after;
  BrmResult rc = NO_ERROR;
  if (Key(first_sheet, first_row) < span_first) {
    // The rows up to the one before the span's first.
    int32_t sheet = find.first_sheet, row = find.first_row - 1;
    if (row < 0) {
      --sheet;
      row = kCelLastRow;
    }
    rc = Collect(file, first_sheet, first_row, sheet, row, &before);
  }
  if (rc == NO_ERROR && Key(last_sheet, last_row) > span_last) {
    int32_t sheet = find.last_sheet, row = find.last_row + 1;
    if (row > kCelLastRow) {
      ++sheet;
      row = 0;
    }
    rc = Collect(file, sheet, row, last_sheet, last_row, &after);
  }
  if (rc == NO_ERROR) rc = Merge(&find, before, true);
  if (rc == NO_ERROR) rc = Merge(&find, after, false);
  if (rc != NO_ERROR) return rc;
  if (Key(first_sheet, first_row) < span_first) {
    find.first_sheet = first_sheet;
    find.first_row = first_row;
  }
  if (Key(last_sheet, last_row) > span_last) {
    find.last_sheet = last_sheet;
    find.last_row = last_row;
  }
  return NO_ERROR;
}

}  // namespace

extern "C" {

cel_result cel_find(cel_file* file, const uint16_t* text, int32_t first_listed, int32_t first_row, int32_t last_listed,
                    int32_t last_row) {
  cel_call_scope call(file, true);
  if (file == nullptr || text == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  // Sheets switched for the bounds are switched back by each record's own switch.
  uint32_t first_sheet = 0, last_sheet = 0;
  if (cel_listed_to_workbook(file, first_listed, &first_sheet) != NO_ERROR ||
      cel_listed_to_workbook(file, last_listed, &last_sheet) != NO_ERROR || last_sheet < first_sheet ||
      (last_sheet == first_sheet && last_row < first_row)) {
    return generalErrInvalidParameter;
  }
  cel_find_record& find = file->find;
  if (find.text == nullptr || ucs2_cmp(find.text, text) != 0) {
    std::free(find.text);
    find.text = nullptr;
    ClearList(&find);
    if ((find.text = ucs2_dup(text)) == nullptr) return generalErrMemoryError;
    SetFindState(file, &file->find);
    find.length = ucs2_len(text);
  }
  if (!cel_valid_row(first_row) || !cel_valid_row(last_row)) return generalErrInvalidParameter;
  if (find.searched != 0) return Extend(file, int32_t(first_sheet), first_row, int32_t(last_sheet), last_row);
  std::vector<cel_cell_info> found;
  const BrmResult rc = Collect(file, int32_t(first_sheet), first_row, int32_t(last_sheet), last_row, &found);
  if (rc != NO_ERROR) return rc;
  if (Merge(&find, found, false) != NO_ERROR) return generalErrMemoryError;
  find.searched = 1;
  find.first_sheet = int32_t(first_sheet);
  find.first_row = first_row;
  find.last_sheet = int32_t(last_sheet);
  find.last_row = last_row;
  return NO_ERROR;
}

cel_result cel_get_found_regions(cel_file* file, int32_t* count, cel_cell_info** list) {
  cel_call_scope call(file);
  if (file == nullptr || count == nullptr || list == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *count = int32_t(file->find.count);
  *list = file->find.found;
  return NO_ERROR;
}

cel_result cel_stop_find(cel_file* file) {
  cel_call_scope call(file);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  SetFindState(file, nullptr);
  std::free(file->find.text);
  file->find.text = nullptr;
  file->find.length = 0;
  ClearList(&file->find);
  return NO_ERROR;
}

}  // extern "C"
