/*
 * Moves records between a stream and a caller's buffer that holds the 4-byte header followed by
 * the body. Reads take the header first and check its length before any body byte is fetched.
 * Writes take their size from the header in the buffer, so that must be set beforehand. Changes of
 * size go through the edit overlay found in the stream's stack, as a removal followed by an
 * insertion.
 */
#include "cellarium-engine/biff/BiffRecord.h"

#include <cstring>

void biff_put_header(BiffWriter* w, uint16_t opcode, uint16_t length) {
  w->U16(opcode);
  w->U16(length);
}

BiffWriter biff_record_writer(uint8_t* record) { return BiffWriter(record + kBiffHeaderSize, kBiffMaxBody); }

io_diff* biff_stream_diff(brm_io* io) {
  brm_io* layer = io ? brm_io_get_layer(io, kBrmIoKindDiff) : nullptr;
  return layer ? static_cast<io_diff*>(layer->context) : nullptr;
}

// The out-parameters are written only after the read succeeded, so a failure leaves the caller's
// values alone.
BrmResult cel_read_header(brm_io* io, uint32_t position, uint16_t* opcode, uint16_t* length) {
  uint16_t op = 0, len = 0;
  BrmResult rc = io_read_le16x2(io, position, &op, &len);
  if (rc != NO_ERROR) return rc;
  if (opcode) *opcode = op;
  if (length) *length = len;
  return NO_ERROR;
}

namespace {

// Shared end of the record reads. The buffer must have room for the header and wanted bytes, and
// its header is set only once the body has been read.
BrmResult ReadBody(brm_io* io, uint32_t position, uint16_t opcode, uint16_t length, unsigned wanted, uint8_t* buffer) {
  if (length > kBiffMaxBody) return kBiffErrDamaged;
  // Without this the body's position could wrap around to the start of the stream.
  if (position > UINT32_MAX - kBiffHeaderSize) return kBiffErrDamaged;
  BrmResult rc = io_read_exact(io, buffer + kBiffHeaderSize, wanted, position + kBiffHeaderSize);
  if (rc != NO_ERROR) return rc;
  biff_set_record_header(buffer, opcode, length);
  return NO_ERROR;
}

}  // namespace

BrmResult cel_read_record(brm_io* io, uint32_t position, uint8_t* buffer, unsigned n) {
  if (!buffer) return generalErrNULLPointer;
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  // A request beyond the body is cut to it: 20 bytes asked of an 8-byte body read 8.
  unsigned wanted = (n == kBiffWholeBody || n > length) ? length : n;
  return ReadBody(io, position, opcode, length, wanted, buffer);
}

BrmResult cel_read_body(brm_io* io, uint32_t position, uint16_t opcode, uint16_t length, uint8_t* buffer) {
  if (!buffer) return generalErrNULLPointer;
  return ReadBody(io, position, opcode, length, length, buffer);
}

BrmResult cel_read_header_past_window(io_readahead* view, uint32_t position, uint16_t* opcode, uint16_t* length) {
  // A temporary stream table over the view lets the ordinary read serve what the window could not.
  brm_io io;
  ior_get_io(view, &io);
  return cel_read_header(&io, position, opcode, length);
}

BrmResult cel_read_body_past_window(io_readahead* view, uint32_t position, uint16_t opcode, uint16_t length,
                                    uint8_t* buffer) {
  brm_io io;
  ior_get_io(view, &io);
  return cel_read_body(&io, position, opcode, length, buffer);
}

BrmResult cel_write_record(brm_io* io, uint32_t position, const uint8_t* buffer) {
  if (!buffer) return generalErrNULLPointer;
  unsigned length = biff_record_length(buffer);
  if (length > kBiffMaxBody) return kBiffErrDamaged;
  return io_write_exact(io, buffer, kBiffHeaderSize + length, position);
}

BrmResult remove_bytes(io_diff* diff, uint32_t position, unsigned count) {
  if (!diff) return generalErrNULLPointer;
  if (count == 0) return NO_ERROR;
  // Comparing by subtraction avoids the overflow that position + count could have.
  if (position > iod_get_size(diff) || iod_get_size(diff) - position < count) return kBiffErrDamaged;
  return iod_delete(diff, position, count);
}

BrmResult replace_record(brm_io* io, uint32_t position, const uint8_t* record, uint16_t old_length,
                         int32_t* delta) {
  if (!record || !delta) return generalErrNULLPointer;
  uint16_t new_length = biff_record_length(record);
  if (new_length > kBiffMaxBody) return kBiffErrDamaged;
  // With equal lengths nothing moves, so no overlay is needed and delta stays as it was.
  if (new_length == old_length) return cel_write_record(io, position, record);
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  // Both sizes include the header. Going from a 10-byte to a 14-byte body removes 14 bytes,
  // inserts 18 and adds 4 to whatever delta already holds.
  BrmResult rc = remove_bytes(diff, position, kBiffHeaderSize + old_length);
  if (rc != NO_ERROR) return rc;
  uint32_t cursor = position;
  rc = insert_at_cursor(diff, record, kBiffHeaderSize + new_length, &cursor);
  if (rc != NO_ERROR) return rc;
  *delta += int32_t(new_length) - int32_t(old_length);
  return NO_ERROR;
}

BrmResult insert_at_cursor(io_diff* diff, const void* bytes, unsigned count, uint32_t* cursor) {
  if (!diff || !cursor || (!bytes && count)) return generalErrNULLPointer;
  if (count == 0) return NO_ERROR;
  if (*cursor > iod_get_size(diff)) return kBiffErrDamaged;
  BrmResult error = NO_ERROR;
  // A short insertion counts as failure even when the overlay reports no error, and the cursor
  // then stays put.
  unsigned put = iod_insert(diff, bytes, count, *cursor, &error);
  if (put != count) return error ? error : vfileErrOutOfStorageSpace;
  *cursor += count;
  return NO_ERROR;
}

BrmResult insert_empty_record(io_diff* diff, uint16_t opcode, uint32_t* cursor) {
  uint8_t record[kBiffHeaderSize];
  biff_set_record_header(record, opcode, 0);
  return insert_at_cursor(diff, record, sizeof record, cursor);
}

BrmResult insert_u16_record(io_diff* diff, uint16_t opcode, uint16_t value, uint32_t* cursor) {
  uint8_t record[kBiffHeaderSize + 2];
  biff_set_record_header(record, opcode, 2);
  record[4] = static_cast<uint8_t>(value);
  record[5] = static_cast<uint8_t>(value >> 8);
  return insert_at_cursor(diff, record, sizeof record, cursor);
}
