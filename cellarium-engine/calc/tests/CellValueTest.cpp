/*
 * Pins down how cell values convert, compare, combine, copy and print. The table tests turn Scalar
 * descriptions into self-freeing Value objects through Make, call the engine once or more per row,
 * and check the return code, the number or text and the error left in the result slot. The range
 * conversion test supplies a recalculation environment whose read_cell callback plays the cell
 * store. Heap ownership runs through it all: setters take over the texts given to them and do not
 * release what they overwrite, so a Value that holds a text or array is freed by hand before it is
 * reused.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/RecalcEnv.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "testsupport/GermanLocale.h"

namespace {

using calc_test::HeapWide;
using calc_test::Narrow;
using calc_test::TakeText;

// A value that frees itself.
struct Value {
  // Zeroed memory reads as an empty value, so a Value that was never set can be freed, and
  // JoinsPlainTexts uses one as its empty operand.
  xls_value_t v{};
  Value() = default;
  // A member-wise copy would point at the same heap text or array, and both destructors would free
  // it.
  Value(const Value&) = delete;
  ~Value() { xls_free_value(&v); }
};

// The value takes ownership of its text, hence the heap copy. A null argument makes a text value
// without characters behind it, which is not the same as a value holding "".
void SetText(xls_value_t* v, const char* text) {
  xls_value_string(v, text == nullptr ? nullptr : HeapWide(text));
}

// kNullText is a text value whose pointer is null. It stands apart from kText with "" so that the
// tables can show both being handled.
enum Kind { kEmpty, kInt, kNum, kText, kNullText, kError, kBool, kArray };

// One row's description of a value. The number serves as the integer, the error code, the truth
// value or the first array element, depending on the kind; text rows therefore carry a placeholder
// 0 before the text, as in {kText, 0, "12"}.
struct Scalar {
  Kind kind;
  double number = 0;
  const char* text = nullptr;
};

// Expects v to own nothing, because the setters overwrite it. The function returns void since
// ASSERT_EQ needs that, and a failed assertion leaves only this function: the calling test carries
// on with whatever v holds.
void Make(xls_value_t* v, const Scalar& s) {
  switch (s.kind) {
    case kEmpty:
      xls_value_empty(v);
      break;
    case kInt:
      xls_value_long(v, static_cast<long>(s.number));
      break;
    case kNum:
      xls_value_double(v, s.number);
      break;
    case kText:
      SetText(v, s.text);
      break;
    case kNullText:
      SetText(v, nullptr);
      break;
    case kError:
      xls_value_error(v, static_cast<biff_error_t>(static_cast<uint32_t>(s.number)));
      break;
    case kBool:
      xls_value_bool(v, s.number != 0);
      break;
    case kArray: {
      // A 1 x 2 array whose first element is the number and second a text.
      ASSERT_EQ(xls_value_array(v, 1, 2), NO_ERROR);
      // One element is used for both positions. It holds a plain number when SetText overwrites
      // it, so nothing is lost there.
      xls_value_t element{};
      xls_value_double(&element, s.number);
      xls_value_array_set(v, 0, 0, &element);
      SetText(&element, "x");
      xls_value_array_set(v, 0, 1, &element);
      // The array stores its own copy of the element, so the text "x" made here still has to be
      // released.
      xls_free_value(&element);
      break;
    }
  }
}

// What a conversion should give: a number, or an error value with its code.
struct Outcome {
  // Only one half counts per row: the number when rc is NO_ERROR, the error code otherwise.
  BrmResult rc;
  double number;
  uint32_t error;
};

constexpr Outcome Ok(double v) { return {NO_ERROR, v, 0}; }
constexpr Outcome Err(BrmResult rc, uint32_t error) { return {rc, 0, error}; }
constexpr Outcome kValueErr = {sdmErrValue, 0, BIFF_ERR_VALUE};

// One row of the numeric tables: the input, the XLS_CONV_ flags that alter the default conversion,
// and the outcome wanted.
struct NumberCase {
  Scalar input;
  uint16_t flags;
  Outcome want;
};

// Numbers are compared exactly, without a tolerance. On a failing conversion the number is ignored
// and the result slot must hold an error value; the ASSERT checks that type before the error code
// is read.
void ExpectOutcome(BrmResult rc, double got, const xls_value_t& result, const Outcome& want) {
  EXPECT_EQ(rc, want.rc);
  if (want.rc == NO_ERROR) {
    EXPECT_EQ(got, want.number);
  } else {
    ASSERT_EQ(result.constant.type, XLS_VALUE_ERROR);
    EXPECT_EQ(result.constant.error, want.error);
  }
}

// By default an error value converts to its ordinal, not its code: #NUM! gives 6 and #N/A gives 7,
// while the non-standard 0x104 gives 0. With XLS_CONV_PASS_ERROR the error is returned instead,
// and that flag wins over XLS_CONV_ERROR_IS_ZERO when both are set. It concerns error values only,
// so the text "#N/A" is still a #VALUE! failure. An array converts through its first element.
TEST(CellValueCoercion, ToNumber) {
  const NumberCase cases[] = {
      {{kEmpty}, 0, Ok(0)},
      {{kEmpty}, XLS_CONV_EMPTY_IS_VALUE_ERROR, kValueErr},
      {{kInt, -7}, 0, Ok(-7)},
      {{kNum, 2.5}, XLS_CONV_BOOL_NOT_NUMBER, Ok(2.5)},
      {{kText, 0, "12.75"}, 0, Ok(12.75)},
      {{kText, 0, "1e3"}, 0, Ok(1000)},
      {{kText, 0, "-0.5"}, 0, Ok(-0.5)},
      {{kText, 0, "12abc"}, 0, kValueErr},
      // A text reads as a typed entry: spaces around it, dates, percentages; no C-library notations.
      {{kText, 0, "12 "}, 0, Ok(12)},
      {{kText, 0, "2000-01-01"}, 0, Ok(36526)},
      {{kText, 0, "5%"}, 0, Ok(0.05)},
      {{kText, 0, "0x10"}, 0, kValueErr},
      {{kText, 0, "1e400"}, 0, kValueErr},
      {{kText, 0, "TRUE"}, 0, kValueErr},
      {{kText, 0, "#N/A"}, XLS_CONV_PASS_ERROR, kValueErr},
      {{kText, 0, "abc"}, 0, kValueErr},
      {{kText, 0, ""}, 0, kValueErr},
      {{kNullText}, 0, kValueErr},
      {{kText, 0, "12"}, XLS_CONV_TEXT_IS_ZERO, Ok(0)},
      {{kText, 0, "12"}, XLS_CONV_TEXT_NOT_PARSED, kValueErr},
      {{kError, BIFF_ERR_NUM}, 0, Ok(6)},
      {{kError, BIFF_ERR_NULL}, 0, Ok(1)},
      {{kError, BIFF_ERR_NA}, 0, Ok(7)},
      {{kError, 0x104}, 0, Ok(0)},
      {{kError, BIFF_ERR_NUM}, XLS_CONV_ERROR_IS_ZERO, Ok(0)},
      {{kError, BIFF_ERR_DIV0}, XLS_CONV_PASS_ERROR | XLS_CONV_ERROR_IS_ZERO, Err(sdmErrError, BIFF_ERR_DIV0)},
      {{kBool, 1}, 0, Ok(1)},
      {{kBool, 0}, 0, Ok(0)},
      {{kBool, 1}, XLS_CONV_BOOL_NOT_NUMBER, kValueErr},
      {{kArray, 4.5}, 0, Ok(4.5)},
      {{kArray, 4.5}, XLS_CONV_ARRAY_IS_VALUE_ERROR, kValueErr},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.input.kind << " flags " << c.flags << " "
                                    << (c.input.text ? c.input.text : ""));
    Value input;
    Make(&input.v, c.input);
    Value result;
    // No row of this table expects -1, so a conversion that reports success without writing the
    // number fails the comparison.
    double got = -1;
    const BrmResult rc = xls_basic_value_todouble(&input.v.constant, &result.v, &got, c.flags);
    ExpectOutcome(rc, got, result.v, c.want);
  }
}

// Numbers lose their fraction toward zero, so -1.5 gives -1, yet 2.9999999999999996, a single unit
// in the last place below 3, counts as 3 instead of dropping to 2. The accepted range is that of a
// signed 32-bit integer even where long is wider: 2147483647 passes and 3e9 gives #NUM!, as do NaN
// and infinity.
TEST(CellValueCoercion, ToInteger) {
  const NumberCase cases[] = {
      {{kNum, -1.5}, 0, Ok(-1)},
      {{kText, 0, "-1.5"}, 0, Ok(-2)},  // a parsed text is rounded down first
      {{kNum, 1.5}, 0, Ok(1)},
      {{kText, 0, "1.5"}, 0, Ok(1)},
      {{kNum, 2.9999999999999996}, 0, Ok(3)},
      {{kNum, -2.9999999999999996}, 0, Ok(-3)},
      {{kNum, 2147483647.0}, 0, Ok(2147483647.0)},
      {{kNum, -2147483648.0}, 0, Ok(-2147483648.0)},
      {{kNum, 3e9}, 0, Err(sdmErrNum, BIFF_ERR_NUM)},
      {{kNum, -3e9}, 0, Err(sdmErrNum, BIFF_ERR_NUM)},
      {{kNum, NAN}, 0, Err(sdmErrNum, BIFF_ERR_NUM)},
      {{kNum, INFINITY}, 0, Err(sdmErrNum, BIFF_ERR_NUM)},
      {{kInt, 42}, XLS_CONV_BOOL_NOT_NUMBER, Ok(42)},
      {{kBool, 1}, 0, Ok(1)},
      {{kError, BIFF_ERR_REF}, 0, Ok(4)},
      {{kError, BIFF_ERR_REF}, XLS_CONV_PASS_ERROR, Err(sdmErrError, BIFF_ERR_REF)},
      {{kEmpty}, XLS_CONV_EMPTY_IS_VALUE_ERROR, kValueErr},
      {{kArray, 9.9}, 0, Ok(9)},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.input.kind << " number " << c.input.number << " "
                                    << (c.input.text ? c.input.text : ""));
    Value input;
    Make(&input.v, c.input);
    Value result;
    long got = -1;
    const BrmResult rc = xls_basic_value_tolong(&input.v.constant, &result.v, &got, c.flags);
    // Each integer in the 32-bit range fits a double exactly, so the numeric check can be shared
    // with ToNumber.
    ExpectOutcome(rc, static_cast<double>(got), result.v, c.want);
  }
}

// This overload has no way to report an error, so it answers with a number in every case here:
// 1e12 is clamped to 2147483647, NaN becomes 0 and a text is not parsed, "5" giving 0. The
// coercing overload in ToInteger turns numbers of that size into #NUM! instead.
TEST(CellValueCoercion, PlainIntegerSaturates) {
  Value big;
  xls_value_double(&big.v, 1e12);
  EXPECT_EQ(xls_value_tolong(&big.v), 2147483647L);
  xls_value_double(&big.v, -1e12);
  EXPECT_EQ(xls_value_tolong(&big.v), -2147483648L);
  xls_value_double(&big.v, NAN);
  EXPECT_EQ(xls_value_tolong(&big.v), 0);
  xls_value_double(&big.v, -2.5);
  EXPECT_EQ(xls_value_tolong(&big.v), -2);
  SetText(&big.v, "5");
  EXPECT_EQ(xls_value_tolong(&big.v), 0);
  EXPECT_EQ(xls_value_todouble(&big.v), 0);
  xls_free_value(&big.v);  // the setters overwrite without releasing
  xls_value_bool(&big.v, 1);
  EXPECT_EQ(xls_value_todouble(&big.v), 1);
}

struct TextCase {
  Scalar input;
  uint16_t flags;
  BrmResult rc;
  const char* text;  // or the error word of the result slot
};

// Numbers print with at most 15 significant digits, which is why 0.1 + 0.2 reads "0.3", and large
// ones switch to an exponent. An error value normally converts with success into its word; only
// XLS_CONV_PASS_ERROR makes it a failure that leaves the error in the result slot. The two
// EMPTY_TEXT flags blank out numbers or booleans and still succeed.
TEST(CellValueCoercion, ToText) {
  const TextCase cases[] = {
      {{kInt, -12}, 0, NO_ERROR, "-12"},
      {{kInt, 12}, XLS_CONV_NUMBER_EMPTY_TEXT, NO_ERROR, ""},
      {{kNum, 1.5}, 0, NO_ERROR, "1.5"},
      {{kNum, 0.1 + 0.2}, 0, NO_ERROR, "0.3"},
      {{kNum, 1e20}, 0, NO_ERROR, "1e+20"},
      {{kNum, 123456789012345678.0}, 0, NO_ERROR, "1.23456789012346e+17"},
      {{kNum, 1.0 / 3}, 0, NO_ERROR, "0.333333333333333"},
      {{kNum, 1.5}, XLS_CONV_NUMBER_EMPTY_TEXT, NO_ERROR, ""},
      {{kEmpty}, 0, NO_ERROR, ""},
      {{kEmpty}, XLS_CONV_EMPTY_IS_VALUE_ERROR, sdmErrValue, "#VALUE!"},
      {{kText, 0, "abc"}, 0, NO_ERROR, "abc"},
      {{kNullText}, 0, NO_ERROR, ""},
      {{kError, BIFF_ERR_DIV0}, 0, NO_ERROR, "#DIV/0!"},
      {{kError, 0x105}, 0, NO_ERROR, "#ERR!"},
      {{kError, BIFF_ERR_NAME}, XLS_CONV_PASS_ERROR, sdmErrError, "#NAME?"},
      {{kBool, 1}, 0, NO_ERROR, "TRUE"},
      {{kBool, 0}, 0, NO_ERROR, "FALSE"},
      {{kBool, 1}, XLS_CONV_BOOL_EMPTY_TEXT, NO_ERROR, ""},
      {{kArray, 2.25}, 0, NO_ERROR, "2.25"},
      {{kArray, 2.25}, XLS_CONV_ARRAY_IS_VALUE_ERROR, sdmErrValue, "#VALUE!"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.input.kind << " number " << c.input.number << " flags "
                                    << c.flags);
    Value input;
    Make(&input.v, c.input);
    Value result;
    unsigned short* text = nullptr;
    const BrmResult rc = xls_basic_value_tostring(&input.v.constant, &result.v, &text, c.flags, nullptr);
    EXPECT_EQ(rc, c.rc);
    if (rc == NO_ERROR) {
      EXPECT_EQ(TakeText(text), c.text);
    } else {
      // A failed conversion hands out no text, so there is nothing to free on this path.
      EXPECT_EQ(text, nullptr);
      ASSERT_EQ(result.v.constant.type, XLS_VALUE_ERROR);
      // Narrow reads the word without freeing it, unlike TakeText: error words belong to the
      // engine or the locale, not to the caller.
      EXPECT_EQ(Narrow(xls_error_str(result.v.constant.error, nullptr)), c.text);
    }
  }
}

// The plain form returns its text directly and has no error path: an error value becomes its word
// (42 is "#N/A"), an array shows its first element, and a null text gives "". The caller frees the
// result. Exponents have at least two digits, as in "1e-07".
TEST(CellValueCoercion, PlainText) {
  const struct {
    Scalar input;
    const char* text;
  } cases[] = {
      {{kInt, 7}, "7"},          {{kNum, -0.25}, "-0.25"},  {{kText, 0, "a b"}, "a b"}, {{kNullText}, ""},
      {{kEmpty}, ""},            {{kError, 42}, "#N/A"},    {{kBool, 1}, "TRUE"},       {{kArray, 3}, "3"},
      {{kNum, 1e-7}, "1e-07"},   {{kNum, 100}, "100"},
  };
  for (const auto& c : cases) {
    Value input;
    Make(&input.v, c.input);
    EXPECT_EQ(TakeText(xls_value_tostring(&input.v, nullptr)), c.text);
  }
}

// The whole text must be a number, so "12abc" is refused, not read as 12, and empty and null texts
// are refused as well. The temporary from Wide lives until the end of the full expression, which
// keeps data() valid during each call.
TEST(CellValueCoercion, StringNumbers) {
  double number = 0;
  EXPECT_TRUE(xls_is_string_number(&number, calc_test::Wide("1e3").data()));
  EXPECT_EQ(number, 1000);
  EXPECT_TRUE(xls_is_string_number(&number, calc_test::Wide("-12.75").data()));
  EXPECT_EQ(number, -12.75);
  EXPECT_FALSE(xls_is_string_number(&number, calc_test::Wide("12abc").data()));
  EXPECT_FALSE(xls_is_string_number(&number, calc_test::Wide("").data()));
  EXPECT_FALSE(xls_is_string_number(&number, nullptr));
  EXPECT_FALSE(xls_is_string_number(&number, calc_test::Wide("abc").data()));
  // Only decimal notation: no hexadecimal, infinity or not-a-number, nothing beyond the double range.
  for (const char* text : {"0x10", "inf", "-INF", "nan", "1e400", "-1e999"}) {
    EXPECT_FALSE(xls_is_string_number(&number, calc_test::Wide(text).data())) << text;
  }
}

// Texts are judged by length, not by meaning: "0" is true because it has a character, and only
// empty or null texts are false. Errors and arrays have no truth value, so they return false and
// raise not_boolean; a caller that ignores the flag cannot tell them from a real false.
TEST(CellValueCoercion, TruthValues) {
  const struct {
    Scalar input;
    bool value;
    bool not_boolean;
  } cases[] = {
      {{kEmpty}, false, false},     {{kInt, 0}, false, false},         {{kInt, -3}, true, false},
      {{kNum, 0.5}, true, false},   {{kNum, 0}, false, false},         {{kText, 0, "0"}, true, false},
      {{kText, 0, ""}, false, false}, {{kNullText}, false, false},     {{kBool, 1}, true, false},
      {{kError, 7}, false, true},   {{kArray, 1}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.kind);
    Value input;
    Make(&input.v, c.input);
    bool not_boolean = false;
    EXPECT_EQ(xls_value_as_bool(&input.v, &not_boolean), c.value);
    EXPECT_EQ(not_boolean, c.not_boolean);
  }
}

// The cell store's side of a range conversion: a sheet of three cells in column B.
BrmResult ReadTestCell(void* context, xls_sheet_t*, int32_t row, int32_t column, xls_value_t* out) {
  // Counts every call, including those for missing cells, so the test can tell how many cells a
  // conversion looked at.
  ++*static_cast<int*>(context);
  // Columns count from 0, so 1 is column B. Returning NO_ERROR with out left alone is how a
  // missing cell is reported, both here and for rows past the second.
  if (column != 1) {
    return NO_ERROR;
  }
  if (row == 0) {
    xls_value_double(out, 2.5);
  } else if (row == 1) {
    // A text cell shows that the value read from the range is itself coerced: "7" must arrive as
    // the integer 7. The value takes over the heap copy.
    xls_value_string(out, HeapWide("7"));
  }
  return NO_ERROR;
}

// A one-column range used where a single value is needed stands for its cell in the formula's own
// row. With the formula in row 1, B1:B10 reads B2. The formula's column, 5 here, lies outside the
// range and plays no part in the choice.
TEST(CellValueCoercion, RangesSelectTheCellOfTheFormulasRow) {
  int reads = 0;
  xls_recalc_env env{};
  env.read_cell = ReadTestCell;
  env.read_cell_context = &reads;
  Value range;
  // Rows 0 to 9 of column 1, both ends included; the null sheet is passed to the callback, which
  // ignores it.
  const xls_range_ref_t column_b{{nullptr, 0, 1, 0, 0}, {nullptr, 9, 1, 0, 0}};
  ASSERT_EQ(xls_value_range(&range.v, &column_b), NO_ERROR);
  Value result;
  double number = 0;
  env.cell = cell_t{0, 5};
  EXPECT_EQ(xls_value_todouble(&range.v, &result.v, &number, &env, 0), NO_ERROR);
  EXPECT_EQ(number, 2.5);
  env.cell = cell_t{1, 5};
  long integer = 0;
  EXPECT_EQ(xls_value_tolong(&range.v, &result.v, &integer, &env, 0), NO_ERROR);
  EXPECT_EQ(integer, 7);
  env.cell = cell_t{2, 5};  // a missing cell counts as empty
  EXPECT_EQ(xls_value_todouble(&range.v, &result.v, &number, &env, 0), NO_ERROR);
  EXPECT_EQ(number, 0);
  unsigned short* text = nullptr;
  EXPECT_EQ(xls_value_tostring(&range.v, &result.v, &text, &env, 0), NO_ERROR);
  EXPECT_EQ(TakeText(text), "");
  // Four conversions, four reads: only the selected cell is fetched, and the rest of the range is
  // not scanned.
  EXPECT_EQ(reads, 4);

  // Row 10 is one past the last row, 9, so there is no cell to select. The unchanged count below
  // shows that the failure comes before a read.
  env.cell = cell_t{10, 5};  // the range misses the formula's row
  EXPECT_EQ(xls_value_todouble(&range.v, &result.v, &number, &env, 0), sdmErrValue);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_VALUE);
  // Back in a row that converted without trouble above, so the failure that follows is due to the
  // flag alone.
  env.cell = cell_t{0, 5};
  EXPECT_EQ(xls_value_todouble(&range.v, &result.v, &number, &env, XLS_CONV_RANGE_IS_VALUE_ERROR), sdmErrValue);
  EXPECT_EQ(reads, 4);

  // Columns 1 and 2 leave two cells in the formula's row, so no single one can be chosen and the
  // result is #VALUE!.
  const xls_range_ref_t two_columns{{nullptr, 0, 1, 0, 0}, {nullptr, 9, 2, 0, 0}};
  Value wide;
  ASSERT_EQ(xls_value_range(&wide.v, &two_columns), NO_ERROR);
  EXPECT_EQ(xls_value_todouble(&wide.v, &result.v, &number, &env, 0), sdmErrValue);

  // A range on a deleted sheet reports #REF!, not #VALUE!, although its rows and column are those
  // of the working range.
  const xls_range_ref_t deleted{{XLS_SHEET_DELETED, 0, 1, 0, 0}, {XLS_SHEET_DELETED, 9, 1, 0, 0}};
  Value gone;
  ASSERT_EQ(xls_value_range(&gone.v, &deleted), NO_ERROR);
  EXPECT_EQ(xls_value_todouble(&gone.v, &result.v, &number, &env, 0), sdmErrRef);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_REF);
}

// The cached result answers for the formula. There is no expression and no environment here, so
// nothing could be recalculated, and both the coercing and the plain overload still return 8.5.
TEST(CellValueCoercion, FormulasConvertThroughTheirCachedResult) {
  Value formula;
  xls_basic_value_t cached{};
  cached.type = XLS_VALUE_NUMBER;
  cached.number = 8.5;
  xls_create_expr_value(&formula.v, nullptr, &cached);
  Value result;
  double number = 0;
  EXPECT_EQ(xls_value_todouble(&formula.v, &result.v, &number, nullptr, 0), NO_ERROR);
  EXPECT_EQ(number, 8.5);
  EXPECT_EQ(xls_value_todouble(&formula.v), 8.5);
}

struct CompareCase {
  Scalar a;
  Scalar b;
  int sign;
};

// Only the sign of a comparison carries meaning, so any positive or negative result is reduced to
// 1 or -1 before the check.
int Sign(int v) {
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Numbers that are almost equal count as equal: next to 1 a gap of 1e-14 is ignored, while one of
// 1e-13 decides. An empty value adapts to the other side and equals 0, "" and FALSE alike. Texts
// ignore case, an error compares as the text of its word, and an array through its first element.
// NaN sorts below 1, so it still gets a definite place.
TEST(CellValueOrdering, Table) {
  const CompareCase cases[] = {
      {{kNum, 1}, {kNum, 1.00000000000001}, 0},
      {{kNum, 1}, {kNum, 1.0000000000001}, -1},
      {{kNum, 0.1 + 0.2}, {kNum, 0.3}, 0},
      {{kInt, 2}, {kNum, 1.5}, 1},
      {{kInt, 3}, {kInt, 3}, 0},
      {{kNum, 9.99}, {kNum, 10.0}, -1},  // different decimal exponents
      {{kNum, 99.99999999999997}, {kNum, 100.0}, 0},  // 15 digits agree across the decade
      {{kNum, 99.99999999999994}, {kNum, 100.0}, -1},
      {{kNum, -5}, {kEmpty}, -1},
      {{kEmpty}, {kNum, 0}, 0},
      {{kEmpty}, {kInt, 1}, -1},
      {{kEmpty}, {kEmpty}, 0},
      {{kEmpty}, {kText, 0, ""}, 0},
      {{kText, 0, "b"}, {kText, 0, "A"}, 1},
      {{kText, 0, "abc"}, {kText, 0, "ABC"}, 0},
      {{kText, 0, "ab"}, {kText, 0, "abc"}, -1},
      {{kNullText}, {kText, 0, ""}, 0},
      {{kBool, 1}, {kText, 0, "true"}, 1},  // numbers < texts < booleans, either way round
      {{kText, 0, "true"}, {kBool, 1}, -1},
      {{kBool, 0}, {kEmpty}, 0},
      {{kEmpty}, {kBool, 1}, -1},
      {{kError, BIFF_ERR_NA}, {kText, 0, "#n/a"}, 0},
      {{kNum, 1}, {kText, 0, "1"}, -1},
      {{kText, 0, "1"}, {kNum, 1}, 1},
      {{kBool, 1}, {kNum, 1}, 1},
      {{kNum, 1}, {kBool, 1}, -1},
      {{kArray, 5}, {kNum, 5}, 0},
      {{kNum, NAN}, {kNum, 1}, -1},
      {{kNum, INFINITY}, {kNum, 1e308}, 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.kind << "/" << c.a.number << " vs " << c.b.kind << "/" << c.b.number);
    Value a;
    Value b;
    Make(&a.v, c.a);
    Make(&b.v, c.b);
    EXPECT_EQ(Sign(xls_value_compare(&a.v, &b.v)), c.sign);
  }
}

// Both orders give -1, so swapping the operands does not flip the sign as it does for numbers and
// texts. The result means only that no comparison took place, and even the zero-filled range is
// not equal to 0.
TEST(CellValueOrdering, RangesNeverCompare) {
  Value range;
  const xls_range_ref_t area{};
  ASSERT_EQ(xls_value_range(&range.v, &area), NO_ERROR);
  Value number;
  xls_value_long(&number.v, 0);
  EXPECT_EQ(xls_value_compare(&range.v, &number.v), -1);
  EXPECT_EQ(xls_value_compare(&number.v, &range.v), -1);
}

// An array of numbers, row by row.
void MakeArray(xls_value_t* v, int32_t rows, uint16_t columns, double first = 1) {
  // Elements lie row by row, row r and column c at index r * columns + c. In a 2 x 3 array
  // starting at 1, element 3 is the 4 that opens the second row. Writing them directly is fine
  // because numbers own no memory.
  ASSERT_EQ(xls_value_array(v, rows, columns), NO_ERROR);
  for (int32_t i = 0; i < rows * columns; ++i) {
    v->constant.array->elements[i].type = XLS_VALUE_NUMBER;
    v->constant.array->elements[i].number = first + i;
  }
}

// Operands are coerced to numbers first, so TRUE times "4" is 4 and dividing by an empty value is
// a division by zero. An error operand is not passed on: #REF! plus 1 gives #VALUE!. For powers,
// #NUM! covers 0 to the power 0, 0 to a negative power, a root of a negative number and overflow
// such as 10 to the power 400.
TEST(CellValueArithmetic, Scalars) {
  const struct {
    Scalar a;
    Scalar b;
    arith_symbol_t op;
    double number;
    uint32_t error;
  } cases[] = {
      {{kInt, 2}, {kNum, 0.5}, ARITH_ADD, 2.5, 0},
      {{kEmpty}, {kInt, 3}, ARITH_SUBTRACT, -3, 0},
      {{kBool, 1}, {kText, 0, "4"}, ARITH_MULTIPLY, 4, 0},
      {{kNum, 1}, {kNum, 4}, ARITH_DIVIDE, 0.25, 0},
      {{kNum, 2}, {kNum, 10}, ARITH_POWER, 1024, 0},
      {{kNum, 1}, {kNum, 0}, ARITH_DIVIDE, 0, BIFF_ERR_DIV0},
      {{kNum, 1}, {kEmpty}, ARITH_DIVIDE, 0, BIFF_ERR_DIV0},
      {{kNum, 0}, {kNum, 0}, ARITH_POWER, 0, BIFF_ERR_NUM},
      {{kNum, 0}, {kNum, -1}, ARITH_POWER, 0, BIFF_ERR_NUM},
      {{kNum, 0}, {kNum, 2}, ARITH_POWER, 0, 0},
      {{kNum, 10}, {kNum, 400}, ARITH_POWER, 0, BIFF_ERR_NUM},
      {{kNum, -8}, {kNum, 0.5}, ARITH_POWER, 0, BIFF_ERR_NUM},
      {{kText, 0, "abc"}, {kNum, 1}, ARITH_ADD, 0, BIFF_ERR_VALUE},
      {{kError, BIFF_ERR_REF}, {kNum, 1}, ARITH_ADD, 0, BIFF_ERR_VALUE},
      {{kNum, 1}, {kNum, 1}, static_cast<arith_symbol_t>(5), 0, BIFF_ERR_NUM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.number << " op " << c.op << " " << c.b.number);
    Value a;
    Value b;
    Make(&a.v, c.a);
    Make(&b.v, c.b);
    Value result;
    // The function returns its own result argument, so calls can be nested.
    EXPECT_EQ(xls_value_arith(&result.v, &a.v.constant, &b.v.constant, c.op), &result.v);
    if (c.error != 0) {
      ASSERT_EQ(result.v.constant.type, XLS_VALUE_ERROR);
      EXPECT_EQ(result.v.constant.error, c.error);
    } else {
      ASSERT_EQ(result.v.constant.type, XLS_VALUE_NUMBER);
      EXPECT_EQ(result.v.constant.number, c.number);
    }
  }
}

// Covers how operand shapes combine: a single value is applied to each element, a lone row is
// repeated for the other operand's rows, and shapes that fit neither way give one #N/A for the
// whole result.
TEST(CellValueArithmetic, ArrayShapes) {
  Value two_by_three;
  MakeArray(&two_by_three.v, 2, 3);
  Value three_by_two;
  MakeArray(&three_by_two.v, 3, 2);
  Value result;
  xls_value_arith(&result.v, &two_by_three.v.constant, &three_by_two.v.constant, ARITH_ADD);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_ERROR);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_NA);

  Value two;
  xls_value_long(&two.v, 2);
  xls_value_arith(&result.v, &two_by_three.v.constant, &two.v.constant, ARITH_MULTIPLY);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_ARRAY);
  ASSERT_EQ(result.v.constant.array->rows, 2);
  ASSERT_EQ(result.v.constant.array->columns, 3);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(result.v.constant.array->elements[i].number, 2.0 * (i + 1));
  }
  // An array result owns heap memory and the next call writes over the slot, so it is released
  // here. Number and error results own nothing and need no such step.
  xls_free_value(&result.v);

  xls_value_arith(&result.v, &two_by_three.v.constant, &two_by_three.v.constant, ARITH_SUBTRACT);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_ARRAY);
  EXPECT_EQ(result.v.constant.array->elements[5].number, 0);
  xls_free_value(&result.v);

  // A single row against two rows: the row is reused, never read past its end.
  Value one_by_three;
  MakeArray(&one_by_three.v, 1, 3, 10);
  xls_value_arith(&result.v, &one_by_three.v.constant, &two_by_three.v.constant, ARITH_ADD);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_ARRAY);
  EXPECT_EQ(result.v.constant.array->rows, 2);
  // Element 3 is row 1, column 0: the single row's first number, 10, is used a second time and
  // meets the 4 of the larger array.
  EXPECT_EQ(result.v.constant.array->elements[3].number, 10 + 4);
  xls_free_value(&result.v);

  // A one-element array gives a number.
  Value single;
  MakeArray(&single.v, 1, 1, 6);
  xls_value_arith(&result.v, &single.v.constant, &two.v.constant, ARITH_DIVIDE);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_NUMBER);
  EXPECT_EQ(result.v.constant.number, 3);

  // The first failing element decides.
  two_by_three.v.constant.array->elements[4].number = 0;
  // The elements are now 1, 0, 3, 4, 0, 6. One bad element turns the whole result into a single
  // error value instead of an array with an error inside.
  two_by_three.v.constant.array->elements[1].number = 0;
  Value zero;
  xls_value_long(&zero.v, 0);
  // Element 0 is fine, as 0 to the power 1 is 0; element 1 asks for 0 to the power 0 and gives
  // #NUM!.
  xls_value_arith(&result.v, &zero.v.constant, &two_by_three.v.constant, ARITH_POWER);
  ASSERT_EQ(result.v.constant.type, XLS_VALUE_ERROR);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_NUM);
  // The same zeros used as divisors give #DIV/0!, so the error depends on the operation and not
  // just on the element.
  xls_value_arith(&result.v, &two.v.constant, &two_by_three.v.constant, ARITH_DIVIDE);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_DIV0);

  // A text element that does not read as a number.
  Value mixed;
  // Make fills the array with 1 and "x". The first sum would be 3, but "x" cannot be read as a
  // number and decides the result.
  Make(&mixed.v, Scalar{kArray, 1, nullptr});
  xls_value_arith(&result.v, &mixed.v.constant, &two.v.constant, ARITH_ADD);
  EXPECT_EQ(result.v.constant.error, BIFF_ERR_VALUE);
}

// Each operand contributes its plain text: 1.5 is joined as "1.5", an array as its first element
// and a range as nothing at all, so a range followed by FALSE is just "FALSE". The joined text is
// owned by the result, hence the release before each reuse.
TEST(CellValueConcatenation, JoinsPlainTexts) {
  Value a;
  SetText(&a.v, "ab");
  Value b;
  xls_value_double(&b.v, 1.5);
  Value result;
  xls_value_strcat(&result.v, &a.v, &b.v, nullptr);
  EXPECT_EQ(Narrow(result.v.constant.text), "ab1.5");
  xls_free_value(&result.v);
  Value range;
  const xls_range_ref_t area{};
  ASSERT_EQ(xls_value_range(&range.v, &area), NO_ERROR);
  Value truth;
  xls_value_bool(&truth.v, 0);
  xls_value_strcat(&result.v, &range.v, &truth.v, nullptr);
  EXPECT_EQ(Narrow(result.v.constant.text), "FALSE");
  xls_free_value(&result.v);
  Value array;
  Make(&array.v, Scalar{kArray, 4, nullptr});
  Value empty;
  xls_value_strcat(&result.v, &empty.v, &array.v, nullptr);
  EXPECT_EQ(Narrow(result.v.constant.text), "4");
}

// Checks that each copy owns its memory, by comparing pointers, and that each value can be
// released exactly once. Many of these calls have no visible result when they go wrong; a double
// free or a leak shows up only under the sanitizer.
TEST(CellValueLifetime, CopiesAreDeepAndFreeCleanly) {
  Value array;
  ASSERT_EQ(xls_value_array(&array.v, 2, 2), NO_ERROR);
  Value text;
  SetText(&text.v, "shared nothing");
  // Row 1, column 0 of a 2 x 2 array is element 2, the index inspected in the copy below. The
  // array keeps its own copy, so text can be stored twice and still free itself.
  xls_value_array_set(&array.v, 1, 0, &text.v);
  xls_value_array_set(&array.v, 1, 0, &text.v);  // replacing frees the old element
  xls_value_array_set(&array.v, 2, 0, &text.v);  // outside: nothing happens
  xls_value_array_set(&array.v, 0, -1, &text.v);
  xls_value_array_set(&text.v, 0, 0, &array.v);  // no array: nothing happens
  Value copy;
  ASSERT_EQ(xls_value_copy(&copy.v, &array.v), NO_ERROR);
  EXPECT_NE(copy.v.constant.array->elements, array.v.constant.array->elements);
  EXPECT_NE(copy.v.constant.array->elements[2].text, array.v.constant.array->elements[2].text);
  EXPECT_EQ(Narrow(copy.v.constant.array->elements[2].text), "shared nothing");
  // Elements that were never set are empty values, not uninitialised memory.
  EXPECT_EQ(copy.v.constant.array->elements[0].type, XLS_VALUE_EMPTY);
  EXPECT_NE(copy.v.constant.array, array.v.constant.array);  // the shape is the copy's own too

  // An array without elements still has its shape, copied like any other.
  Value hollow;
  ASSERT_EQ(xls_value_array(&hollow.v, 0, 3), NO_ERROR);
  Value hollow_copy;
  ASSERT_EQ(xls_value_copy(&hollow_copy.v, &hollow.v), NO_ERROR);
  ASSERT_NE(hollow_copy.v.constant.array, hollow.v.constant.array);
  // No rows means no element block, so code that walks an array must go by its shape and not
  // expect a pointer here; the width of 3 survives all the same.
  EXPECT_EQ(hollow_copy.v.constant.array->elements, nullptr);
  EXPECT_EQ(xls_value_area_getwidth(&hollow_copy.v, cell_t{0, 0}), 3);
  EXPECT_EQ(xls_value_area_getheight(&hollow_copy.v, cell_t{0, 0}), 0);
  Value refused;
  // A negative row count is refused and the value stays empty, which leaves its destructor nothing
  // to release.
  EXPECT_EQ(xls_value_array(&refused.v, -1, 3), generalErrInvalidParameter);
  EXPECT_EQ(refused.v.constant.type, XLS_VALUE_EMPTY);

  Value range;
  const xls_range_ref_t area{{nullptr, 1, 2, 0, 0}, {nullptr, 3, 4, 0, 0}};
  ASSERT_EQ(xls_value_range(&range.v, &area), NO_ERROR);
  Value range_copy;
  ASSERT_EQ(xls_value_copy(&range_copy.v, &range.v), NO_ERROR);
  EXPECT_NE(range_copy.v.range, range.v.range);
  EXPECT_EQ(range_copy.v.range->second.column, 4);
  const xls_basic_value_t* basic = nullptr;
  // A range holds no constant of its own, so asking for its basic value fails instead of returning
  // the first cell.
  EXPECT_EQ(xls_basic_value(&range.v, &basic), generalErrUnknownError);
  // Both ends belong to the range: columns 2 to 4 make a width of 3 and rows 1 to 3 a height of 3.
  EXPECT_EQ(xls_value_area_getwidth(&range.v, cell_t{0, 0}), 3);
  EXPECT_EQ(xls_value_area_getheight(&range.v, cell_t{0, 0}), 3);
  EXPECT_EQ(xls_value_area_getwidth(&array.v, cell_t{0, 0}), 2);
  // Anything that is a single value counts as an area of one cell.
  EXPECT_EQ(xls_value_area_getheight(&text.v, cell_t{0, 0}), 1);

  // A formula with a cached text result.
  Value formula;
  xls_basic_value_t cached{};
  cached.type = XLS_VALUE_TEXT;
  // The formula takes over this heap text, so cached must not be freed here. The pointer is used
  // once more below, only to show that the copy has a text of its own.
  cached.text = HeapWide("result");
  ASSERT_EQ(xls_create_unparsed_expr_value(&formula.v, &cached, calc_test::Wide("=A1").data(),
                                           EXPR_PACKED_UNPARSED_TEXT),
            NO_ERROR);
  Value formula_copy;
  ASSERT_EQ(xls_value_copy(&formula_copy.v, &formula.v), NO_ERROR);
  // The typed text came from a temporary vector that is gone by now, so this reads characters the
  // value had to copy for itself.
  EXPECT_EQ(Narrow(formula_copy.v.formula.expr.text), "=A1");
  EXPECT_EQ(Narrow(formula_copy.v.formula.cached.text), "result");
  EXPECT_NE(formula_copy.v.formula.cached.text, cached.text);

  // The block comes from the C heap because xls_free_value_array releases the array itself as well
  // as its elements. calloc also makes each slot start as an empty value.
  xls_value_t* values = static_cast<xls_value_t*>(std::calloc(3, sizeof(xls_value_t)));
  SetText(&values[0], "one");
  xls_value_double(&values[1], 2);
  ASSERT_EQ(xls_value_copy(&values[2], &array.v), NO_ERROR);
  xls_free_value_array(values, 3);  // the sanitizer's leak check sees what is left
}

// Codes have gaps while types run from 1 to 7, and type 0 marks a code that is not a standard
// error. Code 0 is itself a standard error, #NULL!, so it cannot be used to mean that there is
// none. For the other codes the word is "#ERR!" and asking for the type gives #N/A in place of a
// number.
TEST(CellValueErrors, WordsAndTypes) {
  const struct {
    uint32_t code;
    const char* word;
    int32_t type;
  } cases[] = {
      {0, "#NULL!", 1}, {7, "#DIV/0!", 2}, {15, "#VALUE!", 3}, {23, "#REF!", 4}, {29, "#NAME?", 5},
      {36, "#NUM!", 6}, {42, "#N/A", 7},   {0x103, "#ERR!", 0}, {0x104, "#ERR!", 0}, {0x105, "#ERR!", 0},
      {1, "#ERR!", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Narrow(xls_error_str(static_cast<biff_error_t>(c.code), nullptr)), c.word);
    EXPECT_EQ(xls_get_error_type_by_error_code(c.code), c.type);
    EXPECT_EQ(xls_value_is_std_error(c.code), c.type != 0);
    Value error;
    xls_value_error(&error.v, static_cast<biff_error_t>(c.code));
    Value type;
    xls_get_error_type(&type.v, &error.v);
    if (c.type != 0) {
      ASSERT_EQ(type.v.constant.type, XLS_VALUE_INTEGER);
      EXPECT_EQ(type.v.constant.integer, c.type);
    } else {
      ASSERT_EQ(type.v.constant.type, XLS_VALUE_ERROR);
      EXPECT_EQ(type.v.constant.error, BIFF_ERR_NA);
    }
  }
  // The argument is a position, not a truth value: 0 selects TRUE and anything else tried here
  // selects FALSE. Passing a boolean straight in would give the opposite word.
  EXPECT_EQ(Narrow(xls_bool_str(0, nullptr)), "TRUE");
  EXPECT_EQ(Narrow(xls_bool_str(1, nullptr)), "FALSE");
  EXPECT_EQ(Narrow(xls_bool_str(7, nullptr)), "FALSE");
}

// Matches a word at the start of the text, ignoring case, and returns its length, so a reader of
// "#div/0!+1" gets 7 and can go on at the plus sign. The length argument limits the search even
// when more characters follow, and 0 means no match.
TEST(CellValueErrors, MatchingErrorWords) {
  const struct {
    const char* text;
    int length;
    int matched;
    uint32_t code;
  } cases[] = {
      {"#div/0!+1", 9, 7, BIFF_ERR_DIV0},
      {"#N/A", 4, 4, BIFF_ERR_NA},
      {"#N/", 3, 0, 0},
      {"#NUM!", 4, 0, 0},  // the word is longer than the length given
      {"#name?", 6, 6, BIFF_ERR_NAME},
      {"#REF!x", 6, 5, BIFF_ERR_REF},
      {"NULL", 4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // 999 is none of the codes in the table, so the check after a failed match shows that the
    // output was left alone.
    biff_error_t code = static_cast<biff_error_t>(999);
    const std::vector<unsigned short> text = calc_test::Wide(c.text);
    EXPECT_EQ(xls_match_error_str(text.data(), c.length, nullptr, &code), c.matched);
    if (c.matched != 0) {
      EXPECT_EQ(code, c.code);
    } else {
      EXPECT_EQ(code, 999u);
    }
  }
}

// Powers up to 20 either way must be exact, as 1e20 and 1e-20 are compared without tolerance.
// Beyond that a relative error of 1e-14 is accepted, and exponents outside the double range end in
// infinity or zero.
TEST(CellValueMath, PowersOfTen) {
  EXPECT_EQ(xls_math_pow10(0), 1.0);
  EXPECT_EQ(xls_math_pow10(20), 1e20);
  EXPECT_EQ(xls_math_pow10(-20), 1e-20);
  EXPECT_EQ(xls_math_pow10(-14), 1e-14);
  EXPECT_NEAR(xls_math_pow10(-21) / 1e-21, 1.0, 1e-14);
  EXPECT_NEAR(xls_math_pow10(25) / 1e25, 1.0, 1e-14);
  EXPECT_TRUE(std::isinf(xls_math_pow10(400)));
  EXPECT_EQ(xls_math_pow10(-400), 0.0);
  // Negating INT32_MIN does not fit in 32 bits, so this covers an exponent that cannot simply be
  // turned positive first.
  EXPECT_EQ(xls_math_pow10(INT32_MIN), 0.0);
  EXPECT_TRUE(std::isinf(xls_math_pow10(INT32_MAX)));
}

// The step goes away from zero, so -1 becomes more negative, and its size follows the number's own
// exponent, as the 0.75 case shows. Zero, infinity and NaN come back unchanged.
TEST(CellValueMath, EpsilonAddsTwoUnitsInTheLastPlace) {
  EXPECT_EQ(xls_math_add_epsilon(0), 0);
  EXPECT_TRUE(std::isinf(xls_math_add_epsilon(INFINITY)));
  EXPECT_TRUE(std::isnan(xls_math_add_epsilon(NAN)));
  EXPECT_EQ(xls_math_add_epsilon(1.0), std::nextafter(std::nextafter(1.0, 2.0), 2.0));
  EXPECT_EQ(xls_math_add_epsilon(-1.0), -std::nextafter(std::nextafter(1.0, 2.0), 2.0));
  // The number lies one unit below 3, so two units carry it past 3 and floor gives 3 where it
  // would have given 2.
  EXPECT_EQ(std::floor(xls_math_add_epsilon(2.9999999999999996)), 3.0);
  EXPECT_EQ(xls_math_add_epsilon(0.75), std::nextafter(std::nextafter(0.75, 1.0), 1.0));
}

// The plain text, the boolean and error words and the joining follow the locale passed in, whereas
// the coercing text does not: 1.5 reads "1,5" in one and "1.5" in the other. A word the locale
// lacks falls back to the built-in one, as #N/A does here.
TEST(CellValueLocaleWords, SeparatorAndWordsComeFromTheEngineLocale) {
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), NO_ERROR);
  // The vectors own these words and the locale only points at them. They have to outlive its use,
  // and the locale's strings must not be released with xls_free_locale_strings, which would free
  // memory that belongs to the vectors.
  std::vector<unsigned short> wahr = calc_test::Wide("WAHR");
  std::vector<unsigned short> falsch = calc_test::Wide("FALSCH");
  std::vector<unsigned short> div0 = calc_test::Wide("#DIV/0?");
  locale.true_word = wahr.data();
  locale.false_word = falsch.data();
  locale.error_words[xls_locale_error_div0] = div0.data();

  Value number;
  xls_value_double(&number.v, 1.5);
  EXPECT_EQ(TakeText(xls_value_tostring(&number.v, &locale)), "1,5");
  EXPECT_EQ(TakeText(xls_value_tostring(&number.v, nullptr)), "1.5");
  Value result;
  unsigned short* text = nullptr;
  ASSERT_EQ(xls_basic_value_tostring(&number.v.constant, &result.v, &text, 0, &locale), NO_ERROR);
  EXPECT_EQ(TakeText(text), "1.5");  // the coercing text keeps the point

  Value truth;
  xls_value_bool(&truth.v, 1);
  EXPECT_EQ(TakeText(xls_value_tostring(&truth.v, &locale)), "WAHR");
  EXPECT_EQ(Narrow(xls_bool_str(1, &locale)), "FALSCH");
  EXPECT_EQ(Narrow(xls_error_str(BIFF_ERR_DIV0, &locale)), "#DIV/0?");
  EXPECT_EQ(Narrow(xls_error_str(BIFF_ERR_NA, &locale)), "#N/A");
  EXPECT_EQ(Narrow(xls_error_str(static_cast<biff_error_t>(0x103), &locale)), "#ERR!");

  biff_error_t code = BIFF_ERR_NULL;
  const std::vector<unsigned short> typed = calc_test::Wide("#div/0?");
  EXPECT_EQ(xls_match_error_str(typed.data(), 7, &locale, &code), 7);
  EXPECT_EQ(code, BIFF_ERR_DIV0);
  const std::vector<unsigned short> builtin = calc_test::Wide("#DIV/0!");
  // Once the locale has its own word for an error, the built-in word is no longer recognised under
  // that locale.
  EXPECT_EQ(xls_match_error_str(builtin.data(), 7, &locale, &code), 0);

  // Ordering puts booleans after texts whatever the locale's words.
  Value word;
  SetText(&word.v, "wahr");
  EXPECT_GT(xls_value_compare(&truth.v, &word.v), 0);

  Value joined;
  xls_value_strcat(&joined.v, &truth.v, &number.v, &locale);
  // Both halves follow the locale, the boolean word as well as the decimal comma inside the
  // number.
  EXPECT_EQ(Narrow(joined.v.constant.text), "WAHR1,5");
}

// The programs run under the user's locale; values must read and print the same under any of them.
TEST(CellValueCoercion, IndependentOfTheProcessLocale) {
  // With a decimal comma in force, C functions such as strtod would stop at the point and read
  // "12.75" as 12, and printf would write "1,5". The checks below fail if a conversion depends on
  // them.
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << german.why();
  Value text;
  SetText(&text.v, "12.75");
  Value result;
  double number = 0;
  EXPECT_EQ(xls_basic_value_todouble(&text.v.constant, &result.v, &number, 0), NO_ERROR);
  EXPECT_EQ(number, 12.75);
  Value decimal;
  xls_value_double(&decimal.v, 1.5);
  unsigned short* printed = nullptr;
  EXPECT_EQ(xls_basic_value_tostring(&decimal.v.constant, &result.v, &printed, 0, nullptr), NO_ERROR);
  EXPECT_EQ(TakeText(printed), "1.5");
  EXPECT_EQ(TakeText(xls_value_tostring(&decimal.v, nullptr)), "1.5");
}

}  // namespace
