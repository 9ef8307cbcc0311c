// What the caller of the workbook store hands over for one workbook: its streams, where working
// files go, and the memory callbacks every structure of the store is allocated through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/os/OsTempFile.h"

struct xls_pool {
  brm_io document;  // a null read means there is no document yet
  brm_io overflow;  // where the edit overlay may keep inserted bytes; all zero when unused
  brm_io swap;
  const uint16_t* working_dir;
  uint32_t document_id;
  cel_temp_file_namer name_temp_file;
  brm_mem mem;
};

// The pool's allocator; each returns null (or does nothing) when the pool has no such callback.
void* xls_pool_alloc(const xls_pool* pool, size_t size);
void* xls_pool_realloc(const xls_pool* pool, void* block, size_t size);
void xls_pool_free(const xls_pool* pool, void* block);
