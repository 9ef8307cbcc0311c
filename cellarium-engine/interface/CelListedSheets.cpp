/*
 * Translates between two numberings of a workbook's sheets through a table held on the file
 * instance. Building it counts the qualifying sheets, allocates exactly that many entries and
 * fills them in ascending workbook order. One lookup then reads the table by position; the other
 * searches it by halves and so depends on that order.
 */
#include "cellarium-engine/interface/CelListedSheets.h"

#include <algorithm>
#include <new>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/model/XlsModel.h"

namespace {

constexpr uint8_t kWorksheet = 0;
constexpr uint8_t kChartSheet = 2;

bool IsListed(const xls_sheet_t* sheet) {
  return sheet && (sheet->type == kWorksheet || sheet->type == kChartSheet);
}

}  // namespace

BrmResult cel_build_listed_sheets(cel_file* file) {
  if (!file || !file->workbook) return generalErrNULLPointer;
  // Must come before the fill, which uses listed_count as its write position and needs it to start
  // at 0.
  cel_free_listed_sheets(file);
  const xls_file* wb = file->workbook;
  uint32_t count = 0;
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) count += IsListed(wb->sheets[i]) ? 1 : 0;
  if (count == 0) return NO_ERROR;
  file->listed_sheets = new (std::nothrow) int32_t[count];
  if (!file->listed_sheets) return generalErrMemoryError;
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    if (IsListed(wb->sheets[i])) file->listed_sheets[file->listed_count++] = static_cast<int32_t>(i);
  }
  return NO_ERROR;
}

void cel_free_listed_sheets(cel_file* file) {
  delete[] file->listed_sheets;
  file->listed_sheets = nullptr;
  file->listed_count = 0;
}

BrmResult cel_listed_to_workbook_index(const cel_file* file, int32_t listed, int32_t* workbook_index) {
  if (!file || !workbook_index) return generalErrNULLPointer;
  if (listed < 0 || static_cast<uint32_t>(listed) >= file->listed_count) return generalErrInvalidParameter;
  *workbook_index = file->listed_sheets[listed];
  return NO_ERROR;
}

int32_t cel_workbook_to_listed_index(const cel_file* file, int32_t workbook_index) {
  const int32_t* begin = file->listed_sheets;
  const int32_t* end = begin + file->listed_count;
  const int32_t* found = std::lower_bound(begin, end, workbook_index);
  // With sheets 0, 2 and 5 listed, 2 gives 1, while 3 stops at the 5 and gives the length, 3.
  if (found == end || *found != workbook_index) return static_cast<int32_t>(file->listed_count);
  return static_cast<int32_t>(found - file->listed_sheets);
}
