// The EncryptionInfo stream of a package under the ECMA-376 standard encryption (AES-128, SHA-1):
// the salt and the password verifier. Agile encryption and other algorithms are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/crypto/OoxmlKey.h"
#include "platform/core/ResultCodes.h"

// EncryptionInfo streams longer than this are refused unread.
constexpr unsigned kMaxEncryptionInfoSize = 20480;

struct OoxmlStandardInfo {
  uint8_t salt[kOoxmlSaltSize];
  uint8_t verifier[kOoxmlVerifierSize];
  uint8_t verifier_hash[kOoxmlVerifierHashSize];
};

// Reads the stream's size bytes: AES-128 with SHA-1 under the AES provider, a 16-byte salt and the
// verifier right after the header of the stated size. Anything else, a stream too short for the
// fields it states, or one longer than kMaxEncryptionInfoSize gives generalErrXMLEncryption.
BrmResult ooxml_read_standard_info(const uint8_t* info, unsigned size, OoxmlStandardInfo* out);

// Overwrites secrets (a key, a salt, a verifier) with zeros in a way the compiler keeps.
void ooxml_wipe(void* bytes, size_t length);
