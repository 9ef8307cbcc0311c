// Construction, copying and release of cell values, and the words for errors and booleans.
#include "cellarium-engine/calc/CellValue.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/AsciiUcs2.h"
#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// These words have static storage, so pointers to them may be returned freely. They must not be
// freed, nor put into a text value that xls_free_basic_value will release.
constexpr auto kNull = AsciiUcs2Text("#NULL!");
constexpr auto kDiv0 = AsciiUcs2Text("#DIV/0!");
constexpr auto kValue = AsciiUcs2Text("#VALUE!");
constexpr auto kRef = AsciiUcs2Text("#REF!");
constexpr auto kName = AsciiUcs2Text("#NAME?");
constexpr auto kNum = AsciiUcs2Text("#NUM!");
constexpr auto kNa = AsciiUcs2Text("#N/A");
constexpr auto kEngineError = AsciiUcs2Text("#ERR!");
constexpr auto kTrue = AsciiUcs2Text("TRUE");
constexpr auto kFalse = AsciiUcs2Text("FALSE");

struct StdError {
  biff_error_t code;
  const unsigned short* text;
  int32_t type_number;
};

// In the order of the error types, which is also the order of the locale's error words.
constexpr StdError kStdErrors[kLocaleErrorWordCount] = {
    {BIFF_ERR_NULL, kNull.units, 1}, {BIFF_ERR_DIV0, kDiv0.units, 2}, {BIFF_ERR_VALUE, kValue.units, 3},
    {BIFF_ERR_REF, kRef.units, 4},   {BIFF_ERR_NAME, kName.units, 5}, {BIFF_ERR_NUM, kNum.units, 6},
    {BIFF_ERR_NA, kNa.units, 7},
};

// The index serves both this table and the locale's list of error words; -1 means the code is not
// one of the seven.
int StdErrorIndex(uint32_t code) {
  for (int i = 0; i < kLocaleErrorWordCount; ++i) {
    if (kStdErrors[i].code == code) {
      return i;
    }
  }
  return -1;
}

// Overwrites without releasing, so a caller must have freed or moved the old contents first.
// Zeroing everything leaves no stale pointer for a later xls_free_value to find.
void ClearAfterKind(xls_value_t* value, uint32_t kind) {
  std::memset(static_cast<void*>(value), 0, sizeof(*value));
  value->kind = kind;
}

// An array with no rows or no element block counts as 0, which lets the copy and free loops run
// without checks of their own.
size_t ElementCount(const xls_basic_value_t& array) {
  if (array.array == nullptr || array.array->rows <= 0 || array.array->elements == nullptr) {
    return 0;
  }
  return static_cast<size_t>(array.array->rows) * array.array->columns;
}

// Expects destination to be zeroed, as xls_copy_basic_value leaves it. Elements are copied through
// that function again, so texts and nested arrays are duplicated as well.
BrmResult CopyArray(xls_basic_value_t* destination, const xls_basic_value_t& source) {
  const BrmResult made = xls_basic_value_array(destination, source.array->rows, source.array->columns);
  if (made != NO_ERROR) {
    return made;
  }
  const size_t count = ElementCount(source);
  for (size_t i = 0; i < count; ++i) {
    const BrmResult rc = xls_copy_basic_value(&destination->array->elements[i], &source.array->elements[i]);
    if (rc != NO_ERROR) {
      // Elements not yet reached are still zero from the calloc, so freeing the half-filled array
      // releases just what was copied.
      xls_free_basic_value(destination);
      return rc;
    }
  }
  return NO_ERROR;
}

}  // namespace

void xls_value_empty(xls_value_t* value) {
  std::memset(static_cast<void*>(value), 0, sizeof(*value));
}

void xls_value_long(xls_value_t* value, long integer) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  value->constant.type = XLS_VALUE_INTEGER;
  // The stored integer has 32 bits; where long is wider, larger numbers do not survive the cast.
  value->constant.integer = static_cast<int32_t>(integer);
}

void xls_value_double(xls_value_t* value, double number) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  value->constant.type = XLS_VALUE_NUMBER;
  value->constant.number = number;
}

void xls_value_bool(xls_value_t* value, unsigned char boolean) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  value->constant.type = XLS_VALUE_BOOLEAN;
  // Any nonzero input is stored as 1, so stored booleans can be compared directly.
  value->constant.boolean = boolean != 0 ? 1 : 0;
}

void xls_value_error(xls_value_t* value, biff_error_t error) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  value->constant.type = XLS_VALUE_ERROR;
  value->constant.error = error;
}

// Takes the pointer without copying it. xls_free_value later passes it to std::free unless it is a
// shared table string, so other texts must come from malloc and belong to the value from here on.
void xls_value_string(xls_value_t* value, unsigned short* text) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  value->constant.type = XLS_VALUE_TEXT;
  value->constant.text = text;
}

BrmResult xls_basic_value_array(xls_basic_value_t* basic, int32_t rows, uint16_t columns) {
  if (basic == nullptr || rows < 0) {
    return generalErrInvalidParameter;
  }
  const size_t count = static_cast<size_t>(rows) * columns;
  // Keeps the byte size passed to calloc, header plus elements, from wrapping around to a small
  // block.
  if (count > (SIZE_MAX - sizeof(xls_array_value_t)) / sizeof(xls_basic_value_t)) {
    return generalErrMemoryError;
  }
  // Header and elements share one block, so a single free releases both. Zeroed elements can be
  // freed or overwritten at once.
  void* block = std::calloc(1, sizeof(xls_array_value_t) + count * sizeof(xls_basic_value_t));
  if (block == nullptr) {
    return generalErrMemoryError;
  }
  auto* array = static_cast<xls_array_value_t*>(block);
  array->rows = rows;
  array->columns = columns;
  // Elements begin right behind the header, row by row: in an array of 3 rows and 4 columns, row 1
  // and column 2 is element 1 * 4 + 2 = 6. With no elements the pointer is null, which
  // ElementCount relies on.
  array->elements = count > 0 ? reinterpret_cast<xls_basic_value_t*>(array + 1) : nullptr;
  basic->type = XLS_VALUE_ARRAY;
  basic->array = array;
  return NO_ERROR;
}

BrmResult xls_value_array(xls_value_t* value, int32_t rows, uint16_t columns) {
  ClearAfterKind(value, XLS_KIND_CONSTANT);
  return xls_basic_value_array(&value->constant, rows, columns);
}

// Stores a copy of the source's plain value, which for a formula is its cached result. Bad
// positions, a range as source and a failed copy are ignored without a report, and the old element
// stays.
void xls_value_array_set(xls_value_t* value, int32_t row, int32_t column, const xls_value_t* source) {
  if (value == nullptr || source == nullptr || value->kind != XLS_KIND_CONSTANT ||
      value->constant.type != XLS_VALUE_ARRAY || value->constant.array->elements == nullptr) {
    return;
  }
  const xls_array_value_t& array = *value->constant.array;
  if (row < 0 || row >= array.rows || column < 0 || column >= array.columns) {
    return;
  }
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(source, &basic) != NO_ERROR) {
    return;
  }
  xls_basic_value_t copy;
  if (xls_copy_basic_value(&copy, basic) != NO_ERROR) {
    return;
  }
  xls_basic_value_t& slot = array.elements[static_cast<size_t>(row) * array.columns + column];
  // The old element is released only after the copy has succeeded, so a failure cannot leave the
  // slot empty.
  xls_free_basic_value(&slot);
  slot = copy;
}

BrmResult xls_value_range(xls_value_t* value, const xls_range_ref_t* range) {
  ClearAfterKind(value, XLS_KIND_RANGE);
  auto* copy = static_cast<xls_range_ref_t*>(std::malloc(sizeof(xls_range_ref_t)));
  if (copy == nullptr) {
    // Leaves a zeroed constant behind instead of a range without its reference.
    value->kind = XLS_KIND_CONSTANT;
    return generalErrMemoryError;
  }
  *copy = *range;
  value->range = copy;
  return NO_ERROR;
}

// Copies both structures as they are, so the value now shares their pointers and xls_free_value
// will release through them. The caller must not free the originals as well. A null argument
// leaves its part zeroed.
void xls_create_expr_value(xls_value_t* value, xls_packed_expr_t* expr, const xls_basic_value_t* cached) {
  ClearAfterKind(value, XLS_KIND_FORMULA);
  if (expr != nullptr) {
    value->formula.expr = *expr;
  }
  if (cached != nullptr) {
    value->formula.cached = *cached;
  }
}

BrmResult xls_create_unparsed_expr_value(xls_value_t* value, const xls_basic_value_t* cached,
                                         const unsigned short* text, uint16_t flags) {
  ClearAfterKind(value, XLS_KIND_FORMULA);
  // An array formula's text belongs to its anchor and is only pointed at (the flag says it is not
  // owned, so a copy would never be freed); every other text is copied.
  unsigned short* held = const_cast<unsigned short*>(text);
  if (text != nullptr && (flags & EXPR_PACKED_TEXT_ARRAY) == 0) {
    held = ucs2_dup(text);
    if (held == nullptr) {
      // At this point cached has not been taken over, so after a failure it still belongs to the
      // caller.
      ClearAfterKind(value, XLS_KIND_CONSTANT);
      return generalErrMemoryError;
    }
  }
  value->formula.expr.flags = static_cast<uint16_t>(flags | EXPR_PACKED_UNPARSED_TEXT);
  value->formula.expr.text = held;
  if (cached != nullptr) {
    value->formula.cached = *cached;
  }
  return NO_ERROR;
}

// Gives a pointer into the value, not a copy: the constant itself or a formula's cached result. It
// is good only until the value is changed or freed. A range has no single plain value and gives an
// error.
BrmResult xls_basic_value(const xls_value_t* value, const xls_basic_value_t** basic) {
  if (value == nullptr || basic == nullptr) {
    return generalErrNULLPointer;
  }
  if (value->kind == XLS_KIND_CONSTANT) {
    *basic = &value->constant;
    return NO_ERROR;
  }
  if (value->kind == XLS_KIND_FORMULA) {
    *basic = &value->formula.cached;
    return NO_ERROR;
  }
  return generalErrUnknownError;
}

// Runs the const version and casts the result back, which is sound because the value came in as
// non-const.
BrmResult xls_basic_value(xls_value_t* value, xls_basic_value_t** basic) {
  const xls_basic_value_t* found = nullptr;
  const BrmResult rc = xls_basic_value(static_cast<const xls_value_t*>(value), &found);
  if (rc == NO_ERROR) {
    *basic = const_cast<xls_basic_value_t*>(found);
  }
  return rc;
}

// Destination is cleared first without being freed, so it must hold nothing owned and must not be
// the source itself.
BrmResult xls_copy_basic_value(xls_basic_value_t* destination, const xls_basic_value_t* source) {
  std::memset(static_cast<void*>(destination), 0, sizeof(*destination));
  if (source->type == XLS_VALUE_ARRAY) {
    return CopyArray(destination, *source);
  }
  *destination = *source;
  if (source->type == XLS_VALUE_TEXT && source->text != nullptr) {
    // The plain assignment above shared the source's text; the duplicate replaces it so that both
    // values can be freed. If that fails, the type becomes empty, so no text value with a null
    // pointer remains.
    destination->text = ucs2_dup(source->text);
    if (destination->text == nullptr) {
      destination->type = XLS_VALUE_EMPTY;
      return generalErrMemoryError;
    }
  }
  return NO_ERROR;
}

// Makes a deep copy. Destination is emptied before the source is read, so the two must differ. A
// range without a reference copies as an empty value and counts as success.
BrmResult xls_value_copy(xls_value_t* destination, const xls_value_t* source) {
  xls_value_empty(destination);
  if (source->kind == XLS_KIND_RANGE) {
    return source->range == nullptr ? NO_ERROR : xls_value_range(destination, source->range);
  }
  if (source->kind == XLS_KIND_CONSTANT) {
    // No kind is stored in this branch; the copy keeps the zero that xls_value_empty put there.
    return xls_copy_basic_value(&destination->constant, &source->constant);
  }
  if (source->kind != XLS_KIND_FORMULA) {
    return generalErrUnknownError;
  }
  // The kind is set before the parts are copied, so that a failure in either part makes
  // xls_free_value take the formula branch and release what was made.
  destination->kind = XLS_KIND_FORMULA;
  BrmResult rc = expr_copy(&destination->formula.expr, &source->formula.expr);
  if (rc == NO_ERROR) {
    rc = xls_copy_basic_value(&destination->formula.cached, &source->formula.cached);
  }
  if (rc != NO_ERROR) {
    xls_free_value(destination);
  }
  return rc;
}

// Null for an array without elements. Otherwise the pointer leads into the array and stays owned
// by it.
const xls_basic_value_t* xls_array_first_element(const xls_basic_value_t& array) {
  if (array.array->rows <= 0 || array.array->columns == 0 || array.array->elements == nullptr) {
    return nullptr;
  }
  return &array.array->elements[0];
}

void xls_free_basic_value(xls_basic_value_t* basic) {
  if (basic == nullptr) {
    return;
  }
  // A text that is a shared table string is not owned by the value, so it is left alone here.
  if (basic->type == XLS_VALUE_TEXT && basic->text != nullptr && !cel_value_is_sst_str(basic->text)) {
    std::free(basic->text);
  } else if (basic->type == XLS_VALUE_ARRAY) {
    const size_t count = ElementCount(*basic);
    for (size_t i = 0; i < count; ++i) {
      // Elements go first, since they may own texts or further arrays, and the block that holds
      // them is freed after that.
      xls_free_basic_value(&basic->array->elements[i]);
    }
    std::free(basic->array);
  }
  // Zeroing makes a second call on the same value harmless.
  std::memset(static_cast<void*>(basic), 0, sizeof(*basic));
}

void xls_free_value(xls_value_t* value) {
  if (value == nullptr) {
    return;
  }
  if (value->kind == XLS_KIND_CONSTANT) {
    xls_free_basic_value(&value->constant);
  } else if (value->kind == XLS_KIND_FORMULA) {
    expr_free(&value->formula.expr, 1);
    xls_free_basic_value(&value->formula.cached);
  } else if (value->kind == XLS_KIND_RANGE) {
    std::free(value->range);
  }
  xls_value_empty(value);
}

// Frees the block of values as well as their contents, so it must come from malloc and not be an
// array on the stack or inside another object.
void xls_free_value_array(xls_value_t* values, int count) {
  if (values == nullptr) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    xls_free_value(&values[i]);
  }
  std::free(values);
}

// A code outside the table gives "#ERR!". For the others the locale's word goes first, and the
// built-in one is used when the locale has none.
const unsigned short* xls_error_str(biff_error_t error, const xls_locale* locale) {
  const int index = StdErrorIndex(error);
  if (index < 0) {
    return kEngineError.units;
  }
  const unsigned short* word = LocaleErrorWord(locale, index);
  return word != nullptr ? word : kStdErrors[index].text;
}

const unsigned short* xls_bool_str(biff_bool_t boolean, const xls_locale* locale) {
  const int index = boolean == 0 ? 0 : 1;
  const unsigned short* word = LocaleBoolWord(locale, index);
  if (word != nullptr) {
    return word;
  }
  return index == 0 ? kTrue.units : kFalse.units;
}

bool xls_value_is_std_error(uint32_t code) {
  return StdErrorIndex(code) >= 0;
}

int32_t xls_get_error_type_by_error_code(uint32_t code) {
  const int index = StdErrorIndex(code);
  // Numbers in the table start at 1, which leaves 0 free to mean that the code is not a standard
  // error.
  return index < 0 ? 0 : kStdErrors[index].type_number;
}

// A value that is no error, or an error outside the table, gives #N/A; #DIV/0! gives 2. The number
// is worked out before result is written, so result and value may be the same object.
void xls_get_error_type(xls_value_t* result, const xls_value_t* value) {
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(value, &basic) != NO_ERROR || basic->type != XLS_VALUE_ERROR) {
    xls_value_error(result, BIFF_ERR_NA);
    return;
  }
  const int32_t type = xls_get_error_type_by_error_code(basic->error);
  if (type == 0) {
    xls_value_error(result, BIFF_ERR_NA);
    return;
  }
  xls_value_long(result, type);
}

// Matches an error word at the start of the text and returns how many units it takes, or 0 for
// none. With the built-in words, "#N/A+1" gives 4 and the code of #N/A, and the caller can go on
// at the plus sign.
int xls_match_error_str(const unsigned short* text, int length, const xls_locale* locale, biff_error_t* code) {
  if (text == nullptr || length <= 0) {
    return 0;
  }
  for (int i = 0; i < kLocaleErrorWordCount; ++i) {
    const unsigned short* word = xls_error_str(kStdErrors[i].code, locale);
    const int word_length = static_cast<int>(ucs2_len(word));
    // An empty word would match any text with length 0, and a word longer than the text would be
    // compared past its end.
    if (word_length == 0 || word_length > length) {
      continue;
    }
    if (ucs2_ncmpi(text, word, static_cast<uint32_t>(word_length)) == 0) {
      if (code != nullptr) {
        *code = kStdErrors[i].code;
      }
      return word_length;
    }
  }
  return 0;
}

// Width in columns. A formula counts as 1 even if its cached result is an array, as do single
// values and a range without a reference.
int32_t xls_value_area_getwidth(const xls_value_t* value, cell_t base) {
  if (value->kind == XLS_KIND_RANGE && value->range != nullptr) {
    int32_t first_row, last_row, first_column, last_column;
    // The base cell turns relative corners into absolute ones, and the function takes its column
    // before its row. Both ends are inclusive, so columns 2 to 5 give 5 - 2 + 1 = 4.
    expr_normalize_range(value->range, base.column, base.row, &first_row, &last_row, &first_column, &last_column);
    return last_column - first_column + 1;
  }
  if (value->kind == XLS_KIND_CONSTANT && value->constant.type == XLS_VALUE_ARRAY) {
    return value->constant.array->columns;
  }
  return 1;
}

// Follows the same rules as the width, but for rows; an array made with no rows has height 0.
int32_t xls_value_area_getheight(const xls_value_t* value, cell_t base) {
  if (value->kind == XLS_KIND_RANGE && value->range != nullptr) {
    int32_t first_row, last_row, first_column, last_column;
    expr_normalize_range(value->range, base.column, base.row, &first_row, &last_row, &first_column, &last_column);
    return last_row - first_row + 1;
  }
  if (value->kind == XLS_KIND_CONSTANT && value->constant.type == XLS_VALUE_ARRAY) {
    return value->constant.array->rows;
  }
  return 1;
}
