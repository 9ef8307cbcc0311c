/*
 * Turns a criterion value into a predicate and an operand, and holds the predicates that later
 * test cell values against that operand. xls_parse_criteria picks the predicate from the
 * criterion's type, or from the sign that opens its text, and TextOperand reads what follows the
 * sign. The relational predicates go through SameKind, which yields an order only for two values
 * of one kind. A predicate is meant to be called with the operand filled by the same parse, and
 * since neither changes during a test, one parse serves many cells.
 */
#include "cellarium-engine/calc/Criteria.h"

#include <cstdlib>
#include <initializer_list>

#include "cellarium-engine/calc/AsciiUcs2.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Fixed spelling, tried only for a criterion that does not compare cells; the boolean words in
// TextOperand come from the locale instead.
constexpr auto kTrueWord = AsciiUcs2Text("TRUE");

// The kinds the predicates compare within; integers and numbers are one.
enum class Kind { kNumber, kText, kBoolean, kError, kNone };

// Empty values and arrays fall into kNone, which SameKind rejects, so "<5" does not select an
// empty cell.
Kind KindOf(const xls_basic_value_t& v) {
  switch (v.type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER: return Kind::kNumber;
    case XLS_VALUE_TEXT: return Kind::kText;
    case XLS_VALUE_BOOLEAN: return Kind::kBoolean;
    case XLS_VALUE_ERROR: return Kind::kError;
    default: return Kind::kNone;
  }
}

// Lets a text value with a null pointer compare as an empty text; the static buffer stays valid
// after the return.
const unsigned short* TextOf(const xls_basic_value_t& v) {
  static const unsigned short kEmpty[1] = {0};
  return v.text != nullptr ? v.text : kEmpty;
}

// Negative, 0 or positive as a lies below, at or above b; both of one kind other than kNone.
int Order(const xls_basic_value_t& a, const xls_basic_value_t& b) {
  switch (KindOf(a)) {
    case Kind::kNumber: {
      // Both sides become doubles, so an integer 3 and a number 3.0 give order 0.
      const double x = xls_basic_value_todouble(&a);
      const double y = xls_basic_value_todouble(&b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Kind::kText: return -ucs2_cmpi(TextOf(a), TextOf(b));  // ucs2_cmpi is positive when a sorts first
    // Any nonzero boolean counts as 1, so FALSE against TRUE gives 0 - 1 = -1 and FALSE sorts
    // first.
    case Kind::kBoolean: return static_cast<int>(a.boolean != 0) - static_cast<int>(b.boolean != 0);
    case Kind::kError:
      return xls_get_error_type_by_error_code(a.error) - xls_get_error_type_by_error_code(b.error);
    default: return 0;
  }
}

// Only a constant operand can be compared; for other kinds the null result makes the comparing
// predicates answer false.
const xls_basic_value_t* OperandBasic(const xls_value_t* operand) {
  return operand->kind == XLS_KIND_CONSTANT ? &operand->constant : nullptr;
}

// Whether v and the operand are of one comparable kind; the order of v against it when they are.
bool SameKind(const xls_basic_value_t* v, const xls_value_t* operand, int* order) {
  const xls_basic_value_t* o = OperandBasic(operand);
  if (o == nullptr || KindOf(*v) == Kind::kNone || KindOf(*v) != KindOf(*o)) {
    return false;
  }
  *order = Order(*v, *o);
  return true;
}

bool Always(const xls_basic_value_t*, const xls_value_t*) {
  return true;
}

// Ignores the cell: the answer was settled when the criterion was parsed and is stored in the
// operand as a boolean.
bool Constant(const xls_basic_value_t*, const xls_value_t* operand) {
  const xls_basic_value_t* o = OperandBasic(operand);
  return o != nullptr && o->type == XLS_VALUE_BOOLEAN && o->boolean != 0;
}

bool Equal(const xls_basic_value_t* v, const xls_value_t* operand) {
  const xls_basic_value_t* o = OperandBasic(operand);
  if (o == nullptr) {
    return false;
  }
  // Only equality reads a text as the number it spells.
  double number = 0;
  // Must come before the SameKind test, which would reject a text against a number. With operand
  // 5, a cell holding the text "5" is converted and compared as 5 == 5.
  if (KindOf(*o) == Kind::kNumber && v->type == XLS_VALUE_TEXT && xls_is_string_number(&number, v->text)) {
    return number == xls_basic_value_todouble(o);
  }
  // Errors are equal when their words are equal, not their type numbers as in Order; both words
  // are taken with the same null locale so that they are comparable.
  if (KindOf(*v) == Kind::kError && KindOf(*o) == Kind::kError) {
    return ucs2_cmpi(xls_error_str(v->error, nullptr), xls_error_str(o->error, nullptr)) == 0;
  }
  int order = 0;
  return SameKind(v, operand, &order) && order == 0;
}

bool NotEqual(const xls_basic_value_t* v, const xls_value_t* operand) {
  int order = 0;
  if (!SameKind(v, operand, &order)) {
    return false;
  }
  // Uses the same word comparison as Equal, so that for two errors the two predicates stay exact
  // opposites.
  if (KindOf(*v) == Kind::kError) {
    return ucs2_cmpi(xls_error_str(v->error, nullptr), xls_error_str(operand->constant.error, nullptr)) != 0;
  }
  return order != 0;
}

bool Less(const xls_basic_value_t* v, const xls_value_t* operand) {
  int order = 0;
  return SameKind(v, operand, &order) && order < 0;
}

bool LessOrEqual(const xls_basic_value_t* v, const xls_value_t* operand) {
  int order = 0;
  return SameKind(v, operand, &order) && order <= 0;
}

bool Greater(const xls_basic_value_t* v, const xls_value_t* operand) {
  int order = 0;
  return SameKind(v, operand, &order) && order > 0;
}

bool GreaterOrEqual(const xls_basic_value_t* v, const xls_value_t* operand) {
  int order = 0;
  return SameKind(v, operand, &order) && order >= 0;
}

bool IsEmptyText(const xls_basic_value_t* v) {
  return v->type == XLS_VALUE_TEXT && (v->text == nullptr || v->text[0] == 0);
}

// A criterion that names nothing after its sign selects by emptiness, as other programs do: the empty
// text alone the cells that show nothing (empty cells and empty texts), "=" alone the empty cells, "<>"
// alone every cell that is not empty. Comparing with an empty text would never select an empty cell.
bool ShowsNothing(const xls_basic_value_t* v, const xls_value_t*) {
  return v->type == XLS_VALUE_EMPTY || IsEmptyText(v);
}

bool IsEmpty(const xls_basic_value_t* v, const xls_value_t*) {
  return v->type == XLS_VALUE_EMPTY;
}

bool IsNotEmpty(const xls_basic_value_t* v, const xls_value_t*) {
  return v->type != XLS_VALUE_EMPTY;
}

// The emptiness predicate that replaces an equality or inequality with nothing after its sign.
xls_criteria_predicate_t EmptinessPredicate(xls_criteria_predicate_t predicate, bool signed_equal) {
  // Comparing function pointers tells which sign was parsed. The relational predicates pass
  // through unchanged, so a bare "<" stays Less.
  if (predicate == NotEqual) {
    return IsNotEmpty;
  }
  if (predicate == Equal) {
    return signed_equal ? IsEmpty : ShowsNothing;
  }
  return predicate;
}

bool StartsWith(const unsigned short* text, char a, char b = 0) {
  // text[1] is read only after text[0] has matched a nonzero character, so an empty text is not
  // read past its terminator.
  return text[0] == static_cast<unsigned short>(a) && (b == 0 || text[1] == static_cast<unsigned short>(b));
}

// The operand a criterion's text names: a number, a boolean word, an error word, or the text itself.
BrmResult TextOperand(const unsigned short* rest, xls_value_t* operand, const xls_locale* locale) {
  double number = 0;
  // The order of the attempts decides the operand's type: "12" becomes the number 12, and only a
  // text that is neither a number, a boolean word nor an error word stays text.
  if (xls_is_string_number(&number, rest)) {
    xls_value_double(operand, number);
    return NO_ERROR;
  }
  for (const biff_bool_t word : {biff_bool_t{0}, biff_bool_t{1}}) {
    if (ucs2_cmpi(rest, xls_bool_str(word, locale)) == 0) {
      xls_value_bool(operand, word == 0 ? 1 : 0);
      return NO_ERROR;
    }
  }
  biff_error_t error{};
  if (xls_match_error_str(rest, static_cast<int>(ucs2_len(rest)), locale, &error) > 0) {
    xls_value_error(operand, error);
    return NO_ERROR;
  }
  // The operand needs its own copy because xls_parse_criteria frees the buffer that rest points
  // into.
  unsigned short* copy = ucs2_dup(rest);
  if (copy == nullptr) {
    return generalErrMemoryError;
  }
  xls_value_string(operand, copy);
  return NO_ERROR;
}

}  // namespace

BrmResult xls_parse_criteria(const xls_value_t* criterion, xls_criteria_predicate_t* predicate, xls_value_t* operand,
                             const xls_locale* locale, bool compare, bool empty_matches_all) {
  // Done first so that the caller can free the operand after any return, including a memory
  // failure.
  xls_value_empty(operand);
  const xls_basic_value_t* basic = nullptr;
  static const xls_basic_value_t kEmpty{};
  // A criterion with no basic value is handled as an empty one, so empty_matches_all decides what
  // it selects.
  if (xls_basic_value(criterion, &basic) != NO_ERROR) {
    basic = &kEmpty;
  }
  // An array stands for its first element, or for an empty criterion when it has none.
  if (basic->type == XLS_VALUE_ARRAY) {
    const xls_basic_value_t* first = xls_array_first_element(*basic);
    basic = first != nullptr ? first : &kEmpty;
  }
  switch (basic->type) {
    case XLS_VALUE_ERROR:
      *predicate = Equal;
      xls_value_error(operand, basic->error);
      return NO_ERROR;
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER:
      // When comparing, 5 selects cells equal to 5. Otherwise the number is itself a truth value:
      // 0 selects nothing and any other number selects everything.
      if (compare) {
        *predicate = Equal;
        xls_value_double(operand, xls_basic_value_todouble(basic));
      } else if (xls_basic_value_todouble(basic) == 0) {
        *predicate = Constant;
        xls_value_bool(operand, 0);
      } else {
        *predicate = Always;
      }
      return NO_ERROR;
    case XLS_VALUE_BOOLEAN:
      *predicate = compare ? Equal : Constant;
      xls_value_bool(operand, basic->boolean);
      return NO_ERROR;
    case XLS_VALUE_EMPTY:
      // Always needs no operand, while Constant needs the FALSE stored here to reject each cell.
      if (empty_matches_all) {
        *predicate = Always;
      } else {
        *predicate = Constant;
        xls_value_bool(operand, 0);
      }
      return NO_ERROR;
    default: break;
  }
  unsigned short* text = xls_basic_value_tostring(basic, locale);
  if (text == nullptr) {
    return generalErrMemoryError;
  }
  // rest moves past the sign while text keeps the start of the allocation, which is needed for the
  // free and for telling "=" from an empty text.
  const unsigned short* rest = text;
  // The two-character signs must be tried before "<" and ">". Otherwise ">=10" would parse as
  // Greater with the operand text "=10" instead of GreaterOrEqual with the number 10.
  if (StartsWith(text, '<', '=')) {
    *predicate = LessOrEqual;
    rest += 2;
  } else if (StartsWith(text, '>', '=')) {
    *predicate = GreaterOrEqual;
    rest += 2;
  } else if (StartsWith(text, '<', '>')) {
    *predicate = NotEqual;
    rest += 2;
  } else if (StartsWith(text, '<')) {
    *predicate = Less;
    rest += 1;
  } else if (StartsWith(text, '=')) {
    *predicate = Equal;
    rest += 1;
  } else if (StartsWith(text, '>')) {
    *predicate = Greater;
    rest += 1;
  } else if (!compare && ucs2_cmpi(text, kTrueWord.units) == 0) {
    *predicate = Always;
    std::free(text);
    return NO_ERROR;
  } else {
    *predicate = Equal;
  }
  // rest differs from text only if a sign was skipped, which separates "=" (IsEmpty) from an empty
  // text (ShowsNothing).
  if (compare && rest[0] == 0) {
    *predicate = EmptinessPredicate(*predicate, rest != text);
  }
  const BrmResult rc = TextOperand(rest, operand, locale);
  std::free(text);
  return rc;
}

// Runs the predicate on a static empty value, so the answer cannot drift from what a real empty
// cell would get: true for "=", false for "<>" and for "<5".
bool xls_criteria_selects_empty(xls_criteria_predicate_t predicate, const xls_value_t* operand) {
  static const xls_basic_value_t kEmpty{};
  return predicate(&kEmpty, operand);
}
