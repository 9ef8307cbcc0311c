/*
 * Checks the AES class against published vectors, a slow reference cipher defined here and the
 * openssl command, then covers in-place use, rejected arguments, reuse after bad sizes and key
 * wiping. Many tests go through Cipher, which runs one message through a fresh AES object in the
 * order the class needs: sizes, then key, then data. ReferenceCipher only encrypts single blocks,
 * so decryption is checked by getting the plaintext back. Random keys and texts come from fixed
 * seeds, so a failure repeats on the next run.
 */
#include "platform/core/crypto/AES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Two digits make one byte, and the bound i + 1 drops an unpaired last digit: "2b7" gives the
  // single byte 0x2b.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string ToHex(const Bytes& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Bytes RandomBytes(size_t n, unsigned seed) {
  // The output of mt19937 for a given seed is fixed by the C++ standard, so each seed names the
  // same bytes on every platform.
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

Bytes Cipher(int keyBits, int blockBits, const Bytes& key, const Bytes& in, AES::BlockMode mode,
          bool encrypt) {
  AES aes;
  aes.SetParameters(keyBits, blockBits);
  Bytes out(in.size(), 0);
  // Only whole blocks are processed. Input bytes beyond the last whole block would leave zeros at
  // the end of the result, so callers pass exact multiples of the block size.
  const unsigned long blocks = in.size() / (blockBits / 8);
  if (encrypt) {
    aes.StartEncryption(key.data());
    aes.Encrypt(in.data(), out.data(), blocks, mode);
  } else {
    aes.StartDecryption(key.data());
    aes.Decrypt(in.data(), out.data(), blocks, mode);
  }
  return out;
}

// A plain byte-wise cipher straight from the definition, as an independent check of the table
// code for every key and block size (the standard's vectors cover 128-bit blocks only).
struct ReferenceCipher {
  uint8_t sbox[256];
  int nb, nk, nr;
  std::vector<uint8_t> w;  // round keys, 4 bytes per word

  // Multiplies in GF(2^8) by shift and add: for each set bit of b, the matching doubling of a is
  // XORed into the product. Mul(0x80, 2) gives 0x1B, since doubling 0x80 overflows the byte and is
  // reduced.
  static uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & 1) p ^= a;
      // The top bit has to be read before the shift discards it; it decides whether the reduction
      // by 0x1B is due.
      const bool hi = a & 0x80;
      a <<= 1;
      if (hi) a ^= 0x1B;
      b >>= 1;
    }
    return p;
  }

  ReferenceCipher(int keyBits, int blockBits, const Bytes& key) {
    // S-box via the usual generator walk over GF(2^8).
    uint8_t p = 1, q = 1;
    // Each turn multiplies p by 3 and divides q by 3, so q stays the inverse of p. The first turn
    // gives p = 3 and q = 0xF6, and sbox[3] becomes 0x7B. Powers of 3 reach all 255 non-zero bytes
    // before returning to 1, which ends the loop.
    do {
      p = p ^ uint8_t(p << 1) ^ ((p & 0x80) ? 0x1B : 0);
      q ^= q << 1;
      q ^= q << 2;
      q ^= q << 4;
      if (q & 0x80) q ^= 0x09;
      const uint8_t x = q ^ uint8_t((q << 1) | (q >> 7)) ^ uint8_t((q << 2) | (q >> 6)) ^
                        uint8_t((q << 3) | (q >> 5)) ^ uint8_t((q << 4) | (q >> 4));
      sbox[p] = x ^ 0x63;
    } while (p != 1);
    // Zero has no inverse and the walk never reaches it, so its entry is set by hand to the
    // constant alone.
    sbox[0] = 0x63;
    nb = blockBits / 32;
    nk = keyBits / 32;
    // The larger of block and key decides the rounds: 128/128 gives 10, while a 256-bit block
    // gives 14 even with a 128-bit key.
    nr = 6 + std::max(nb, nk);
    // One round key of nb words is needed before the first round and one after each round; 256/256
    // takes 8 x 15 = 120 words.
    w.assign(4 * nb * (nr + 1), 0);
    std::memcpy(w.data(), key.data(), 4 * nk);
    uint8_t rcon = 1;
    for (int i = nk; i < nb * (nr + 1); ++i) {
      uint8_t t[4];
      std::memcpy(t, &w[4 * (i - 1)], 4);
      if (i % nk == 0) {
        // The word is rotated by one byte while being substituted, and t[0] is overwritten first,
        // so its old value is kept for t[3].
        const uint8_t first = t[0];
        t[0] = sbox[t[1]] ^ rcon;
        t[1] = sbox[t[2]];
        t[2] = sbox[t[3]];
        t[3] = sbox[first];
        rcon = Mul(rcon, 2);
      } else if (nk > 6 && i % nk == 4) {
        for (auto& b : t) b = sbox[b];
      }
      for (int j = 0; j < 4; ++j) w[4 * i + j] = w[4 * (i - nk) + j] ^ t[j];
    }
  }

  Bytes Encrypt(const Bytes& in) const {
    std::vector<uint8_t> s(in.begin(), in.end());
    // Row offsets depend on the block width: 0, 1, 2, 3 for four or six columns, but 0, 1, 3, 4
    // for eight.
    const int shift[4] = {0, 1, nb == 8 ? 3 : 2, nb == 8 ? 4 : 3};
    auto addKey = [&](int round) {
      for (int i = 0; i < 4 * nb; ++i) s[i] ^= w[4 * nb * round + i];
    };
    addKey(0);
    for (int round = 1; round <= nr; ++round) {
      for (auto& b : s) b = sbox[b];
      // The rows are moved from a copy, since writing into s directly would destroy bytes that
      // later columns still have to fetch. With four columns, row 1 of column 3 comes from column
      // 0.
      std::vector<uint8_t> t(s);
      for (int c = 0; c < nb; ++c)
        for (int r = 0; r < 4; ++r) s[4 * c + r] = t[4 * ((c + shift[r]) % nb) + r];
      // The last round leaves out the column mixing, as the cipher's definition requires.
      if (round != nr) {
        for (int c = 0; c < nb; ++c) {
          uint8_t* a = &s[4 * c];
          // All four old bytes are saved because each new byte depends on every one of them.
          const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
          a[0] = Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3;
          a[1] = a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3;
          a[2] = a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3);
          a[3] = Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2);
        }
      }
      addKey(round);
    }
    return Bytes(s.begin(), s.end());
  }
};

// All texts are hex for one 128-bit block. They must be lower case, because the results are
// compared as ToHex strings.
struct StandardVector {
  int keyBits;
  const char* key;
  const char* plain;
  const char* cipher;
};

const StandardVector kStandardVectors[] = {
    {128, "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(AES, StandardVectorsEncryptAndDecryptInEcb) {
  for (const auto& v : kStandardVectors) {
    SCOPED_TRACE(v.keyBits);
    const Bytes key = FromHex(v.key);
    EXPECT_EQ(ToHex(Cipher(v.keyBits, 128, key, FromHex(v.plain), AES::ECB, true)), v.cipher);
    EXPECT_EQ(ToHex(Cipher(v.keyBits, 128, key, FromHex(v.cipher), AES::ECB, false)), v.plain);
  }
}

// The published CBC vectors use a non-zero initial vector; folding it into the first plaintext
// block gives the same ciphertext from the zero vector used here.
struct CbcVector {
  int keyBits;
  const char* key;
  const char* plain;
  const char* cipher;
};

// Four blocks, so that chaining is tested beyond the first block.
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

const CbcVector kCbcVectors[] = {
    {128, "2b7e151628aed2a6abf7158809cf4f3c", kCbcPlain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", kCbcPlain,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", kCbcPlain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AES, StandardVectorsEncryptAndDecryptInCbc) {
  const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  for (const auto& v : kCbcVectors) {
    SCOPED_TRACE(v.keyBits);
    const Bytes key = FromHex(v.key);
    Bytes plain = FromHex(v.plain);
    for (int i = 0; i < 16; ++i) plain[i] ^= iv[i];
    const Bytes cipher = Cipher(v.keyBits, 128, key, plain, AES::CBC, true);
    EXPECT_EQ(ToHex(cipher), v.cipher);
    // Decrypting from the zero vector returns the first block with iv still folded in, so the
    // comparison is with the altered plain and not with v.plain.
    EXPECT_EQ(Cipher(v.keyBits, 128, key, cipher, AES::CBC, false), plain);
  }
}

TEST(AES, EveryKeyAndBlockSizeMatchesTheByteWiseCipherAndRoundTrips) {
  unsigned seed = 1;
  for (int keyBits : {128, 192, 256}) {
    for (int blockBits : {128, 192, 256}) {
      SCOPED_TRACE(std::to_string(keyBits) + "/" + std::to_string(blockBits));
      const Bytes key = RandomBytes(keyBits / 8, seed++);
      const Bytes plain = RandomBytes(blockBits / 8 * 5, seed++);
      const Bytes cipher = Cipher(keyBits, blockBits, key, plain, AES::ECB, true);
      const ReferenceCipher reference(keyBits, blockBits, key);
      const size_t block = blockBits / 8;
      // ECB treats blocks independently, so each of the five can be compared with its own
      // single-block reference result. CBC is checked below by its round trip only.
      for (size_t k = 0; k < plain.size(); k += block) {
        const Bytes one(plain.begin() + k, plain.begin() + k + block);
        EXPECT_EQ(ToHex(Bytes(cipher.begin() + k, cipher.begin() + k + block)),
                  ToHex(reference.Encrypt(one)));
      }
      EXPECT_EQ(Cipher(keyBits, blockBits, key, cipher, AES::ECB, false), plain);
      const Bytes chained = Cipher(keyBits, blockBits, key, plain, AES::CBC, true);
      EXPECT_EQ(Cipher(keyBits, blockBits, key, chained, AES::CBC, false), plain);
    }
  }
}

TEST(AES, InPlaceGivesTheSameResultAsSeparateBuffers) {
  const Bytes key = RandomBytes(32, 7);
  const Bytes plain = RandomBytes(16 * 9, 8);
  for (AES::BlockMode mode : {AES::ECB, AES::CBC}) {
    SCOPED_TRACE(mode);
    const Bytes cipher = Cipher(256, 128, key, plain, mode, true);
    AES aes;
    aes.SetParameters(256, 128);
    Bytes buffer = plain;
    aes.StartEncryption(key.data());
    aes.Encrypt(buffer.data(), buffer.data(), 9, mode);
    EXPECT_EQ(buffer, cipher);
    aes.StartDecryption(key.data());
    // In CBC each ciphertext block is needed again to decrypt the next one. Decrypting in place
    // overwrites it, so this fails if the cipher does not keep it aside first.
    aes.Decrypt(buffer.data(), buffer.data(), 9, mode);
    EXPECT_EQ(buffer, plain);
  }
}

TEST(AES, CbcOfOneBlockIsEcbAndEqualBlocksDiffer) {
  const Bytes key = RandomBytes(16, 3);
  const Bytes one = RandomBytes(16, 4);
  // The first block is XORed with the zero initial vector, which changes nothing, so for a single
  // block both modes must agree.
  EXPECT_EQ(Cipher(128, 128, key, one, AES::CBC, true), Cipher(128, 128, key, one, AES::ECB, true));
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  const Bytes cipher = Cipher(128, 128, key, two, AES::CBC, true);
  EXPECT_NE(Bytes(cipher.begin(), cipher.begin() + 16), Bytes(cipher.begin() + 16, cipher.end()));
}

TEST(AES, InvalidSizesZeroBlocksAndUnknownModesWriteNothing) {
  const Bytes key = RandomBytes(32, 5);
  const Bytes plain = RandomBytes(32, 6);
  struct Case {
    int keyBits, blockBits;
    unsigned long blocks;
    // Kept as int so the table can hold 2 and -1. BlockMode has int as its fixed underlying type,
    // so casting these values to it is well defined.
    int mode;
  };
  const Case cases[] = {{64, 128, 2, AES::ECB}, {128, 64, 2, AES::ECB}, {128, 100, 2, AES::CBC},
                        {128, 128, 0, AES::ECB}, {128, 128, 2, 2}, {128, 128, 2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyBits * 1000 + c.blockBits);
    AES aes;
    aes.SetParameters(c.keyBits, c.blockBits);
    aes.StartEncryption(key.data());
    // The 0xAA filling makes a stray write visible, even one that stores zeros.
    Bytes out(32, 0xAA);
    aes.Encrypt(plain.data(), out.data(), c.blocks, static_cast<AES::BlockMode>(c.mode));
    EXPECT_EQ(out, Bytes(32, 0xAA));
    aes.StartDecryption(key.data());
    aes.Decrypt(plain.data(), out.data(), c.blocks, static_cast<AES::BlockMode>(c.mode));
    EXPECT_EQ(out, Bytes(32, 0xAA));
  }
}

TEST(AES, ValidParametersAfterInvalidOnesMakeTheObjectUsable) {
  const StandardVector& v = kStandardVectors[0];
  AES aes;
  aes.SetParameters(64, 128);
  aes.SetParameters(128, 128);
  // The key vector is a temporary that dies at the end of this statement, so the later Encrypt
  // also relies on the key having been fully used here.
  aes.StartEncryption(FromHex(v.key).data());
  const Bytes plain = FromHex(v.plain);
  Bytes out(16);
  aes.Encrypt(plain.data(), out.data(), 1, AES::ECB);
  EXPECT_EQ(ToHex(out), v.cipher);
}

TEST(AES, AgreesWithTheOpensslCommandOnRandomData) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl command not installed";
  const std::string dir = officina::test::MakeTempDir();
  const std::string inPath = dir + "/plain.bin", outPath = dir + "/cipher.bin";
  unsigned seed = 100;
  for (int keyBits : {128, 192, 256}) {
    for (AES::BlockMode mode : {AES::ECB, AES::CBC}) {
      const std::string cipherName =
          "-aes-" + std::to_string(keyBits) + (mode == AES::ECB ? "-ecb" : "-cbc");
      SCOPED_TRACE(cipherName);
      const Bytes key = RandomBytes(keyBits / 8, seed++);
      // 257 whole blocks, 4112 bytes. The length must be a multiple of 16 because -nopad turns off
      // padding, which would otherwise add a block to the openssl output.
      const Bytes plain = RandomBytes(16 * 257, seed++);
      ASSERT_TRUE(officina::test::WriteFileBytes(inPath, plain));
      std::vector<std::string> argv = {"/usr/bin/openssl", "enc", cipherName, "-nopad", "-K", ToHex(key),
                                       "-in", inPath, "-out", outPath};
      if (mode == AES::CBC) {
        argv.push_back("-iv");
        // 32 hex zeros are 16 zero bytes, the initial vector that AES uses implicitly.
        argv.push_back(std::string(32, '0'));
      }
      std::string output;
      ASSERT_EQ(officina::test::RunCommand(argv, &output), 0) << output;
      std::vector<uint8_t> expected;
      ASSERT_TRUE(officina::test::ReadFileBytes(outPath, &expected));
      const Bytes cipher = Cipher(keyBits, 128, key, plain, mode, true);
      EXPECT_EQ(cipher, Bytes(expected.begin(), expected.end()));
      EXPECT_EQ(Cipher(keyBits, 128, key, cipher, mode, false), plain);
    }
  }
}

}  // namespace

namespace {

TEST(AES, DestructionWipesTheRoundKeys) {
  // The object is built in a local buffer so that its bytes can still be examined after the
  // explicit destructor call.
  alignas(AES) unsigned char storage[sizeof(AES)];
  AES* aes = new (storage) AES();
  // These sizes use all 120 words of m_roundKeys, so the check covers a completely filled array.
  aes->SetParameters(256, 256);
  const Bytes key = RandomBytes(32, 9);
  aes->StartEncryption(key.data());
  aes->~AES();
  // Only the three size fields may stay non-zero.
  for (size_t i = 3 * sizeof(int); i < sizeof storage; ++i) EXPECT_EQ(storage[i], 0) << i;
}

}  // namespace
