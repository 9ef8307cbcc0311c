// Turning the relative parts of cell references into absolute positions against a base cell.
#include <utility>

#include "cellarium-engine/calc/ExprTree.h"

namespace {

constexpr int64_t kColumns = 256;
constexpr int64_t kRows = 65536;

static_assert((kColumns & (kColumns - 1)) == 0 && (kRows & (kRows - 1)) == 0,
              "the sheet's extents are powers of two");

// (offset + base) taken into 0 .. modulus - 1; the sum is formed in 64 bits so no input overflows.
// The modulus is a power of two, so its low bits are that remainder for negative sums too (two's
// complement), without a division: every formula's every reference comes through here.
int32_t Wrap(int32_t offset, int32_t base, int64_t modulus) {
  return static_cast<int32_t>((static_cast<int64_t>(offset) + base) & (modulus - 1));
}

void OrderPair(int32_t* low, int32_t* high) {
  if (*low > *high) {
    std::swap(*low, *high);
  }
}

}  // namespace

void expr_abs_pos(cell_t* cell, const xls_cell_ref_t* ref, const cell_t* base) {
  cell->column = ref->column_relative != 0 ? Wrap(ref->column, base->column, kColumns) : ref->column;
  cell->row = ref->row_relative != 0 ? Wrap(ref->row, base->row, kRows) : ref->row;
}

void expr_abs_pos(const xls_cell_ref_t* ref, xls_apos base, xls_apos* apos) {
  const uint32_t column = ref->column_relative != 0 ? static_cast<uint32_t>(ref->column) + base.column
                                                    : static_cast<uint32_t>(ref->column);
  const uint32_t row =
      ref->row_relative != 0 ? static_cast<uint32_t>(ref->row) + base.row : static_cast<uint32_t>(ref->row);
  apos->column = static_cast<uint8_t>(column);
  apos->row = static_cast<uint16_t>(row);
}

void expr_aps_pos_sheet(xls_apos_sheet* out, const xls_cell_ref_t* ref, const xls_apos_sheet* base) {
  out->sheet = ref->sheet != nullptr ? ref->sheet : base->sheet;
  expr_abs_pos(ref, base->pos, &out->pos);
}

void expr_normalize_range(const xls_range_ref_t* range, int32_t base_column, int32_t base_row, int32_t* first_row,
                          int32_t* last_row, int32_t* first_column, int32_t* last_column) {
  const cell_t base{base_row, base_column};
  cell_t first;
  cell_t second;
  expr_abs_pos(&first, &range->first, &base);
  expr_abs_pos(&second, &range->second, &base);
  *first_row = first.row;
  *last_row = second.row;
  *first_column = first.column;
  *last_column = second.column;
  OrderPair(first_row, last_row);
  OrderPair(first_column, last_column);
}

void expr_ref_normalize(cell_rect_t* rect) {
  OrderPair(&rect->first_row, &rect->last_row);
  OrderPair(&rect->first_column, &rect->last_column);
}

void xls_range_ref_t::expr_range_abs_rect(xls_sheet_t* current_sheet, const cell_t& base, xls_sheet_t** first_sheet,
                                          xls_sheet_t** last_sheet, cell_rect_t* rect) const {
  *first_sheet = first.sheet != nullptr ? first.sheet : current_sheet;
  *last_sheet = second.sheet != nullptr ? second.sheet : *first_sheet;
  expr_normalize_range(this, base.column, base.row, &rect->first_row, &rect->last_row, &rect->first_column,
                       &rect->last_column);
}
