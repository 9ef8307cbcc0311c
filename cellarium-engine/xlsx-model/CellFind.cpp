// The find scans over the cells of a workbook's sheets, binary or cached, in cell-cache order.
#include "cellarium-engine/xlsx-model/CellFind.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/CellDisplayText.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kMatchListStep = 100;

using OwnedText = std::unique_ptr<uint16_t, decltype(&std::free)>;

OwnedText Own(uint16_t* text) { return OwnedText(text, &std::free); }

// Formulas are judged by what xls_basic_value resolves them to. A value that can't be resolved
// counts as not searchable and raises no error, so one odd cell doesn't end a scan.
bool Searchable(const xls_value_t& value) {
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&value, &basic) != NO_ERROR || basic == nullptr) return false;
  return basic->type == XLS_VALUE_TEXT || basic->type == XLS_VALUE_NUMBER || basic->type == XLS_VALUE_INTEGER;
}

// Whether text holds find (the whole of it, or somewhere) under the comparison.
bool Holds(const uint16_t* text, const uint16_t* find, uint32_t find_length, bool whole, cel_find_compare_fn compare) {
  // The length test is needed because compare looks at find_length units only: without it "total"
  // would pass as a whole match for "tot".
  if (whole) return ucs2_len(text) == find_length && compare(text, find, find_length) == 0;
  bool found = false;
  cel_find_substring(text, find, &found, compare);
  return found;
}

// A position in cell order: row, then column.
uint32_t Order(uint32_t row, uint32_t column) { return (row << 8) | column; }

// Walks the cells from a start to an end position, reading each cell's number format once per XF.
class CellWalk {
 public:
  // One walk serves one scan: the formats it remembers belong to this workbook and locale.
  CellWalk(xls_file* wb, const xls_locale* locale) : wb_(wb), locale_(locale) {}

  // Calls visit(sheet, cell, format) for each cell of sheets first to last, from (first_row,
  // first_column) on the first sheet, through (last_row, last_column) on the last, that one
  // included when inclusive; visit returns false to stop.
  template <typename Visit>
  BrmResult Run(uint32_t first, uint32_t first_row, uint32_t first_column, uint32_t last, uint32_t last_row,
                uint32_t last_column, bool inclusive, Visit visit) {
    // A last index beyond the workbook is cut off by the count, and a first index beyond it visits
    // nothing and still returns NO_ERROR.
    const uint32_t count = xls_sheet_count(wb_);
    for (uint32_t index = first; index <= last && index < count; ++index) {
      xls_sheet_t* sheet = xls_sheet_handle(wb_, int32_t(index));
      cel_cell_cache_t* cache = xls_sheet_cell_info_array(sheet);
      // A sheet without a cell array has nothing to visit, and the walk goes on with the next
      // sheet.
      if (cache == nullptr) continue;
      BrmResult rc = NO_ERROR;
      // Only the first sheet is entered in the middle; later sheets start at their first cell.
      uint32_t position = index == first ? cel_cell_cache_find_pos(cache, first_column, first_row, &rc) : 0;
      if (rc != NO_ERROR) return rc;
      // Order packs the row above eight column bits, so row 2, column 3 gives 515 and row 3,
      // column 0 gives 768: comparing two numbers compares row first, then column. The highest
      // packed position, row 65535 and column 255, is 0xFFFFFF, so UINT32_MAX never stops the
      // cells of a sheet before the last. Columns must stay below 256 for this to hold.
      const uint32_t end = index == last ? Order(last_row, last_column) : UINT32_MAX;
      for (; position < cel_cell_cache_count(cache); ++position) {
        auto_cell_t cell(cel_cell_cache_access(cache, position, &rc));
        if (rc != NO_ERROR) return rc;
        if (cell.get() == nullptr) break;
        const uint32_t at = Order(cell->row, cell->column);
        // Leaving the inner loop is enough to end the walk, since an end below UINT32_MAX is set
        // on the last sheet only. With an exclusive walk the cell at the end position is not
        // visited, so equal start and end positions on one sheet visit nothing.
        if (at > end || (!inclusive && at == end)) break;
        const uint16_t* format = nullptr;
        if ((rc = FormatOf(sheet, cell->xf, &format)) != NO_ERROR) return rc;
        bool go_on = true;
        // A visitor that clears go_on ends the walk on all sheets with NO_ERROR; how it ended must
        // be told by the visitor itself, as cel_find_with_flags does through stop.
        if ((rc = visit(sheet, cell.get(), format, &go_on)) != NO_ERROR || !go_on) return rc;
      }
    }
    return NO_ERROR;
  }

 private:
  // The XF index alone is the key, without the sheet, so sheets of the workbook share the entries.
  // A failed read is not remembered. The stored pointers are borrowed: nothing here frees them.
  BrmResult FormatOf(xls_sheet_t* sheet, uint16_t xf, const uint16_t** out) {
    const auto known = formats_.find(xf);
    if (known != formats_.end()) {
      *out = known->second;
      return NO_ERROR;
    }
    xls_read_cell_info info{};
    info.flags = kReadNumberFormat;
    const BrmResult rc = xls_read_xf(sheet, xf, true, &info, locale_);
    if (rc != NO_ERROR) return rc;
    formats_[xf] = *out = info.format;
    return NO_ERROR;
  }

  xls_file* wb_;
  const xls_locale* locale_;
  std::unordered_map<uint16_t, const uint16_t*> formats_;
};

// Adds the cell's position at the end of the list, which keeps matches in walk order. The list
// must have its element size and allocator set beforehand, see cel_find_match_list_init.
BrmResult Append(xls_array* out, xls_sheet_t* sheet, const xls_cell_t* cell) {
  const xls_apos_sheet match{sheet, xls_apos{uint16_t(cell->row), uint8_t(cell->column)}};
  return xls_array_insert(out, out->count, &match);
}

// The cell at the params' start position with its number format, held until the read goes.
struct StartCell {
  xls_read_cell_info info{};
  // Releasing here covers the early returns of the callers. Keep a StartCell in one place and
  // don't copy it: a copy would release the same cell a second time.
  ~StartCell() { cel_cell_cache_release(info.cell); }
  BrmResult Read(xls_file* wb, const xls_locale* locale, const cel_find_replace_params_t* params) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, int32_t(params->start_sheet));
    if (sheet == nullptr) return generalErrInvalidParameter;
    info.flags = kReadCell | kReadNumberFormat;
    return xls_read_cell(sheet, params->start_column, params->start_row, &info, locale);
  }
  // The flags work both ways: Read sets what it wants, and afterwards the same field tells whether
  // the cell exists. Ask only after a Read that returned NO_ERROR.
  bool exists() const { return (info.flags & kReadCellExists) != 0 && info.cell != nullptr; }
};

cel_find_compare_fn CompareOf(uint32_t options) {
  return (options & kCelFindMatchCase) != 0 ? ucs2_ncmp : ucs2_ncmpi;
}

}  // namespace

void cel_find_match_list_init(xls_file* wb, xls_array* list) {
  *list = xls_array{};
  // The pool accessor hands out a const pool, but the list needs its allocator writable. The
  // entries live on that allocator, so the list must not outlive the workbook.
  list->memory = &const_cast<xls_pool*>(xls_pool_from_wb(wb))->mem;
  list->element_size = sizeof(xls_apos_sheet);
  list->step = kMatchListStep;
}

uint32_t cel_find_substring(const uint16_t* text, const uint16_t* find, bool* found, cel_find_compare_fn compare) {
  const uint32_t length = ucs2_len(text);
  const uint32_t find_length = ucs2_len(find);
  // The lengths are compared before the subtraction because it is unsigned and would wrap for a
  // find text longer than the text. With 5 units of text and 2 to find, the positions tried are 0
  // to 3.
  for (uint32_t at = 0; find_length <= length && at <= length - find_length; ++at) {
    if (compare(text + at, find, find_length) != 0) continue;
    *found = true;
    return at;
  }
  // Callers must set found to false beforehand and go by it, not by the returned position.
  return length;
}

BrmResult cel_cell_display_text(xls_file* wb, const xls_locale* locale, xls_cell_t* cell, const uint16_t* format,
                                uint16_t** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (cell == nullptr) return generalErrNULLPointer;
  // NO_ERROR with a null text means that there is nothing to search, so callers have to test both
  // the code and the pointer.
  if (!Searchable(cell->value)) return NO_ERROR;
  xls_format_cell_params shown{};
  shown.value = &cell->value;
  shown.format = format;
  // The flag decides which day a date serial stands for, so without it dates in a 1904 workbook
  // would be searched under texts the user doesn't see.
  shown.flags = xls_1904_dates(wb) ? XLS_FORMAT_CELL_1904 : 0;
  shown.locale = locale;
  const BrmResult rc = xls_format_cell(&shown);
  // The formatted text passes to the caller as it is, without a copy.
  if (rc == NO_ERROR) *out = shown.result;
  return rc;
}

// Takes the parameters of cel_find_match_fn so that it can be handed to cel_find_range, but leaves
// workbook, locale and format unused: a percent sign that only the number format adds is not found
// here.
BrmResult cel_find_is_equal(xls_file*, const xls_locale*, xls_cell_t* cell, const uint16_t*, const uint16_t* find,
                            uint32_t find_length, bool* matches) {
  if (cell == nullptr || matches == nullptr) return generalErrNULLPointer;
  *matches = false;
  if (!Searchable(cell->value)) return NO_ERROR;
  const OwnedText text = Own(xls_value_tostring(&cell->value, nullptr));
  if (text == nullptr) return generalErrMemoryError;
  *matches = Holds(text.get(), find, find_length, false, ucs2_ncmpi);
  return NO_ERROR;
}

// Fixes the two flags to false, which gives it the shape of cel_find_match_fn for use with
// cel_find_range.
BrmResult cel_find_is_equal_by_formatting(xls_file* wb, const xls_locale* locale, xls_cell_t* cell,
                                          const uint16_t* format, const uint16_t* find, uint32_t find_length,
                                          bool* matches) {
  return cel_find_is_equal_by_formatting_with_flags(wb, locale, cell, format, find, find_length, false, false,
                                                    matches);
}

BrmResult cel_find_is_equal_by_formatting_with_flags(xls_file* wb, const xls_locale* locale, xls_cell_t* cell,
                                                     const uint16_t* format, const uint16_t* find,
                                                     uint32_t find_length, bool match_case, bool whole_cell,
                                                     bool* matches) {
  if (matches == nullptr) return generalErrNULLPointer;
  *matches = false;
  uint16_t* shown = nullptr;
  const BrmResult rc = cel_cell_display_text(wb, locale, cell, format, &shown);
  // A cell that shows nothing searchable leaves here as NO_ERROR with matches still false.
  if (rc != NO_ERROR || shown == nullptr) return rc;
  const OwnedText text = Own(shown);
  *matches = Holds(text.get(), find, find_length, whole_cell, match_case ? ucs2_ncmp : ucs2_ncmpi);
  return NO_ERROR;
}

BrmResult cel_find_range(xls_file* wb, const xls_locale* locale, const xls_apos_sheet* start,
                         const xls_apos_sheet* end, const uint16_t* find, cel_find_match_fn match, xls_array* out) {
  if (wb == nullptr || start == nullptr || end == nullptr || find == nullptr || match == nullptr || out == nullptr) {
    return generalErrNULLPointer;
  }
  const int32_t first = xls_sheet_index(start->sheet);
  const int32_t last = xls_sheet_index(end->sheet);
  // A negative sheet index or sheets in reverse order give an empty result, not an error.
  if (first < 0 || last < first) return NO_ERROR;
  const uint32_t find_length = ucs2_len(find);
  CellWalk walk(wb, locale);
  // The end is exclusive here, unlike in cel_find_with_flags. The visitor ignores its go_on
  // argument, so only the end position or a failing match or append stops the scan.
  return walk.Run(uint32_t(first), start->pos.row, start->pos.column, uint32_t(last), end->pos.row, end->pos.column,
                  false, [&](xls_sheet_t* sheet, xls_cell_t* cell, const uint16_t* format, bool*) {
                    bool matches = false;
                    BrmResult rc = match(wb, locale, cell, format, find, find_length, &matches);
                    if (rc == NO_ERROR && matches) rc = Append(out, sheet, cell);
                    return rc;
                  });
}

BrmResult cel_find_with_flags(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                              const cel_find_replace_params_t* params, xls_apos_sheet* position,
                              cel_cache_search_stop_t* stop, xls_array* out) {
  if (wb == nullptr || find == nullptr || params == nullptr || position == nullptr || stop == nullptr ||
      out == nullptr) {
    return generalErrNULLPointer;
  }
  const uint32_t find_length = ucs2_len(find);
  const bool match_case = (params->options & kCelFindMatchCase) != 0;
  const bool whole_cell = (params->options & kCelFindWholeCell) != 0;
  // The stop reason starts as the end and is changed only when the visitor breaks off. After an
  // error it still says end, so the return code has to be looked at first.
  uint32_t looked_at = 0;
  *stop = cel_search_end;
  CellWalk walk(wb, locale);
  // The position is set before the cell is tested, so it also names a cell that didn't match or
  // whose test failed. As the start is inclusive, a scan that continues after a pause has to begin
  // behind that position, or the cell is looked at twice.
  return walk.Run(params->start_sheet, params->start_row, params->start_column, params->end_sheet, params->end_row,
                  params->end_column, true,
                  [&](xls_sheet_t* sheet, xls_cell_t* cell, const uint16_t* format, bool* go_on) {
                    *position = xls_apos_sheet{sheet, xls_apos{uint16_t(cell->row), uint8_t(cell->column)}};
                    bool matches = false;
                    BrmResult rc = cel_find_is_equal_by_formatting_with_flags(wb, locale, cell, format, find,
                                                                              find_length, match_case, whole_cell,
                                                                              &matches);
                    if (rc == NO_ERROR && matches) rc = Append(out, sheet, cell);
                    if (rc != NO_ERROR) return rc;
                    // The count is that of the whole list, including entries from earlier calls:
                    // with 3 wanted and 2 already listed, one more match stops the scan. This test
                    // comes before the limit, so a cell that reaches both reports found. A limit
                    // reached on the very last cell reports limit, not end.
                    if (params->wanted != 0 && out->count >= params->wanted) {
                      *stop = cel_search_found;
                      *go_on = false;
                    } else if (params->cell_limit != 0 && ++looked_at >= params->cell_limit) {
                      *stop = cel_search_limit;
                      *go_on = false;
                    }
                    return rc;
                  });
}

BrmResult cel_find_cell_matches(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                                const cel_find_replace_params_t* params, bool* matches) {
  if (matches == nullptr) return generalErrNULLPointer;
  *matches = false;
  if (wb == nullptr || find == nullptr || params == nullptr) return generalErrNULLPointer;
  StartCell start;
  const BrmResult rc = start.Read(wb, locale, params);
  // A missing cell is no error: matches stays false.
  if (rc != NO_ERROR || !start.exists()) return rc;
  return cel_find_is_equal_by_formatting_with_flags(wb, locale, start.info.cell, start.info.format, find,
                                                    ucs2_len(find), (params->options & kCelFindMatchCase) != 0,
                                                    (params->options & kCelFindWholeCell) != 0, matches);
}

BrmResult cel_find_get_merged_replace_string(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                                             const uint16_t* replacement, const cel_find_replace_params_t* params,
                                             uint16_t** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (wb == nullptr || find == nullptr || replacement == nullptr || params == nullptr) return generalErrNULLPointer;
  // The cell is not read in this case, so neither its existence nor a match is checked here.
  if ((params->options & kCelFindWholeCell) != 0) {
    *out = ucs2_dup(replacement);
    return *out != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  StartCell start;
  BrmResult rc = start.Read(wb, locale, params);
  if (rc != NO_ERROR) return rc;
  if (!start.exists()) return generalErrUnknownError;
  uint16_t* shown = nullptr;
  // The replacement works on the shown text, so whatever the number format adds becomes part of
  // the result.
  if ((rc = cel_cell_display_text(wb, locale, start.info.cell, start.info.format, &shown)) != NO_ERROR) return rc;
  if (shown == nullptr) return generalErrUnknownError;
  const OwnedText text = Own(shown);
  // Every occurrence, left to right and never overlapping: replacing only the first left text that
  // a replace all had reported as replaced. The scan goes on after each replaced occurrence, so a
  // replacement holding the find text is not searched again.
  const uint16_t* rest = text.get();
  const uint32_t find_length = ucs2_len(find), with = ucs2_len(replacement);
  std::vector<uint16_t> merged;
  bool replaced = false;
  for (;;) {
    bool found = false;
    // The position counts from rest, not from the start of the text. Replacing "an" with "o" in
    // "banana" finds 1 and collects "bo", then finds 0 in "ana" and collects "boo", and the tail
    // "a" makes "booa".
    const uint32_t at = cel_find_substring(rest, find, &found, CompareOf(params->options));
    if (!found) break;
    merged.insert(merged.end(), rest, rest + at);
    merged.insert(merged.end(), replacement, replacement + with);
    rest += at + find_length;
    replaced = true;
    // A find text of no units would not move rest forward and would match at the same place
    // forever, so it is replaced once.
    if (find_length == 0) break;
  }
  if (!replaced) return generalErrUnknownError;
  // The extra unit is the terminator, so merged is never empty when its size is used for the
  // allocation.
  merged.insert(merged.end(), rest, rest + ucs2_len(rest) + 1);
  // The caller releases the result with free(), which the vector's own storage can't be given to,
  // hence the copy.
  auto* copy = static_cast<uint16_t*>(std::malloc(merged.size() * sizeof(uint16_t)));
  if (copy == nullptr) return generalErrMemoryError;
  std::copy(merged.begin(), merged.end(), copy);
  *out = copy;
  return NO_ERROR;
}
