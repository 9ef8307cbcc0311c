/*
 * Converts between stored row and column sizes and the sizes the view uses. The functions work on
 * the values passed in and touch no sheet, so callers supply the defaults and the digit width.
 */
#include "cellarium-engine/cells/RowColumnUnits.h"

namespace {

// Rounds down: 2304 at a digit width of 110 is 253440 / 256 = 990 twips.
uint32_t WidthTwips(uint32_t width, uint32_t digit_width) { return (width * digit_width) >> 8; }

}  // namespace

uint32_t xls_row_effective_height(const biff_row_v2& row, bool missing, uint16_t default_height) {
  if (missing) return default_height;
  // Tested before the default flag, so a hidden row is 0 high even when it has the default height.
  if ((row.options & kRowHidden) != 0) return 0;
  if ((row.height & kRowHeightDefaultFlag) != 0) return default_height;
  return row.height;
}

void xls_row_apply_height(biff_row_v2* row, uint32_t height, bool custom) {
  // Asking for the default clears the custom option, whatever custom says.
  if (height == kRowHeightDefaultFlag) {
    row->height = kRowHeightDefaultFlag;
    row->options = static_cast<uint16_t>(row->options & ~kRowCustomHeight);
    return;
  }
  row->height = static_cast<uint16_t>(height > 0xFFFF ? 0xFFFF : height);
  row->options = static_cast<uint16_t>(custom ? row->options | kRowCustomHeight : row->options & ~kRowCustomHeight);
}

uint32_t xls_column_width_twips(uint16_t width, uint16_t options, bool set, uint16_t default_width,
                                uint32_t digit_width) {
  if (set && (options & kColumnHidden) != 0) return 0;
  // A set entry with a width of 0 to 3 falls through to the default width.
  if (set && width >= kColumnSmallestWidth) return WidthTwips(width, digit_width);
  return WidthTwips(default_width, digit_width);
}

uint16_t xls_column_width_from_twips(uint32_t twips, uint32_t digit_width) {
  if (digit_width == 0) return 0;
  // Rounded up, so that a width read in twips and set again gives the same stored width back.
  const uint64_t width = (uint64_t{twips} * 256 + digit_width - 1) / digit_width;
  return static_cast<uint16_t>(width > 0xFFFF ? 0xFFFF : width);
}
