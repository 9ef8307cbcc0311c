// The engine's memory callbacks. Whoever owns a workbook decides where its memory comes from, so
// every structure that belongs to a workbook allocates through these instead of the C heap.
#pragma once

#include <cstddef>

struct brm_mem {
  void* (*alloc)(void* context, size_t size);
  void (*free)(void* context, void* block);
  void* (*realloc)(void* context, void* block, size_t size);
  size_t (*available)(void* context);
  void* mem_ident;
};
