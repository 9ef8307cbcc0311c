#include "cellarium-engine/biff/PoolMemory.h"

void* xls_pool_alloc(const xls_pool* pool, size_t size) {
  if (!pool || !pool->mem.alloc) return nullptr;
  return pool->mem.alloc(pool->mem.context, size);
}

void* xls_pool_realloc(const xls_pool* pool, void* block, size_t size) {
  if (!pool || !pool->mem.realloc) return nullptr;
  return pool->mem.realloc(pool->mem.context, block, size);
}

void xls_pool_free(const xls_pool* pool, void* block) {
  if (block && pool && pool->mem.free) pool->mem.free(pool->mem.context, block);
}
