// Picture formats for telephone numbers and codes: the whole number's digits poured into the '0'
// and '#' positions from the right, the picture's punctuation kept, no digit ever lost.
#include <cmath>
#include <vector>

#include "cellarium-engine/format/FormatPrinting.h"
#include "cellarium-engine/util/TextPrint.h"

namespace {

// The point and the comma are not in the list, so "0.00" and "#,##0" are left to the section
// printer.
bool IsPictureChar(uint16_t c) {
  switch (c) {
    case ' ': case '$': case '(': case ')': case '+': case '-': case '/': case ':':
      return true;
    default:
      return false;
  }
}

struct Item {
  uint16_t c;
  bool placeholder;
};

// The first section as items; false when it holds anything a picture may not.
bool PictureItems(const uint16_t* format, std::vector<Item>* items) {
  // Both flags are needed: "000" has digits but no punctuation and is therefore no picture, while
  // "000-0000" is one.
  bool picture = false;
  bool digits = false;
  // Stops at the first ';', so later sections are not looked at.
  for (uint32_t i = 0; format != nullptr && format[i] != 0 && format[i] != ';'; ++i) {
    const uint16_t c = format[i];
    if (c == '0' || c == '#') {
      digits = true;
      items->push_back({c, true});
    } else if (IsPictureChar(c)) {
      picture = true;
      items->push_back({c, false});
    } else if (c == '\\' && format[i + 1] != 0) {
      picture = true;
      // The escaped character is taken as it is, even '0' or '#', and does not become a
      // placeholder.
      items->push_back({format[++i], false});
    } else {
      return false;
    }
  }
  return picture && digits;
}

}  // namespace

bool IsPictureFormat(const uint16_t* format) {
  std::vector<Item> items;
  return PictureItems(format, &items);
}

bool PrintPicture(FormatWriter* w, const uint16_t* format, double value) {
  std::vector<Item> items;
  if (!PictureItems(format, &items)) return false;
  // Cuts towards zero without rounding, so 12.9 prints the digits of 12.
  const double whole = std::trunc(value);
  // The bound lies just under 2^63, which keeps the cast to int64_t defined.
  if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18) return false;
  char digits[24];
  const int count = brm_printf_int64(digits, static_cast<int64_t>(std::fabs(whole)));
  // Finds the placeholder that has to take the digits left over when the number is longer than the
  // picture.
  size_t leftmost = items.size();
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].placeholder) {
      leftmost = k;
      break;
    }
  }
  // Filled from the right and written out backwards at the end. "000-0000" turns 5551234 into
  // 555-1234, and 15551234 into 1555-1234 because the leftmost placeholder takes the extra 1.
  std::vector<uint16_t> reversed;
  int next = count - 1;
  for (size_t k = items.size(); k-- > 0;) {
    const Item& item = items[k];
    if (!item.placeholder) {
      reversed.push_back(item.c);
    } else if (next >= 0) {
      reversed.push_back(static_cast<uint16_t>(digits[next--]));
    } else if (item.c == '0') {
      // With the digits used up, '0' prints a zero and '#' prints nothing.
      reversed.push_back('0');
    }
    if (k == leftmost) {
      while (next >= 0) reversed.push_back(static_cast<uint16_t>(digits[next--]));
    }
  }
  // Tests the cut value, so -0.4 prints without a minus.
  if (whole < 0) w->Put('-');
  for (size_t k = reversed.size(); k-- > 0;) w->Put(reversed[k]);
  return true;
}
