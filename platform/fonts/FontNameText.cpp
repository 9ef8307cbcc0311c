/*
 * Copies and searches C strings for the font code, turning null pointers into plain results and
 * folding case for A to Z only.
 */
#include "platform/fonts/FontNameText.h"

#include <cstring>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool BrmCopyFontText(char* destination, size_t capacity, const char* source) {
  if (destination == nullptr || capacity == 0) return false;
  // With capacity 4, "abcd" measures 4, so "abc" is stored and the result is false; a null source
  // stores an empty string and returns true.
  size_t length = source == nullptr ? 0 : strnlen(source, capacity);
  bool fits = length < capacity;
  if (!fits) length = capacity - 1;
  if (length > 0) memcpy(destination, source, length);
  destination[length] = '\0';
  return fits;
}

long BrmFindFontTextNoCase(const char* text, const char* needle) {
  if (text == nullptr || needle == nullptr) return -1;
  size_t needleLength = strlen(needle);
  // The needleLength test lets an empty needle match at 0 even when text is empty.
  for (size_t start = 0; text[start] != '\0' || needleLength == 0; ++start) {
    size_t i = 0;
    while (i < needleLength && text[start + i] != '\0' &&
           LowerAscii(text[start + i]) == LowerAscii(needle[i])) {
      ++i;
    }
    if (i == needleLength) return static_cast<long>(start);
  }
  return -1;
}

bool BrmFontTextContains(const char* text, const char* needle) {
  return text != nullptr && needle != nullptr && strstr(text, needle) != nullptr;
}
