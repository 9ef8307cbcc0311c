// The ordering behind the comparison operators, arithmetic with its array rules, and concatenation.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <new>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/RecalcEnv.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool IsNumeric(const xls_basic_value_t& v) {
  return v.type == XLS_VALUE_INTEGER || v.type == XLS_VALUE_NUMBER;
}

bool IsWordLike(const xls_basic_value_t& v) {
  return v.type == XLS_VALUE_EMPTY || v.type == XLS_VALUE_TEXT || v.type == XLS_VALUE_ERROR ||
         v.type == XLS_VALUE_BOOLEAN;
}

// Static, so the pointer that ComparedBasic returns for an empty array stays valid; all zero means
// type XLS_VALUE_EMPTY.
const xls_basic_value_t kEmptyBasic{};

// Arrays count by their first element; an empty array by nothing.
const xls_basic_value_t* ComparedBasic(const xls_value_t* value) {
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(value, &basic) != NO_ERROR) {
    return nullptr;
  }
  if (basic->type != XLS_VALUE_ARRAY) {
    return basic;
  }
  const xls_basic_value_t* first = xls_array_first_element(*basic);
  return first != nullptr ? first : &kEmptyBasic;
}

// Truncates toward zero rather than flooring: 250 gives 2 and 0.05 gives -1. Zero is kept out
// because its logarithm is minus infinity, which no int can hold.
int DecimalExponent(double x) {
  return x == 0 ? 0 : static_cast<int>(std::trunc(std::log10(std::fabs(x))));
}

// Whether both numbers print alike with 15 significant digits, as a cell shows them.
bool SameAt15Digits(double a, double b) {
  char x[32];
  char y[32];
  const auto px = std::to_chars(x, x + sizeof(x), a, std::chars_format::scientific, 14);
  const auto py = std::to_chars(y, y + sizeof(y), b, std::chars_format::scientific, 14);
  return px.ec == std::errc() && py.ec == std::errc() && px.ptr - x == py.ptr - y &&
         std::memcmp(x, y, static_cast<size_t>(px.ptr - x)) == 0;
}

// Equal when the numbers agree in about 15 significant digits: within the same decimal exponent by
// the distance of the 15th digit, and across a decade when they round to the same 15 digits, so
// that 99.99999999999997 equals 100 while 99.99999999999994 does not.
bool NearlyEqual(double a, double b) {
  // Besides being quick, this lets two equal infinities match; the test below would call them
  // unequal.
  if (a == b) {
    return true;
  }
  if (!std::isfinite(a) || !std::isfinite(b)) {
    return false;
  }
  const int exponent = DecimalExponent(a);
  if (exponent != DecimalExponent(b)) {
    return SameAt15Digits(a, b);
  }
  // At exponent 2 the tolerance is 10^-12, so 250 equals 250.0000000000005 but not
  // 250.000000000002.
  return std::fabs(a - b) < xls_math_pow10(exponent - 14);
}

int CompareNumbers(double a, double b) {
  if (NearlyEqual(a, b)) {
    return 0;
  }
  return a > b ? 1 : -1;
}

// Empty, text, error and boolean compare by their built-in words.
const unsigned short* CompareWord(const xls_basic_value_t& v) {
  static const unsigned short kEmptyWord[1] = {0};
  switch (v.type) {
    case XLS_VALUE_TEXT:
      return v.text != nullptr ? v.text : kEmptyWord;
    case XLS_VALUE_ERROR:
      return xls_error_str(v.error, nullptr);
    case XLS_VALUE_BOOLEAN:
      return xls_bool_str(v.boolean != 0 ? 0 : 1, nullptr);
    default:
      return kEmptyWord;
  }
}

// A block of doubles in row-major order. A single value, by far the most common operand, is kept
// in place instead of on the heap.
struct Matrix {
  int32_t rows = 0;
  int32_t columns = 0;
  // Points at single for one cell, otherwise at a new[] block that the matrix owns.
  double* cells = nullptr;
  double single = 0;

  Matrix() = default;
  // A copy would point at the single inside the other matrix or delete the same block twice.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  ~Matrix() {
    if (cells != &single) delete[] cells;
  }
  double At(int32_t row, int32_t column) const {
    // A single row or column is reused along the other direction, never read past its end.
    const int32_t r = row < rows ? row : rows - 1;
    // With a 1 x 3 matrix, At(1, 2) reads row 0, column 2. ToMatrix refuses empty shapes, so the
    // last index is at least 0.
    const int32_t c = column < columns ? column : columns - 1;
    return cells[static_cast<size_t>(r) * columns + c];
  }
};

bool ScalarToDouble(const xls_basic_value_t& v, double* out, const xls_recalc_env* env) {
  switch (v.type) {
    case XLS_VALUE_EMPTY:
      *out = 0;
      return true;
    case XLS_VALUE_INTEGER:
      *out = v.integer;
      return true;
    case XLS_VALUE_NUMBER:
      *out = v.number;
      return true;
    case XLS_VALUE_BOOLEAN:
      *out = v.boolean != 0 ? 1 : 0;
      return true;
    case XLS_VALUE_TEXT:
      return xls_recalc_env_text_number(env, v.text, out, nullptr) == NO_ERROR;
    default:
      return false;
  }
}

// 0, or the error that the operand gives.
uint32_t ToMatrix(const xls_basic_value_t& v, Matrix* m, const xls_recalc_env* env) {
  const bool is_array = v.type == XLS_VALUE_ARRAY;
  m->rows = is_array ? v.array->rows : 1;
  m->columns = is_array ? v.array->columns : 1;
  // An array without elements ends here as #VALUE!, before the reads below.
  if (m->rows <= 0 || m->columns <= 0 || (is_array && v.array->elements == nullptr)) {
    return BIFF_ERR_VALUE;
  }
  // Widened before multiplying: 1048576 rows by 16384 columns is more than 32 bits can count.
  const size_t count = static_cast<size_t>(m->rows) * m->columns;
  // One cell is stored in the matrix itself. The nothrow form reports exhausted memory as null,
  // which the next test turns into an error.
  m->cells = count == 1 ? &m->single : new (std::nothrow) double[count];
  if (m->cells == nullptr) {
    return BIFF_ERR_NO_MEMORY;
  }
  if (!is_array) {
    return ScalarToDouble(v, &m->cells[0], env) ? 0 : BIFF_ERR_VALUE;
  }
  // One unreadable element fails the whole array; the Matrix destructor releases the cells
  // allocated by then.
  for (size_t i = 0; i < count; ++i) {
    if (!ScalarToDouble(v.array->elements[i], &m->cells[i], env)) {
      return BIFF_ERR_VALUE;
    }
  }
  return 0;
}

// 0, or the error of the element.
uint32_t Apply(double a, double b, arith_symbol_t op, double* out) {
  switch (op) {
    case ARITH_ADD:
      *out = a + b;
      return 0;
    case ARITH_SUBTRACT:
      *out = a - b;
      return 0;
    case ARITH_MULTIPLY:
      *out = a * b;
      return 0;
    case ARITH_DIVIDE:
      if (b == 0) {
        return BIFF_ERR_DIV0;
      }
      *out = a / b;
      return 0;
    case ARITH_POWER:
      // Refuses 0^0 before pow, which would answer 1, and 0^-1 along with it.
      if (a == 0 && b <= 0) {
        return BIFF_ERR_NUM;
      }
      *out = std::pow(a, b);
      // Catches powers with no finite real result: (-8)^0.5 is NaN and 10^400 is infinite.
      return std::isfinite(*out) ? 0 : BIFF_ERR_NUM;
    default:
      return BIFF_ERR_NUM;
  }
}

uint32_t Combine(const Matrix& a, const Matrix& b, arith_symbol_t op, xls_value_t* result) {
  const bool a_single = a.rows == 1 && a.columns == 1;
  const bool b_single = b.rows == 1 && b.columns == 1;
  const bool same_shape = a.rows == b.rows && a.columns == b.columns;
  // Two blocks with several rows and several columns each must agree in shape: 2 x 3 with 3 x 2
  // gives #N/A. A single row, column or value is stretched by At, so 2 x 3 with 1 x 3 works.
  if (!a_single && !b_single && !same_shape && a.rows > 1 && a.columns > 1 && b.rows > 1 && b.columns > 1) {
    return BIFF_ERR_NA;
  }
  const int32_t rows = a.rows > b.rows ? a.rows : b.rows;
  const int32_t columns = a.columns > b.columns ? a.columns : b.columns;
  if (rows == 1 && columns == 1) {
    double out = 0;
    const uint32_t error = Apply(a.cells[0], b.cells[0], op, &out);
    if (error == 0) {
      xls_value_double(result, out);
    }
    return error;
  }
  // Elements are collected in a local array, so result is written once all of them have succeeded.
  xls_value_t array{};
  if (xls_value_array(&array, rows, static_cast<uint16_t>(columns)) != NO_ERROR) {
    return BIFF_ERR_NO_MEMORY;
  }
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      double out = 0;
      const uint32_t error = Apply(a.At(r, c), b.At(r, c), op, &out);
      // The first failing element in row-major order decides the whole result: {1,2}/{1,0} gives
      // #DIV/0!, not an array. The partly filled block has to be freed on the way out.
      if (error != 0) {
        xls_free_value(&array);
        return error;
      }
      xls_basic_value_t& element = array.constant.array->elements[static_cast<size_t>(r) * columns + c];
      element.type = XLS_VALUE_NUMBER;
      element.number = out;
    }
  }
  *result = array;
  // The struct copy handed the block to result, so array must not be freed here.
  return 0;
}

// Two single values, by far the most common operands: the rules of two one-cell matrices without
// building them.
xls_value_t* ArithScalars(xls_value_t* result, const xls_basic_value_t& a, const xls_basic_value_t& b,
                          arith_symbol_t op, const xls_recalc_env* env) {
  double x = 0;
  double y = 0;
  double out = 0;
  uint32_t error = BIFF_ERR_VALUE;
  if (ScalarToDouble(a, &x, env) && ScalarToDouble(b, &y, env)) {
    error = Apply(x, y, op, &out);
  }
  if (error != 0) {
    xls_value_error(result, static_cast<biff_error_t>(error));
  } else {
    xls_value_double(result, out);
  }
  return result;
}

unsigned short* PlainText(const xls_value_t* value, const xls_locale* locale) {
  // An array contributes its first element, as in a comparison; a value that yields no basic value
  // joins as empty text.
  const xls_basic_value_t* basic = ComparedBasic(value);
  if (basic == nullptr) {
    return xls_basic_value_tostring(&kEmptyBasic, locale);
  }
  return xls_basic_value_tostring(basic, locale);
}


// Where types differ, numbers sort below texts and texts below booleans, whichever side holds which:
// 1 < "a" and "a" > 1 agree.
int KindRank(const xls_basic_value_t& v) {
  // -1 marks types without a rank, among them empty and error; xls_value_compare then goes on to
  // their words.
  if (IsNumeric(v)) {
    return 0;
  }
  if (v.type == XLS_VALUE_TEXT) {
    return 1;
  }
  return v.type == XLS_VALUE_BOOLEAN ? 2 : -1;
}

int Sign(int v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

}  // namespace

int xls_value_compare(const xls_value_t* a, const xls_value_t* b) {
  const xls_basic_value_t* left = ComparedBasic(a);
  const xls_basic_value_t* right = ComparedBasic(b);
  if (left == nullptr || right == nullptr) {
    return -1;
  }
  // An empty value counts as 0 beside a number, so empty against 5 gives -1. Two empty values are
  // not numeric and reach the word comparison.
  const bool left_numeric = IsNumeric(*left) || (left->type == XLS_VALUE_EMPTY && IsNumeric(*right));
  const bool right_numeric = IsNumeric(*right) || (right->type == XLS_VALUE_EMPTY && IsNumeric(*left));
  if (left_numeric && right_numeric) {
    return CompareNumbers(xls_basic_value_todouble(left), xls_basic_value_todouble(right));
  }
  // An empty value against a boolean counts as FALSE.
  if ((left->type == XLS_VALUE_BOOLEAN && right->type == XLS_VALUE_EMPTY) ||
      (left->type == XLS_VALUE_EMPTY && right->type == XLS_VALUE_BOOLEAN)) {
    return Sign(static_cast<int>(xls_basic_value_todouble(left)) - static_cast<int>(xls_basic_value_todouble(right)));
  }
  const int left_rank = KindRank(*left);
  const int right_rank = KindRank(*right);
  // A difference in rank decides without looking at the contents: the text "5" sorts above the
  // number 10.
  if (left_rank >= 0 && right_rank >= 0 && left_rank != right_rank) {
    return left_rank < right_rank ? -1 : 1;
  }
  // Covers two texts, two booleans, and an empty or error value beside another word-like one.
  // Booleans order as expected because FALSE comes before TRUE alphabetically.
  if (IsWordLike(*left) && IsWordLike(*right)) {
    // The word comparison answers positive when a sorts before b; the ordering wants the opposite.
    return -ucs2_cmpi(CompareWord(*left), CompareWord(*right));
  }
  // A number against an error has neither two ranks nor two words, so it gives -1 whichever side
  // holds the number.
  return -1;
}

bool xls_value_arith_operand(const xls_basic_value_t* value, const xls_recalc_env* env) {
  double ignored = 0;
  // An array is accepted unread; an element that is no number shows up later, in ToMatrix.
  return value->type == XLS_VALUE_ARRAY || ScalarToDouble(*value, &ignored, env);
}

xls_value_t* xls_value_arith(xls_value_t* result, const xls_basic_value_t* a, const xls_basic_value_t* b,
                             arith_symbol_t op, const xls_recalc_env* env) {
  // An unknown operator gives #NUM! before the operands are looked at.
  if (op > ARITH_POWER) {
    xls_value_error(result, BIFF_ERR_NUM);
    return result;
  }
  if (a->type != XLS_VALUE_ARRAY && b->type != XLS_VALUE_ARRAY) {
    return ArithScalars(result, *a, *b, op, env);
  }
  Matrix left;
  Matrix right;
  uint32_t error = ToMatrix(*a, &left, env);
  if (error == 0) {
    error = ToMatrix(*b, &right, env);
  }
  if (error == 0) {
    // Combine writes result itself when it succeeds, so just a failure is left to store below.
    error = Combine(left, right, op, result);
  }
  if (error != 0) {
    xls_value_error(result, static_cast<biff_error_t>(error));
  }
  return result;
}

xls_value_t* xls_value_strcat(xls_value_t* result, const xls_value_t* a, const xls_value_t* b,
                              const xls_locale* locale) {
  // Both texts are separate copies, so a and b are not read again once result is written.
  unsigned short* left = PlainText(a, locale);
  unsigned short* right = PlainText(b, locale);
  unsigned short* joined = nullptr;
  if (left != nullptr && right != nullptr) {
    const uint32_t left_length = ucs2_len(left);
    const uint32_t right_length = ucs2_len(right);
    // Summing in size_t keeps two 32-bit lengths from wrapping round; the extra unit is for the
    // terminator.
    const size_t units = static_cast<size_t>(left_length) + right_length + 1;
    joined = static_cast<unsigned short*>(std::malloc(units * sizeof(unsigned short)));
    if (joined != nullptr) {
      std::memcpy(joined, left, left_length * sizeof(unsigned short));
      // Copying one unit more than the length of right brings its terminator along.
      std::memcpy(joined + left_length, right, (static_cast<size_t>(right_length) + 1) * sizeof(unsigned short));
    }
  }
  std::free(left);
  std::free(right);
  if (joined == nullptr) {
    xls_value_empty(result);
  } else {
    // result takes over joined, so it is not freed here.
    xls_value_string(result, joined);
  }
  return result;
}
