/*
 * Decides questions about names, file names and selections from the arguments alone, with no state
 * kept between calls. Sheet names are measured first and then scanned unit by unit, so the first
 * broken rule picks the result code.
 */
#include "cellarium-engine/cells/SheetChecks.h"

#include <cstring>

#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr int32_t kLastColumn = 255;
constexpr int32_t kLastRow = 65535;

bool IsForbiddenInSheetName(uint16_t unit) {
  switch (unit) {
    case '\\':
    case ':':
    case '*':
    case '/':
    case '?':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

// Only the exact ends count, in either order: 0 to 255 and 255 to 0 both span a row, 0 to 254 does
// not.
bool SpansWhole(int32_t first, int32_t last, int32_t end) {
  return (first == 0 && last == end) || (first == end && last == 0);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const char* name, size_t length, const char* suffix) {
  const size_t suffix_length = std::strlen(suffix);
  // Equal lengths fail too, which refuses a bare ".xls" and keeps tail from starting before name.
  if (length <= suffix_length) return false;
  const char* tail = name + length - suffix_length;
  for (size_t i = 0; i < suffix_length; ++i) {
    if (AsciiLower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

BrmResult xls_check_sheet_name(const uint16_t* name, int32_t length) {
  // A null name counts as zero units, so it is reported as blank whatever length was passed.
  const uint32_t units = name == nullptr ? 0 : length < 0 ? ucs2_len(name) : static_cast<uint32_t>(length);
  if (units == 0) return sdmErrSheetNameMustNotBeBlank;
  if (units > kXlsSheetNameMaxLength) return sdmErrSheetNameLongerThan31Chars;
  // An apostrophe is refused only at the two ends; inside a name it passes.
  if (name[0] == '\'' || name[units - 1] == '\'') return sdmErrSheetNameHasInvalidChars;
  for (uint32_t i = 0; i < units; ++i) {
    if (IsForbiddenInSheetName(name[i])) return sdmErrSheetNameHasInvalidChars;
  }
  return 0;
}

int xls_selection_is_entire_row(const cell_rect_t& rect) {
  return SpansWhole(rect.first_column, rect.last_column, kLastColumn) ? 1 : 0;
}

int xls_selection_is_entire_column(const cell_rect_t& rect) {
  return SpansWhole(rect.first_row, rect.last_row, kLastRow) ? 1 : 0;
}

int cel_is_supported_extension(const char* file_name) {
  if (file_name == nullptr) return 0;
  const size_t length = std::strlen(file_name);
  return EndsWithIgnoringCase(file_name, length, ".xls") || EndsWithIgnoringCase(file_name, length, ".xlsx") ||
                 EndsWithIgnoringCase(file_name, length, ".xlsm")
             ? 1
             : 0;
}
