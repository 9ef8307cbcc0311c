/*
 * Converts the text of string-table entries in both directions. A stored entry goes through
 * StringTableDecode to UTF-16 units and StringTableSetUnits to a VString; a new name goes through
 * StringTableUnits and StringTableEncode to bytes, and the same wide flag must serve both.
 */
#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

BrmResult StringTableUnits(const VString& text, std::u16string* units) {
  if (units == nullptr) return generalErrNULLPointer;
  units->clear();
  if (text.GetNumChars() == 0) return NO_ERROR;
  VString copy;
  // Convert changes a string in place, so it works on a copy and leaves the caller's text alone.
  BrmResult result = copy.Copy(text);
  if (result == NO_ERROR) result = copy.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const unsigned short* wide = copy.GetWideStringPointer();
  const unsigned n = copy.GetNumBytes() / 2;
  if (wide != nullptr) units->assign(wide, wide + n);
  return NO_ERROR;
}

BrmResult StringTableSetUnits(const std::u16string& units, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  const auto* wide = reinterpret_cast<const unsigned short*>(units.data());
  return text->SetString(wide, static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE);
}

std::u16string StringTableDecode(const std::vector<uint8_t>& stored, bool wide) {
  std::u16string units;
  if (wide) {
    // Testing i + 1 keeps the loop from reading past an odd last byte: 5 stored bytes give 2
    // units.
    for (size_t i = 0; i + 1 < stored.size(); i += 2)
      units.push_back(static_cast<char16_t>(stored[i] | (stored[i + 1] << 8)));
    return units;
  }
  const VString mapper;
  for (uint8_t byte : stored)
    units.push_back(static_cast<char16_t>(mapper.ConvertCharWinToUnicode(byte, VString::kEncodingWindows1252)));
  return units;
}

std::vector<uint8_t> StringTableEncode(const std::u16string& units, bool wide) {
  std::vector<uint8_t> stored;
  const VString mapper;
  for (char16_t unit : units) {
    if (wide) {
      stored.push_back(static_cast<uint8_t>(unit));
      stored.push_back(static_cast<uint8_t>(unit >> 8));
    } else {
      stored.push_back(mapper.ConvertCharUnicodeToWin(unit, VString::kEncodingWindows1252));
    }
  }
  return stored;
}

}  // namespace lettrino
