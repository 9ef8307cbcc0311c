// The workbook I/O stack. Each layer is a brm_io (BrmIo.h) over the one below it:
//
//   top      edit overlay (IoDiff.h)   what the workbook reads and edits through
//            RC4 layer    (EncIo.h)    decrypts an encrypted workbook; passes plain ones through
//            block cache  (IoCache.h)  keeps recently used blocks in memory
//   bottom   workbook stream of the compound file (OleFile.h), which reads the document stream
//            the caller hands over (XlsPool.h), such as a file (BrmIoVFile.h)
//
// Edits stay in the overlay and leave the layers below unchanged until the workbook is saved.
#pragma once

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/XlsPool.h"

// Blocks of the cache: a fifth of the available memory at most, no more than the stream (the size
// hint) rounded up to whole blocks, and no more than kIoCacheMostBytes; at least one.
//
// The open reads each sheet's records in order, a few times over, and the model then holds what it
// needs of them; a save writes the new stream once in order. A cache as large as the stream kept a
// second copy of the file in memory for as long as the workbook stayed open, the largest part of a
// large workbook's memory after its cells. Two megabytes serve those ordered reads; whatever falls
// out of the cache is read again from the file, which the system keeps in its own cache.
constexpr uint64_t kIoCacheMostBytes = uint64_t{2} << 20;
unsigned cel_io_cache_block_count(uint64_t available, unsigned size_hint);

// Builds the four layers over an open stream. With a previous stack whose RC4 layer is in use, the
// new RC4 layer takes over its key and mode (a save of an encrypted workbook).
BrmResult cel_io_stack_open(const xls_pool* pool, ole_stream* stream, unsigned size_hint, brm_io* previous,
                            brm_io** top);
// A new workbook: an overlay over nothing, so it lives in memory until saved.
BrmResult cel_io_stack_create(const xls_pool* pool, brm_io** top);
// Discards the RC4 layer (its working file goes), the cache (unflushed), the overlay and the top.
void cel_io_stack_discard(brm_io** top);
// Re-encrypts the stream through the RC4 layer when the workbook is encrypted.
BrmResult cel_io_do_encryption(const xls_pool* pool, brm_io* top);
