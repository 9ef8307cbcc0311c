/*
 * Builds 16-bit text in a growing heap buffer and reads quoted text back. Appends first secure
 * room through MakeRoom, then write at count, so a refused append changes nothing. No terminator
 * is stored until the text is taken out, which either hands over the buffer or copies it. A
 * builder must be initialised before use and destroyed afterwards, even once its text has been
 * taken.
 */
#include "cellarium-engine/util/Ucs2Builder.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kStep = 512;

BrmResult Resize(ucs2_str_builder* b, uint32_t units) {
  if (units > kUcs2BuilderMaxUnits) units = kUcs2BuilderMaxUnits;
  void* grown = realloc(b->units, size_t{units} * sizeof(uint16_t));
  // A failed realloc leaves the old block valid, so units and capacity still describe it.
  if (grown == nullptr) return generalErrMemoryError;
  b->units = static_cast<uint16_t*>(grown);
  b->capacity = static_cast<uint16_t>(units);
  return NO_ERROR;
}

// Room for n more units, growing in the steps the appends use.
BrmResult MakeRoom(ucs2_str_builder* b, uint32_t n) {
  uint32_t needed = uint32_t{b->count} + n;
  // n is checked by itself as well, because the 32-bit sum can wrap: count 1 plus 0xFFFFFFFF gives
  // 0.
  if (n > kUcs2BuilderMaxUnits || needed > kUcs2BuilderMaxUnits) return generalErrMemoryError;
  if (needed <= b->capacity && b->units != nullptr) return NO_ERROR;
  // A capacity of 512 becomes 1024 for a short append that does not fit, and 512 + 600 + 512 =
  // 1624 for one of 600 units. Resize cuts this to the maximum, which still covers needed after
  // the check above.
  uint32_t grown = n <= kStep ? uint32_t{b->capacity} + kStep : uint32_t{b->capacity} + n + kStep;
  return Resize(b, grown);
}

// quote, s and quote. With backslashes, the quote character, double quotes and backslashes take
// one before them; without, the quote character is doubled.
BrmResult AppendQuoted(ucs2_str_builder* b, const uint16_t* s, uint16_t quote, bool backslashes) {
  if (b == nullptr) return generalErrNULLPointer;
  uint32_t len = ucs2_len(s);
  // Every unit may take an escape, plus the two quotes.
  uint64_t room = 2 * (uint64_t{len} + 1);
  // The worst case decides, whether or not anything needs escaping: 32,766 units ask for 65,534
  // and may pass, 32,767 ask for 65,536 and are refused.
  if (room > kUcs2BuilderMaxUnits) return generalErrMemoryError;
  BrmResult rc = MakeRoom(b, static_cast<uint32_t>(room));
  if (rc != NO_ERROR) return rc;
  // Taken only after MakeRoom, which may have moved the buffer.
  uint16_t* out = b->units + b->count;
  *out++ = quote;
  for (uint32_t i = 0; i < len; ++i) {
    const uint16_t unit = s[i];
    if (backslashes && (unit == quote || unit == '"' || unit == '\\')) *out++ = '\\';
    if (!backslashes && unit == quote) *out++ = quote;
    *out++ = unit;
  }
  *out++ = quote;
  b->count = static_cast<uint16_t>(out - b->units);
  return NO_ERROR;
}

}  // namespace

BrmResult ucs2_str_builder_init(ucs2_str_builder* b) {
  if (b == nullptr) return generalErrNULLPointer;
  b->units = static_cast<uint16_t*>(malloc(kStep * sizeof(uint16_t)));
  b->count = 0;
  b->capacity = b->units == nullptr ? 0 : kStep;
  return b->units == nullptr ? generalErrMemoryError : NO_ERROR;
}

BrmResult ucs2_str_builder_reserve_min(ucs2_str_builder* b, uint32_t n) {
  if (b == nullptr) return generalErrNULLPointer;
  uint32_t needed = uint32_t{b->count} + n;
  if (needed < b->capacity && b->units != nullptr) return NO_ERROR;
  if (n >= kUcs2BuilderMaxUnits || needed >= kUcs2BuilderMaxUnits) return generalErrMemoryError;
  // Growth counts from the units written, not from the capacity: with 500 of 512 used and n = 20,
  // the new capacity is 500 + 512 = 1012.
  return Resize(b, uint32_t{b->count} + (n > kStep ? n : kStep));
}

BrmResult ucs2_str_builder_append_n(ucs2_str_builder* b, const uint16_t* s, uint32_t n) {
  if (b == nullptr) return generalErrNULLPointer;
  if (s == nullptr || n == 0) return NO_ERROR;
  uint32_t len = 0;
  while (len < n && s[len] != 0) ++len;
  if (len == 0) return NO_ERROR;
  // s must not point into this builder's own buffer, since growing can move that buffer before the
  // copy is made.
  BrmResult rc = MakeRoom(b, len);
  if (rc != NO_ERROR) return rc;
  memcpy(b->units + b->count, s, size_t{len} * sizeof(uint16_t));
  b->count = static_cast<uint16_t>(b->count + len);
  return NO_ERROR;
}

BrmResult ucs2_str_builder_append(ucs2_str_builder* b, const uint16_t* s) {
  return ucs2_str_builder_append_n(b, s, UINT32_MAX);
}

BrmResult ucs2_str_builder_append_int(ucs2_str_builder* b, int32_t v) {
  // The longest value, -2147483648, takes 11 characters, which leaves the twelfth unit for the
  // terminator.
  char digits[12];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
  uint16_t units[12];
  size_t len = static_cast<size_t>(r.ptr - digits);
  for (size_t i = 0; i < len; ++i) units[i] = static_cast<uint16_t>(digits[i]);
  units[len] = 0;
  return ucs2_str_builder_append(b, units);
}

BrmResult ucs2_str_builder_append_escaped(ucs2_str_builder* b, const uint16_t* s, uint16_t quote) {
  return AppendQuoted(b, s, quote, true);
}

BrmResult ucs2_str_builder_append_doubled(ucs2_str_builder* b, const uint16_t* s, uint16_t quote) {
  return AppendQuoted(b, s, quote, false);
}

uint16_t* ucs2_str_builder_str(ucs2_str_builder* b) {
  if (b == nullptr) return nullptr;
  // With 511 of 512 units used, the spare one takes the terminator and the buffer itself goes to
  // the caller. The cleared builder can be appended to again, as realloc of null allocates afresh.
  if (b->units != nullptr && uint32_t{b->capacity} == uint32_t{b->count} + 1) {
    uint16_t* text = b->units;
    text[b->count] = 0;
    b->units = nullptr;
    b->count = 0;
    b->capacity = 0;
    return text;
  }
  // The builder keeps its own buffer and text here, so it still has to be destroyed separately.
  uint16_t* text = static_cast<uint16_t*>(malloc((size_t{b->count} + 1) * sizeof(uint16_t)));
  if (text == nullptr) return nullptr;
  if (b->count != 0) memcpy(text, b->units, size_t{b->count} * sizeof(uint16_t));
  text[b->count] = 0;
  return text;
}

void ucs2_str_builder_destroy(ucs2_str_builder* b) {
  if (b == nullptr) return;
  free(b->units);
  b->units = nullptr;
  b->count = 0;
  b->capacity = 0;
}

const uint16_t* ucs2_cpy_unescape(uint16_t** out, const uint16_t* s) {
  if (out != nullptr) *out = nullptr;
  if (s == nullptr || *s == 0) return nullptr;
  const uint16_t quote = s[0];
  uint32_t len = ucs2_len(s);
  uint16_t* copy = nullptr;
  if (out != nullptr) {
    // len units suffice: the opening quote is not copied, and its place pays for the terminator.
    copy = static_cast<uint16_t*>(malloc(size_t{len} * sizeof(uint16_t)));
    if (copy == nullptr) return nullptr;
    *out = copy;
  }
  uint32_t written = 0;
  const uint16_t* p = s + 1;
  const uint16_t* result = nullptr;
  while (*p != 0) {
    if (*p == quote) {
      result = p + 1;
      break;
    }
    if (*p == '\\') {
      ++p;
      // A backslash at the very end escapes nothing; stepping on would pass the terminator. The
      // result stays null, as for any text without a closing quote.
      if (*p == 0) break;
    }
    if (copy != nullptr) copy[written] = *p;
    ++written;
    ++p;
  }
  if (copy != nullptr) copy[written] = 0;
  return result;
}
