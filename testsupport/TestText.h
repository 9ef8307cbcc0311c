// Texts the engines hand out, as the tests compare them. Inline: the fuzz targets that share the
// calculation tests' helpers link no test library.
#pragma once

#include <cstdint>
#include <string>

namespace officina::test {

// The ASCII letters of a zero-ended UTF-16 text, '?' for every other unit; "" for null.
inline std::string Narrow(const uint16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace officina::test
