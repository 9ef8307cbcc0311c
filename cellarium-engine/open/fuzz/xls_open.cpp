// Fuzzes opening a document end to end: recognition, the workbook stream, the stream layers and
// decryption, the globals and sheets, and the recalculation chain with its evaluation; then saving
// what opened and opening the saved file again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"

namespace {

using officina::test::MemStream;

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
