// Allocation through a workbook pool's memory callbacks (runs, phonetic data and range blocks of
// the record level come from here).
#pragma once

#include <cstddef>

#include "cellarium-engine/io/XlsPool.h"

// Each returns null (or does nothing) when the pool has no such callback.
void* xls_pool_alloc(const xls_pool* pool, size_t size);
// A block that reads as zeros.
void* xls_pool_alloc_zeroed(const xls_pool* pool, size_t size);
void* xls_pool_realloc(const xls_pool* pool, void* block, size_t size);
void xls_pool_free(const xls_pool* pool, void* block);
// Whether the callbacks report memory plentiful enough (several large blocks' worth) that blocks
// shared by many small objects may be made: their memory only goes back when the workbook closes.
bool xls_pool_memory_plentiful(const xls_pool* pool);
