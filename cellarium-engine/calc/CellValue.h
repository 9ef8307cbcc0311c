// Cell and formula values: what a cell holds, what a formula produces and what the evaluator passes
// between nodes and into worksheet functions, with their conversions, ordering and arithmetic.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/PackedExpr.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;
struct xls_recalc_env;

// The spreadsheet errors of the file format, and three codes of the engine's own that show as "#ERR!".
enum biff_error_t : uint32_t {
  BIFF_ERR_NULL = 0,
  BIFF_ERR_DIV0 = 7,
  BIFF_ERR_VALUE = 15,
  BIFF_ERR_REF = 23,
  BIFF_ERR_NAME = 29,
  BIFF_ERR_NUM = 36,
  BIFF_ERR_NA = 42,
  BIFF_ERR_NO_EVALUATOR = 0x103,  // the worksheet function has no evaluator in this engine
  BIFF_ERR_FUNC_FAILED = 0x104,   // a failure that maps to no standard error
  BIFF_ERR_NO_MEMORY = 0x105,     // memory ran out while computing the value
};

typedef unsigned char biff_bool_t;

enum xls_basic_type_t : uint32_t {
  XLS_VALUE_EMPTY = 0,
  XLS_VALUE_INTEGER = 1,
  XLS_VALUE_NUMBER = 2,
  XLS_VALUE_TEXT = 3,
  XLS_VALUE_ERROR = 4,
  XLS_VALUE_BOOLEAN = 5,
  XLS_VALUE_ARRAY = 6,
};

struct xls_array_value_t;

// Two words: every cell and every formula node holds one, so an array's shape lives with its
// elements, out of line.
struct xls_basic_value_t {
  uint32_t type;  // xls_basic_type_t
  union {
    int32_t integer;
    double number;
    unsigned short* text;  // null is the empty text; owned unless it lies in the shared-string table
    biff_error_t error;
    uint8_t boolean;
    xls_array_value_t* array;  // owned; never null in an array value
  };
};

// One block: this header, then the elements it points at (null when there are none).
struct xls_array_value_t {
  int32_t rows;
  uint16_t columns;
  xls_basic_value_t* elements;  // rows x columns, row-major, owned with their texts
};
static_assert(sizeof(xls_basic_value_t) == 16, "a value grew past two words");

enum xls_value_kind_t : uint32_t {
  XLS_KIND_CONSTANT = 0,
  XLS_KIND_FORMULA = 1,
  XLS_KIND_RANGE = 2,
};

// An all-zero value is the empty constant.
struct xls_value_t {
  uint32_t kind;  // xls_value_kind_t
  union {
    xls_basic_value_t constant;
    struct {
      xls_packed_expr_t expr;
      xls_basic_value_t cached;  // the result of the last evaluation
    } formula;
    xls_range_ref_t* range;  // owned
  };
};

// Coercion flags of the converting operations; each bit changes one rule.
constexpr uint16_t XLS_CONV_TEXT_IS_ZERO = 0x0002;
constexpr uint16_t XLS_CONV_TEXT_NOT_PARSED = 0x0004;
constexpr uint16_t XLS_CONV_BOOL_NOT_NUMBER = 0x0010;
constexpr uint16_t XLS_CONV_BOOL_EMPTY_TEXT = 0x0020;
constexpr uint16_t XLS_CONV_ERROR_IS_ZERO = 0x0080;
constexpr uint16_t XLS_CONV_PASS_ERROR = 0x0100;
constexpr uint16_t XLS_CONV_EMPTY_IS_VALUE_ERROR = 0x0400;
constexpr uint16_t XLS_CONV_ARRAY_IS_VALUE_ERROR = 0x1000;
constexpr uint16_t XLS_CONV_RANGE_IS_VALUE_ERROR = 0x4000;
constexpr uint16_t XLS_CONV_NUMBER_EMPTY_TEXT = 0x8000;

// Collection flags of the number collectors, on the same 16-bit set.
constexpr uint16_t XLS_COLLECT_SKIP_TEXT = 0x0001;
constexpr uint16_t XLS_COLLECT_SKIP_BOOL = 0x0008;
constexpr uint16_t XLS_COLLECT_SKIP_ERROR = 0x0040;
constexpr uint16_t XLS_COLLECT_SKIP_EMPTY = 0x0200;
constexpr uint16_t XLS_COLLECT_SKIP_ARRAY = 0x0800;

enum arith_symbol_t : uint32_t {
  ARITH_ADD = 0,
  ARITH_SUBTRACT = 1,
  ARITH_MULTIPLY = 2,
  ARITH_DIVIDE = 3,
  ARITH_POWER = 4,
};

// Construction. Each setter clears the value first; only the array and range setters allocate.
void xls_value_empty(xls_value_t* value);
void xls_value_long(xls_value_t* value, long integer);
void xls_value_double(xls_value_t* value, double number);
void xls_value_bool(xls_value_t* value, unsigned char boolean);
void xls_value_error(xls_value_t* value, biff_error_t error);
void xls_value_string(xls_value_t* value, unsigned short* text);  // takes ownership; null is empty text
BrmResult xls_value_array(xls_value_t* value, int32_t rows, uint16_t columns);
void xls_value_array_set(xls_value_t* value, int32_t row, int32_t column, const xls_value_t* source);
BrmResult xls_value_range(xls_value_t* value, const xls_range_ref_t* range);
void xls_create_expr_value(xls_value_t* value, xls_packed_expr_t* expr, const xls_basic_value_t* cached);
BrmResult xls_create_unparsed_expr_value(xls_value_t* value, const xls_basic_value_t* cached,
                                         const unsigned short* text, uint16_t flags);

// Access, copy and release.
BrmResult xls_basic_value(const xls_value_t* value, const xls_basic_value_t** basic);
BrmResult xls_basic_value(xls_value_t* value, xls_basic_value_t** basic);
BrmResult xls_copy_basic_value(xls_basic_value_t* destination, const xls_basic_value_t* source);
// Makes basic, which holds nothing owned, an array of rows x columns empty elements in one block;
// on failure basic is left as it was.
BrmResult xls_basic_value_array(xls_basic_value_t* basic, int32_t rows, uint16_t columns);
// The first element of an array value, which is what an array stands for where one value is
// wanted; null when the array holds none.
const xls_basic_value_t* xls_array_first_element(const xls_basic_value_t& array);
BrmResult xls_value_copy(xls_value_t* destination, const xls_value_t* source);
// A text that lies in the current workbook's shared-string table belongs to the table: the release
// passes it over, so the workbook is made current wherever values that may share its texts go.
bool cel_value_is_sst_str(const unsigned short* text);
void xls_free_basic_value(xls_basic_value_t* basic);
void xls_free_value(xls_value_t* value);
void xls_free_value_array(xls_value_t* values, int count);

// Errors and booleans.
const unsigned short* xls_error_str(biff_error_t error, const xls_locale* locale);
const unsigned short* xls_bool_str(biff_bool_t boolean, const xls_locale* locale);  // 0 gives TRUE
bool xls_value_is_std_error(uint32_t code);
int32_t xls_get_error_type_by_error_code(uint32_t code);
void xls_get_error_type(xls_value_t* result, const xls_value_t* value);
int xls_match_error_str(const unsigned short* text, int length, const xls_locale* locale, biff_error_t* code);

// Plain conversions.
double xls_basic_value_todouble(const xls_basic_value_t* basic);
double xls_value_todouble(const xls_value_t* value);
long xls_basic_value_tolong(const xls_basic_value_t* basic);
long xls_value_tolong(const xls_value_t* value);
unsigned short* xls_basic_value_tostring(const xls_basic_value_t* basic, const xls_locale* locale);
unsigned short* xls_value_tostring(const xls_value_t* value, const xls_locale* locale);
bool xls_value_as_bool(const xls_value_t* value, bool* not_boolean);
bool xls_is_string_number(double* number, const unsigned short* text);

// Coercing conversions: 0, or an error value already stored in result and sdmErrValue, sdmErrError or
// generalErrMemoryError returned.
BrmResult xls_basic_value_todouble(const xls_basic_value_t* basic, xls_value_t* result, double* number,
                                   uint16_t flags);
BrmResult xls_basic_value_tolong(const xls_basic_value_t* basic, xls_value_t* result, long* integer,
                                 uint16_t flags);
BrmResult xls_basic_value_tostring(const xls_basic_value_t* basic, xls_value_t* result, unsigned short** text,
                                   uint16_t flags, const xls_locale* locale);
BrmResult xls_value_todouble(const xls_value_t* value, xls_value_t* result, double* number,
                             xls_recalc_env* env, uint16_t flags);
BrmResult xls_value_tolong(const xls_value_t* value, xls_value_t* result, long* integer, xls_recalc_env* env,
                           uint16_t flags);
BrmResult xls_value_tostring(const xls_value_t* value, xls_value_t* result, unsigned short** text,
                             xls_recalc_env* env, uint16_t flags);

// Ordering, arithmetic and concatenation.
int xls_value_compare(const xls_value_t* a, const xls_value_t* b);
// A text operand reads as VALUE reads it, in env's date system and locale (env may be null).
xls_value_t* xls_value_arith(xls_value_t* result, const xls_basic_value_t* a, const xls_basic_value_t* b,
                             arith_symbol_t op, const xls_recalc_env* env = nullptr);
// Whether arithmetic reads a number from value: false for a text that is no number, an error and
// anything else without a number; an array is read element by element and counts as true.
bool xls_value_arith_operand(const xls_basic_value_t* value, const xls_recalc_env* env);
xls_value_t* xls_value_strcat(xls_value_t* result, const xls_value_t* a, const xls_value_t* b,
                              const xls_locale* locale);
// Columns and rows of a range (relative corners resolved against base) or of an array; 1 otherwise.
int32_t xls_value_area_getwidth(const xls_value_t* value, cell_t base);
int32_t xls_value_area_getheight(const xls_value_t* value, cell_t base);

// Numeric helpers.
double xls_math_add_epsilon(double x);
double xls_math_pow10(int n);
