#include "cellarium-engine/io/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Below this the folding's set-up costs more than zlib's table walk saves.
constexpr size_t kCrcFoldLeast = 64;

// Hands zlib at most its 32-bit length at a time.
uint32_t CrcByTable(uint32_t crc, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
    bytes += piece;
    length -= piece;
  }
  return crc;
}

#if defined(__x86_64__)

// Folding by carry-less multiplication in the bit-reflected domain: four 128-bit lanes carry the
// remainder across 64-byte blocks, are folded into one, then reduced to 32 bits (Barrett). The
// constants are x^(k) mod P for the fold distances, and P with its Barrett quotient.
alignas(16) const uint64_t kCrcFold512[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) const uint64_t kCrcFold128[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) const uint64_t kCrcFold64[2] = {0x0163cd6124, 0x0000000000};
alignas(16) const uint64_t kCrcBarrett[2] = {0x01db710641, 0x01f7011641};

__attribute__((target("pclmul,sse2"))) __m128i CrcFoldLane(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__m128i CrcLoad(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The inner (inverted) register over length bytes: length is at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse2"))) uint32_t CrcByFolding(uint32_t reg, const uint8_t* bytes, size_t length) {
  __m128i x1 = _mm_xor_si128(CrcLoad(bytes), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x2 = CrcLoad(bytes + 16);
  __m128i x3 = CrcLoad(bytes + 32);
  __m128i x4 = CrcLoad(bytes + 48);
  bytes += 64;
  length -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kCrcFold512));
  for (; length >= 64; bytes += 64, length -= 64) {
    x1 = CrcFoldLane(x1, k, CrcLoad(bytes));
    x2 = CrcFoldLane(x2, k, CrcLoad(bytes + 16));
    x3 = CrcFoldLane(x3, k, CrcLoad(bytes + 32));
    x4 = CrcFoldLane(x4, k, CrcLoad(bytes + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kCrcFold128));
  x1 = CrcFoldLane(x1, k, x2);
  x1 = CrcFoldLane(x1, k, x3);
  x1 = CrcFoldLane(x1, k, x4);
  for (; length >= 16; bytes += 16, length -= 16) x1 = CrcFoldLane(x1, k, CrcLoad(bytes));
  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCrcFold64));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kCrcBarrett));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool CrcCanFold() {
  static const bool can = __builtin_cpu_supports("pclmul");
  return can;
}

#endif

}  // namespace

uint32_t io_crc32(uint32_t crc, const void* data, size_t length) {
  if (!data || length == 0) return crc;
  const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
  if (length >= kCrcFoldLeast && CrcCanFold()) {
    const size_t folded = length & ~size_t{15};
    crc = ~CrcByFolding(~crc, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return CrcByTable(crc, bytes, length);
}
