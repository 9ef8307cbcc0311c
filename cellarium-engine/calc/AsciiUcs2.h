// Built-in words of the engine as UCS-2 text with static storage, made from their ASCII spelling at
// compile time: constexpr auto kWord = AsciiUcs2Text("WORD"); then kWord.units.
#pragma once

#include <cstddef>

template <size_t N>
struct AsciiUcs2 {
  unsigned short units[N];
};

template <size_t N>
constexpr AsciiUcs2<N> AsciiUcs2Text(const char (&ascii)[N]) {
  AsciiUcs2<N> text{};
  for (size_t i = 0; i < N; ++i) {
    text.units[i] = static_cast<unsigned char>(ascii[i]);
  }
  return text;
}
