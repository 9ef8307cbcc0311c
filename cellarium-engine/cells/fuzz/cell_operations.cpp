// Fuzzes the cell operations over workbooks read from arbitrary input: reading cells and their
// formats, writing and clearing cells, row heights, hidden rows, column widths, formatting rows,
// fitting rows and freezing panes, with every insertion reported through the workbook's stream-shift
// callback. The input is a compound file holding a workbook stream, a workbook stream itself, or an
// Office Open XML package, whose sheets the cached model serves.
// Every input must give result codes, never a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/io/tests/WorkbookStreamOf.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using officina::test::MemStream;

// 16 MiB, or 16,777,216 bytes; raw input beyond this is cut off to bound memory and time per run.
constexpr size_t kLimit = 16u << 20;

// The height depends on the row alone, from 200 to 499, so a failing input replays identically:
// row 1 gives 201 and row 2 gives 202.
uint32_t Measure(void*, xls_sheet_t*, uint32_t row, uint32_t, uint32_t, uint32_t* height) {
  *height = 200 + row % 300;
  return NO_ERROR;
}

// 1440 twips to the inch at 96 pixels make 15 twips a pixel, so 300 twips give 20 pixels; the
// division truncates.
int32_t ToPixels(void*, int32_t twips) { return twips / 15; }

void ReadCells(xls_sheet_t* sheet) {
  for (uint32_t row : {0u, 1u, 2u, 5u, 40u, 65535u}) {
    for (uint32_t column : {0u, 1u, 3u, 255u}) {
      // Zeroed for each cell, so the release below never sees a cell pointer left from an earlier
      // read. The result code is ignored, as a failed read is an acceptable outcome.
      xls_read_cell_info info{};
      info.flags = kReadCell | kReadNumberFormat | kReadFont | kReadXf | kReadFill;
      xls_read_cell(sheet, column, row, &info, nullptr);
      cel_cell_cache_release(info.cell);
      xls_cell_locked(sheet, column, row);
    }
  }
}

// Changes cells that ReadCells visits, such as the write at column 1, row 1 and the clear at
// column 0, row 0, so that the second reading passes over edited data.
void Edit(xls_sheet_t* sheet) {
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1.5);
  xls_write_cell(sheet, 1, 1, &info, nullptr);
  xls_free_value(&info.value);
  // Starts from zero again, so that neither the flags nor the value just freed carry over into the
  // text write.
  info = xls_write_cell_info{};
  info.flags = kWriteValue | kWriteEnteredAsText;
  static const uint16_t kText[] = {'0', '7', 0};
  xls_value_string(&info.value, ucs2_dup(kText));
  xls_write_cell(sheet, 2, 300, &info, nullptr);
  xls_free_value(&info.value);
  xls_clear_cell(sheet, 0, 0, nullptr, true, false);
  xls_set_row_height(sheet, 3, 500, true);
  xls_hide_row(sheet, 4, true);
  xls_set_col_width(sheet, 2, 2000, 0);
  xls_hide_col(sheet, 5, true);
  xls_format_cell_p change{};
  change.fill_given = 1;
  change.fill_colour = 10;
  change.font_weight = 700;
  xls_format_row(sheet, 6, &change);
  xls_fit_row_to_contents(sheet, 1, 0, 3, false, true, Measure, nullptr);
  xls_fit_row_to_contents(sheet, 2, 0, 3, true, false, Measure, nullptr);
}

void Query(xls_sheet_t* sheet) {
  int32_t top = 0;
  // Rows 3 and 4 are the ones Edit gave a height and hid.
  for (uint32_t row : {0u, 3u, 4u, 255u, 256u, 65535u}) xls_get_row_height(sheet, row, &top);
  xls_find_row(sheet, 5000);
  xls_find_row_by_pixel(sheet, 300, ToPixels, nullptr);
  uint32_t left = 0, right = 0;
  xls_get_col_width(sheet, 7, &left, &right);
  // Moves the selection away from A1 before freezing, because xls_view_freeze_panes changes
  // nothing when the selection's corner is the window's top-left cell.
  xls_sheet_set_sel(sheet, 2, 3, 4, 9);
  xls_sheet_freeze_panes(sheet);
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  xls_sheet_unfreeze_panes(sheet);
  const cell_rect_t range{0, 0, 3, 3};
  xls_can_select_range(sheet, &range);
}

// The same sequences on the worksheets of a package.
void RunPackage(const uint8_t* data, size_t size) {
  // Declared before the workbook, since the pool's document reads from it until xls_open_release.
  MemStream stream;
  stream.bytes.assign(data, data + std::min(size, kLimit));
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  pool.document = stream.Io(false);
  xls_file* wb = nullptr;
  if (xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr) != NO_ERROR) return;
  // At most four sheets are tried, which bounds the time a workbook with many sheets can take.
  for (uint32_t k = 0; k < xls_sheet_count(wb) && k < 4; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, static_cast<int32_t>(k));
    if (xls_sheet_type(sheet) != 0) continue;
    ReadCells(sheet);
    Edit(sheet);
    Query(sheet);
    ReadCells(sheet);
  }
  xls_open_release(&wb);
}

bool IsPackage(const uint8_t* data, size_t size) {
  // These are the signature bytes of a ZIP local file header. The size is tested first, so shorter
  // input is never read past its end.
  return size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (IsPackage(data, size)) {
    RunPackage(data, size);
    return 0;
  }
  MemStream stream;
  stream.limit = kLimit;
  // Input from which no workbook stream can be extracted is used as the stream itself, cut to the
  // limit.
  if (!officina::test::WorkbookStreamOf(data, size, kLimit, &stream.bytes)) stream.bytes.assign(data, data + std::min(size, kLimit));
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  iod_open_params params{stream.Io(), pool.mem};
  io_diff* diff = nullptr;
  if (iod_open(&params, &diff) != NO_ERROR) return 0;
  brm_io io{};
  iod_get_io(diff, &io);
  xls_file* wb = xls_file_create(&pool);
  if (wb != nullptr) {
    wb->stream = &io;
    wb->default_digit_width = 105;
    if (xls_read_globals(wb) == NO_ERROR && xls_read_sheets(wb) == NO_ERROR) {
      for (uint32_t k = 0; k < wb->sheet_info.count && k < 4; ++k) {
        xls_sheet_t* sheet = wb->sheets[k];
        if (sheet->type != 0) continue;
        uint32_t index = sheet->index_offset;
        // Works on a copy of the offset, stored back only on success. A sheet whose index does not
        // verify is skipped before any read or edit.
        if (xls_verify_INDEX(&wb->pool, wb->stream, wb->record1, wb->record2, sheet->bof_offset, &index,
                             xls_shift_stream_positions, wb) != NO_ERROR) {
          continue;
        }
        sheet->index_offset = index;
        ReadCells(sheet);
        Edit(sheet);
        Query(sheet);
        ReadCells(sheet);
      }
    }
    // The workbook goes before the diff, because its stream points to the interface obtained from
    // that diff.
    xls_file_destroy(&wb);
  }
  iod_discard(&diff);
  return 0;
}
