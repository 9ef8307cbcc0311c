// Random access to the shared-string table, which stays in the record stream: a seek index of at
// most 5,000 positions, one every stride strings, filled as strings are read, so a read starts
// at most one stride before its string. Also the search of all shared strings for a text.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/io/XlsPool.h"

constexpr uint32_t kSstSeekEntries = 5000;

struct xls_sst_seek {
  uint32_t position;
  uint16_t left;  // bytes left in the record at the position
};

struct xls_sst {
  uint32_t offset;        // of the SST record
  uint32_t unique_count;
  xls_sst_seek index[kSstSeekEntries];
  uint32_t entries;
  uint32_t stride;  // strings per entry; 0: rebuilt at the next read
};

// Reads string n into the caller's string with the reader's flags; n beyond the table gives
// kBiffErrStringIndex.
BrmResult xls_sst_get_string(xls_sst* sst, const xls_pool* pool, brm_io* io, uint32_t n, biff_string* string,
                             unsigned flags);
// found = 1 when a shared string contains the text, compared without case.
BrmResult xls_find_in_file(xls_sst* sst, const xls_pool* pool, brm_io* io, const uint16_t* text, int* found);
