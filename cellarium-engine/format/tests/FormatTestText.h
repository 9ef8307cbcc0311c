// UCS-2 texts for the number-format tests: from char16_t literals and back to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace format_test {

// A terminated UCS-2 copy the test keeps.
inline std::vector<uint16_t> W(const std::u16string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

inline std::vector<uint16_t> W(const std::string& ascii) {
  std::vector<uint16_t> out(ascii.begin(), ascii.end());
  out.push_back(0);
  return out;
}

// UTF-16 of UTF-8 text (BMP only).
inline std::u16string U16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : (c < 0xE0 ? 2 : 3);
    char16_t unit = n == 1 ? c : (n == 2 ? (c & 0x1F) : (c & 0x0F));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) unit = static_cast<char16_t>((unit << 6) | (utf8[i + k] & 0x3F));
    out.push_back(unit);
    i += n;
  }
  return out;
}

// UTF-8 of a terminated UCS-2 text (BMP only).
inline std::string U8(const uint16_t* text) {
  std::string out;
  for (const uint16_t* p = text; p != nullptr && *p != 0; ++p) {
    const uint16_t c = *p;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace format_test
