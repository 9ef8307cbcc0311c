// Records of a workbook stream addressed by their stream position: reading headers and whole
// records, overwriting in place, and replacing or inserting through the edit overlay. Writers that
// insert or remove bytes report the move through the stream-shift callback so the caller can move
// every position it remembers.
#pragma once

#include <cstdint>
#include <cstring>

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/IoReadAhead.h"

// A damaged or unexpected record.
constexpr BrmResult kBiffErrDamaged = generalErrUnknownError;

constexpr unsigned kBiffHeaderSize = 4;
constexpr unsigned kBiffMaxBody = 8224;
constexpr unsigned kBiffRecordBufferSize = kBiffHeaderSize + kBiffMaxBody;
constexpr unsigned kBiffWholeBody = 0xFFFF;  // cel_read_record: read the whole body

enum biff_opcode : uint16_t {
  BIFF_FORMULA = 0x0006,
  BIFF_EOF = 0x000A,
  BIFF_SELECTION = 0x001D,
  BIFF_DATEMODE = 0x0022,
  BIFF_EXTERNNAME = 0x0023,
  BIFF_FILEPASS = 0x002F,
  BIFF_FONT = 0x0031,
  BIFF_CONTINUE = 0x003C,
  BIFF_WINDOW1 = 0x003D,
  BIFF_DCON = 0x0050,
  BIFF_DEFCOLWIDTH = 0x0055,
  BIFF_UNCALCED = 0x005E,
  BIFF_COLINFO = 0x007D,
  BIFF_BOUNDSHEET = 0x0085,
  BIFF_COUNTRY = 0x008C,
  BIFF_SXVIEW = 0x00B0,
  BIFF_SXVD = 0x00B1,
  BIFF_MULRK = 0x00BD,
  BIFF_MULBLANK = 0x00BE,
  BIFF_RSTRING = 0x00D6,
  BIFF_DBCELL = 0x00D7,
  BIFF_XF = 0x00E0,
  BIFF_MERGEDCELLS = 0x00E5,
  BIFF_MSODRAWING = 0x00EC,
  BIFF_SST = 0x00FC,
  BIFF_LABELSST = 0x00FD,
  BIFF_EXTSST = 0x00FF,
  BIFF_SXVD_EX = 0x01C2,
  BIFF_SUPBOOK = 0x01AE,
  BIFF_EXTERNSHEET = 0x0017,
  BIFF_NAME = 0x0018,
  BIFF_DIMENSIONS = 0x0200,
  BIFF_BLANK = 0x0201,
  BIFF_NUMBER = 0x0203,
  BIFF_LABEL = 0x0204,
  BIFF_BOOLERR = 0x0205,
  BIFF_FORMULA_V3 = 0x0206,
  BIFF_STRING = 0x0207,
  BIFF_ROW = 0x0208,
  BIFF_INDEX = 0x020B,
  BIFF_ARRAY = 0x0221,
  BIFF_DEFAULTROWHEIGHT = 0x0225,
  BIFF_TABLE = 0x0236,
  BIFF_WINDOW2 = 0x023E,
  BIFF_RK = 0x027E,
  BIFF_STYLE = 0x0293,
  BIFF_FORMULA_V4 = 0x0406,
  BIFF_FORMAT = 0x041E,
  BIFF_SHRFMLA = 0x04BC,
  BIFF_BOF = 0x0809,
  BIFF_BEGIN = 0x1033,
  BIFF_END = 0x1034,
};

// (context, stream position, signed delta) -> result code. Every remembered position at or after
// the position moves by delta; a non-zero result stops the writer, which returns it.
typedef BrmResult (*xls_shift_callback)(void* context, uint32_t position, int32_t delta);

// Header fields of a record held in a buffer (the first four bytes). Inline: every record read
// goes through them.
inline uint16_t biff_record_opcode(const uint8_t* record) { return static_cast<uint16_t>(record[0] | (record[1] << 8)); }
inline uint16_t biff_record_length(const uint8_t* record) { return static_cast<uint16_t>(record[2] | (record[3] << 8)); }
inline void biff_set_record_header(uint8_t* record, uint16_t opcode, uint16_t length) {
  record[0] = static_cast<uint8_t>(opcode);
  record[1] = static_cast<uint8_t>(opcode >> 8);
  record[2] = static_cast<uint8_t>(length);
  record[3] = static_cast<uint8_t>(length >> 8);
}
// Writes a record header through a writer.
void biff_put_header(BiffWriter* w, uint16_t opcode, uint16_t length);
// A cursor over the body of a record buffer, at most kBiffMaxBody bytes long.
inline BiffCursor biff_record_body(const uint8_t* record) {
  unsigned length = biff_record_length(record);
  if (length > kBiffMaxBody) length = kBiffMaxBody;
  return BiffCursor(record + kBiffHeaderSize, length);
}
// A writer over the body of a record buffer of kBiffRecordBufferSize bytes.
BiffWriter biff_record_writer(uint8_t* record);

// Either out-parameter may be null.
BrmResult cel_read_header(brm_io* io, uint32_t position, uint16_t* opcode, uint16_t* length);
// Reads the header (a body over kBiffMaxBody is damaged) and then n body bytes, or the whole body
// for kBiffWholeBody; the buffer keeps the stream's body length even when fewer bytes were read.
BrmResult cel_read_record(brm_io* io, uint32_t position, uint8_t* buffer, unsigned n);
// The body of the record at position whose header the caller has read and checked (length at most
// kBiffMaxBody); the header goes into the buffer as cel_read_record puts it.
BrmResult cel_read_body(brm_io* io, uint32_t position, uint16_t opcode, uint16_t length, uint8_t* buffer);
// The same two through a read-ahead view, taken straight from its window when it holds the bytes.
// Inline: a sheet's read calls them for every record; bytes the window cannot give go through the
// view's table to the base.
BrmResult cel_read_header_past_window(io_readahead* view, uint32_t position, uint16_t* opcode, uint16_t* length);
BrmResult cel_read_body_past_window(io_readahead* view, uint32_t position, uint16_t opcode, uint16_t length,
                                    uint8_t* buffer);
inline BrmResult cel_read_header(io_readahead* view, uint32_t position, uint16_t* opcode, uint16_t* length) {
  if (!view) return generalErrNULLPointer;
  const uint8_t* head = ior_peek(view, kBiffHeaderSize, position);
  if (!head) return cel_read_header_past_window(view, position, opcode, length);
  if (opcode) *opcode = biff_record_opcode(head);
  if (length) *length = biff_record_length(head);
  return NO_ERROR;
}
inline BrmResult cel_read_body(io_readahead* view, uint32_t position, uint16_t opcode, uint16_t length,
                               uint8_t* buffer) {
  if (!view || !buffer) return generalErrNULLPointer;
  if (length > kBiffMaxBody || position > UINT32_MAX - kBiffHeaderSize) return kBiffErrDamaged;
  const uint8_t* body = ior_peek(view, length, position + kBiffHeaderSize);
  if (!body) return cel_read_body_past_window(view, position, opcode, length, buffer);
  std::memcpy(buffer + kBiffHeaderSize, body, length);
  biff_set_record_header(buffer, opcode, length);
  return NO_ERROR;
}
// Writes header and body over the bytes at the position.
BrmResult cel_write_record(brm_io* io, uint32_t position, const uint8_t* buffer);
// Overwrites when the body length is unchanged, else removes the old record and inserts the new one
// through the stream's edit overlay, adding the size change to delta. The caller reports the delta.
BrmResult replace_record(brm_io* io, uint32_t position, const uint8_t* record, uint16_t old_length,
                         int32_t* delta);

// Inserts through the edit overlay; on success the cursor moves past the inserted bytes.
BrmResult insert_at_cursor(io_diff* diff, const void* bytes, unsigned count, uint32_t* cursor);
BrmResult insert_empty_record(io_diff* diff, uint16_t opcode, uint32_t* cursor);
BrmResult insert_u16_record(io_diff* diff, uint16_t opcode, uint16_t value, uint32_t* cursor);
// Removes bytes through the edit overlay.
BrmResult remove_bytes(io_diff* diff, uint32_t position, unsigned count);

// The edit overlay under a stream stack top, or null.
io_diff* biff_stream_diff(brm_io* io);
