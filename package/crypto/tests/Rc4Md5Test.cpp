/*
 * Checks RC4 and MD5 against published vectors and checks that feeding data in pieces gives the
 * same result as feeding it whole. The RC4 tests read the keystream by running zero bytes through
 * brmdecode, and compare both output and state after a split. The MD5 tests take three routes to a
 * digest: the single call, the init, update and final sequence, and raw blocks padded by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/crypto/Md5.h"
#include "package/crypto/Rc4.h"

namespace {

// Takes two digits at a time; a single digit left at the end is dropped, and std::stoul throws on
// a pair that does not start with a hex digit.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k + 1 < text.size(); k += 2) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(k, 2), nullptr, 16)));
  return out;
}

// Writes lowercase with the high half of the byte first, as the expected strings are written: 0x0c
// gives "0c".
std::string ToHex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < length; ++k) {
    out += kDigits[data[k] >> 4];
    out += kDigits[data[k] & 15];
  }
  return out;
}

struct Rc4Vector {
  const char* key;
  // Keystream bytes to throw away before the 16 that are compared.
  unsigned offset;
  const char* keystream;
};

// RFC 6229 test vectors (40-bit and 128-bit keys).
const Rc4Vector kRc4Vectors[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
    {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
};

TEST(Rc4, MatchesPublishedKeystreams) {
  for (const auto& v : kRc4Vectors) {
    std::vector<uint8_t> key = Hex(v.key);
    uint8_t state[kRc4StateSize];
    prepare_key(key.data(), key.size(), state);
    // A call of length 0 must not touch the null buffer or move the state; if it did, the
    // keystream below would be shifted.
    brmdecode(nullptr, 0, state);
    std::vector<uint8_t> skip(v.offset, 0);
    brmdecode(skip.data(), skip.size(), state);
    // XOR with zeros leaves the keystream itself, so the discarded and the compared bytes both
    // come straight from the cipher.
    uint8_t block[16] = {};
    brmdecode(block, sizeof block, state);
    EXPECT_EQ(ToHex(block, 16), v.keystream) << v.key << " @" << v.offset;
  }
}

TEST(Rc4, SplitCallsContinueOneKeystream) {
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t whole[30], split[30];
  for (int k = 0; k < 30; ++k) whole[k] = split[k] = static_cast<uint8_t>(k * 7);
  uint8_t a[kRc4StateSize], b[kRc4StateSize];
  prepare_key(key, 16, a);
  prepare_key(key, 16, b);
  brmdecode(whole, 30, a);
  brmdecode(split, 10, b);
  // The second call must start at keystream byte 10, which works because the first one stored its
  // indexes in the state.
  brmdecode(split + 10, 20, b);
  EXPECT_EQ(0, std::memcmp(whole, split, 30));
  EXPECT_EQ(0, std::memcmp(a, b, kRc4StateSize));
}

TEST(Md5, Rfc1321Suite) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) {
    uint8_t digest[16];
    MD5Hash(reinterpret_cast<const uint8_t*>(c.first), std::strlen(c.first), digest);
    EXPECT_EQ(ToHex(digest, 16), c.second) << c.first;
    // The same text fed in uneven pieces.
    MD5_CTX context;
    MD5Init(&context);
    size_t n = std::strlen(c.first);
    // Pieces of 7 do not line up with MD5's 64-byte blocks: the 80-byte text goes in as eleven
    // pieces of 7 and one of 3, and the piece starting at 63 crosses the block boundary. For the
    // empty text the loop does not run, so init and final alone must give the digest.
    for (size_t k = 0; k < n; k += 7) {
      MD5Update(&context, reinterpret_cast<const uint8_t*>(c.first) + k, n - k < 7 ? n - k : 7);
    }
    MD5Final(&context);
    EXPECT_EQ(ToHex(context.digest, 16), c.second) << c.first;
  }
}

TEST(Md5, HandPaddedBlockWithStoreDigest) {
  uint8_t block[64] = {'a', 'b', 'c', 0x80};
  block[56] = 24;  // bit length of "abc"
  MD5_CTX context;
  // The block already carries the 0x80 mark and the length, so the digest matches that of "abc"
  // only if these three calls add no padding of their own.
  wvMD5Init(&context);
  wvMD5Update(&context, block, sizeof block);
  MD5StoreDigest(&context);
  EXPECT_EQ(ToHex(context.digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
