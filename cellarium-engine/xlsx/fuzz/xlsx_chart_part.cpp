// Fuzzes the chart part reader through its stand-alone entry point: the input is a chart part.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"
#include "cellarium-engine/xlsx/XlxChartLntr.h"

namespace {

BrmResult Theme(void*, const char* name, DRGBValue* out) {
  *out = DRGBValue{255, static_cast<uint8_t>(std::strlen(name) * 17), 0x80, 0x40};
  return NO_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  xlsx_fuzz::BytesInput input{data, size};
  const cel_chart_callbacks callbacks{nullptr, Theme, nullptr, nullptr};
  cel_chart_t chart{};
  cel_xlx_get_chart_file_lntr(&chart, xlsx_fuzz::BytesInput::Read, &input, &pool, &callbacks);
  xls_free_chart(&chart);
  return 0;
}
