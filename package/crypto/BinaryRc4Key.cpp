#include "package/crypto/BinaryRc4Key.h"

#include <string.h>

#include <cstring>

#include "package/crypto/Md5.h"

namespace {

void WipeKeyBytes(void* data, size_t length) { explicit_bzero(data, length); }

}  // namespace

void binary_rc4_material(const uint16_t* password, size_t length, const uint8_t salt[kBinaryRc4SaltSize],
                         uint8_t material[kBinaryRc4MaterialSize]) {
  MD5_CTX context;
  MD5Init(&context);
  for (size_t k = 0; k < length; ++k) {
    uint8_t unit[2] = {static_cast<uint8_t>(password[k] & 0xFF), static_cast<uint8_t>(password[k] >> 8)};
    MD5Update(&context, unit, sizeof unit);
    WipeKeyBytes(unit, sizeof unit);
  }
  MD5Final(&context);
  uint8_t repeated[16 * (kBinaryRc4MaterialSize + kBinaryRc4SaltSize)];
  for (size_t k = 0; k < 16; ++k) {
    uint8_t* slot = repeated + k * (kBinaryRc4MaterialSize + kBinaryRc4SaltSize);
    std::memcpy(slot, context.digest, kBinaryRc4MaterialSize);
    std::memcpy(slot + kBinaryRc4MaterialSize, salt, kBinaryRc4SaltSize);
  }
  uint8_t digest[16];
  MD5Hash(repeated, sizeof repeated, digest);
  std::memcpy(material, digest, kBinaryRc4MaterialSize);
  WipeKeyBytes(&context, sizeof context);
  WipeKeyBytes(repeated, sizeof repeated);
  WipeKeyBytes(digest, sizeof digest);
}

void binary_rc4_block_key(const uint8_t material[kBinaryRc4MaterialSize], uint32_t block,
                          uint8_t key[kBinaryRc4KeySize]) {
  uint8_t message[kBinaryRc4MaterialSize + 4];
  std::memcpy(message, material, kBinaryRc4MaterialSize);
  for (size_t k = 0; k < 4; ++k) message[kBinaryRc4MaterialSize + k] = static_cast<uint8_t>(block >> (8 * k));
  MD5Hash(message, sizeof message, key);
  WipeKeyBytes(message, sizeof message);
}

void binary_rc4_block_state(const uint8_t material[kBinaryRc4MaterialSize], uint32_t block,
                            uint8_t state[kRc4StateSize]) {
  uint8_t key[kBinaryRc4KeySize];
  binary_rc4_block_key(material, block, key);
  prepare_key(key, sizeof key, state);
  WipeKeyBytes(key, sizeof key);
}

void binary_rc4_crypt_verifier(const uint8_t material[kBinaryRc4MaterialSize], uint8_t check[32]) {
  uint8_t state[kRc4StateSize];
  binary_rc4_block_state(material, 0, state);
  brmdecode(check, 32, state);
  WipeKeyBytes(state, sizeof state);
}

bool binary_rc4_verify(const uint8_t material[kBinaryRc4MaterialSize], const uint8_t verifier[16],
                       const uint8_t verifier_hash[16]) {
  uint8_t check[32], digest[16];
  std::memcpy(check, verifier, 16);
  std::memcpy(check + 16, verifier_hash, 16);
  binary_rc4_crypt_verifier(material, check);
  MD5Hash(check, 16, digest);
  bool right = std::memcmp(digest, check + 16, 16) == 0;
  WipeKeyBytes(check, sizeof check);
  WipeKeyBytes(digest, sizeof digest);
  return right;
}
