// MD5 message digest with a context whose digest is read from the context after storing it.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5_CTX {
  uint32_t i[2];        // message length in bits, low word first
  uint32_t buf[4];      // state words A, B, C, D
  uint8_t in[64];       // input block being filled
  uint8_t digest[16];   // filled by MD5Final or MD5StoreDigest
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const uint8_t* data, size_t length);
void MD5Final(MD5_CTX* context);
// Stores the state words as the digest without padding: callers that pad their own single block
// get the digest of their message this way.
void MD5StoreDigest(MD5_CTX* context);
void Transform(uint32_t state[4], const uint32_t input[16]);
void MD5Hash(const uint8_t* data, size_t length, uint8_t digest[16]);

// The spreadsheet engine's names for the same entry points.
void wvMD5Init(MD5_CTX* context);
void wvMD5Update(MD5_CTX* context, const uint8_t* data, size_t length);
