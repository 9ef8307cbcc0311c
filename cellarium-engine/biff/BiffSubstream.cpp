/*
 * Builds, inserts, removes, copies and measures sheet substreams of a BIFF8 workbook stream. New
 * records are first laid out in the caller's buffer with BiffWriter and then inserted through the
 * stream's io_diff, while the BOF writer and the copy loop write in place. Inserting or deleting a
 * sheet edits two places, its BOUNDSHEET and the substream that record points to, and each change
 * of size goes to the shift callback straight after the edit. The caller's one buffer is reused
 * from step to step, so a record must be inserted before the next one is built. Steps already done
 * are not undone when a later one fails.
 */
#include "cellarium-engine/biff/BiffSubstream.h"

#include <cstring>

#include "cellarium-engine/biff/BiffString.h"

void biff_put_bof(BiffWriter* w, const biff_bof_v8& bof) {
  biff_put_header(w, BIFF_BOF, 16);
  w->U16(bof.version);
  w->U16(bof.type);
  w->U16(bof.build);
  w->U16(bof.year);
  w->U32(bof.history);
  w->U32(bof.lowest_version);
}

namespace {

// The worksheet substream of a new sheet; returns its size (0 when the buffer is too small).
unsigned BuildWorksheet(uint8_t* buffer, size_t capacity, uint16_t window2_flags) {
  // The offsets of these records are relied on elsewhere: BOF takes 20 bytes, so INDEX starts at
  // 20; INDEX 20, DEFAULTROWHEIGHT 8, DEFCOLWIDTH 6 and DIMENSIONS 18 put WINDOW2 at 72; WINDOW2
  // 22, SELECTION 19 and EOF 4 end at 117, which is kWorksheetSubstreamSize. Adding or resizing a
  // record means changing that constant and the offsets in insert_sheet_substream.
  BiffWriter w(buffer, capacity);
  biff_put_bof(&w, xls_default_bof(kBofWorksheet));
  biff_put_header(&w, BIFF_INDEX, 16);
  // A 16-byte body is an INDEX without DBCELL positions, and its zero row bounds describe a sheet
  // without rows.
  w.Zeros(16);
  biff_put_header(&w, BIFF_DEFAULTROWHEIGHT, 4);
  w.U16(0);
  w.U16(255);
  biff_put_header(&w, BIFF_DEFCOLWIDTH, 2);
  w.U16(8);
  biff_put_header(&w, BIFF_DIMENSIONS, 14);
  w.Zeros(14);
  // The length is written ahead of the body, so the fields below must add up to it: 2 + 2 + 2 + 4
  // + 8 = 18.
  biff_put_header(&w, BIFF_WINDOW2, 18);
  w.U16(window2_flags);
  w.U16(0);
  w.U16(0);
  w.U32(64);
  w.Zeros(8);
  biff_put_header(&w, BIFF_SELECTION, 15);
  w.U8(3);
  w.Zeros(6);
  w.U16(1);
  w.Zeros(6);
  biff_put_header(&w, BIFF_EOF, 0);
  return w.ok() ? static_cast<unsigned>(w.pos()) : 0;
}

unsigned BuildChart(uint8_t* buffer, size_t capacity) {
  BiffWriter w(buffer, capacity);
  biff_put_bof(&w, xls_default_bof(kBofChart));
  biff_put_header(&w, BIFF_EOF, 0);
  return w.ok() ? static_cast<unsigned>(w.pos()) : 0;
}

// BOUNDSHEET with the name cut to 255 characters; returns the record size.
unsigned BuildBoundsheet(uint8_t* buffer, uint32_t sheet_position, const uint16_t* name, unsigned name_length,
                         uint8_t sheet_type) {
  BiffWriter w = biff_record_writer(buffer);
  w.U32(sheet_position);
  w.U8(0);
  w.U8(sheet_type);
  if (!w.ok()) return 0;
  // The string follows the six fixed bytes, and a null name is written as an empty string whatever
  // name_length says.
  unsigned size = xls_STRING_write(buffer + kBiffHeaderSize + 6, kBiffMaxBody - 6, true, name, name ? name_length : 0);
  if (size == 0) return 0;
  // The header comes last because the body length depends on the encoded name. Six characters
  // below 256 take 8 bytes, giving a body of 14 and a record of 18.
  biff_set_record_header(buffer, BIFF_BOUNDSHEET, static_cast<uint16_t>(size + 6));
  return kBiffHeaderSize + size + 6;
}

// Without a callback the edit simply goes on; an error from the callback ends the calling
// operation.
BrmResult Report(xls_shift_callback shift, void* context, uint32_t position, int32_t delta) {
  return shift ? shift(context, position, delta) : NO_ERROR;
}

}  // namespace

biff_bof_v8 xls_default_bof(uint16_t type) {
  // Chart substreams carry their own build and history values; every other type shares the second
  // set and is passed through unchecked.
  if (type == kBofChart) return biff_bof_v8{0x0600, kBofChart, 6590, 1997, 0x0000C0C9, 0x00000306};
  return biff_bof_v8{0x0600, type, 10101, 1997, 0x000080C1, 0x00000206};
}

BrmResult xls_write_BOF_v8(const biff_bof_v8* bof, uint8_t* buffer, brm_io* io, uint32_t* position) {
  if (!bof || !buffer || !position) return generalErrNULLPointer;
  BiffWriter w(buffer, kBiffRecordBufferSize);
  biff_put_bof(&w, *bof);
  BrmResult rc = io_write_exact(io, buffer, 6, *position);
  if (rc == NO_ERROR) rc = io_write_exact(io, buffer + 6, 14, *position + 6);
  // The position moves only when both adjoining writes succeeded.
  if (rc == NO_ERROR) *position += 20;
  return rc;
}

BrmResult insert_sheet_substream(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t position,
                                 uint16_t window2_flags, uint32_t* length, uint32_t* index_position,
                                 uint32_t* window2_position, uint8_t kind) {
  if (!buffer || !length) return generalErrNULLPointer;
  *length = 0;
  if (index_position) *index_position = 0;
  if (window2_position) *window2_position = 0;
  unsigned size = 0;
  if (kind == kSheetKindWorksheet) size = BuildWorksheet(buffer, kBiffRecordBufferSize, window2_flags);
  else if (kind == kSheetKindChart) size = BuildChart(buffer, kBiffRecordBufferSize);
  else return NO_ERROR;
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  uint32_t cursor = position;
  BrmResult rc = insert_at_cursor(diff, buffer, size, &cursor);
  if (rc != NO_ERROR) return rc;
  *length = size;
  // A chart substream has neither INDEX nor WINDOW2, so both positions stay 0 for it.
  if (kind == kSheetKindWorksheet) {
    if (index_position) *index_position = position + 20;
    if (window2_position) *window2_position = position + 72;
  }
  return NO_ERROR;
}

BrmResult xls_insert_worksheet(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t boundsheet_position,
                               uint32_t sheet_position, uint32_t* bof_position, uint32_t* index_position,
                               uint32_t* window2_position, const uint16_t* name, unsigned name_length,
                               xls_shift_callback shift, void* context, uint8_t sheet_type) {
  if (!buffer || !bof_position) return generalErrNULLPointer;
  if (sheet_type != kSheetKindWorksheet && sheet_type != kSheetKindChart) return generalErrInvalidParameter;
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  // Built with position 0 at first, because the real one depends on the size of this very record.
  unsigned record_size = BuildBoundsheet(buffer, 0, name, name_length, sheet_type);
  if (record_size == 0 || sheet_position < boundsheet_position) return kBiffErrDamaged;
  // The BOUNDSHEET goes in at or before sheet_position and pushes the substream back by its own
  // size: with sheet_position 5000 and an 18-byte record the BOF lands at 5018.
  uint32_t bof = sheet_position + record_size;
  BiffWriter w = biff_record_writer(buffer);
  w.U32(bof);
  uint32_t cursor = boundsheet_position;
  BrmResult rc = insert_at_cursor(diff, buffer, record_size, &cursor);
  if (rc == NO_ERROR) rc = Report(shift, context, boundsheet_position, static_cast<int32_t>(record_size));
  if (rc != NO_ERROR) return rc;
  *bof_position = bof;
  uint32_t length = 0;
  rc = insert_sheet_substream(pool, io, buffer, bof, kWindow2Plain, &length, index_position, window2_position,
                              sheet_type);
  if (rc != NO_ERROR) return rc;
  return Report(shift, context, bof, static_cast<int32_t>(length));
}

BrmResult xls_insert_worksheet(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t boundsheet_position,
                               uint32_t sheet_position, uint32_t* bof_position, uint32_t* index_position,
                               uint32_t* window2_position, const uint16_t* name, unsigned name_length,
                               xls_shift_callback shift, void* context) {
  return xls_insert_worksheet(pool, io, buffer, boundsheet_position, sheet_position, bof_position, index_position,
                              window2_position, name, name_length, shift, context, kSheetKindWorksheet);
}

namespace {

// The end of the substream at bof: nested BOF/EOF pairs are stepped over.
BrmResult SubstreamEnd(brm_io* io, uint32_t bof, uint32_t* end) {
  unsigned size = io->get_size ? io->get_size(io->context) : 0;
  uint32_t pos = bof;
  unsigned level = 0;
  do {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    // Insisting on a BOF first also makes level at least 1 before any EOF is counted, so it cannot
    // drop below zero. A sheet with one embedded chart runs through levels 1, 2, 1, 0.
    if (pos == bof && opcode != BIFF_BOF) return kBiffErrDamaged;
    if (opcode == BIFF_BOF) ++level;
    if (opcode == BIFF_EOF) --level;
    if (size - pos < kBiffHeaderSize + length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + length;
  } while (level > 0);
  *end = pos;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_delete_worksheet(const xls_pool*, brm_io* io, uint32_t boundsheet_position, xls_shift_callback shift,
                               void* context) {
  io_diff* diff = biff_stream_diff(io);
  if (!diff) return generalErrInvalidParameter;
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, boundsheet_position, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_BOUNDSHEET || length < 4) return kBiffErrDamaged;
  uint32_t bof = 0;
  if ((rc = io_read_le32(io, boundsheet_position + kBiffHeaderSize, &bof)) != NO_ERROR) return rc;
  uint32_t record_end = boundsheet_position + kBiffHeaderSize + length;
  // The substream must lie behind its BOUNDSHEET, since the removals below depend on that order.
  if (bof < record_end) return kBiffErrDamaged;
  uint32_t end = 0;
  if ((rc = SubstreamEnd(io, bof, &end)) != NO_ERROR) return rc;
  // The later range goes first, so boundsheet_position and record_end stay valid for the second
  // removal. For a record at 1000 to 1018 and a substream at 5018 to 5135 the reports are (5135,
  // -117) and (1018, -18).
  if ((rc = remove_bytes(diff, bof, end - bof)) != NO_ERROR) return rc;
  if ((rc = Report(shift, context, end, -static_cast<int32_t>(end - bof))) != NO_ERROR) return rc;
  if ((rc = remove_bytes(diff, boundsheet_position, record_end - boundsheet_position)) != NO_ERROR) return rc;
  return Report(shift, context, record_end, -static_cast<int32_t>(record_end - boundsheet_position));
}

BrmResult xls_copy_until_EOF(const xls_pool*, brm_io* source, uint32_t* source_position, uint8_t* buffer,
                             brm_io* target, uint32_t* target_position) {
  if (!source_position || !buffer || !target_position) return generalErrNULLPointer;
  for (;;) {
    BrmResult rc = cel_read_record(source, *source_position, buffer, kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    uint16_t opcode = biff_record_opcode(buffer);
    unsigned size = kBiffHeaderSize + biff_record_length(buffer);
    // A BOF is written in two adjoining parts, its header with the first four body bytes and then
    // the rest; the bytes in the target are the same as with one write.
    if (opcode == BIFF_BOF && size > 8) {
      rc = io_write_exact(target, buffer, 8, *target_position);
      if (rc == NO_ERROR) rc = io_write_exact(target, buffer + 8, size - 8, *target_position + 8);
    } else {
      rc = io_write_exact(target, buffer, size, *target_position);
    }
    if (rc != NO_ERROR) return rc;
    *source_position += size;
    *target_position += size;
    // Nesting is not counted, unlike in SubstreamEnd: the EOF of an embedded chart ends the copy
    // too. After a failure both positions still point at the record that was not copied.
    if (opcode == BIFF_EOF) return NO_ERROR;
  }
}

BrmResult skip_substream(brm_io* io, uint32_t bof_position, uint32_t bof_size, uint32_t* length) {
  if (!io || !length) return generalErrNULLPointer;
  unsigned size = io->get_size ? io->get_size(io->context) : 0;
  // Compared by subtraction so that a large bof_size cannot overflow the sum.
  if (bof_position > size || size - bof_position < bof_size) return kBiffErrDamaged;
  // The BOF is stepped over by the given size without being read. For a new chart sheet with
  // bof_size 20 only the 4-byte EOF follows, and the length is 24.
  uint32_t pos = bof_position + bof_size;
  for (;;) {
    uint16_t opcode = 0, record_length = 0;
    BrmResult rc = cel_read_header(io, pos, &opcode, &record_length);
    if (rc != NO_ERROR) return rc;
    if (size - pos < kBiffHeaderSize + record_length) return kBiffErrDamaged;
    pos += kBiffHeaderSize + record_length;
    if (opcode == BIFF_EOF) break;
  }
  *length = pos - bof_position;
  return NO_ERROR;
}
