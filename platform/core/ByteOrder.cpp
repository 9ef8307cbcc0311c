/*
 * Converts numbers to and from byte sequences by shifting, so the result does not depend on the
 * byte order of the machine. Four loops move the low n bytes of a 64-bit value, and the public
 * functions wrap them with a width and a cast. Doubles travel as their 64-bit pattern.
 */
#include "platform/core/ByteOrder.h"

#include <cstdint>
#include <cstring>

namespace {

// The cast to uint8_t stops a byte such as 0xFF from being sign-extended and setting all the
// higher bits. Bytes 12 34 give 0x1234; n may be at most 8.
uint64_t ReadBig(const char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

uint64_t ReadLittle(const char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

// Fills from the last byte back, lowest bits first; bits above the n bytes are dropped.
void WriteBig(uint64_t v, char* p, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
}

void WriteLittle(uint64_t v, char* p, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
}

// Copying the bytes keeps the exact bit pattern, where a cast would convert the value.
double BitsToDouble(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t DoubleToBits(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

}  // namespace

// Narrowing to 16 bits before the signed cast recovers the sign: FF FE becomes 0xFFFE, then -2.
short get_be16(const char* p) { return static_cast<short>(static_cast<uint16_t>(ReadBig(p, 2))); }
void put_be16(short v, char* p) { WriteBig(static_cast<uint16_t>(v), p, 2); }
int get_be32(const char* p) { return static_cast<int>(static_cast<uint32_t>(ReadBig(p, 4))); }
void put_be32(int v, char* p) { WriteBig(static_cast<uint32_t>(v), p, 4); }
long long get_be_int64(const char* p) { return static_cast<long long>(ReadBig(p, 8)); }
void put_be_int64(long long v, char* p) { WriteBig(static_cast<uint64_t>(v), p, 8); }
double get_be_float64(const char* p) { return BitsToDouble(ReadBig(p, 8)); }
void put_be_float64(double v, char* p) { WriteBig(DoubleToBits(v), p, 8); }

short get_le16(const char* p) { return static_cast<short>(static_cast<uint16_t>(ReadLittle(p, 2))); }
// Unsigned, so FF FF reads as 65535 where get_le16 gives -1.
unsigned short get_ule16(const char* p) { return static_cast<unsigned short>(ReadLittle(p, 2)); }
void put_le16(short v, char* p) { WriteLittle(static_cast<uint16_t>(v), p, 2); }
int get_le32(const char* p) { return static_cast<int>(static_cast<uint32_t>(ReadLittle(p, 4))); }
void put_le32(int v, char* p) { WriteLittle(static_cast<uint32_t>(v), p, 4); }
long long get_le_int64(const char* p) { return static_cast<long long>(ReadLittle(p, 8)); }
void put_le_int64(long long v, char* p) { WriteLittle(static_cast<uint64_t>(v), p, 8); }
double get_le_float64(const char* p) { return BitsToDouble(ReadLittle(p, 8)); }
void put_le_float64(double v, char* p) { WriteLittle(DoubleToBits(v), p, 8); }
