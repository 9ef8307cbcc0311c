// The spreadsheet engine's byte stream: a table of functions over absolute offsets plus the
// context they work on. Files, compound-file streams and every stream layer are such tables, so
// layers stack freely; a layer's context starts with a copy of its base's table. IoStack.h shows
// the stack a workbook is read and edited through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/ResultCodes.h"

struct brm_io;

typedef unsigned (*brm_io_read_fn)(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error);
typedef unsigned (*brm_io_write_fn)(void* context, const void* data, unsigned length, unsigned offset,
                                    BrmResult* error);
typedef unsigned (*brm_io_get_size_fn)(void* context);
typedef BrmResult (*brm_io_change_size_fn)(void* context, unsigned new_size);
typedef brm_io* (*brm_io_get_base_fn)(brm_io* self, uint16_t kind);

// write and change_size are null on a read-only stream; get_base is null on a bottom stream.
struct brm_io {
  brm_io_read_fn read;
  brm_io_write_fn write;
  brm_io_get_size_fn get_size;
  brm_io_change_size_fn change_size;
  brm_io_get_base_fn get_base;
  void* context;
};

// Layer kinds answered by get_base.
enum : uint16_t {
  kBrmIoKindDiff = 1,
  kBrmIoKindCache = 2,
  kBrmIoKindEnc = 3,
  kBrmIoKindEncXml = 4,
};

// The engine's memory callbacks. Available memory is a 64-bit byte count: hosts have more than 4 GiB.
struct brm_mem {
  void* (*alloc)(void* context, size_t size);
  void (*free)(void* context, void* block);
  void* (*realloc)(void* context, void* block, size_t new_size);
  uint64_t (*available)(void* context);
  void* context;  // mem_ident
  // Optional (null when the host has none): a block that reads as zeros. An allocator that knows a
  // block is fresh from the kernel hands it out without writing it, so it is touched only when filled.
  void* (*alloc_zeroed)(void* context, size_t size);
};

// Each returns 0 when the full width moved, else the error the stream stored.
BrmResult io_read_le16(brm_io* io, unsigned offset, unsigned short* value);
BrmResult io_read_le16x2(brm_io* io, unsigned offset, unsigned short* first, unsigned short* second);
BrmResult io_read_le32(brm_io* io, unsigned offset, unsigned* value);
BrmResult io_read_le64(brm_io* io, unsigned offset, double* value);
BrmResult io_write_le16(brm_io* io, unsigned offset, unsigned short value);
BrmResult io_write_le32(brm_io* io, unsigned offset, unsigned value);

// Reads or writes exactly length bytes; a short transfer returns the stream's stored error (or
// vfileErrEOF / vfileErrReadOnly when the stream stored none).
BrmResult io_read_exact(brm_io* io, void* buffer, unsigned length, unsigned offset);
BrmResult io_write_exact(brm_io* io, const void* data, unsigned length, unsigned offset);

// Copies the whole source to the destination from offset 0; the destination is not truncated.
BrmResult copy_data(brm_io* destination, brm_io* source, const brm_mem* mem);

// The layer of a kind below a stack top, or null.
brm_io* brm_io_get_layer(brm_io* top, uint16_t kind);
brm_io* cel_io_stack_io_cache(brm_io* top);
brm_io* cel_io_stack_io_enc(brm_io* top);

// The get_base answer every layer of kind 1 to 3 gives: itself for its own kind, else its base's
// answer. The layer's context must begin with its base's table.
brm_io* brm_io_layer_get_base(brm_io* self, uint16_t kind, uint16_t own_kind);
