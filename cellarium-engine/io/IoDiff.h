// Edit overlay stream layer (kBrmIoKindDiff): a stream that can be overwritten, grown and shrunk in the
// middle without changing its base. The stream is a sorted table of extents, each a run of the base
// or a run of bytes held in memory.
#pragma once

#include "cellarium-engine/io/BrmIo.h"

struct iod_open_params {
  brm_io base;
  brm_mem mem;
};

// One run of the stream. Memory extents own a buffer of at least length bytes; the buffer is held as
// a pointer (never in a 32-bit field).
struct iod_extent {
  unsigned start;        // logical offset in the overlay stream
  unsigned length;
  bool in_memory;
  uint8_t* data;         // in_memory
  unsigned base_offset;  // !in_memory: where the run starts in the base
};

struct io_diff {
  brm_io base;  // first: the layer reaches its base through this copy
  brm_mem mem;
  iod_extent* extents;
  unsigned count;
  unsigned capacity;
  // The extent the last lookup found. Readers mostly go forward record by record, so the next
  // offset usually lies in it or in the one after it; any value gives the same answers.
  unsigned found;
};

constexpr unsigned kIodInitialExtents = 5000;

BrmResult iod_open(const iod_open_params* params, io_diff** out);
unsigned iod_read(io_diff* diff, void* buffer, unsigned length, unsigned offset, BrmResult* error);
unsigned iod_write(io_diff* diff, const void* data, unsigned length, unsigned offset, BrmResult* error);
unsigned iod_get_size(io_diff* diff);
BrmResult iod_change_size(io_diff* diff, unsigned new_size);
brm_io* iod_get_base(brm_io* self, uint16_t kind);
// Inserts bytes, moving the following ones up; returns the count inserted.
unsigned iod_insert(io_diff* diff, const void* data, unsigned length, unsigned offset, BrmResult* error);
// Removes bytes, moving the following ones down; bytes past the end are ignored.
BrmResult iod_delete(io_diff* diff, unsigned offset, unsigned length);

// One run of a rearranged range: length bytes of the stream as it stood before the call, from
// offset (data null), or length new bytes at data.
struct iod_piece {
  unsigned offset;
  unsigned length;
  const uint8_t* data;
};
// Replaces the bytes [offset, offset + length) by the pieces, in order. Runs of the stream that lie
// in the base stay there, so laying a large range out again copies only what is new or already in
// memory. A run outside the stream gives generalErrIndexOutOfRange; any failure changes nothing.
BrmResult iod_rearrange(io_diff* diff, unsigned offset, unsigned length, const iod_piece* pieces, unsigned count);
// Drops every change; the given stream becomes the base.
BrmResult iod_reset_to_new_base(io_diff* diff, const brm_io* base);
void iod_discard(io_diff** diff);

void iod_get_io(io_diff* diff, brm_io* io);
