// Test helpers between UCS-2 units and char16_t literals.
#pragma once

#include <cstdint>
#include <string>

inline const uint16_t* U(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

inline std::u16string S(const uint16_t* text) {
  return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text));
}
