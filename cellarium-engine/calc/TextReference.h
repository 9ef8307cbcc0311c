// Cell and range references in A1 text: recognising one at the start of a text (with an optional
// sheet or sheet-range prefix) and printing positions and ranges.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/ParserWorkbook.h"
#include "platform/core/ResultCodes.h"

enum xls_reference_kind : int32_t {
  xls_reference_no_sheet = 0,
  xls_reference_deleted_sheet = 1,
  xls_reference_one_sheet = 2,
  xls_reference_sheet_range = 3,
};

constexpr uint8_t XLS_REF_CELL_ERROR = 0x01;  // the cell is written "#REF!"
constexpr uint8_t XLS_REF_COLUMN_RELATIVE = 0x02;
constexpr uint8_t XLS_REF_ROW_RELATIVE = 0x04;
constexpr uint32_t kXlsSheetNameMax = 31;

struct xls_reference_sheet {
  int32_t name_length;  // 0 once the name resolved
  uint16_t* name;       // owned copy (new[]) of a name that did not resolve
  int32_t sheet_index;
};

struct xls_reference_cell {
  uint16_t row;
  uint8_t column;
  uint8_t flags;
};

struct xls_reference {
  int32_t kind;  // xls_reference_kind
  xls_reference_sheet first_sheet;
  xls_reference_sheet second_sheet;
  xls_reference_cell first;
  uint8_t range;  // bit 0: a second cell follows
  xls_reference_cell second;
};

struct xls_urange {
  xls_apos first;
  xls_apos second;
};

// length -1: up to the terminator. consumed: the characters of the reference, or of a recognised
// sheet prefix when is_reference is false. generalErrMemoryError when a name copy cannot be made.
BrmResult xls_parse_reference(const xls_parser_workbook* file, const uint16_t* text, int32_t length,
                              int32_t* consumed, bool* is_reference, xls_reference* ref);
void xls_free_reference(xls_reference* ref);

int32_t cel_num_reference_rows(const xls_reference* ref);
int32_t cel_num_reference_cols(const xls_reference* ref);

// Column letters and row number, terminated; returns the characters (text holds 8 units).
int xls_printf_apos(uint16_t* text, xls_apos apos);
// "A1:B2", "3:5" for whole rows, "A:C" for whole columns; not terminated (text holds 16 units).
int xls_printf_range(uint16_t* text, xls_urange range);
// A rectangle as by xls_printf_range, terminated.
int xls_get_sort_range_string(const cell_rect_t* rect, uint16_t* text);
