// Small text helpers for the calculation tests: UCS-2 texts to and from std::string (ASCII).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/util/Ucs2.h"
#include "testsupport/TestText.h"

namespace calc_test {

// UTF-8 to a terminated UCS-2 copy, and back.
inline std::vector<uint16_t> Utf16(const std::string& utf8) {
  uint16_t* wide = dup2ucs2(utf8.c_str());
  std::vector<uint16_t> out(wide, wide + ucs2_len(wide) + 1);
  std::free(wide);
  return out;
}

inline std::string Utf8(const uint16_t* text) {
  char* narrow = dup2utf8(text);
  std::string out = narrow != nullptr ? narrow : "";
  std::free(narrow);
  return out;
}

using officina::test::Narrow;

// A terminated UCS-2 copy in a std::vector (for texts the test keeps).
inline std::vector<unsigned short> Wide(const std::string& text) {
  std::vector<unsigned short> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// A terminated UCS-2 copy on the C heap, for values that take ownership.
inline unsigned short* HeapWide(const std::string& text) {
  auto* out = static_cast<unsigned short*>(std::malloc((text.size() + 1) * sizeof(unsigned short)));
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<unsigned char>(text[i]);
  }
  out[text.size()] = 0;
  return out;
}

// Takes a text handed out by the engine, returns it as std::string and frees it.
inline std::string TakeText(unsigned short* text) {
  std::string out = Narrow(text);
  std::free(text);
  return out;
}

}  // namespace calc_test
