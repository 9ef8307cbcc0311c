// Lower-case hex text of bytes and of a finished SHA-1 digest, for tests that compare with the
// output of an independent tool.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/crypto/CSHA1.h"

inline std::string HexText(const unsigned char* bytes, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

inline std::string DigestHex(const CSHA1& sha) {
  unsigned char digest[20];
  sha.GetHash(digest);
  return HexText(digest, sizeof digest);
}
