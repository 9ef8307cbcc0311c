/*
 * Builds a FORMAT record, a 16-bit index followed by a long-form string, and writes it over the
 * bytes at the position.
 */
#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/util/Ucs2.h"

BrmResult xls_write_FORMAT_v4(const biff_format_v4* format, uint8_t* buffer, brm_io* io, uint32_t* position) {
  if (!format || !buffer || !position) return generalErrNULLPointer;
  uint32_t count = ucs2_len(format->format);
  BiffWriter w = biff_record_writer(buffer);
  w.U16(format->index);
  if (!w.ok()) return kBiffErrDamaged;
  // The string goes behind the index. Two narrow characters take 5 bytes, so the body is 7 and the
  // position moves by 11.
  unsigned size = xls_STRING_write(buffer + kBiffHeaderSize + 2, kBiffMaxBody - 2, false, format->format, count);
  if (size == 0) return kBiffErrDamaged;
  biff_set_record_header(buffer, BIFF_FORMAT, static_cast<uint16_t>(size + 2));
  BrmResult rc = cel_write_record(io, *position, buffer);
  if (rc == NO_ERROR) *position += kBiffHeaderSize + size + 2;
  return rc;
}
