#include "cellarium-engine/debug/RecordDump.h"

#include "cellarium-engine/biff/BiffRecord.h"

void celdbg_read_rec(xls_pool*, brm_io* io, uint8_t* buffer, uint32_t offset) {
  if (buffer == nullptr) return;
  if (io != nullptr && cel_read_record(io, offset, buffer, kBiffWholeBody) == NO_ERROR) return;
  buffer[0] = 0xFF;
  buffer[1] = 0xFF;
  buffer[2] = 0;
  buffer[3] = 0;
}

uint32_t xls_dump_rec_contents(xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t offset) {
  if (buffer == nullptr) return 0;
  celdbg_read_rec(pool, io, buffer, offset);
  return static_cast<uint32_t>(buffer[2] | (buffer[3] << 8));
}

// Kept as entry points for debugging sessions; a build without logging has nothing to write.
void xls_dump_locale(bool, const xls_locale*) {}

void xls_expr_dump(int, const xls_packed_expr_t*, const xls_expr_t*) {}
