/*
 * Forwards allocation requests to the matching callback of the pool, together with the pool's own
 * context, so a block has to go back through the pool it came from.
 */
#include "cellarium-engine/biff/PoolMemory.h"

#include <cstdint>

namespace {

// 512 << 20 is 536,870,912 bytes. A pool without the available callback counts as short of memory,
// whatever the machine has.
constexpr uint64_t kPlentifulMemory = uint64_t{512} << 20;

}  // namespace

void* xls_pool_alloc(const xls_pool* pool, size_t size) {
  if (!pool || !pool->mem.alloc) return nullptr;
  return pool->mem.alloc(pool->mem.context, size);
}

void* xls_pool_alloc_zeroed(const xls_pool* pool, size_t size) {
  if (!pool || !pool->mem.alloc_zeroed) return nullptr;
  return pool->mem.alloc_zeroed(pool->mem.context, size);
}

void* xls_pool_realloc(const xls_pool* pool, void* block, size_t size) {
  if (!pool || !pool->mem.realloc) return nullptr;
  return pool->mem.realloc(pool->mem.context, block, size);
}

void xls_pool_free(const xls_pool* pool, void* block) {
  if (block && pool && pool->mem.free) pool->mem.free(pool->mem.context, block);
}

bool xls_pool_memory_plentiful(const xls_pool* pool) {
  return pool != nullptr && pool->mem.available != nullptr && pool->mem.available(pool->mem.context) >= kPlentifulMemory;
}
