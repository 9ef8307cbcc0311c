// Block cache stream layer (kBrmIoKindCache): a fixed number of 32 KB blocks of its base in memory, least
// recently used replacement, dirty blocks written back on eviction or flush.
#pragma once

#include "cellarium-engine/io/BrmIo.h"

constexpr unsigned kIocBlockSize = 32768;

struct ioc_open_params {
  brm_io base;
  brm_mem mem;
  unsigned block_count;
};

struct ioc_block {
  ioc_block* next;  // towards the least recently used
  ioc_block* prev;
  uint8_t flags;    // bit 0: holds data; bit 1: differs from the base
  unsigned offset;  // multiple of the block size
  uint8_t* data;
};

struct io_cache {
  brm_io base;  // first: the layer reaches its base through this copy
  brm_mem mem;
  unsigned block_count;
  unsigned size;        // the logical stream size
  unsigned base_valid;  // the base's bytes [0, base_valid) are the stream's; later ones read as zero
  void* memory;         // every block header and data in one allocation
  ioc_block* head;
  ioc_block* tail;
  ioc_block** index;    // by offset / block size
  unsigned index_capacity;
};

BrmResult ioc_open(const ioc_open_params* params, io_cache** out);
unsigned ioc_read(io_cache* cache, void* buffer, unsigned length, unsigned offset, BrmResult* error);
unsigned ioc_write(io_cache* cache, const void* data, unsigned length, unsigned offset, BrmResult* error);
unsigned ioc_get_size(io_cache* cache);
// Bytes between the old end and a larger size read as zero.
BrmResult ioc_change_size(io_cache* cache, unsigned new_size);
brm_io* ioc_get_base(brm_io* self, uint16_t kind);
// Makes the base equal to the cache.
BrmResult ioc_flush(io_cache* cache);
// Frees everything without flushing and clears the pointer.
void ioc_discard(io_cache** cache);

// The cache's own table.
void ioc_get_io(io_cache* cache, brm_io* io);
