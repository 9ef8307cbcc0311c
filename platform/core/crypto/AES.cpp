/*
 * Implements the Rijndael block cipher with table lookups, for keys and blocks of 128, 192 or 256
 * bits, in ECB and CBC mode. Constructing an object builds the process-wide tables that the key
 * schedule and the rounds read. The order of calls matters: SetParameters fixes the dimensions,
 * StartEncryption or StartDecryption expands the key for that one direction, and then Encrypt or
 * Decrypt runs over whole blocks. Both directions share m_roundKeys, so changing direction needs
 * the matching Start call again. Bad parameters or null pointers are not reported; the calls
 * simply return and leave the output untouched.
 */
#include "platform/core/crypto/AES.h"

#include <cstring>
#include <mutex>

namespace {

// Process-wide tables, built once. A round-key or state word keeps its four bytes in memory order:
// byte 0 of a column is the low byte of the word.
struct AesTables {
  uint8_t inverse[256];
  uint8_t sbox[256];
  uint8_t invSbox[256];
  // The longest schedule, a 256-bit block with a 128-bit key, has 120 words, so the highest index
  // used is 119 / 4 - 1 = 28.
  uint32_t rcon[30];
  // Entry [k][x] is what byte x in row k adds to an output column, with substitution and column
  // mixing already combined.
  uint32_t enc[4][256];
  uint32_t dec[4][256];
};

AesTables g_tables;
std::once_flag g_tablesOnce;

// Multiplies in GF(2^8) by shift and add. When doubling pushes out bit 7, XOR with 0x1B reduces
// the result: Mul(0x80, 2) gives 0x1B.
uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return product;
}

uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24);
}

// Zero needs its own case because w >> 32 is undefined for a 32-bit word.
uint32_t RotateBytes(uint32_t w, int bytes) {
  return bytes == 0 ? w : (w << (8 * bytes)) | (w >> (32 - 8 * bytes));
}

int Parity(unsigned v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return v & 1;
}

// The order of the steps is fixed: the S-box needs the inverses, the inverse S-box needs the
// S-box, and the round tables need both.
void BuildTables() {
  AesTables& t = g_tables;
  // Zero has no inverse and is mapped to itself, which makes sbox[0] equal 0x63.
  t.inverse[0] = 0;
  for (int j = 1; j < 256; ++j) {
    for (int i = 1; i < 256; ++i) {
      if (Mul(uint8_t(i), uint8_t(j)) == 1) {
        t.inverse[j] = uint8_t(i);
        break;
      }
    }
  }
  for (int x = 0; x < 256; ++x) {
    const unsigned b = t.inverse[x];
    unsigned s = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Output bit i is the parity of input bits i, i+4, i+5, i+6 and i+7 (mod 8).
      const unsigned mask = (1u << bit) | (1u << ((bit + 4) & 7)) | (1u << ((bit + 5) & 7)) |
                            (1u << ((bit + 6) & 7)) | (1u << ((bit + 7) & 7));
      s |= unsigned(Parity(b & mask)) << bit;
    }
    // For x = 1 the inverse is 1, the parities set bits 0 to 4 (0x1F), and 0x1F ^ 0x63 gives 0x7C.
    t.sbox[x] = uint8_t(s ^ 0x63);
  }
  for (int x = 0; x < 256; ++x) t.invSbox[t.sbox[x]] = uint8_t(x);
  uint8_t r = 1;
  for (uint32_t& c : t.rcon) {
    c = r;
    r = Mul(r, 2);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = t.sbox[x];
    const uint8_t v = t.invSbox[x];
    const uint32_t e = Pack(Mul(s, 2), s, s, Mul(s, 3));
    const uint32_t d = Pack(Mul(v, 14), Mul(v, 9), Mul(v, 13), Mul(v, 11));
    for (int k = 0; k < 4; ++k) {
      // Moving a byte down one row rotates its mixed column by one byte, so the tables for rows 1
      // to 3 are rotations of the one for row 0.
      t.enc[k][x] = RotateBytes(e, k);
      t.dec[k][x] = RotateBytes(d, k);
    }
  }
}

uint32_t SubWord(uint32_t w) {
  const uint8_t* s = g_tables.sbox;
  return Pack(s[w & 0xFF], s[(w >> 8) & 0xFF], s[(w >> 16) & 0xFF], s[w >> 24]);
}

// Applies the inverse column mixing to one word without substitution, as StartDecryption needs for
// round keys.
uint32_t InvMixColumn(uint32_t w) {
  const uint8_t a0 = w & 0xFF, a1 = (w >> 8) & 0xFF, a2 = (w >> 16) & 0xFF, a3 = w >> 24;
  return Pack(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9),
              Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13),
              Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11),
              Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
}

uint32_t LoadWord(const unsigned char* p) { return Pack(p[0], p[1], p[2], p[3]); }

void StoreWord(uint32_t w, unsigned char* p) {
  p[0] = uint8_t(w);
  p[1] = uint8_t(w >> 8);
  p[2] = uint8_t(w >> 16);
  p[3] = uint8_t(w >> 24);
}

// Row shifts of Rijndael: rows 1 to 3 move by these many columns.
constexpr int ShiftOf(int nb, int row) { return nb == 8 && row > 1 ? row + 1 : row; }

}  // namespace

// call_once makes concurrent first constructors wait until the tables are complete; later ones
// skip the work.
AES::AES() : m_nb(0), m_nk(0), m_nr(0), m_roundKeys{} { std::call_once(g_tablesOnce, BuildTables); }

AES::~AES() { Wipe(); }

void AES::Wipe() {
  // Writing through volatile keeps the compiler from dropping these stores as dead when the
  // destructor calls this.
  volatile uint32_t* keys = m_roundKeys;
  for (int i = 0; i < 120; ++i) keys[i] = 0;
}

void AES::SetParameters(int keyBits, int blockBits) {
  const auto valid = [](int bits) { return bits == 128 || bits == 192 || bits == 256; };
  if (!valid(keyBits) || !valid(blockBits)) {
    // Zero dimensions mark the object as unconfigured; KeyExpansion, Encrypt and Decrypt test m_nr
    // and return.
    m_nb = m_nk = m_nr = 0;
    return;
  }
  m_nk = keyBits / 32;
  m_nb = blockBits / 32;
  // The larger of key and block decides the rounds: 128/128 gives 6 + 4 = 10, and a 256-bit key or
  // block gives 14.
  m_nr = 6 + (m_nk > m_nb ? m_nk : m_nb);
}

void AES::KeyExpansion(const unsigned char* key) {
  if (m_nr == 0 || key == nullptr) return;
  // One block-sized round key for the initial XOR plus one per round; at most 15 * 8 = 120 words.
  const int total = (m_nr + 1) * m_nb;
  for (int i = 0; i < m_nk; ++i) m_roundKeys[i] = LoadWord(key + 4 * i);
  for (int i = m_nk; i < total; ++i) {
    uint32_t temp = m_roundKeys[i - 1];
    if (i % m_nk == 0) {
      // RotWord moves byte 1 to byte 0: a right rotation of the little-endian word.
      temp = SubWord((temp >> 8) | (temp << 24)) ^ g_tables.rcon[i / m_nk - 1];
    } else if (m_nk > 6 && i % m_nk == 4) {
      // Only 256-bit keys (m_nk of 8) get this extra substitution, halfway through each group of
      // eight words.
      temp = SubWord(temp);
    }
    m_roundKeys[i] = m_roundKeys[i - m_nk] ^ temp;
  }
}

void AES::StartEncryption(const unsigned char* key) { KeyExpansion(key); }

void AES::StartDecryption(const unsigned char* key) {
  KeyExpansion(key);
  if (m_nr == 0 || key == nullptr) return;
  // The decryption tables mix columns before the round key is added, so the inner round keys must
  // go through the same inverse mixing. The first and last are used without mixing and stay as
  // they are.
  for (int i = m_nb; i < m_nr * m_nb; ++i) m_roundKeys[i] = InvMixColumn(m_roundKeys[i]);
}

template <int Nb>
void AES::EncryptBlockOf(const unsigned char* in, unsigned char* out) const {
  // Column j takes its row r byte from column j + shift, which performs the row shift during
  // lookup.
  constexpr int c1 = ShiftOf(Nb, 1), c2 = ShiftOf(Nb, 2), c3 = ShiftOf(Nb, 3);
  const auto& T = g_tables.enc;
  const uint32_t* rk = m_roundKeys;
  uint32_t s[Nb], u[Nb];
  for (int j = 0; j < Nb; ++j) s[j] = LoadWord(in + 4 * j) ^ rk[j];
  for (int round = 1; round < m_nr; ++round) {
    rk += Nb;
    for (int j = 0; j < Nb; ++j) {
      u[j] = T[0][s[j] & 0xFF] ^ T[1][(s[(j + c1) % Nb] >> 8) & 0xFF] ^
             T[2][(s[(j + c2) % Nb] >> 16) & 0xFF] ^ T[3][s[(j + c3) % Nb] >> 24] ^ rk[j];
    }
    // The new state is built in u because each column still reads old bytes from several columns
    // of s.
    std::memcpy(s, u, sizeof s);
  }
  rk += Nb;
  // The last round has no column mixing, so it uses the plain S-box instead of the combined
  // tables.
  const uint8_t* S = g_tables.sbox;
  for (int j = 0; j < Nb; ++j) {
    u[j] = Pack(S[s[j] & 0xFF], S[(s[(j + c1) % Nb] >> 8) & 0xFF],
                S[(s[(j + c2) % Nb] >> 16) & 0xFF], S[s[(j + c3) % Nb] >> 24]) ^ rk[j];
  }
  for (int j = 0; j < Nb; ++j) StoreWord(u[j], out + 4 * j);
}

template <int Nb>
void AES::DecryptBlockOf(const unsigned char* in, unsigned char* out) const {
  // Shifting back by c columns equals shifting forward by Nb - c; for Nb = 4 the offsets become 3,
  // 2 and 1.
  constexpr int c1 = Nb - ShiftOf(Nb, 1), c2 = Nb - ShiftOf(Nb, 2), c3 = Nb - ShiftOf(Nb, 3);
  const auto& T = g_tables.dec;
  // Round keys are consumed from the last to the first.
  const uint32_t* rk = m_roundKeys + m_nr * Nb;
  uint32_t s[Nb], u[Nb];
  for (int j = 0; j < Nb; ++j) s[j] = LoadWord(in + 4 * j) ^ rk[j];
  for (int round = m_nr - 1; round > 0; --round) {
    rk -= Nb;
    for (int j = 0; j < Nb; ++j) {
      u[j] = T[0][s[j] & 0xFF] ^ T[1][(s[(j + c1) % Nb] >> 8) & 0xFF] ^
             T[2][(s[(j + c2) % Nb] >> 16) & 0xFF] ^ T[3][s[(j + c3) % Nb] >> 24] ^ rk[j];
    }
    std::memcpy(s, u, sizeof s);
  }
  rk -= Nb;
  const uint8_t* S = g_tables.invSbox;
  for (int j = 0; j < Nb; ++j) {
    u[j] = Pack(S[s[j] & 0xFF], S[(s[(j + c1) % Nb] >> 8) & 0xFF],
                S[(s[(j + c2) % Nb] >> 16) & 0xFF], S[s[(j + c3) % Nb] >> 24]) ^ rk[j];
  }
  for (int j = 0; j < Nb; ++j) StoreWord(u[j], out + 4 * j);
}

void AES::EncryptBlock(const unsigned char* in, unsigned char* out) {
  switch (m_nb) {
    case 4: EncryptBlockOf<4>(in, out); break;
    case 6: EncryptBlockOf<6>(in, out); break;
    case 8: EncryptBlockOf<8>(in, out); break;
    default: break;
  }
}

void AES::DecryptBlock(const unsigned char* in, unsigned char* out) {
  switch (m_nb) {
    case 4: DecryptBlockOf<4>(in, out); break;
    case 6: DecryptBlockOf<6>(in, out); break;
    case 8: DecryptBlockOf<8>(in, out); break;
    default: break;
  }
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, unsigned long blocks, BlockMode mode) {
  if (m_nr == 0 || blocks == 0 || in == nullptr || out == nullptr) return;
  // A block is m_nb * 4 bytes, so 16, 24 or 32; the blocks argument counts these units, not bytes.
  const size_t size = size_t(m_nb) * 4;
  if (mode == ECB) {
    for (unsigned long k = 0; k < blocks; ++k) EncryptBlock(in + k * size, out + k * size);
  } else if (mode == CBC) {
    // The chain starts at zero on every call, so chaining does not carry over from one call to the
    // next.
    unsigned char chain[kMaxBlockBytes] = {};
    for (unsigned long k = 0; k < blocks; ++k) {
      // The input is folded into chain before the output is written, so in and out may be the same
      // buffer.
      for (size_t i = 0; i < size; ++i) chain[i] ^= in[k * size + i];
      EncryptBlock(chain, out + k * size);
      std::memcpy(chain, out + k * size, size);
    }
  }
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, unsigned long blocks, BlockMode mode) {
  if (m_nr == 0 || blocks == 0 || in == nullptr || out == nullptr) return;
  const size_t size = size_t(m_nb) * 4;
  if (mode == ECB) {
    for (unsigned long k = 0; k < blocks; ++k) DecryptBlock(in + k * size, out + k * size);
  } else if (mode == CBC) {
    // The previous ciphertext block is kept aside: with in == out it is overwritten by plaintext.
    unsigned char previous[kMaxBlockBytes] = {};
    unsigned char cipher[kMaxBlockBytes];
    unsigned char plain[kMaxBlockBytes];
    for (unsigned long k = 0; k < blocks; ++k) {
      std::memcpy(cipher, in + k * size, size);
      DecryptBlock(cipher, plain);
      // Undoes the chaining: the decrypted block is XORed with the ciphertext before it, or with
      // zeros for the first block.
      for (size_t i = 0; i < size; ++i) out[k * size + i] = plain[i] ^ previous[i];
      std::memcpy(previous, cipher, size);
    }
  }
}
