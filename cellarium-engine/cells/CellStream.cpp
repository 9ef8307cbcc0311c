/*
 * Reads and writes a sheet's ROW records through the workbook's pool and buffers, and corrects
 * remembered stream offsets once bytes have been inserted or removed. xls_sheet_write_row hands
 * xls_shift_stream_positions to the row writer as its callback, with the workbook as context. The
 * callback moves the workbook's own offsets first, then those of each sheet. BOF and DBCELL
 * positions are also stored inside the stream, so ShiftSheet patches those records after moving
 * the offsets that locate them. The one-row cache sits in the workbook, and a row write drops it.
 */
#include "cellarium-engine/cells/CellStream.h"

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/cells/RowsColumns.h"

namespace {

// The positions start after 16 body bytes and take four bytes each, so a 24-byte body holds two.
constexpr uint32_t kIndexDbcellsOffset = 16;

// The test is inclusive because bytes inserted at a record's start push that record along. With
// position 400 and delta -20, an offset of 500 becomes 480 and 399 stays. The 64-bit sum keeps a
// negative delta signed.
void Shift(uint32_t* p, uint32_t position, int32_t delta) {
  if (*p >= position) *p = static_cast<uint32_t>(static_cast<int64_t>(*p) + delta);
}

// Moves the INDEX record's DBCELL positions with the bytes that moved.
BrmResult ShiftIndexRecord(xls_file* wb, uint32_t index_position, uint32_t position, int32_t delta) {
  // Not the workbook's record buffers: the writer that reports the shift may still hold them.
  uint8_t record[kBiffRecordBufferSize];
  BrmResult rc = cel_read_record(wb->stream, index_position, record, kBiffWholeBody);
  if (rc != 0) return rc;
  if (biff_record_opcode(record) != BIFF_INDEX) return generalErrUnknownError;
  const uint16_t length = biff_record_length(record);
  if (length < kIndexDbcellsOffset) return generalErrUnknownError;
  uint8_t* body = record + kBiffHeaderSize;
  // A tail shorter than four bytes is left as it is: with length 22 only the position at 16 is
  // changed.
  for (uint32_t at = kIndexDbcellsOffset; at + 4 <= length; at += 4) {
    uint32_t dbcell = uint32_t{body[at]} | uint32_t{body[at + 1]} << 8 | uint32_t{body[at + 2]} << 16 |
                      uint32_t{body[at + 3]} << 24;
    Shift(&dbcell, position, delta);
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(dbcell >> (8 * i));
  }
  // The record keeps its length, so this write causes no further shift.
  return cel_write_record(wb->stream, index_position, record);
}

// The new BOF position goes into the sheet's BOUNDSHEET record, and only into one.
BrmResult WriteBofPosition(xls_file* wb, const xls_sheet_t* sheet) {
  if (sheet->boundsheet_offset == 0) return 0;  // a sheet not yet in the stream
  uint16_t opcode = 0;
  uint16_t length = 0;
  const BrmResult rc = cel_read_header(wb->stream, sheet->boundsheet_offset, &opcode, &length);
  if (rc != 0) return rc;
  // Checking the header first keeps a wrong offset from overwriting four bytes of some other
  // record.
  if (opcode != BIFF_BOUNDSHEET || length < 4) return generalErrUnknownError;
  return io_write_le32(wb->stream, sheet->boundsheet_offset + kBiffHeaderSize, sheet->bof_offset);
}

// An error does not stop the remaining offsets from moving; the first one is returned at the end.
// boundsheet_offset has to move before the BOF position is written through it.
BrmResult ShiftSheet(xls_file* wb, xls_sheet_t* sheet, uint32_t position, int32_t delta) {
  Shift(&sheet->boundsheet_offset, position, delta);
  if (sheet->stored_name_length != 0) Shift(&sheet->name_offset, position, delta);
  BrmResult first_error = 0;
  if (sheet->bof_offset >= position) {
    Shift(&sheet->bof_offset, position, delta);
    const BrmResult rc = WriteBofPosition(wb, sheet);
    if (first_error == 0) first_error = rc;
  }
  // A chart sheet has its WINDOW2 too: selecting the sheet writes there.
  Shift(&sheet->window2_offset, position, delta);
  for (uint32_t i = 0; i < sheet->chart_info.count; ++i) Shift(&sheet->charts[i], position, delta);
  // Only sheets of type 0 go on to the note and INDEX offsets.
  if (sheet->type != 0) return first_error;
  Shift(&sheet->note_offset, position, delta);
  if (sheet->index_offset > position) {
    Shift(&sheet->index_offset, position, delta);
    // Gets the offset already moved, since the record is read from where it now lies.
    const BrmResult rc = ShiftIndexRecord(wb, sheet->index_offset, position, delta);
    if (first_error == 0) first_error = rc;
  }
  return first_error;
}

}  // namespace

BrmResult xls_sheet_read_row(xls_sheet_t* sheet, uint32_t row, biff_row_v2* out, int* missing) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  // Checked before the cast to 16 bits, which would turn row 65536 into row 0.
  if (row > 0xFFFF) return generalErrUnknownError;
  xls_file* wb = sheet->workbook;
  return xls_read_ROW_v2(&wb->pool, wb->stream, sheet->index_offset, static_cast<uint16_t>(row), out, missing);
}

BrmResult xls_sheet_read_row_cached(xls_sheet_t* sheet, uint32_t row, biff_row_v2* out, int* missing) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  const bool enabled = (wb->drawing_flags & kDrawingCacheEnabled) != 0;
  if (enabled && (wb->drawing_flags & kDrawingCacheHoldsRow) != 0 && wb->cached_row_sheet == sheet &&
      wb->cached_row.row == row) {
    *out = wb->cached_row;
    if (missing != nullptr) *missing = wb->cached_row_missing;
    return 0;
  }
  int was_missing = 1;
  const BrmResult rc = xls_sheet_read_row(sheet, row, out, &was_missing);
  if (rc != 0) return rc;
  if (missing != nullptr) *missing = was_missing;
  if (enabled) {
    wb->cached_row_sheet = sheet;
    wb->cached_row = *out;
    // The cache lookup compares this number, so it is set to the requested row whatever the read
    // left there.
    wb->cached_row.row = static_cast<uint16_t>(row);
    wb->cached_row_missing = static_cast<uint8_t>(was_missing);
    wb->drawing_flags |= kDrawingCacheHoldsRow;
  }
  return 0;
}

BrmResult xls_sheet_write_row(xls_sheet_t* sheet, uint32_t row, const biff_row_v2* data) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (row > 0xFFFF) return generalErrUnknownError;
  xls_file* wb = sheet->workbook;
  // A held copy would go stale.
  wb->drawing_flags = static_cast<uint8_t>(wb->drawing_flags & ~kDrawingCacheHoldsRow);
  return xls_write_ROW_v2(&wb->pool, wb->record1, wb->record2, wb->stream, sheet->index_offset,
                          static_cast<uint16_t>(row), data, xls_shift_stream_positions, wb);
}

BrmResult xls_shift_stream_positions(void* workbook, uint32_t position, int32_t delta) {
  // A zero delta succeeds before the workbook is even looked at.
  if (delta == 0) return 0;
  auto* wb = static_cast<xls_file*>(workbook);
  if (wb == nullptr) return generalErrNULLPointer;
  for (uint32_t i = 0; i < wb->sst_seek_used && wb->sst_seek != nullptr; ++i) {
    Shift(&wb->sst_seek[i].position, position, delta);
  }
  Shift(&wb->sst_offset, position, delta);
  Shift(&wb->window1_offset, position, delta);
  for (uint32_t i = 0; i < wb->name_info.count; ++i) {
    Shift(&wb->names[i].record_offset, position, delta);
  }
  BrmResult first_error = 0;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    // One sheet's failure does not keep later sheets from being shifted.
    const BrmResult rc = ShiftSheet(wb, wb->sheets[s], position, delta);
    if (first_error == 0) first_error = rc;
  }
  return first_error;
}
