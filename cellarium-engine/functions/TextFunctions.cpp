// LEN, T, TRIM, CONCATENATE, FIND, SUBSTITUTE, REPLACE, EXACT, LEFT, RIGHT, MID, LOWER, UPPER, PROPER,
// REPT and VALUE. Lengths and positions count UTF-16 units from 1.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/RecalcEnv.h"
#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using functions::SetError;
using functions::TextArg;
using functions::TextHolder;

// The longest text a cell holds; a longer result is "#VALUE!".
constexpr size_t kMaxTextUnits = 32767;

// A result text assembled from pieces into one block.
class Builder {
 public:
  // Frees a block that Finish did not hand over, for instance when a handler returns early on a
  // bad argument.
  ~Builder() { std::free(units_); }
  // Adds n units and grows the block by doubling. The extra unit in the size test keeps room for
  // the terminator: 60 units plus 10 need 71, so a capacity of 64 becomes 128. On failure the text
  // so far stays as it was, and too_long_ tells a length failure from a memory failure.
  bool Append(const unsigned short* s, size_t n) {
    if (length_ + n > kMaxTextUnits) {
      too_long_ = true;
      return false;
    }
    if (length_ + n + 1 > capacity_) {
      size_t grown = capacity_ == 0 ? 64 : capacity_;
      while (grown < length_ + n + 1) {
        grown *= 2;
      }
      auto* units = static_cast<unsigned short*>(std::realloc(units_, grown * sizeof(unsigned short)));
      // A failed realloc leaves the old block valid and still in units_, so the destructor can
      // free it.
      if (units == nullptr) {
        return false;
      }
      units_ = units;
      capacity_ = grown;
    }
    // Callers pass a null pointer with a length of 0, which memcpy must not be given.
    if (n != 0) {
      std::memcpy(units_ + length_, s, n * sizeof(unsigned short));
    }
    length_ += n;
    return true;
  }
  bool Append(const unsigned short* s) { return Append(s, ucs2_len(s)); }
  // Hands the text to result; a failed append leaves "#VALUE!" (too long) or error 261 instead.
  void Finish(xls_value_t* result, bool ok) {
    // The empty append makes sure a block exists even if no text was added, so that the terminator
    // can be written and the result is an empty text.
    if (!ok || !Append(nullptr, 0) || (units_ == nullptr && !Reserve())) {
      SetError(result, too_long_ ? BIFF_ERR_VALUE : BIFF_ERR_NO_MEMORY);
      return;
    }
    units_[length_] = 0;
    xls_value_string(result, units_);
    // The block now belongs to result. The length and capacity are not reset, so a builder must
    // not be used again after this.
    units_ = nullptr;
  }

 private:
  bool Reserve() {
    units_ = static_cast<unsigned short*>(std::malloc(sizeof(unsigned short)));
    capacity_ = units_ != nullptr ? 1 : 0;
    return units_ != nullptr;
  }
  unsigned short* units_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool too_long_ = false;
};

// Copies the units into a block of their own, so s may point into the middle of a text that a
// holder still owns, as in LEFT, RIGHT and MID.
void SetText(xls_value_t* result, const unsigned short* s, size_t n) {
  Builder builder;
  builder.Finish(result, builder.Append(s, n));
}

// Rewrites the argument's own text in place, which works because map gives exactly one unit for
// each unit. Units are visited from left to right, an order PROPER depends on.
template <typename Map>
void MapUnits(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, Map map) {
  TextHolder text;
  if (!TextArg(result, env, arg, &text.text)) {
    return;
  }
  for (unsigned short* p = text.text; *p != 0; ++p) {
    *p = map(*p);
  }
  xls_value_string(result, text.text);
  // The text has passed to result, so the holder must let go of it.
  text.text = nullptr;
}

bool IsAsciiLetter(unsigned short u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Changes only A to Z; every other unit, accented letters included, comes back unchanged.
unsigned short Lower(unsigned short u) {
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned short>(u + 32) : u;
}

unsigned short Upper(unsigned short u) {
  return u >= 'a' && u <= 'z' ? static_cast<unsigned short>(u - 32) : u;
}

// LEFT and RIGHT.
void Side(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count, bool left) {
  TextHolder text;
  // One unit is taken when the count argument is absent.
  long n = 1;
  if (!TextArg(result, env, args[0], &text.text) || (count > 1 && !functions::LongArg(result, env, args[1], &n))) {
    return;
  }
  if (n < 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  const size_t length = ucs2_len(text.text);
  // A count beyond the end takes the whole text. RIGHT of "abcde" with 2 starts at offset 5 - 2 =
  // 3 and gives "de".
  const size_t take = static_cast<size_t>(n) < length ? static_cast<size_t>(n) : length;
  SetText(result, left ? text.text : text.text + (length - take), take);
}

}  // namespace

void xls_func_len(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder text;
  if (TextArg(result, env, args[0], &text.text)) {
    xls_value_long(result, static_cast<long>(ucs2_len(text.text)));
  }
}

void xls_func_t(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder text;
  if (TextArg(result, env, args[0], &text.text, 0x8120)) {
    xls_value_string(result, text.text);
    text.text = nullptr;
  }
}

void xls_func_trim(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder text;
  if (!TextArg(result, env, args[0], &text.text)) {
    return;
  }
  // Compacts the text in place. A space is written only when a later unit follows it, so leading
  // and trailing spaces vanish and inner runs shrink to one: "  a  b " becomes "a b". The write
  // position cannot overtake the read position, since a written space always stands for at least
  // one already read.
  size_t out = 0;
  bool pending_space = false;
  for (const unsigned short* p = text.text; *p != 0; ++p) {
    if (*p == ' ') {
      // Spaces before the first kept unit are not remembered, which drops the leading ones.
      pending_space = out != 0;
      continue;
    }
    if (pending_space) {
      text.text[out++] = ' ';
      pending_space = false;
    }
    text.text[out++] = *p;
  }
  text.text[out] = 0;
  xls_value_string(result, text.text);
  text.text = nullptr;
}

void xls_func_concatenate(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Builder builder;
  for (int i = 0; i < count; ++i) {
    TextHolder text;
    if (!TextArg(result, env, args[i], &text.text)) {
      return;
    }
    if (!builder.Append(text.text)) {
      // Finish picks the error here, according to whether the text was too long or memory ran out.
      builder.Finish(result, false);
      return;
    }
  }
  builder.Finish(result, true);
}

void xls_func_find(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  TextHolder sought;
  TextHolder within;
  long start = 1;
  if (!TextArg(result, env, args[0], &sought.text) || !TextArg(result, env, args[1], &within.text) ||
      (count > 2 && !functions::LongArg(result, env, args[2], &start))) {
    return;
  }
  const long wanted = static_cast<long>(ucs2_len(sought.text));
  const long length = static_cast<long>(ucs2_len(within.text));
  // An empty sought text yields the start position as given, before that position is checked
  // against the text.
  if (wanted == 0) {
    xls_value_long(result, start);
    return;
  }
  if (start < 1 || start > length) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  // The bound keeps each comparison inside the text. Units are compared exactly, so case matters
  // and no character acts as a wildcard. Searching "abcb" for "b" from 3 tests offsets 2 and 3 and
  // returns 4.
  for (long p = start - 1; p + wanted <= length; ++p) {
    if (std::memcmp(within.text + p, sought.text, static_cast<size_t>(wanted) * sizeof(unsigned short)) == 0) {
      xls_value_long(result, p + 1);
      return;
    }
  }
  SetError(result, BIFF_ERR_VALUE);
}

void xls_func_substitute(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  TextHolder text;
  TextHolder old_text;
  if (!TextArg(result, env, args[0], &text.text) || !TextArg(result, env, args[1], &old_text.text)) {
    return;
  }
  const size_t length = ucs2_len(text.text);
  const size_t old_length = ucs2_len(old_text.text);
  // With nothing to search or nothing to look for, the text is returned as it is, and the
  // replacement and instance arguments are not even read.
  if (length == 0 || old_length == 0) {
    xls_value_string(result, text.text);
    text.text = nullptr;
    return;
  }
  TextHolder new_text;
  // Stays 0 when the argument is absent, which replaces every occurrence.
  long instance = 0;
  if (!TextArg(result, env, args[2], &new_text.text) ||
      (count > 3 && !functions::LongArg(result, env, args[3], &instance))) {
    return;
  }
  const size_t new_length = ucs2_len(new_text.text);
  Builder builder;
  bool ok = true;
  long seen = 0;
  size_t at = 0;
  while (ok && at + old_length <= length) {
    if (std::memcmp(text.text + at, old_text.text, old_length * sizeof(unsigned short)) != 0) {
      ok = builder.Append(text.text + at, 1);
      ++at;
      continue;
    }
    ++seen;
    if (instance == 0 || seen == instance) {
      ok = builder.Append(new_text.text, new_length);
      at += old_length;
      // A numbered instance is replaced once; the rest of the text is copied after the loop.
      if (instance > 0) {
        break;
      }
    } else {
      ok = builder.Append(text.text + at, 1);
      // Moving on by one unit lets overlapping occurrences count. In "aaa" the second "aa" starts
      // at offset 1, so replacing instance 2 with "b" gives "ab".
      ++at;
    }
  }
  if (ok) {
    // Copies what the loop left over: the end that is too short for another match, or everything
    // after the one replaced instance.
    ok = builder.Append(text.text + at, length - at);
  }
  builder.Finish(result, ok);
}

void xls_func_replace(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder old_text;
  TextHolder new_text;
  long start = 0;
  long count = 0;
  if (!TextArg(result, env, args[0], &old_text.text) || !TextArg(result, env, args[3], &new_text.text) ||
      !functions::LongArg(result, env, args[1], &start) || !functions::LongArg(result, env, args[2], &count)) {
    return;
  }
  if (start <= 0 || count < 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  const size_t length = ucs2_len(old_text.text);
  const size_t s = static_cast<size_t>(start - 1);
  // A start past the end keeps the whole text, and the new text is then appended to it. For
  // "abcdef" with start 3, count 2 and "X", the head is 2 units and the tail begins at offset 4,
  // giving "abXef".
  const size_t head = s < length ? s : length;
  const size_t tail_from = s + static_cast<size_t>(count);
  Builder builder;
  bool ok = builder.Append(old_text.text, head) && builder.Append(new_text.text);
  // When the replaced stretch reaches or passes the end there is no tail, and the unsigned
  // subtraction below would wrap.
  if (ok && tail_from < length) {
    ok = builder.Append(old_text.text + tail_from, length - tail_from);
  }
  builder.Finish(result, ok);
}

void xls_func_exact(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder a;
  TextHolder b;
  if (TextArg(result, env, args[0], &a.text) && TextArg(result, env, args[1], &b.text)) {
    xls_value_bool(result, ucs2_cmp(a.text, b.text) == 0 ? 1 : 0);
  }
}

void xls_func_left(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Side(result, env, args, count, true);
}
void xls_func_right(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Side(result, env, args, count, false);
}

void xls_func_mid(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder text;
  long start = 0;
  long n = 0;
  if (!TextArg(result, env, args[0], &text.text) || !functions::LongArg(result, env, args[1], &start) ||
      !functions::LongArg(result, env, args[2], &n)) {
    return;
  }
  if (start <= 0 || n < 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  const size_t length = ucs2_len(text.text);
  const size_t from = static_cast<size_t>(start - 1);
  // A start past the end gives an empty text, not an error. Returning here also keeps length -
  // from from wrapping below zero.
  if (from >= length) {
    SetText(result, nullptr, 0);
    return;
  }
  // Cuts the count to what remains: "abcde" from 4 with count 10 has 2 units left and gives "de".
  const size_t take = static_cast<size_t>(n) < length - from ? static_cast<size_t>(n) : length - from;
  SetText(result, text.text + from, take);
}

void xls_func_lower(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  MapUnits(result, env, args[0], Lower);
}
void xls_func_upper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  MapUnits(result, env, args[0], Upper);
}
void xls_func_proper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  // Captured by reference, so the state carries over from one unit to the next while MapUnits
  // walks the text.
  bool in_word = false;
  MapUnits(result, env, args[0], [&in_word](unsigned short u) {
    // Anything but an ASCII letter ends the word, digits and apostrophes included: "it's 2nd"
    // becomes "It'S 2Nd".
    if (!IsAsciiLetter(u)) {
      in_word = false;
      return u;
    }
    const unsigned short mapped = in_word ? Lower(u) : Upper(u);
    in_word = true;
    return mapped;
  });
}

void xls_func_rept(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TextHolder text;
  long n = 0;
  if (!TextArg(result, env, args[0], &text.text) || !functions::LongArg(result, env, args[1], &n)) {
    return;
  }
  if (n < 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  const size_t length = ucs2_len(text.text);
  // Dividing the limit avoids a product that could overflow, and refuses the call before any
  // copying. For a text of 3 units the quotient is 10922, so 10922 repeats pass with 32766 units
  // and 10923 do not.
  if (length != 0 && static_cast<size_t>(n) > kMaxTextUnits / length) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  Builder builder;
  bool ok = true;
  // The length test spares an empty text a loop of n empty appends.
  for (long i = 0; i < n && ok && length != 0; ++i) {
    ok = builder.Append(text.text, length);
  }
  builder.Finish(result, ok);
}

void xls_func_value(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  // The result is a plain number: the cell keeps its own format, not that of a recognised entry.
  env->suggested_format = nullptr;
  // Receives the cell chosen from a range argument. Both arg and scalar may point into it, so it
  // is freed only after the conversion.
  xls_value_t selected{};
  const xls_value_t* arg = &args[0];
  bool missing = false;
  if (functions::IsRange(args[0])) {
    if (!functions::SelectedCell(result, env, args[0].range, &selected, &missing)) {
      return;
    }
    arg = &selected;
  }
  const xls_basic_value_t* scalar = functions::ScalarOf(*arg);
  double number = 0;
  // Text goes through the environment's own parser, while other values are left to NumberArg,
  // whose flags govern errors and booleans.
  if (scalar != nullptr && scalar->type == XLS_VALUE_TEXT) {
    biff_error_t error = BIFF_ERR_VALUE;
    const BrmResult rc = xls_recalc_env_text_number(env, scalar->text, &number, &error);
    if (rc == NO_ERROR) {
      functions::SetNumber(result, number);
    } else {
      SetError(result, rc == sdmErrError ? error : BIFF_ERR_VALUE);  // running out of memory too
    }
  } else if (functions::NumberArg(result, env, *arg, &number, XLS_CONV_PASS_ERROR | XLS_CONV_BOOL_NOT_NUMBER)) {
    functions::SetNumber(result, number);
  }
  xls_free_value(&selected);
}
