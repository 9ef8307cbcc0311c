// The text of a story of an open word model (either document model) as one char per character, for
// comparing with short expected strings: | paragraph mark, # cell or row mark, ^ note reference, '?' any other character
// outside printable ASCII; and the two ways between ASCII test texts and the model's strings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "platform/core/VString.h"

namespace lettrino::test {

inline std::string StoryText(DWordModelBase& model, DomainType story) {
  unsigned end = 0;
  EXPECT_EQ(model.GetDomainRange(story, nullptr, &end), NO_ERROR);
  VString text;
  if (end > 0) EXPECT_EQ(model.GetText(story, 0, end, &text), NO_ERROR);
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    const unsigned c = text.GetUCharAt(i);
    out += c == 13 ? '|' : c == 7 ? '#' : c == 2 ? '^' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  }
  return out;
}

// A UTF-16 text as the model's string, and a string's UTF-16 units.
struct WideText : VString {
  explicit WideText(const std::u16string& units) {
    if (!units.empty()) StringTableSetUnits(units, this);
  }
};

inline std::u16string UnitsOf(const VString& text) {
  std::u16string units;
  StringTableUnits(text, &units);
  return units;
}

// An ASCII text as a UTF-16 string.
struct Utf16 : VString {
  explicit Utf16(const std::string& text) {
    const std::u16string units(text.begin(), text.end());
    SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
              VString::kEncodingUTF16LE);
  }
};

// A text's characters one char each (for ASCII texts).
inline std::string Narrow(const VString& text) {
  std::string out;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) out += static_cast<char>(text.GetUCharAt(i));
  return out;
}

}  // namespace lettrino::test
