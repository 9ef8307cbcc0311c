/*
 * Writes paragraph numbers such as "(iv)" or "12." and appends them to a text. The scheme number
 * picks a table row that gives the form of the number and its punctuation. The bare number is
 * written into a separate piece, which then gets its parenthesis and its ending, and the caller's
 * text is touched in the last step alone. Digits are produced here through a replaceable
 * allocator; letters and Roman numerals come from the numbering package.
 */
#include "lanternarium-engine/model/DAutoNumberUtils.h"

#include <new>

#include "package/numbering/NumberLetters.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

char* AllocateDigits(size_t bytes) { return new (std::nothrow) char[bytes]; }

// Shared by the whole process, so a test that replaces it has to restore it.
DAutoNumberUtils::DigitAllocator g_allocateDigits = AllocateDigits;

enum class Form { kLowerLetter, kUpperLetter, kLowerRoman, kUpperRoman, kDigits };

// The opening parenthesis is a flag and the ending a string, because the ending can be ".", ")" or
// nothing.
struct Scheme {
  Form form;
  bool openParen;
  const char* after;
};

// Indexed by the scheme's number.
constexpr Scheme kSchemes[] = {
    {Form::kLowerLetter, false, "."}, {Form::kUpperLetter, false, "."}, {Form::kDigits, false, ")"},
    {Form::kDigits, false, "."},      {Form::kLowerRoman, true, ")"},   {Form::kLowerRoman, false, ")"},
    {Form::kLowerRoman, false, "."},  {Form::kUpperRoman, false, "."},  {Form::kLowerLetter, true, ")"},
    {Form::kLowerLetter, false, ")"}, {Form::kUpperLetter, true, ")"},  {Form::kUpperLetter, false, ")"},
    {Form::kDigits, true, ")"},       {Form::kDigits, false, ""},       {Form::kUpperRoman, true, ")"},
    {Form::kUpperRoman, false, ")"},
};
constexpr uint32_t kSchemeCount = sizeof(kSchemes) / sizeof(kSchemes[0]);

BrmResult WriteNumber(uint32_t number, Form form, VString* piece) {
  const auto n = static_cast<int32_t>(number);
  switch (form) {
    case Form::kLowerLetter: return ConvertToLetter(n, false, piece);
    case Form::kUpperLetter: return ConvertToLetter(n, true, piece);
    case Form::kLowerRoman: return ConvertToRoman(n, false, piece);
    case Form::kUpperRoman: return ConvertToRoman(n, true, piece);
    case Form::kDigits: break;
  }
  // The digits replace the piece, so they come first and an opening parenthesis goes in front.
  return DAutoNumberUtils::ConvertToArabic(number, piece);
}

}  // namespace

void DAutoNumberUtils::SetDigitAllocator(DigitAllocator allocator) {
  g_allocateDigits = allocator != nullptr ? allocator : AllocateDigits;
}

BrmResult DAutoNumberUtils::ConvertToArabic(uint32_t number, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  uint32_t count = 1;
  // Counts the digits: 305 leaves 30, then 3, which makes three; 0 keeps the initial one and is
  // written as "0".
  for (uint32_t rest = number / 10; rest != 0; rest /= 10) ++count;
  char* digits = g_allocateDigits(count + 1);
  if (digits == nullptr) return ssdmErrMemoryError;
  uint32_t rest = number;
  digits[count] = '\0';
  // Fills from the back, since the remainder gives the last digit first: 305 yields 5, 0, 3.
  for (uint32_t i = count; i > 0; --i, rest /= 10) digits[i - 1] = static_cast<char>('0' + rest % 10);
  const BrmResult result = text->SetString(digits, count, VString::kEncodingWindows1252);
  // A replacement allocator must therefore return memory from new char[].
  delete[] digits;
  return result;
}

BrmResult DAutoNumberUtils::ConcatOneAutoNumber(uint32_t number, uint32_t scheme, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  const uint32_t n = number > kMaxNumber ? kMaxNumber : number;
  // An unknown scheme takes row 3, digits and a period. The check also keeps the index inside the
  // table.
  const Scheme& form = kSchemes[scheme < kSchemeCount ? scheme : 3];
  VString piece;
  BrmResult result = WriteNumber(n, form.form, &piece);
  if (result == NO_ERROR && form.openParen) {
    // The parenthesis starts a second string that the number is appended to, and the result goes
    // back into the piece.
    VString opened;
    result = opened.Copy("(", VString::kEncodingWindows1252);
    if (result == NO_ERROR) result = opened.Concat(piece);
    if (result == NO_ERROR) result = piece.Copy(opened);
  }
  if (result == NO_ERROR && form.after[0] != '\0') result = piece.Concat(form.after, VString::kEncodingWindows1252);
  if (result != NO_ERROR) return result;
  // Errors before this point have returned already, so no half-written number reaches the text.
  return text->Concat(piece);
}

}  // namespace lanternarium
