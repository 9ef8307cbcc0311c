/*
 * Computes SHA-1 over a message fed in pieces of any length. Update counts the bits, keeps an
 * incomplete 64-byte block in m_buffer and passes whole blocks to Transform, which folds them into
 * the five-word state. Final sends the padding through Update too, stores the digest and wipes the
 * working data, so Reset must come before another message; the digest stays readable through
 * GetHash and ReportHash.
 */
#include "platform/core/crypto/CSHA1.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void WipeBytes(void* p, size_t n) {
  // Volatile writes must be carried out even when nothing reads the memory afterwards; plain ones
  // could be optimised away.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) bytes[i] = 0;
}

}  // namespace

CSHA1::CSHA1() : m_buffer{}, m_digest{}, m_workspace{} {
  m_block = reinterpret_cast<uint32_t*>(m_workspace);
  Reset();
}

CSHA1::~CSHA1() {
  Reset();
  WipeBytes(m_buffer, sizeof m_buffer);
  WipeBytes(m_workspace, sizeof m_workspace);
}

void CSHA1::Reset() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xEFCDAB89;
  m_state[2] = 0x98BADCFE;
  m_state[3] = 0x10325476;
  m_state[4] = 0xC3D2E1F0;
  m_count[0] = m_count[1] = 0;
}

void CSHA1::Transform(uint32_t* state, const unsigned char* block) {
  uint32_t* w = m_block;
  for (int i = 0; i < 16; ++i) {
    w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
           (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    if (t >= 16) {
      // Sixteen words serve as a ring for all 80 rounds: modulo 16, t+13, t+8 and t+2 mean t-3,
      // t-8 and t-14. At t = 16 this mixes words 13, 8, 2 and 0 into slot 0.
      w[t & 15] = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    }
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + k + w[t & 15];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void CSHA1::Update(const unsigned char* data, unsigned long length) {
  if (length == 0 || data == nullptr) return;
  const uint32_t used = (m_count[0] >> 3) & 63;
  const uint32_t lowBits = static_cast<uint32_t>(length << 3);
  m_count[0] += lowBits;
  // A sum smaller than what was added means the low word wrapped, so one is carried into the high
  // word.
  if (m_count[0] < lowBits) ++m_count[1];
  m_count[1] += static_cast<uint32_t>(length >> 29);
  if (used + length < 64) {
    std::memcpy(m_buffer + used, data, length);
    return;
  }
  // With 60 bytes buffered and 10 arriving, 4 complete the block and the last 6 start the next
  // one.
  unsigned long taken = 64 - used;
  std::memcpy(m_buffer + used, data, taken);
  Transform(m_state, m_buffer);
  for (; taken + 63 < length; taken += 64) Transform(m_state, data + taken);
  std::memcpy(m_buffer, data + taken, length - taken);
}

void CSHA1::Final() {
  unsigned char count[8];
  // The length is taken before padding, because the padding goes through Update and raises m_count
  // too.
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<unsigned char>(m_count[1] >> (24 - 8 * i));
    count[4 + i] = static_cast<unsigned char>(m_count[0] >> (24 - 8 * i));
  }
  const unsigned char marker = 0x80, zero = 0;
  // After the marker, zeros run up to byte 56 of a block; a 56-byte message needs 63 of them.
  Update(&marker, 1);
  while ((m_count[0] & 511) != 448) Update(&zero, 1);
  Update(count, 8);
  for (int i = 0; i < 20; ++i) {
    m_digest[i] = static_cast<unsigned char>(m_state[i >> 2] >> (24 - 8 * (i & 3)));
  }
  WipeBytes(m_buffer, sizeof m_buffer);
  WipeBytes(m_state, sizeof m_state);
  WipeBytes(m_count, sizeof m_count);
  // Running a block of zeros overwrites the message schedule left in m_workspace.
  Transform(m_state, m_buffer);
}

void CSHA1::GetHash(unsigned char* out) const {
  if (out != nullptr) std::memcpy(out, m_digest, sizeof m_digest);
}

void CSHA1::ReportHash(char* text, unsigned char reportType) const {
  if (text == nullptr) return;
  if (reportType != REPORT_HEX && reportType != REPORT_DIGIT) {
    std::strcpy(text, "Error: Unknown report type!");
    return;
  }
  static const char kHex[] = "0123456789ABCDEF";
  char* end = text + std::strlen(text);
  for (int i = 0; i < 20; ++i) {
    if (i > 0) *end++ = ' ';
    const unsigned v = m_digest[i];
    if (reportType == REPORT_HEX) {
      *end++ = kHex[v >> 4];
      *end++ = kHex[v & 15];
    } else {
      if (v >= 100) *end++ = char('0' + v / 100);
      if (v >= 10) *end++ = char('0' + v / 10 % 10);
      *end++ = char('0' + v % 10);
    }
  }
  *end = '\0';
}

bool CSHA1::HashFile(const char* path) {
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char chunk[8000];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got > 0) Update(chunk, got);
    // A short read means end of file or an error, and only ferror tells them apart.
    if (got < sizeof chunk) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return ok;
}
