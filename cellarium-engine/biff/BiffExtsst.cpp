/*
 * Builds the EXTSST index by walking the strings of an SST record in a stream. The layout function
 * fixes bucket size and count; the writer then zeroes all slots, steps over each string with
 * xls_read_string, and fills a slot at the first string of every bucket. The stream position, the
 * bytes left and the current record's start move together through that walk.
 */
#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/BiffString.h"

namespace {
// Two bytes of bucket size plus 1027 slots of 8 bytes make 8218, and one more slot would pass
// kBiffMaxBody.
constexpr uint32_t kMostBuckets = 1027;
}

bool xls_extsst_layout(uint32_t n, uint16_t* bucket_size, uint32_t* buckets) {
  // Rounds up to buckets of eight until the slots run out: 20 strings give 3 buckets, while 10000
  // give 1027 buckets of 10.
  uint32_t b = n == 0 ? 0 : (uint64_t(n) + 7 > 8223 ? kMostBuckets : (n + 7) / 8);
  uint32_t size = 8;
  if (b) {
    uint64_t per = (uint64_t(n) + b - 1) / b;
    if (per < 8) per = 8;
    // Buckets of 65536 or more strings cannot be stated in the 16-bit bucket size.
    if (per > 0xFFFF) return false;
    size = static_cast<uint32_t>(per);
  }
  *bucket_size = static_cast<uint16_t>(size);
  *buckets = b;
  return true;
}

BrmResult xls_write_EXTSST(const xls_pool* pool, brm_io* io, uint32_t sst_position, uint8_t* buffer, brm_io* out,
                           uint32_t* position) {
  if (!io || !buffer || !position) return generalErrNULLPointer;
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, sst_position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  uint32_t n = 0;
  if (opcode != BIFF_SST || length < 8 || length > kBiffMaxBody) return kBiffErrDamaged;
  if ((rc = io_read_le32(io, sst_position + kBiffHeaderSize + 4, &n)) != NO_ERROR) return rc;
  uint16_t bucket_size = 8;
  uint32_t buckets = 0;
  if (!xls_extsst_layout(n, &bucket_size, &buckets)) return kBiffErrDamaged;

  BiffWriter w = biff_record_writer(buffer);
  w.U16(bucket_size);
  w.Zeros(size_t(buckets) * 8);
  if (!w.ok()) return kBiffErrDamaged;
  biff_set_record_header(buffer, BIFF_EXTSST, static_cast<uint16_t>(w.pos()));

  uint32_t pos = sst_position + kBiffHeaderSize + 8;
  uint32_t left = length - 8;
  uint32_t record_start = sst_position;
  BiffWriter entries = biff_record_writer(buffer);
  entries.Seek(2);
  for (uint32_t k = 0; k < n; ++k) {
    // Enter the CONTINUE record here, before the slot is filled, so that the slot points at the
    // string and not at a record header.
    if (left == 0) {
      uint16_t next = 0, next_length = 0;
      if ((rc = cel_read_header(io, pos, &next, &next_length)) != NO_ERROR) return rc;
      if (next != BIFF_CONTINUE || next_length > kBiffMaxBody) return kBiffErrDamaged;
      record_start = pos;
      pos += kBiffHeaderSize;
      left = next_length;
    }
    if (k % bucket_size == 0) {
      entries.U32(pos);
      // The offset counts from the record's header, so the first string of the SST has 12.
      entries.U16(static_cast<uint16_t>(pos - record_start));
      entries.U16(0);
    }
    rc = xls_read_string(pool, io, &pos, &left, &record_start, nullptr, nullptr, 0);
    if (rc != NO_ERROR) return rc;
  }
  if (!entries.ok()) return kBiffErrDamaged;
  rc = cel_write_record(out ? out : io, *position, buffer);
  if (rc == NO_ERROR) *position += kBiffHeaderSize + biff_record_length(buffer);
  return rc;
}
