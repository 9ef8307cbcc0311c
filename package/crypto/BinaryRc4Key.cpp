/*
 * Derives RC4 keys from a password and uses them to check or create the verifier stored in a file
 * header. The password is hashed with MD5, the shortened hash is mixed with the salt into the key
 * material, and the material with a block number gives that block's key and cipher state. Both
 * verifier paths use block 0. Intermediate secrets live in local buffers that are wiped once used.
 */
#include "package/crypto/BinaryRc4Key.h"

#include <string.h>
#include <sys/random.h>

#include <cstring>

#include "package/crypto/Md5.h"

namespace {

// explicit_bzero is not optimised away, as a memset on a buffer about to go out of scope may be.
void WipeKeyBytes(void* data, size_t length) { explicit_bzero(data, length); }

}  // namespace

void binary_rc4_password_hash(const uint16_t* password, size_t length, uint8_t hash[kBinaryRc4MaterialSize]) {
  MD5_CTX context;
  MD5Init(&context);
  for (size_t k = 0; k < length; ++k) {
    // Low byte first whatever the machine's byte order, so the letter A is hashed as 41 00.
    uint8_t unit[2] = {static_cast<uint8_t>(password[k] & 0xFF), static_cast<uint8_t>(password[k] >> 8)};
    MD5Update(&context, unit, sizeof unit);
    WipeKeyBytes(unit, sizeof unit);
  }
  MD5Final(&context);
  std::memcpy(hash, context.digest, kBinaryRc4MaterialSize);
  WipeKeyBytes(&context, sizeof context);
}

void binary_rc4_material_from_hash(const uint8_t hash[kBinaryRc4MaterialSize], const uint8_t salt[kBinaryRc4SaltSize],
                                   uint8_t material[kBinaryRc4MaterialSize]) {
  uint8_t repeated[16 * (kBinaryRc4MaterialSize + kBinaryRc4SaltSize)];
  for (size_t k = 0; k < 16; ++k) {
    uint8_t* slot = repeated + k * (kBinaryRc4MaterialSize + kBinaryRc4SaltSize);
    std::memcpy(slot, hash, kBinaryRc4MaterialSize);
    std::memcpy(slot + kBinaryRc4MaterialSize, salt, kBinaryRc4SaltSize);
  }
  uint8_t digest[16];
  // MD5 writes 16 bytes, so it goes to a local buffer first and only the leading
  // kBinaryRc4MaterialSize bytes reach the caller.
  MD5Hash(repeated, sizeof repeated, digest);
  std::memcpy(material, digest, kBinaryRc4MaterialSize);
  WipeKeyBytes(repeated, sizeof repeated);
  WipeKeyBytes(digest, sizeof digest);
}

void binary_rc4_material(const uint16_t* password, size_t length, const uint8_t salt[kBinaryRc4SaltSize],
                         uint8_t material[kBinaryRc4MaterialSize]) {
  uint8_t hash[kBinaryRc4MaterialSize];
  binary_rc4_password_hash(password, length, hash);
  binary_rc4_material_from_hash(hash, salt, material);
  WipeKeyBytes(hash, sizeof hash);
}

void binary_rc4_block_key(const uint8_t material[kBinaryRc4MaterialSize], uint32_t block,
                          uint8_t key[kBinaryRc4KeySize]) {
  uint8_t message[kBinaryRc4MaterialSize + 4];
  std::memcpy(message, material, kBinaryRc4MaterialSize);
  // The block number is appended in little-endian order: block 258 gives the bytes 02 01 00 00.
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

// RC4 is its own inverse, so this one call decrypts a stored verifier and encrypts a new one. All
// 32 bytes go through one state, so the hash half continues the key stream where the verifier half
// ended.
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

// Works from the password hash, so the password itself is not needed here. On false neither the
// header nor the material has been written.
bool binary_rc4_new_header(const uint8_t hash[kBinaryRc4MaterialSize], BinaryRc4Header* header,
                           uint8_t material[kBinaryRc4MaterialSize]) {
  uint8_t random[32];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  std::memcpy(header->salt, random, kBinaryRc4SaltSize);
  uint8_t check[32];
  // The salt comes from the start of the random bytes and the verifier from their second half.
  std::memcpy(check, random + 16, 16);
  // The hash must be taken from the plain verifier, before the encryption below overwrites it,
  // because binary_rc4_verify hashes the decrypted one.
  MD5Hash(check, 16, check + 16);
  binary_rc4_material_from_hash(hash, header->salt, material);
  binary_rc4_crypt_verifier(material, check);
  std::memcpy(header->verifier, check, 16);
  std::memcpy(header->verifier_hash, check + 16, 16);
  WipeKeyBytes(random, sizeof random);
  WipeKeyBytes(check, sizeof check);
  return true;
}
