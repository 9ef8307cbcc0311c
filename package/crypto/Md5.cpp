/*
 * Computes MD5 digests, either in one call or piece by piece through a context. MD5Init must come
 * first; MD5Update then gathers input in the context's 64-byte block and runs the transform
 * whenever it fills, and MD5Final pads through that same path before storing the digest. The bit
 * count in the context doubles as the fill position of the block, so the two cannot drift apart.
 */
#include "package/crypto/Md5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined; the amounts in kShift run from 4 to
// 23.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Works bit by bit as a choice: where x is 1 the result takes y, elsewhere z. G does the same with
// z choosing between x and y.
uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The row is the round and the column the step modulo 4: step 17 is in round 1, column 1, and
// rotates by 9.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void TransformBlock(MD5_CTX* context) {
  uint32_t words[16];
  for (int k = 0; k < 16; ++k) {
    // Words are put together from bytes, low byte first, so the digest does not depend on the
    // host's byte order: 61 62 63 80 becomes 0x80636261.
    const uint8_t* p = context->in + 4 * k;
    words[k] = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  Transform(context->buf, words);
  std::memset(words, 0, sizeof words);
}

}  // namespace

// Mixes one block into state and knows nothing of padding or the bit count, which stay with the
// caller.
void Transform(uint32_t state[4], const uint32_t input[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    int round = step / 16;
    uint32_t f;
    int index;
    switch (round) {
      case 0: f = F(b, c, d); index = step; break;
      // Each round visits all 16 words in another order: step 17 takes word (85 + 1) % 16 = 6.
      case 1: f = G(b, c, d); index = (5 * step + 1) % 16; break;
      case 2: f = H(b, c, d); index = (3 * step + 5) % 16; break;
      default: f = I(b, c, d); index = (7 * step) % 16; break;
    }
    // Summed before the words shift along, while a still has its old value. Overflow wraps modulo
    // 2^32, as MD5 requires.
    uint32_t sum = a + f + kSine[step] + input[index];
    a = d;
    d = c;
    c = b;
    b = b + Rotl(sum, kShift[round][step % 4]);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Init(MD5_CTX* context) {
  std::memset(context, 0, sizeof *context);
  context->buf[0] = 0x67452301;
  context->buf[1] = 0xefcdab89;
  context->buf[2] = 0x98badcfe;
  context->buf[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const uint8_t* data, size_t length) {
  // Must be read before the count moves on. After 70 bytes the count is 560 bits, and 560 / 8
  // modulo 64 gives 6 bytes waiting in the block.
  size_t used = (context->i[0] >> 3) & 0x3F;
  uint64_t bits = (uint64_t(context->i[1]) << 32 | context->i[0]) + uint64_t(length) * 8;
  context->i[0] = static_cast<uint32_t>(bits);
  context->i[1] = static_cast<uint32_t>(bits >> 32);
  while (length > 0) {
    // Fills the block at most to its end: with 60 bytes waiting and 10 arriving, 4 complete the
    // block and 6 start the next.
    size_t take = 64 - used < length ? 64 - used : length;
    std::memcpy(context->in + used, data, take);
    used += take;
    data += take;
    length -= take;
    if (used == 64) {
      TransformBlock(context);
      used = 0;
    }
  }
}

void MD5StoreDigest(MD5_CTX* context) {
  for (int k = 0; k < 4; ++k) {
    for (int b = 0; b < 4; ++b) context->digest[4 * k + b] = static_cast<uint8_t>(context->buf[k] >> (8 * b));
  }
}

void MD5Final(MD5_CTX* context) {
  // The length is saved before padding, because MD5Update counts the padding bytes as well.
  uint8_t length_bytes[8];
  for (int b = 0; b < 4; ++b) {
    length_bytes[b] = static_cast<uint8_t>(context->i[0] >> (8 * b));
    length_bytes[4 + b] = static_cast<uint8_t>(context->i[1] >> (8 * b));
  }
  static const uint8_t kPadding[64] = {0x80};
  size_t used = (context->i[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving 8 for the length, and always by at least one byte. 10
  // waiting bytes need 46; 56 need a full 64, which is all kPadding holds.
  size_t pad = used < 56 ? 56 - used : 120 - used;
  MD5Update(context, kPadding, pad);
  MD5Update(context, length_bytes, 8);
  MD5StoreDigest(context);
  // The state and digest stay readable; the context needs MD5Init before it can hash another
  // message.
  std::memset(context->in, 0, sizeof context->in);
}

void MD5Hash(const uint8_t* data, size_t length, uint8_t digest[16]) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(&context);
  std::memcpy(digest, context.digest, 16);
  std::memset(&context, 0, sizeof context);
}

void wvMD5Init(MD5_CTX* context) { MD5Init(context); }

void wvMD5Update(MD5_CTX* context, const uint8_t* data, size_t length) { MD5Update(context, data, length); }
