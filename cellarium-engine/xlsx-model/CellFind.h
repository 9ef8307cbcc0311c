// Searching a workbook's cells for a text: the scans the find and replace entry points run. Cells
// are visited in cell-cache order (by row, then by column, sheet after sheet), and only the cells
// that exist are looked at. A cell matches by the text it shows (its value through its number
// format), or by its value's plain text.
//
// Searchable values are texts, numbers and formulas whose cached result is one of those; empty
// cells, booleans and errors never match.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/model/XlsCell.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/XlsArray.h"

struct xls_locale;

// Options of a search with flags.
constexpr uint32_t kCelFindMatchCase = 0x01;
constexpr uint32_t kCelFindWholeCell = 0x02;

// A scan from a start to an end position, both included, sheets named by workbook index.
struct cel_find_replace_params_t {
  uint32_t start_sheet;
  uint16_t start_row;
  uint8_t start_column;
  uint32_t end_sheet;
  uint16_t end_row;
  uint8_t end_column;
  uint32_t cell_limit;  // cells looked at before the scan pauses; 0: no limit
  uint32_t wanted;      // matches wanted; 0: all
  uint32_t options;     // kCelFindMatchCase, kCelFindWholeCell
};

// Why cel_find_with_flags stopped.
enum cel_cache_search_stop_t : uint32_t {
  cel_search_found = 0,  // the wanted number of matches
  cel_search_end = 1,    // the end position
  cel_search_limit = 2,  // the cell limit
};

// Tests one cell (its number-format text may be null for General).
typedef BrmResult (*cel_find_match_fn)(xls_file* wb, const xls_locale* locale, xls_cell_t* cell,
                                       const uint16_t* format, const uint16_t* find, uint32_t find_length,
                                       bool* matches);

// Makes an empty match list of xls_apos_sheet entries on the workbook pool's allocator.
void cel_find_match_list_init(xls_file* wb, xls_array* list);

// The value's plain text contains the find text, ignoring case.
BrmResult cel_find_is_equal(xls_file* wb, const xls_locale* locale, xls_cell_t* cell, const uint16_t* format,
                            const uint16_t* find, uint32_t find_length, bool* matches);
// The text the cell shows contains the find text, ignoring case.
BrmResult cel_find_is_equal_by_formatting(xls_file* wb, const xls_locale* locale, xls_cell_t* cell,
                                          const uint16_t* format, const uint16_t* find, uint32_t find_length,
                                          bool* matches);
// The text the cell shows equals (whole cell) or contains the find text, with or without case.
BrmResult cel_find_is_equal_by_formatting_with_flags(xls_file* wb, const xls_locale* locale, xls_cell_t* cell,
                                                     const uint16_t* format, const uint16_t* find,
                                                     uint32_t find_length, bool match_case, bool whole_cell,
                                                     bool* matches);
// The text a cell shows: its value through the format, with the workbook's 1904 flag and the locale,
// never shortened. *out is new (free()), null for a value that shows nothing searchable.
BrmResult cel_cell_display_text(xls_file* wb, const xls_locale* locale, xls_cell_t* cell, const uint16_t* format,
                                uint16_t** out);
// The first position at which compare reports the find text's units equal (found set); otherwise
// the text's length, found untouched.
typedef int (*cel_find_compare_fn)(const uint16_t* a, const uint16_t* b, uint32_t n);
uint32_t cel_find_substring(const uint16_t* text, const uint16_t* find, bool* found, cel_find_compare_fn compare);

// Appends to out every cell from start (first sheet: from its cell; else the first cell) up to but
// not including end's cell (last sheet; else the last cell) that match accepts.
BrmResult cel_find_range(xls_file* wb, const xls_locale* locale, const xls_apos_sheet* start,
                         const xls_apos_sheet* end, const uint16_t* find, cel_find_match_fn match, xls_array* out);
// Appends the matches from the params' start to their end position, both included, and stops at
// the wanted number of matches, the cell limit or the end. position: the last match when the wanted
// number was reached, else the last cell looked at (unchanged when none was).
BrmResult cel_find_with_flags(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                              const cel_find_replace_params_t* params, xls_apos_sheet* position,
                              cel_cache_search_stop_t* stop, xls_array* out);
// Whether the cell at the params' start position matches under their options (false without a
// cell).
BrmResult cel_find_cell_matches(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                                const cel_find_replace_params_t* params, bool* matches);
// The text of the cell at the params' start position with its first occurrence of the find text
// replaced; with whole-cell matching, the replacement itself. 0x073700FF when the text does not
// occur. *out is new (free()).
BrmResult cel_find_get_merged_replace_string(xls_file* wb, const xls_locale* locale, const uint16_t* find,
                                             const uint16_t* replacement, const cel_find_replace_params_t* params,
                                             uint16_t** out);
