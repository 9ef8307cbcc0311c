// Recognising A1 references with sheet prefixes. Every scanner takes a position and the text's
// length and never reads past it; a text that is not a reference is an answer, not an error.
#include "cellarium-engine/calc/TextReference.h"

#include <cstring>
#include <new>

#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kMaxColumns = 256;
constexpr uint32_t kMaxRows = 65536;

// Past the end at() answers 0, which no scanner takes as part of a name or reference, so they can
// look a unit or two ahead without testing the length first.
struct Text {
  const uint16_t* s;
  uint32_t n;
  uint16_t at(uint32_t i) const { return i < n ? s[i] : 0; }
};

bool IsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

bool StartsRefError(const Text& t, uint32_t pos) {
  static const char kWord[] = "#REF!";
  for (uint32_t i = 0; i < 5; ++i) {
    const uint16_t c = t.at(pos + i);
    const uint16_t upper = (c >= 'a' && c <= 'z') ? static_cast<uint16_t>(c - 32) : c;
    if (upper != static_cast<uint16_t>(kWord[i])) return false;
  }
  return true;
}

bool IsNameBreak(uint16_t c) {
  switch (c) {
    case 0: case ' ': case '!': case '#': case '$': case '%': case '&': case '(': case ')': case '+': case ',':
    case '-': case ';': case '<': case '=': case '>': case '@': case '^': case '`': case '{': case '|': case '}':
    case '~': case '"': case '\'': case '\\': case ':': case '*': case '/': case '?': case '[': case ']':
      return true;
    default:
      return false;
  }
}

// The colon is listed so that ScanPrefix can split 'Jan:Mar'! into two names; the apostrophe is
// not, because ScanQuotedName deals with it first.
bool IsQuotedBreak(uint16_t c) {
  return c == 0 || c == '\\' || c == ':' || c == '*' || c == '/' || c == '?' || c == '[' || c == ']';
}

struct NameSpan {
  uint32_t start;
  uint32_t length;
  bool quoted;
};

// Unquoted name at pos: returns its end (pos when there is none).
uint32_t ScanSheetName(const Text& t, uint32_t pos) {
  const uint16_t first = t.at(pos);
  if (first == '\\' || first == ':' || first == '*' || first == '/' || first == '?' || first == '[' || first == ']') {
    return pos;
  }
  uint32_t i = pos;
  while (i < t.n && !IsNameBreak(t.s[i])) ++i;
  return i;
}

// Name inside apostrophes from pos (after the opening one): returns the index of the unit that
// ended it (a lone apostrophe or a break character).
uint32_t ScanQuotedName(const Text& t, uint32_t pos) {
  uint32_t i = pos;
  while (i < t.n) {
    // A doubled apostrophe belongs to the name and is stepped over as a pair. When no lone
    // apostrophe follows, the result is a break character or t.n, so callers must test the unit
    // found there.
    if (t.s[i] == '\'') {
      if (t.at(i + 1) == '\'') {
        i += 2;
        continue;
      }
      return i;
    }
    if (IsQuotedBreak(t.s[i])) return i;
    ++i;
  }
  return i;
}

// length runs up to and including the '!' (or the whole "#REF!"), which is where the cell part
// begins. first can be filled while kind is still xls_reference_no_sheet, so kind decides whether
// the spans count.
struct Prefix {
  int32_t kind;
  NameSpan first;
  NameSpan second;
  uint32_t length;
};

// Second name after a colon at pos: quoted or unquoted, then '!'.
bool SecondName(const Text& t, uint32_t pos, NameSpan* span, uint32_t* end) {
  if (t.at(pos) == '\'') {
    const uint32_t close = ScanQuotedName(t, pos + 1);
    if (t.at(close) != '\'' || t.at(close + 1) != '!' || close == pos + 1) return false;
    *span = {pos + 1, close - pos - 1, true};
    *end = close + 2;
    return true;
  }
  const uint32_t stop = ScanSheetName(t, pos);
  if (stop == pos || t.at(stop) != '!') return false;
  *span = {pos, stop - pos, false};
  *end = stop + 1;
  return true;
}

Prefix ScanPrefix(const Text& t) {
  Prefix p{xls_reference_no_sheet, {}, {}, 0};
  if (StartsRefError(t, 0)) {
    p.kind = xls_reference_deleted_sheet;
    p.length = 5;
    return p;
  }
  if (t.at(0) == '\'') {
    if (t.n <= 3) return p;
    const uint32_t stop = ScanQuotedName(t, 1);
    if (stop == 1) return p;
    p.first = {1, stop - 1, true};
    if (t.at(stop) == ':') {  // 'First:Last'!
      // In 'Jan:Mar'!A1 the colon is at 4 and the closing apostrophe at 8, so the second name is 3
      // units from 5 and the prefix is 10 long.
      const uint32_t close = ScanQuotedName(t, stop + 1);
      if (t.at(close) == '\'' && t.at(close + 1) == '!' && close > stop + 1) {
        p.second = {stop + 1, close - stop - 1, true};
        p.kind = xls_reference_sheet_range;
        p.length = close + 2;
      }
      return p;
    }
    if (t.at(stop) != '\'') return p;
    if (t.at(stop + 1) == '!') {
      p.kind = xls_reference_one_sheet;
      p.length = stop + 2;
    } else if (t.at(stop + 1) == ':' && SecondName(t, stop + 2, &p.second, &p.length)) {
      p.kind = xls_reference_sheet_range;
    }
    return p;
  }
  const uint32_t stop = ScanSheetName(t, 0);
  if (stop == 0) return p;
  // For "Sheet1:Sheet3!A1" stop is 6, the second name starts at 7 and length becomes 14. In
  // "A1:B2" no '!' follows the second name, so length stays 0 and the text is left to the cell
  // scan.
  p.first = {0, stop, false};
  if (t.at(stop) == '!') {
    p.kind = xls_reference_one_sheet;
    p.length = stop + 1;
  } else if (t.at(stop) == ':' && SecondName(t, stop + 1, &p.second, &p.length)) {
    p.kind = xls_reference_sheet_range;
  }
  return p;
}

// The name with doubled apostrophes made single.
uint32_t Unescape(const Text& t, const NameSpan& span, uint16_t* out, uint32_t capacity) {
  uint32_t n = 0;
  for (uint32_t i = span.start; i < span.start + span.length && n < capacity; ++i) {
    out[n++] = t.s[i];
    if (span.quoted && t.s[i] == '\'' && i + 1 < span.start + span.length && t.s[i + 1] == '\'') ++i;
  }
  return n;
}

// A sheet the workbook knows is stored as its index with name_length 0. Any other name is copied
// to the heap with index -1 and belongs to the reference until xls_free_reference, so an unknown
// sheet is no failure; running out of memory is.
BrmResult ResolveSheetName(const xls_parser_workbook* file, const Text& t, const NameSpan& span,
                           xls_reference_sheet* out) {
  uint16_t name[kXlsSheetNameMax];
  int32_t index = -1;
  if (file != nullptr && file->sheet_index != nullptr) {
    if (span.quoted) {
      const uint32_t n = Unescape(t, span, name, kXlsSheetNameMax);
      index = file->sheet_index(file->context, name, n);
    } else if (span.length <= kXlsSheetNameMax) {
      index = file->sheet_index(file->context, t.s + span.start, span.length);
    }
  }
  if (index >= 0) {
    out->sheet_index = index;
    out->name_length = 0;
    return 0;
  }
  out->name = new (std::nothrow) uint16_t[span.length + 1];
  if (out->name == nullptr) return generalErrMemoryError;
  const uint32_t n = Unescape(t, span, out->name, span.length);
  out->name[n] = 0;
  out->name_length = static_cast<int32_t>(n);
  out->sheet_index = -1;
  return 0;
}

// Letters count in base 26 with A as 1: "IV" is 9 * 26 + 22 = 256, stored as 255. Testing the
// limit after every letter keeps value from overflowing and makes it fit the uint8_t. pos and cell
// change only on success.
bool ScanColumn(const Text& t, uint32_t* pos, xls_reference_cell* cell) {
  uint32_t i = *pos;
  const bool absolute = t.at(i) == '$';
  if (absolute) ++i;
  uint32_t value = 0;
  const uint32_t start = i;
  while (IsLetter(t.at(i))) {
    const uint16_t c = t.at(i);
    value = value * 26 + ((c >= 'a' ? c - 'a' : c - 'A') + 1);
    if (value > kMaxColumns) return false;
    ++i;
  }
  if (i == start) return false;
  cell->column = static_cast<uint8_t>(value - 1);
  if (!absolute) cell->flags |= XLS_REF_COLUMN_RELATIVE;
  *pos = i;
  return true;
}

// "65536" is stored as 65535, while "0" and "65537" are refused. A failure leaves pos and cell
// alone, which lets ScanCellPart try whole rows before the other forms.
bool ScanRow(const Text& t, uint32_t* pos, xls_reference_cell* cell) {
  uint32_t i = *pos;
  const bool absolute = t.at(i) == '$';
  if (absolute) ++i;
  uint32_t value = 0;
  const uint32_t start = i;
  while (IsDigit(t.at(i))) {
    value = value * 10 + (t.at(i) - '0');
    if (value > kMaxRows) return false;
    ++i;
  }
  if (i == start || value == 0) return false;
  cell->row = static_cast<uint16_t>(value - 1);
  if (!absolute) cell->flags |= XLS_REF_ROW_RELATIVE;
  *pos = i;
  return true;
}

// What follows the colon after a cell or "#REF!": "#REF!" or a column with an optional
// row (a missing row is row 0, absolute).
bool SecondOfError(const Text& t, uint32_t* pos, xls_reference_cell* cell) {
  if (StartsRefError(t, *pos)) {
    cell->flags = XLS_REF_CELL_ERROR;
    *pos += 5;
    return true;
  }
  if (!ScanColumn(t, pos, cell)) return false;
  // The row is optional, so the result is dropped: "#REF!:B" keeps the cleared row. With
  // "#REF!:B70000" pos stays after the B, and EndsCleanly then refuses the digit.
  ScanRow(t, pos, cell);
  return true;
}

bool ScanCellPart(const Text& t, uint32_t* pos, xls_reference* ref) {
  uint32_t i = *pos;
  xls_reference_cell& first = ref->first;
  xls_reference_cell& second = ref->second;
  if (StartsRefError(t, i)) {
    first.flags = XLS_REF_CELL_ERROR;
    i += 5;
    if (t.at(i) != ':') return false;
    ++i;
    if (!SecondOfError(t, &i, &second)) return false;
    ref->range = 1;
    *pos = i;
    return true;
  }
  uint32_t k = i;
  if (ScanRow(t, &k, &first)) {  // whole rows
    if (t.at(k) != ':') return false;
    ++k;
    if (!ScanRow(t, &k, &second)) return false;
    // The scans above set row flags only, so the column edges 0 and 255 carry no relative flag and
    // stand as absolute.
    first.column = 0;
    second.column = 255;
    ref->range = 1;
    *pos = k;
    return true;
  }
  first.flags = 0;
  if (!ScanColumn(t, &i, &first)) return false;
  if (t.at(i) == ':') {  // whole columns
    ++i;
    if (StartsRefError(t, i)) {
      second.flags = XLS_REF_CELL_ERROR;
      i += 5;
    } else if (!ScanColumn(t, &i, &second)) {
      return false;
    }
    first.row = 0;
    second.row = 65535;
    ref->range = 1;
    *pos = i;
    return true;
  }
  if (!ScanRow(t, &i, &first)) return false;
  // After a full cell a colon commits to a range: "A1:B" fails as a whole instead of ending at A1.
  if (t.at(i) == ':') {
    ++i;
    if (StartsRefError(t, i)) {
      second.flags = XLS_REF_CELL_ERROR;
      i += 5;
    } else if (!ScanColumn(t, &i, &second) || !ScanRow(t, &i, &second)) {
      return false;
    }
    ref->range = 1;
  }
  *pos = i;
  return true;
}

// Keeps a reference from being cut out of a longer word: "A1_total" scans as A1, but the
// underscore after it refuses the match.
bool EndsCleanly(const Text& t, uint32_t pos) {
  const uint16_t c = t.at(pos);
  return !(IsLetter(c) || IsDigit(c) || c == '_' || c == '.');
}

bool CellPartAt(const Text& t, uint32_t start, xls_reference* ref, uint32_t* end) {
  // The scanners add flags with |=, and xls_parse_reference may scan twice, so each try must start
  // from cleared cells.
  ref->first = {};
  ref->second = {};
  ref->range = 0;
  uint32_t pos = start;
  if (!ScanCellPart(t, &pos, ref) || !EndsCleanly(t, pos)) return false;
  *end = pos;
  return true;
}

}  // namespace

BrmResult xls_parse_reference(const xls_parser_workbook* file, const uint16_t* text, int32_t length,
                              int32_t* consumed, bool* is_reference, xls_reference* ref) {
  if (consumed == nullptr || is_reference == nullptr || ref == nullptr) return generalErrNULLPointer;
  // ref is overwritten, not freed, so names from an earlier parse must be released first. The
  // caller also frees ref when is_reference is false or an error is returned, since a sheet name
  // may have been copied by then.
  std::memset(ref, 0, sizeof *ref);
  ref->first_sheet.sheet_index = ref->second_sheet.sheet_index = -1;
  *consumed = 0;
  *is_reference = false;
  if (text == nullptr) return 0;
  const Text t{text, length < 0 ? ucs2_len(text) : static_cast<uint32_t>(length)};
  if (t.n < 2) return 0;
  Prefix prefix = ScanPrefix(t);
  uint32_t end = 0;
  // In "#REF!A1" the error is the sheet and A1 the cell. In "#REF!:B2" no cell can be scanned from
  // 5, so the prefix is dropped and the scan below starts again from 0 with the error as first
  // cell.
  if (prefix.kind == xls_reference_deleted_sheet && !CellPartAt(t, prefix.length, ref, &end)) {
    prefix = Prefix{xls_reference_no_sheet, {}, {}, 0};  // "#REF!" standing for the cell itself
  }
  ref->kind = prefix.kind;
  if (prefix.kind == xls_reference_one_sheet || prefix.kind == xls_reference_sheet_range) {
    BrmResult r = ResolveSheetName(file, t, prefix.first, &ref->first_sheet);
    if (r == 0 && prefix.kind == xls_reference_sheet_range) {
      r = ResolveSheetName(file, t, prefix.second, &ref->second_sheet);
    }
    if (r != 0) return r;
    // Only sheets found in the workbook have an order to restore: indexes 2 and 0 are stored as 0
    // and 2. A pair with an unresolved name stays as written.
    if (prefix.kind == xls_reference_sheet_range && ref->first_sheet.name_length == 0 &&
        ref->second_sheet.name_length == 0 && ref->first_sheet.sheet_index > ref->second_sheet.sheet_index) {
      const int32_t swap = ref->first_sheet.sheet_index;
      ref->first_sheet.sheet_index = ref->second_sheet.sheet_index;
      ref->second_sheet.sheet_index = swap;
    }
  }
  // A prefix without a cell is still reported: "Sheet1!total" gives consumed 7 with is_reference
  // false, so the caller knows where the rest begins.
  if (!CellPartAt(t, prefix.length, ref, &end)) {
    *consumed = static_cast<int32_t>(prefix.length);
    return 0;
  }
  *consumed = static_cast<int32_t>(end);
  *is_reference = true;
  return 0;
}

void xls_free_reference(xls_reference* ref) {
  if (ref == nullptr) return;
  delete[] ref->first_sheet.name;
  delete[] ref->second_sheet.name;
  ref->first_sheet.name = ref->second_sheet.name = nullptr;
}

int32_t cel_num_reference_rows(const xls_reference* ref) {
  if (ref == nullptr || (ref->first.flags & XLS_REF_CELL_ERROR) != 0) return 0;
  if ((ref->range & 1) == 0) return 1;
  if ((ref->second.flags & XLS_REF_CELL_ERROR) != 0) return 0;
  // The corners keep the order they were written in, so the difference can be negative: "B5:B2"
  // gives 1 - 4 = -3, hence 4 rows.
  const int32_t d = int32_t{ref->second.row} - int32_t{ref->first.row};
  return (d < 0 ? -d : d) + 1;
}

int32_t cel_num_reference_cols(const xls_reference* ref) {
  if (ref == nullptr || (ref->first.flags & XLS_REF_CELL_ERROR) != 0) return 0;
  if ((ref->range & 1) == 0) return 1;
  if ((ref->second.flags & XLS_REF_CELL_ERROR) != 0) return 0;
  const int32_t d = int32_t{ref->second.column} - int32_t{ref->first.column};
  return (d < 0 ? -d : d) + 1;
}

namespace {

int PrintColumn(uint16_t* text, uint32_t column) {
  if (column < 26) {
    text[0] = static_cast<uint16_t>('A' + column);
    return 1;
  }
  // The first letter counts from 1, hence the - 1: column 255 gives 255 / 26 - 1 = 8, I, and 255 %
  // 26 = 21, V.
  text[0] = static_cast<uint16_t>('A' + column / 26 - 1);
  text[1] = static_cast<uint16_t>('A' + column % 26);
  return 2;
}

int PrintRow(uint16_t* text, uint32_t row) {
  char digits[8];
  int n = 0;
  uint32_t v = row + 1;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = 0; i < n; ++i) text[i] = static_cast<uint16_t>(digits[n - 1 - i]);
  return n;
}

}  // namespace

int xls_printf_apos(uint16_t* text, xls_apos apos) {
  int n = PrintColumn(text, apos.column);
  n += PrintRow(text + n, apos.row);
  text[n] = 0;
  return n;
}

int xls_printf_range(uint16_t* text, xls_urange range) {
  int n = 0;
  // Full width is tested before full height, so a range over the whole sheet prints as "1:65536"
  // and not as "A:IV".
  if (range.first.column == 0 && range.second.column == 255) {
    n += PrintRow(text, range.first.row);
    text[n++] = ':';
    return n + PrintRow(text + n, range.second.row);
  }
  if (range.first.row == 0 && range.second.row == 65535) {
    n += PrintColumn(text, range.first.column);
    text[n++] = ':';
    return n + PrintColumn(text + n, range.second.column);
  }
  // The colon overwrites the zero written after the first cell. The longest result, such as
  // "AA10000:IV65536", needs 16 units with its zero.
  n += xls_printf_apos(text, range.first);
  if (range.first.row != range.second.row || range.first.column != range.second.column) {
    text[n++] = ':';
    n += xls_printf_apos(text + n, range.second);
  }
  return n;
}

int xls_get_sort_range_string(const cell_rect_t* rect, uint16_t* text) {
  if (rect == nullptr || text == nullptr) return 0;
  // The casts keep the low 16 bits of a row and 8 of a column, so rect must lie within 65536 rows
  // and 256 columns.
  const xls_urange range{{static_cast<uint16_t>(rect->first_row), static_cast<uint8_t>(rect->first_column)},
                         {static_cast<uint16_t>(rect->last_row), static_cast<uint8_t>(rect->last_column)}};
  const int n = xls_printf_range(text, range);
  // The whole-row and whole-column forms come back without a terminating zero, so it is written
  // here for every form.
  text[n] = 0;
  return n;
}
