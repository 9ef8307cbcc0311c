// Fuzzes reading a binary workbook into the model: the compound file, the globals, every sheet with
// its cells, formulas, drawings and charts. Every input must give a result code, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReadFile.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  static unsigned Read(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
    auto* b = static_cast<Bytes*>(c);
    if (offset >= b->size) {
      *error = vfileErrEOF;
      return 0;
    }
    unsigned n = static_cast<unsigned>(std::min<size_t>(length, b->size - offset));
    std::memcpy(buffer, b->data + offset, n);
    if (n < length) *error = vfileErrEOF;
    return n;
  }
  static unsigned Size(void* c) { return static_cast<unsigned>(static_cast<Bytes*>(c)->size); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes{data, size};
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  pool.document = brm_io{Bytes::Read, nullptr, Bytes::Size, nullptr, nullptr, &bytes};
  xls_file* wb = nullptr;
  if (xls_read_document(&pool, &wb) != NO_ERROR) return 0;
  // Every chart: those embedded in worksheets and the chart sheets.
  static uint8_t buffer[kBiffRecordBufferSize];
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    xls_sheet_t* sheet = wb->sheets[i];
    std::vector<uint32_t> bofs(sheet->charts, sheet->charts + sheet->chart_info.count);
    if (sheet->type == 2) bofs.push_back(sheet->bof_offset);
    for (uint32_t bof : bofs) {
      cel_chart_t chart{};
      cel_chart_init(&chart, &wb->pool);
      cel_xls_read_chart_records(sheet, &wb->pool, wb->stream, bof + 20, buffer, &chart);
      xls_free_chart(&chart);
      bool unsupported = false;
      cel_xls_chart_type_unsupported(sheet, &wb->pool, wb->stream, bof + 20, buffer, &unsupported);
    }
  }
  xls_close(&wb);
  return 0;
}
