// The RC4 encryption of the binary Office documents (workbooks and word documents, encryption
// version 1.1): a 5-byte document key made with MD5 from the password and the file's salt, and from
// it one 16-byte RC4 key per block of the stream. Every buffer holding key bytes is wiped here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/crypto/Rc4.h"

constexpr size_t kBinaryRc4SaltSize = 16;
constexpr size_t kBinaryRc4MaterialSize = 5;
constexpr size_t kBinaryRc4KeySize = 16;

// password: UTF-16 code units without a terminator, all of whose little-endian bytes are hashed.
void binary_rc4_material(const uint16_t* password, size_t length, const uint8_t salt[kBinaryRc4SaltSize],
                         uint8_t material[kBinaryRc4MaterialSize]);

// The first 5 bytes of the MD5 of the password's little-endian bytes: what a document key is made
// from, with the salt of each version of the file.
void binary_rc4_password_hash(const uint16_t* password, size_t length, uint8_t hash[kBinaryRc4MaterialSize]);
void binary_rc4_material_from_hash(const uint8_t hash[kBinaryRc4MaterialSize], const uint8_t salt[kBinaryRc4SaltSize],
                                   uint8_t material[kBinaryRc4MaterialSize]);

// The RC4 key of one block: MD5 of the document key followed by the block number (32-bit LE).
void binary_rc4_block_key(const uint8_t material[kBinaryRc4MaterialSize], uint32_t block,
                          uint8_t key[kBinaryRc4KeySize]);

// The RC4 state of one block, ready to combine the block's first byte.
void binary_rc4_block_state(const uint8_t material[kBinaryRc4MaterialSize], uint32_t block,
                            uint8_t state[kRc4StateSize]);

// Passes the verifier and then the verifier hash (16 bytes each, in that order in check) through the
// keystream of block 0: decrypts stored ones and encrypts new ones alike.
void binary_rc4_crypt_verifier(const uint8_t material[kBinaryRc4MaterialSize], uint8_t check[32]);

// Whether the document key decrypts the stored verifier to the value whose MD5 the stored verifier
// hash holds.
bool binary_rc4_verify(const uint8_t material[kBinaryRc4MaterialSize], const uint8_t verifier[16],
                       const uint8_t verifier_hash[16]);

// The salt and the encrypted verifier pair of an encryption header.
struct BinaryRc4Header {
  uint8_t salt[kBinaryRc4SaltSize];
  uint8_t verifier[16];
  uint8_t verifier_hash[16];
};

// A header of its own for a new version of a file: a random salt and verifier (getrandom), the
// verifier's MD5, both encrypted with the document key the password hash makes with that salt, which
// is handed back in material. False when no random bytes could be had.
bool binary_rc4_new_header(const uint8_t hash[kBinaryRc4MaterialSize], BinaryRc4Header* header,
                           uint8_t material[kBinaryRc4MaterialSize]);
