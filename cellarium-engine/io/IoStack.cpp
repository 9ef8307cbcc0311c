/*
 * Builds and takes down the chain of stream layers behind a workbook. Opening works upwards: each
 * layer is opened over the table filled in by the one below, and the caller receives a separate
 * copy of the diff layer's table. No other record of the layers is kept, so discarding finds them
 * again by look-ups from that top table.
 */
#include "cellarium-engine/io/IoStack.h"

#include <cstdlib>

#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/io/IoDiff.h"

namespace {

struct Layers {
  io_cache* cache = nullptr;
  cel_io_enc* enc = nullptr;
  io_diff* diff = nullptr;
};

// Each discard has to accept a pointer that is still null, since a failed open or a created stack
// lacks some layers.
void DiscardLayers(Layers* l) {
  cel_encio_discard(&l->enc);
  ioc_discard(&l->cache);
  iod_discard(&l->diff);
}

// The table comes from malloc, not from the pool, and cel_io_stack_discard releases it with
// std::free.
BrmResult MakeTop(io_diff* diff, brm_io** top) {
  *top = static_cast<brm_io*>(std::malloc(sizeof(brm_io)));
  if (!*top) return generalErrMemoryError;
  iod_get_io(diff, *top);
  return NO_ERROR;
}

}  // namespace

unsigned cel_io_cache_block_count(uint64_t available, unsigned size_hint) {
  // With 20 MB available and a hint of 100000, the fifth is 4194304 and the rounded stream 132767,
  // so the stream decides. An unknown amount of memory arrives as 0 and gives one block.
  uint64_t budget = available / 5;
  uint64_t whole = uint64_t(size_hint) + 0x7FFF;
  if (whole < budget) budget = whole;
  if (budget > kIoCacheMostBytes) budget = kIoCacheMostBytes;
  return budget < kIocBlockSize ? 1 : static_cast<unsigned>(budget / kIocBlockSize);
}

BrmResult cel_io_stack_open(const xls_pool* pool, ole_stream* stream, unsigned size_hint, brm_io* previous,
                            brm_io** top) {
  if (!pool || !stream || !top) return generalErrNULLPointer;
  *top = nullptr;
  Layers l;
  brm_io io;
  ole_get_stream_io(stream, &io);
  uint64_t available = pool->mem.available ? pool->mem.available(pool->mem.context) : 0;
  ioc_open_params cache_params{io, pool->mem, cel_io_cache_block_count(available, size_hint)};
  BrmResult rc = ioc_open(&cache_params, &l.cache);
  brm_io cache_io{}, enc_io{};
  if (rc == NO_ERROR) {
    ioc_get_io(l.cache, &cache_io);
    brm_io* previous_enc = cel_io_stack_io_enc(previous);
    rc = cel_encio_open_from_encio(pool, &cache_io, previous_enc ? static_cast<cel_io_enc*>(previous_enc->context) : nullptr,
                                   &l.enc);
  }
  if (rc == NO_ERROR) {
    cel_encio_get_io(l.enc, &enc_io);
    iod_open_params diff_params{enc_io, pool->mem};
    rc = iod_open(&diff_params, &l.diff);
  }
  if (rc == NO_ERROR) rc = MakeTop(l.diff, top);
  if (rc != NO_ERROR) DiscardLayers(&l);
  return rc;
}

BrmResult cel_io_stack_create(const xls_pool* pool, brm_io** top) {
  if (!pool || !top) return generalErrNULLPointer;
  *top = nullptr;
  Layers l;
  iod_open_params params{brm_io{}, pool->mem};
  BrmResult rc = iod_open(&params, &l.diff);
  if (rc == NO_ERROR) rc = MakeTop(l.diff, top);
  if (rc != NO_ERROR) DiscardLayers(&l);
  return rc;
}

void cel_io_stack_discard(brm_io** top) {
  if (!top || !*top) return;
  Layers l;
  // The look-ups travel through the layers themselves, so they are finished before the first layer
  // is discarded.
  brm_io* enc = cel_io_stack_io_enc(*top);
  brm_io* cache = cel_io_stack_io_cache(*top);
  l.enc = enc ? static_cast<cel_io_enc*>(enc->context) : nullptr;
  l.cache = cache ? static_cast<io_cache*>(cache->context) : nullptr;
  l.diff = static_cast<io_diff*>((*top)->context);
  DiscardLayers(&l);
  std::free(*top);
  *top = nullptr;
}

BrmResult cel_io_do_encryption(const xls_pool* pool, brm_io* top) {
  brm_io* enc = cel_io_stack_io_enc(top);
  return enc ? cel_encio_do_encryption(pool, static_cast<cel_io_enc*>(enc->context)) : NO_ERROR;
}
