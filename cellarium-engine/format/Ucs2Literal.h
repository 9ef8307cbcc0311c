// Built-in UCS-2 texts of the number formats, made at compile time from char16_t literals so that
// tables can hand out plain uint16_t pointers with static storage.
#pragma once

#include <cstddef>
#include <cstdint>

template <size_t N>
struct Ucs2Literal {
  uint16_t units[N];
};

template <size_t N>
constexpr Ucs2Literal<N> MakeUcs2(const char16_t (&text)[N]) {
  Ucs2Literal<N> out{};
  for (size_t i = 0; i < N; ++i) out.units[i] = static_cast<uint16_t>(text[i]);
  return out;
}
