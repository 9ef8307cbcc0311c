/*
 * Turns a stream's function table into calls that either move the full width or return an error,
 * and finds layers within a stack. The field readers and writers keep a small byte array, let
 * ByteCursor or ByteWriter settle the byte order, and pass it through io_read_exact or
 * io_write_exact. copy_data moves a whole stream through the same two functions. Layer lookup
 * starts at the top table and goes down from context to context until a kind matches.
 */
#include "cellarium-engine/io/BrmIo.h"

#include <cstring>

#include "cellarium-engine/io/ByteCursor.h"

// A full count wins over a stored error: the error is looked at only when fewer bytes arrived.
// Length 0 succeeds without calling the stream, so the offset is not checked then.
BrmResult io_read_exact(brm_io* io, void* buffer, unsigned length, unsigned offset) {
  if (!io || !io->read) return generalErrUnknownError;
  if (length == 0) return NO_ERROR;
  BrmResult error = NO_ERROR;
  unsigned got = io->read(io->context, buffer, length, offset, &error);
  if (got == length) return NO_ERROR;
  return error ? error : vfileErrEOF;
}

BrmResult io_write_exact(brm_io* io, const void* data, unsigned length, unsigned offset) {
  if (!io || !io->write) return vfileErrReadOnly;
  if (length == 0) return NO_ERROR;
  BrmResult error = NO_ERROR;
  unsigned put = io->write(io->context, data, length, offset, &error);
  if (put == length) return NO_ERROR;
  return error ? error : vfileErrOutOfStorageSpace;
}

// Single fields go through the byte cursor, as every structure the stream layers read and build does.
BrmResult io_read_le16(brm_io* io, unsigned offset, unsigned short* value) {
  if (!value) return generalErrNULLPointer;
  uint8_t b[2];
  BrmResult rc = io_read_exact(io, b, sizeof b, offset);
  if (rc != NO_ERROR) return rc;
  uint16_t v = 0;
  ByteCursor(b, sizeof b).U16(0, &v);
  *value = v;
  return NO_ERROR;
}

// Both fields come from one 4-byte read, and neither output is set when it fails.
BrmResult io_read_le16x2(brm_io* io, unsigned offset, unsigned short* first, unsigned short* second) {
  if (!first || !second) return generalErrNULLPointer;
  uint8_t b[4];
  BrmResult rc = io_read_exact(io, b, sizeof b, offset);
  if (rc != NO_ERROR) return rc;
  ByteCursor c(b, sizeof b);
  uint16_t v1 = 0, v2 = 0;
  c.U16(0, &v1);
  c.U16(2, &v2);
  *first = v1;
  *second = v2;
  return NO_ERROR;
}

BrmResult io_read_le32(brm_io* io, unsigned offset, unsigned* value) {
  if (!value) return generalErrNULLPointer;
  uint8_t b[4];
  BrmResult rc = io_read_exact(io, b, sizeof b, offset);
  if (rc != NO_ERROR) return rc;
  uint32_t v = 0;
  ByteCursor(b, sizeof b).U32(0, &v);
  *value = v;
  return NO_ERROR;
}

BrmResult io_read_le64(brm_io* io, unsigned offset, double* value) {
  if (!value) return generalErrNULLPointer;
  uint8_t b[8];
  BrmResult rc = io_read_exact(io, b, sizeof b, offset);
  if (rc != NO_ERROR) return rc;
  ByteCursor c(b, sizeof b);
  uint32_t low = 0, high = 0;
  c.U32(0, &low);
  c.U32(4, &high);
  // The high half lies at offset 4: for 1.0, low is 0 and high is 0x3FF00000. The bits are then
  // copied, since a cast would convert the integer's value instead.
  uint64_t bits = (uint64_t(high) << 32) | low;
  std::memcpy(value, &bits, 8);
  return NO_ERROR;
}

BrmResult io_write_le16(brm_io* io, unsigned offset, unsigned short value) {
  uint8_t b[2];
  ByteWriter(b, sizeof b).U16(0, value);
  return io_write_exact(io, b, sizeof b, offset);
}

BrmResult io_write_le32(brm_io* io, unsigned offset, unsigned value) {
  uint8_t b[4];
  ByteWriter(b, sizeof b).U32(0, value);
  return io_write_exact(io, b, sizeof b, offset);
}

namespace {

constexpr unsigned kSmallCopyBuffer = 256;
constexpr size_t kSmallestHeapBuffer = 8192;

// Needs a piece above 0, or done would not advance. A size of 600 with a piece of 256 moves 256,
// 256 and 88 bytes.
BrmResult CopyPieces(brm_io* destination, brm_io* source, unsigned size, uint8_t* buffer, unsigned piece) {
  for (unsigned done = 0; done < size;) {
    unsigned n = size - done < piece ? size - done : piece;
    BrmResult rc = io_read_exact(source, buffer, n, done);
    if (rc == NO_ERROR) rc = io_write_exact(destination, buffer, n, done);
    if (rc != NO_ERROR) return rc;
    done += n;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult copy_data(brm_io* destination, brm_io* source, const brm_mem* mem) {
  if (!destination || !source || !mem || !source->get_size) return generalErrNULLPointer;
  unsigned size = source->get_size(source->context);
  if (size == 0) return NO_ERROR;
  // Without an available callback half is 0, which leads to the stack buffer.
  uint64_t half = mem->available ? mem->available(mem->context) / 100 * 50 : 0;
  size_t want = half < size ? static_cast<size_t>(half) : size;
  uint8_t* heap = nullptr;
  // A refused block is retried at half the size, down to 8192 bytes. With 60000 bytes available
  // and a source of 100000, want goes 30000, 15000, then 7500 ends the loop and the stack buffer
  // serves.
  while (want >= kSmallestHeapBuffer && mem->alloc) {
    heap = static_cast<uint8_t*>(mem->alloc(mem->context, want));
    if (heap) break;
    want /= 2;
  }
  if (!heap) {
    uint8_t local[kSmallCopyBuffer];
    return CopyPieces(destination, source, size, local, kSmallCopyBuffer);
  }
  BrmResult rc = CopyPieces(destination, source, size, heap, static_cast<unsigned>(want));
  mem->free(mem->context, heap);
  return rc;
}

brm_io* brm_io_get_layer(brm_io* top, uint16_t kind) {
  if (!top || !top->get_base) return nullptr;
  return top->get_base(top, kind);
}

brm_io* cel_io_stack_io_cache(brm_io* top) { return brm_io_get_layer(top, kBrmIoKindCache); }

brm_io* cel_io_stack_io_enc(brm_io* top) { return brm_io_get_layer(top, kBrmIoKindEnc); }

// A base is returned as the copy inside the context of the layer above it, so the pointer lives
// only as long as that layer.
brm_io* brm_io_layer_get_base(brm_io* self, uint16_t kind, uint16_t own_kind) {
  if (!self) return nullptr;
  if (kind == own_kind) return self;
  brm_io* base = static_cast<brm_io*>(self->context);
  if (!base || !base->get_base) return nullptr;
  return base->get_base(base, kind);
}
