// Fuzzes reading a binary workbook into the model: the compound file, the globals, every sheet with
// its cells, formulas and drawings. Every input must give a result code, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
  if (xls_read_document(&pool, &wb) == NO_ERROR) xls_close(&wb);
  return 0;
}
