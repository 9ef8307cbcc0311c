/*
 * Turns a password and salt into an AES key by salted, repeated SHA-1, and tests such a key
 * against a stored verifier. Both functions hash through one helper that restarts the SHA-1 object
 * each time. The order in which counter and hash are joined is part of the format: changing it
 * gives keys that open no existing file.
 */
#include "package/crypto/OoxmlKey.h"

#include <cstring>

#include "platform/core/crypto/AES.h"
#include "platform/core/crypto/CSHA1.h"

namespace {

constexpr size_t kDigestSize = 20;

// out may be the same array as an input, as in the spin loop, because it is written only after
// both inputs have been hashed.
void Digest(CSHA1* sha, const uint8_t* first, size_t first_length, const uint8_t* second, size_t second_length,
            uint8_t out[kDigestSize]) {
  sha->Reset();
  sha->Update(first, first_length);
  if (second != nullptr) sha->Update(second, second_length);
  sha->Final();
  sha->GetHash(out);
}

void LittleEndian(uint32_t value, uint8_t out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

void ooxml_standard_key(const uint8_t salt[kOoxmlSaltSize], const uint16_t* password, size_t length,
                        uint8_t key[kOoxmlKeySize]) {
  CSHA1 sha;
  uint8_t hash[kDigestSize];
  sha.Reset();
  sha.Update(salt, kOoxmlSaltSize);
  for (size_t k = 0; k < length; ++k) {
    // Splitting each unit by shifts fixes the byte order on any host: 0x0041 is hashed as 41 00.
    const uint8_t unit[2] = {static_cast<uint8_t>(password[k]), static_cast<uint8_t>(password[k] >> 8)};
    sha.Update(unit, 2);
  }
  sha.Final();
  sha.GetHash(hash);
  uint8_t counter[4];
  // The counter goes before the hash here, but the block number below goes after it.
  for (uint32_t round = 0; round < kOoxmlSpinCount; ++round) {
    LittleEndian(round, counter);
    Digest(&sha, counter, sizeof counter, hash, sizeof hash, hash);
  }
  LittleEndian(0, counter);  // the block number
  Digest(&sha, hash, sizeof hash, counter, sizeof counter, hash);
  uint8_t pad[64];
  std::memset(pad, 0x36, sizeof pad);
  // Only the first 20 bytes take the hash; the other 44 stay 0x36. The SHA-1 of this block gives
  // 20 bytes, enough for the 16-byte key.
  for (size_t k = 0; k < kDigestSize; ++k) pad[k] ^= hash[k];
  uint8_t derived[kDigestSize];
  Digest(&sha, pad, sizeof pad, nullptr, 0, derived);
  std::memcpy(key, derived, kOoxmlKeySize);
  // Nothing of the password stays behind on the stack.
  std::memset(hash, 0, sizeof hash);
  std::memset(pad, 0, sizeof pad);
  std::memset(derived, 0, sizeof derived);
}

bool ooxml_standard_verify(const uint8_t key[kOoxmlKeySize], const uint8_t verifier[kOoxmlVerifierSize],
                           const uint8_t verifier_hash[kOoxmlVerifierHashSize]) {
  AES aes;
  aes.SetParameters(128, 128);
  aes.StartDecryption(key);
  uint8_t plain[kOoxmlVerifierSize];
  uint8_t plain_hash[kOoxmlVerifierHashSize];
  aes.Decrypt(verifier, plain, 1, AES::ECB);
  // The stored hash fills two AES blocks, 32 bytes, but SHA-1 gives only 20. The comparison stops
  // there and ignores the 12 bytes of padding.
  aes.Decrypt(verifier_hash, plain_hash, 2, AES::ECB);
  CSHA1 sha;
  uint8_t expected[kDigestSize];
  Digest(&sha, plain, sizeof plain, nullptr, 0, expected);
  const bool same = std::memcmp(expected, plain_hash, kDigestSize) == 0;
  std::memset(plain, 0, sizeof plain);
  std::memset(plain_hash, 0, sizeof plain_hash);
  return same;
}
