// Sheet names made unique, a new sheet inserted into a binary workbook's stream and model, and the
// active sheet, which is WINDOW1's index and each sheet's WINDOW2 "selected" bit.
#include "cellarium-engine/model/XlsSheets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// A sheet name holds at most 31 units. Cutting a long prefix at 29 leaves two places for the
// number: a 31-unit prefix loses its last two units to "12", while "Sheet" is kept whole.
constexpr unsigned kNameUnits = 31;
constexpr unsigned kNumberAt = 29;
// Offsets from the start of the record, header included, so they can be added straight to
// window1_offset and window2_offset.
constexpr uint32_t kWindow1ActiveSheet = kBiffHeaderSize + 10;
constexpr uint32_t kWindow2Options = kBiffHeaderSize;
constexpr uint16_t kWindow2Selected = 0x0200;

const uint16_t kSheetPrefix[] = {'S', 'h', 'e', 'e', 't', 0};
const uint16_t kChartPrefix[] = {'C', 'h', 'a', 'r', 't', 0};

// The sheet's type and the type in its BOF number the kinds differently and in another order: 1
// becomes 0x40 and 2 becomes 0x20.
uint16_t BofType(uint8_t sheet_type) {
  switch (sheet_type) {
    case 0: return 0x10;
    case 1: return 0x40;
    case 2: return 0x20;
    default: return 6;
  }
}

BrmResult ReadActiveIndex(xls_file* wb, uint16_t* index) {
  if (wb->window1_offset == 0) return kBiffErrDamaged;
  return io_read_le16(wb->stream, wb->window1_offset + kWindow1ActiveSheet, index);
}

// Changes the model's copy and then the record, touching just the one bit: deselecting turns
// 0x06B6 into 0x04B6. A sheet without a WINDOW2 record changes in the model alone.
BrmResult SetSelected(xls_sheet_t* sheet, bool selected) {
  uint16_t& options = sheet->window2[0];
  options = static_cast<uint16_t>(selected ? options | kWindow2Selected : options & ~kWindow2Selected);
  if (sheet->window2_offset == 0) return NO_ERROR;
  return io_write_le16(sheet->workbook->stream, sheet->window2_offset + kWindow2Options, options);
}

// Where a sheet appended after the last one goes: its BOUNDSHEET after the last BOUNDSHEET, its
// substream at the end of the stream.
BrmResult AppendPositions(xls_file* wb, uint32_t* boundsheet, uint32_t* substream) {
  const xls_sheet_t* last = nullptr;
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    // Sheets without a BOUNDSHEET offset are passed over, so the last one that has a record
    // decides.
    if (wb->sheets[i]->boundsheet_offset != 0) last = wb->sheets[i];
  }
  if (last == nullptr) return kBiffErrDamaged;
  uint16_t opcode = 0, length = 0;
  // The header is read because a BOUNDSHEET's length varies with its name. A record at 600 with a
  // 4-byte header and a body of 14 puts the next one at 618.
  BrmResult rc = cel_read_header(wb->stream, last->boundsheet_offset, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_BOUNDSHEET) return kBiffErrDamaged;
  *boundsheet = last->boundsheet_offset + kBiffHeaderSize + length;
  *substream = wb->stream->get_size(wb->stream->context);
  return NO_ERROR;
}

// Brings the model's WINDOW2 words in line with the record in the stream. SetSelected later writes
// the first word back whole, so stale words would overwrite the record's other options.
BrmResult ReadWindow2(xls_sheet_t* sheet) {
  if (sheet->window2_offset == 0) return NO_ERROR;
  uint8_t record[kBiffRecordBufferSize];
  BrmResult rc = cel_read_record(sheet->workbook->stream, sheet->window2_offset, record, kBiffWholeBody);
  if (rc != NO_ERROR) return rc;
  BiffCursor c = biff_record_body(record);
  for (uint16_t& word : sheet->window2) word = c.U16();
  sheet->window2_extra = c.U32();
  return NO_ERROR;
}

// Moves the last sheet of the table to index i.
void MoveLastTo(xls_file* wb, uint32_t i) {
  // Shifts the sheets from i onwards one place right: A B C D N with i = 1 becomes A N B C D. With
  // i at the last place nothing moves.
  xls_sheet_t** sheets = wb->sheets;
  const uint32_t last = wb->sheet_info.count - 1;
  xls_sheet_t* moved = sheets[last];
  for (uint32_t k = last; k > i; --k) sheets[k] = sheets[k - 1];
  sheets[i] = moved;
}

}  // namespace

// Tries prefix1, prefix2 and so on until a name is free: with Sheet1 and Sheet3 taken, the result
// is Sheet2. The name is a new allocation that the caller releases with std::free, and it stays
// null on failure.
BrmResult xls_autogen_name(xls_file* wb, uint16_t** name, const uint16_t* prefix) {
  if (wb == nullptr || name == nullptr) return generalErrNULLPointer;
  *name = nullptr;
  if (prefix == nullptr) prefix = kSheetPrefix;
  uint16_t buffer[kNameUnits + 1] = {};
  uint32_t length = 0;
  while (length < kNameUnits && prefix[length] != 0) {
    buffer[length] = prefix[length];
    ++length;
  }
  const uint32_t at = std::min<uint32_t>(length, kNumberAt);
  std::vector<const uint16_t*> taken;
  for (uint32_t i = 0; i < xls_sheet_count(wb); ++i) {
    const uint16_t* taken_name = xls_sheet_name(wb, i);
    if (taken_name != nullptr) taken.push_back(taken_name);
  }
  // Sorting and searching must use this same comparison, as binary_search relies on the order it
  // produced.
  auto less = [](const uint16_t* a, const uint16_t* b) { return ucs2_cmpi(a, b) < 0; };
  std::sort(taken.begin(), taken.end(), less);
  // The loop ends when n wraps to 0 after its largest value; ten digits and a terminator fit in
  // the buffer.
  for (uint32_t n = 1; n != 0; ++n) {
    char digits[12];
    const int count = std::snprintf(digits, sizeof digits, "%u", n);
    uint32_t end = at;
    for (int k = 0; k < count && end < kNameUnits; ++k) buffer[end++] = static_cast<uint16_t>(digits[k]);
    buffer[end] = 0;
    if (!std::binary_search(taken.begin(), taken.end(), static_cast<const uint16_t*>(buffer), less)) {
      *name = ucs2_dup(buffer);
      return *name != nullptr ? NO_ERROR : generalErrMemoryError;
    }
  }
  return kBiffErrDamaged;
}

// The name and the insertion point are settled first, then the model gets a sheet, then the stream
// gets its records, and last the model's sheet is filled from them. *out is set only when every
// step succeeded.
BrmResult xls_binary_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                                     const xls_locale*) {
  if (wb == nullptr || out == nullptr || wb->stream == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  current_wb_scope scope(wb);
  uint16_t* name = nullptr;
  BrmResult rc = xls_autogen_name(wb, &name, type == kSheetKindChart ? kChartPrefix : kSheetPrefix);
  if (rc != NO_ERROR) return rc;
  uint32_t index = wb->sheet_info.count;
  uint32_t boundsheet = 0, substream = 0;
  if (before != nullptr) {
    const int32_t found = xls_sheet_index(wb, before);
    if (found < 0) rc = generalErrInvalidParameter;
    index = static_cast<uint32_t>(found);
    // The new records go in at the offsets of the sheet they precede, pushing that sheet's own
    // records back.
    boundsheet = before->boundsheet_offset;
    substream = before->bof_offset;
    uint16_t active = 0;
    if (rc == NO_ERROR) rc = ReadActiveIndex(wb, &active);
    // The sheet that was active stays active; an active sheet further right keeps its index.
    if (rc == NO_ERROR && active == index) ++active;
    if (rc == NO_ERROR) rc = io_write_le16(wb->stream, wb->window1_offset + kWindow1ActiveSheet, active);
  } else {
    rc = AppendPositions(wb, &boundsheet, &substream);
  }
  xls_sheet_t* sheet = nullptr;
  if (rc == NO_ERROR) rc = xls_file_add_sheet(wb, &sheet);
  // From here on the name is released by the single call near the end; this early exit needs its
  // own.
  if (rc != NO_ERROR) {
    std::free(name);
    return rc;
  }
  sheet->type = type;
  sheet->bof = xls_default_bof(BofType(type));
  // The new sheet's positions are set once the insertion has moved everything else.
  uint32_t bof = 0, index_at = 0, window2 = 0;
  rc = xls_insert_worksheet(&wb->pool, wb->stream, wb->record1, boundsheet, substream, &bof, &index_at, &window2, name,
                            ucs2_len(name), xls_shift_stream_positions, wb, type);
  if (rc == NO_ERROR) {
    sheet->bof_offset = bof;
    sheet->index_offset = index_at;
    sheet->window2_offset = window2;
    sheet->boundsheet_offset = boundsheet;
    // In a BOUNDSHEET body the name follows six bytes: the 32-bit position of the substream and
    // two bytes of options.
    sheet->name_offset = boundsheet + kBiffHeaderSize + 6;
    // Relies on the new sheet still being last in the table. When appending, index is the old
    // count, which is that very place, and nothing moves.
    MoveLastTo(wb, index);
    // Needs the window2_offset set just above; with 0 it would read nothing.
    rc = ReadWindow2(sheet);
  }
  if (rc == NO_ERROR && type == kSheetKindWorksheet) rc = xls_reload_row_heights(sheet);
  if (rc == NO_ERROR) rc = xls_set_sheet_name(sheet, name);
  std::free(name);
  if (rc == NO_ERROR) *out = sheet;
  return rc;
}

xls_sheet_t* xls_binary_get_active_sheet(xls_file* wb) {
  if (wb == nullptr) return nullptr;
  // The cached sheet is used and stored only while the flag is set; otherwise WINDOW1 is read on
  // each call.
  if ((wb->drawing_flags & kDrawingCacheEnabled) != 0 && wb->cached_active_sheet != nullptr) {
    return wb->cached_active_sheet;
  }
  uint16_t index = 0;
  // An index beyond the table gives null, the same answer as a missing WINDOW1.
  if (ReadActiveIndex(wb, &index) != NO_ERROR || index >= wb->sheet_info.count) return nullptr;
  xls_sheet_t* sheet = wb->sheets[index];
  if ((wb->drawing_flags & kDrawingCacheEnabled) != 0) wb->cached_active_sheet = sheet;
  return sheet;
}

BrmResult xls_binary_set_active_sheet(xls_file* wb, xls_sheet_t* sheet) {
  if (wb == nullptr || sheet == nullptr) return generalErrNULLPointer;
  const int32_t index = xls_sheet_index(wb, sheet);
  if (index < 0) return generalErrInvalidParameter;
  // Asked before WINDOW1 is rewritten, as afterwards the index would already name the new sheet.
  xls_sheet_t* old = xls_binary_get_active_sheet(wb);
  // Only the sheet that was active loses its bit; any other selected sheet keeps its own.
  BrmResult rc = old != nullptr && old != sheet ? SetSelected(old, false) : NO_ERROR;
  if (rc == NO_ERROR) rc = SetSelected(sheet, true);
  if (rc == NO_ERROR && wb->window1_offset == 0) rc = kBiffErrDamaged;
  if (rc == NO_ERROR) {
    rc = io_write_le16(wb->stream, wb->window1_offset + kWindow1ActiveSheet, static_cast<uint16_t>(index));
  }
  // Dropped on failure too, so the next query goes back to WINDOW1 and does not trust a sheet
  // remembered from before.
  wb->cached_active_sheet = nullptr;
  return rc;
}
