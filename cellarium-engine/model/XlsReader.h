// Reading the workbook stream into the model: the globals substream, then each sheet's substream
// with its cells. Every record is read whole into the workbook's record buffer and decoded through
// one bounds-checked cursor; a damaged record gives a result code, never a read past its body.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/FormulaLinks.h"
#include "cellarium-engine/model/XlsModel.h"

namespace cell_table {
class TableLayout;
}

// The globals or a sheet substream is not what the reader expects (wrong substream type, a built-in
// name of the wrong length, a body over the record limit).
constexpr BrmResult kXlsErrBadSubstream = 0x07371752;

enum : uint16_t {
  BIFF_PROTECT = 0x0012,
  BIFF_NOTE = 0x001C,
  BIFF_PANE = 0x0041,
  BIFF_OBJPROTECT = 0x0063,
  BIFF_WRITEPROT = 0x0086,
  BIFF_PALETTE = 0x0092,
  BIFF_STANDARDWIDTH = 0x0099,
  BIFF_USERSVIEWBEGIN = 0x01AA,
  BIFF_USERSVIEWEND = 0x01AB,
  BIFF_SCENPROTECT = 0x00DD,
  BIFF_SHEETPROTECTION = 0x0867,
};

// Reads the globals from the BOF at offset 0 of wb->stream up to their EOF. A FILEPASS on a stream
// without a decryption layer stops reading with sdmErrFileReadWritePasswordProtected; wb->encrypted
// and wb->filepass then hold what the opener needs.
BrmResult xls_read_globals(xls_file* wb);
// The advance of the digit zero in the first font's built-in face at that font's height, in twips
// (face 4 at 200 twips without fonts).
uint32_t xls_default_digit_width(const xls_file* wb);
// Reads the BOF record at offset of io into record (a whole-body record buffer) and its fields into
// bof; generalErrUnknownError unless it is a BOF of version 0x0600 with its 16-byte body. The globals
// and every sheet substream start so.
BrmResult xls_read_bof(brm_io* io, uint32_t offset, uint8_t* record, biff_bof_v8* bof);
// Reads one worksheet substream: its settings, drawings, embedded charts and cells. Sheets of other
// types are left as they are.
BrmResult xls_read_sheet(xls_file* wb, xls_sheet_t* sheet);
// Every sheet in turn; stops at the first failure.
BrmResult xls_read_sheets(xls_file* wb);
// The same, noting for each sheet in layouts (one per sheet) how its cell table is laid out, for the
// INDEX step that follows the open's read.
BrmResult xls_read_sheets_seen(xls_file* wb, cell_table::TableLayout* layouts);

// The formula reader's view of the workbook: names, EXTERNSHEET entries and shared formulas.
xls_formula_links xls_file_formula_links(xls_file* wb);
// Makes sure the EXTERNSHEET table has an entry for the sheets first to last of this workbook, so that
// a formula naming them can be written.
BrmResult xls_file_add_sheet_ref(xls_file* wb, xls_sheet_t* first, xls_sheet_t* last);
