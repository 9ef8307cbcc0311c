// Readers and writers of single records the globals and sheets share: RK numbers, FILEPASS,
// SELECTION, FORMAT and EXTSST.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/io/EncIo.h"

// Bit 0: divide by 100; bit 1: integer.
void cel_xls_value_from_rk(uint32_t rk, xls_value_t* value);

// From a FILEPASS record buffer; the fields are the decryption layer's (EncIo.h).
BrmResult cel_xls_read_FILEPASS(const uint8_t* record, filepass_t* out);

struct biff_sel_range {
  uint16_t first_row;
  uint16_t last_row;
  uint8_t first_column;
  uint8_t last_column;
};

struct biff_selection {
  uint8_t pane;
  uint16_t active_row;
  uint16_t active_column;
  uint16_t active_range;
  uint16_t count;
  biff_sel_range* ranges;  // count entries from the pool's allocator; null when count is 0
};

// From a SELECTION record buffer; the range block is resized through the pool to the new count.
BrmResult xls_read_SELECTION(const xls_pool* pool, const uint8_t* record, biff_selection* selection);

struct biff_format_v4 {
  uint16_t index;
  const uint16_t* format;  // NUL-terminated
};

// Builds the FORMAT record in buffer and writes it in place; the position moves past it.
BrmResult xls_write_FORMAT_v4(const biff_format_v4* format, uint8_t* buffer, brm_io* io, uint32_t* position);

// Strings per EXTSST bucket and the number of buckets for n unique strings; false when n cannot be
// indexed by one record.
bool xls_extsst_layout(uint32_t n, uint16_t* bucket_size, uint32_t* buckets);
// Builds EXTSST from the SST record at sst_position of io and writes it in place at *position of out.
BrmResult xls_write_EXTSST(const xls_pool* pool, brm_io* io, uint32_t sst_position, uint8_t* buffer, brm_io* out,
                           uint32_t* position);
