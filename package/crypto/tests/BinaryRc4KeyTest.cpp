/*
 * Runs the key chain from password and salt to material, block key and RC4 state, and compares the
 * first two results with fixed hex strings. The verifier test builds its own encrypted check with
 * one password and then tries others against it. The last test ties binary_rc4_block_state to the
 * two-step route through a block key and prepare_key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/crypto/BinaryRc4Key.h"
#include "package/crypto/Md5.h"

namespace {

std::string HexOf(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < length; ++k) {
    out += kDigits[data[k] >> 4];
    out += kDigits[data[k] & 15];
  }
  return out;
}

// Expected values computed with Python's hashlib from the published derivation; the salt is 00..0f.
// Passwords longer than the 27 units that fit one MD5 block are hashed whole.
struct KeyCase {
  // Repeated length times to make the password, so a row needs just one 16-bit unit.
  uint16_t unit;
  size_t length;
  const char* material;
  const char* block0;
  const char* block1000;
};

const KeyCase kKeyCases[] = {
    {'x', 15, "a8c89f9c33", "96d7ec3ee7059dfb954cd9feacb77b06", "a106567cf22277eb1dfcb56ed9b91776"},
    {'y', 16, "b09ab0d70a", "566714fe86d93549b76fedf473039806", "344a800077c3d06ca7e80ffc2586275e"},
    {'z', 40, "7b3f8bbf0d", "e58c3077adc56bb45803bbb928436e93", "bbc72500729d0a36687489d6b0977d5c"},
    {0x03A9, 255, "648108be3c", "3843d3ed38f3f4022c05ef0e67e893e2", "e30275e759804e24a149fe171b3e0a81"},
};

TEST(BinaryRc4Key, MaterialAndBlockKeysMatchTheDerivation) {
  uint8_t salt[kBinaryRc4SaltSize];
  for (size_t k = 0; k < sizeof salt; ++k) salt[k] = static_cast<uint8_t>(k);
  for (const KeyCase& c : kKeyCases) {
    // All rows share the same assertions, so the length is added to a failure message to tell them
    // apart.
    SCOPED_TRACE(c.length);
    std::vector<uint16_t> password(c.length, c.unit);
    uint8_t material[kBinaryRc4MaterialSize];
    binary_rc4_material(password.data(), password.size(), salt, material);
    EXPECT_EQ(HexOf(material, sizeof material), c.material);
    uint8_t key[kBinaryRc4KeySize];
    binary_rc4_block_key(material, 0, key);
    EXPECT_EQ(HexOf(key, sizeof key), c.block0);
    // 1000 is 0x03E8 and does not fit in one byte; a block number cut to 8 bits would be 232 and
    // give another key.
    binary_rc4_block_key(material, 1000, key);
    EXPECT_EQ(HexOf(key, sizeof key), c.block1000);
  }
}

TEST(BinaryRc4Key, VerifierMadeForAPasswordAcceptsOnlyThatPassword) {
  const uint16_t right[] = {'t', 'i', 'k', 'a'};
  const uint16_t wrong[] = {'t', 'i', 'k', 'A'};
  uint8_t salt[kBinaryRc4SaltSize];
  std::memset(salt, 0x5A, sizeof salt);
  uint8_t material[kBinaryRc4MaterialSize];
  binary_rc4_material(right, 4, salt, material);
  uint8_t check[32];
  for (size_t k = 0; k < 16; ++k) check[k] = static_cast<uint8_t>(3 * k + 1);
  // The second half holds the digest of the plain first half, so it must be computed before the
  // encryption below.
  MD5Hash(check, 16, check + 16);
  binary_rc4_crypt_verifier(material, check);
  EXPECT_TRUE(binary_rc4_verify(material, check, check + 16));

  uint8_t other[kBinaryRc4MaterialSize];
  binary_rc4_material(wrong, 4, salt, other);
  EXPECT_FALSE(binary_rc4_verify(other, check, check + 16));
  // A length of 0 tests the empty password, though the pointer still leads to four units.
  binary_rc4_material(right, 0, salt, other);
  EXPECT_FALSE(binary_rc4_verify(other, check, check + 16));
}

TEST(BinaryRc4Key, BlockStateContinuesTheBlockKeysKeystream) {
  uint8_t material[kBinaryRc4MaterialSize] = {1, 2, 3, 4, 5};
  uint8_t key[kBinaryRc4KeySize];
  binary_rc4_block_key(material, 7, key);
  uint8_t by_key[kRc4StateSize], by_block[kRc4StateSize];
  prepare_key(key, sizeof key, by_key);
  binary_rc4_block_state(material, 7, by_block);
  // The comparison covers all 258 bytes, so the two stored indexes must agree as well as the
  // permutation.
  EXPECT_EQ(std::memcmp(by_key, by_block, kRc4StateSize), 0);
}

}  // namespace
