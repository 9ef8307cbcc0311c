/*
 * Turns a number into Roman numerals or repeated letters and appends the result to a VString. Both
 * converters refuse a null text, build 16-bit units in a fixed array on the stack that never takes
 * more than kMaxNumberText of them, and hand the array to AppendUnits, which does the appending.
 */
#include "package/numbering/NumberLetters.h"

#include <cstring>

#include "platform/core/VString.h"

namespace {

struct Numeral {
  const char* upper;
  const char* lower;
  int32_t value;
  bool repeats;
};

// Greedy from the largest; M, C, X and I repeat, the others stand at most once.
constexpr Numeral kNumerals[] = {
    {"M", "m", 1000, true}, {"CM", "cm", 900, false}, {"D", "d", 500, false}, {"CD", "cd", 400, false},
    {"C", "c", 100, true},  {"XC", "xc", 90, false},  {"L", "l", 50, false},  {"XL", "xl", 40, false},
    {"X", "x", 10, true},   {"IX", "ix", 9, false},   {"V", "v", 5, false},   {"IV", "iv", 4, false},
    {"I", "i", 1, true},
};

// With no units the text is left untouched, which is how a Roman number below 1 adds nothing and
// still succeeds.
BrmResult AppendUnits(VString* text, const uint16_t* units, uint32_t count) {
  if (count == 0) return NO_ERROR;
  VString piece;
  BrmResult result = piece.SetString(units, count, VString::kEncodingUTF16LE);
  return result == NO_ERROR ? text->Concat(piece) : result;
}

}  // namespace

// 1994 takes M (994 left), CM (94), XC (4) and IV (0), giving MCMXCIV.
BrmResult ConvertToRoman(int32_t n, bool upper, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  uint16_t units[kMaxNumberText];
  uint32_t length = 0;
  for (const Numeral& numeral : kNumerals) {
    const char* letters = upper ? numeral.upper : numeral.lower;
    const size_t size = strlen(letters);
    while (n >= numeral.value) {
      // A numeral goes in whole or not at all, so CM is never cut to C.
      if (length + size > kMaxNumberText) return AppendUnits(text, units, length);  // the text is full
      for (size_t i = 0; i < size; ++i) units[length++] = static_cast<uint8_t>(letters[i]);
      n -= numeral.value;
      if (!numeral.repeats) break;
    }
  }
  return AppendUnits(text, units, length);
}

BrmResult ConvertToLetter(int32_t n, bool upper, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  const int64_t value = n < 1 ? 1 : n;
  // For 53, 52 % 26 is 0 and 52 / 26 + 1 is 3, giving AAA.
  const auto letter = static_cast<uint16_t>((upper ? 0x41 : 0x61) + (value - 1) % 26);
  const int64_t repeats = (value - 1) / 26 + 1;
  const auto length = static_cast<uint32_t>(repeats < kMaxNumberText ? repeats : kMaxNumberText);
  uint16_t units[kMaxNumberText];
  for (uint32_t i = 0; i < length; ++i) units[i] = letter;
  return AppendUnits(text, units, length);
}
