// Criteria: a cell value that selects cells (5, "<10", ">=b", TRUE), turned into a predicate and an
// operand; and the criteria ranges of the database functions, parsed into rows of such tests.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/RangeCollect.h"

// Answers whether the value of a cell (a formula by its cached result) meets the criterion.
typedef bool (*xls_criteria_predicate_t)(const xls_basic_value_t* value, const xls_value_t* operand);

// Sets the predicate and fills operand (a constant the caller frees). compare: the criterion compares
// cell contents (false for a database condition under a heading that names no field). empty_matches_all:
// an empty criterion selects everything (database criteria) instead of nothing.
BrmResult xls_parse_criteria(const xls_value_t* criterion, xls_criteria_predicate_t* predicate, xls_value_t* operand,
                             const xls_locale* locale, bool compare, bool empty_matches_all);
// Whether the criterion selects an empty cell, and so the positions of a range that hold no cell.
bool xls_criteria_selects_empty(xls_criteria_predicate_t predicate, const xls_value_t* operand);

// One test of a criteria row.
struct xls_criteria_test {
  xls_criteria_predicate_t predicate;
  xls_value_t operand;  // owned
  int32_t column;       // the database column it applies to; -1 under an empty heading
};

// One criteria row: its tests must all pass. The rows of a criteria range are alternatives.
struct xls_database_criteria_t {
  xls_criteria_test* tests;
  uint32_t count;
};

// The absolute column of database that field names: a number n the n-th column, else the heading
// text of the database's first row equal to the field's text in any case; -1 when none.
BrmResult xls_find_col_of_field(const xls_range_ref_t* database, const xls_value_t* field, int32_t* column,
                                xls_recalc_env* env);
// Parses the criteria range against database into rows (freed with xls_free_database_criteria, also
// after a failure, when row_count holds the rows parsed so far).
BrmResult xls_parse_database_criteria(const xls_range_ref_t* database, const xls_range_ref_t* criteria,
                                      xls_database_criteria_t** rows, uint32_t* row_count, xls_recalc_env* env);
// Whether the record in row of sheet meets at least one criteria row.
bool xls_database_match_criteria(xls_recalc_env* env, xls_sheet_t* sheet, int32_t row,
                                 const xls_database_criteria_t* rows, uint32_t row_count);
// Appends the value in column of every record (the rows below the database's first) that meets the
// criteria, sheet by sheet, filtered by the collection flags and converted with the plain conversion.
BrmResult xls_database_find_values(const xls_range_ref_t* database, int32_t column,
                                   const xls_database_criteria_t* rows, uint32_t row_count, xls_recalc_env* env,
                                   xls_num_list* numbers, uint16_t flags);
void xls_free_database_criteria(xls_database_criteria_t* rows, uint32_t row_count);
