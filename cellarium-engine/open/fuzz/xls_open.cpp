// Fuzzes opening a document end to end: recognition, the workbook stream, the stream layers and
// decryption, the globals and sheets, and the recalculation chain with its evaluation; then draws
// the first view of each of the first sheets onto a recording canvas, saves what opened and opens the
// saved file again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "cellarium-engine/view/CELTable.h"
#include "testsupport/TextRecordingCanvas.h"

namespace {

using officina::test::MemStream;

constexpr uint32_t kSheetsDrawn = 4;

void DrawFirstViews(xls_file* wb) {
  officina::canvastest::ScriptFontManager fonts;
  auto* canvas = new officina::canvastest::TextRecordingCanvas();
  if (canvas->Init(kCanvasTypeImage, DRect{0, 0, 160, 90}, nullptr) != NO_ERROR) {
    canvas->ReleaseCanvas();
    return;
  }
  CELTable table(nullptr);
  table.set_workbook(wb);
  cel_draw_table_params_t params{&table, canvas, 72, 72, 0, 100, &fonts, 0, 0};
  const uint32_t count = std::min(xls_sheet_count(wb), kSheetsDrawn);
  for (uint32_t k = 0; k < count; ++k) {
    if (xls_set_active_sheet(wb, xls_sheet_handle(wb, static_cast<int32_t>(k))) != NO_ERROR) continue;
    table.set_rect(0, 0, 159, 89);
    table.update_cache_on_sheet_change();
    table.move_offset(0, 0);
    cel_draw_table(&params);
    canvas->log.clear();
  }
  table.set_workbook(nullptr);
  canvas->ReleaseCanvas();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) {
    return 0;
  }
  MemStream bytes{std::vector<uint8_t>(data, data + size)};
  static const uint16_t kHere[] = {'.', 0};
  static const uint16_t kPassword[] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd', 0};
  xls_pool pool{};
  pool.document = bytes.Io(false);
  pool.working_directory = kHere;
  pool.name_temp_file = cel_os_name_temp_file;
  cel_os_get_mem(&pool.mem);
  xls_file* wb = nullptr;
  if (xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, kPassword) != NO_ERROR) {
    return 0;
  }
  // The view and the binary save do not serve the cached model of an Office Open XML workbook.
  if (xls_is_xlx(wb)) {
    xls_open_release(&wb);
    return 0;
  }
  DrawFirstViews(wb);
  // A workbook that opens is saved, and what was saved opens again.
  MemStream saved;
  saved.limit = 16u << 20;
  brm_io target = saved.Io(true);
  const BrmResult rc = xls_save_as(wb, &target, false);
  xls_open_release(&wb);
  if (rc == NO_ERROR) {
    pool.document = saved.Io(false);
    if (xls_open(&pool, &wb, 1, nullptr, CEL_FORMAT_XLS, kPassword) == NO_ERROR) {
      xls_open_release(&wb);
    }
  }
  return 0;
}
