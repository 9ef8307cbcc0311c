// The ECMA-376 standard encryption of password-protected Office Open XML packages: the AES-128
// key derived from a password with SHA-1, and the check of that key against the package's verifier.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kOoxmlSaltSize = 16;
constexpr size_t kOoxmlKeySize = 16;
constexpr size_t kOoxmlVerifierSize = 16;
constexpr size_t kOoxmlVerifierHashSize = 32;
constexpr uint32_t kOoxmlSpinCount = 50000;

// password: UTF-16 code units without a terminator; their little-endian bytes are hashed.
void ooxml_standard_key(const uint8_t salt[kOoxmlSaltSize], const uint16_t* password, size_t length,
                        uint8_t key[kOoxmlKeySize]);

// Whether the key decrypts the verifier to the value whose SHA-1 the verifier hash holds.
bool ooxml_standard_verify(const uint8_t key[kOoxmlKeySize], const uint8_t verifier[kOoxmlVerifierSize],
                           const uint8_t verifier_hash[kOoxmlVerifierHashSize]);
