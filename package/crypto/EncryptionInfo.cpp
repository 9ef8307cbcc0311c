#include "package/crypto/EncryptionInfo.h"

#include <cstring>

namespace {

constexpr unsigned kFixedHeader = 44;  // the version, flags, header size and header, up to the CSP name
constexpr unsigned kHeaderStart = 12;  // the header follows the version, the flags and its size
constexpr uint32_t kAlgAes128 = 0x660E;
constexpr uint32_t kAlgSha1 = 0x8004;
constexpr uint32_t kProviderAes = 0x18;
constexpr uint32_t kKeyBits = 128;

uint32_t InfoLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

BrmResult ooxml_read_standard_info(const uint8_t* info, unsigned size, OoxmlStandardInfo* out) {
  if (!info || !out) return generalErrInvalidParameter;
  if (size < kFixedHeader || size > kMaxEncryptionInfoSize) return generalErrXMLEncryption;
  if (InfoLe32(info + 20) != kAlgAes128 || InfoLe32(info + 24) != kAlgSha1 || InfoLe32(info + 28) != kKeyBits ||
      InfoLe32(info + 32) != kProviderAes) {
    return generalErrXMLEncryption;
  }
  // The verifier follows the header, whose size is stated: the CSP name may be empty and then has no
  // terminator at all, so it is never scanned.
  const uint32_t headerSize = InfoLe32(info + 8);
  if (headerSize < kFixedHeader - kHeaderStart || headerSize > size - kHeaderStart) return generalErrXMLEncryption;
  unsigned at = kHeaderStart + headerSize;
  const unsigned needed = 4 + kOoxmlSaltSize + kOoxmlVerifierSize + 4 + kOoxmlVerifierHashSize;
  if (size - at < needed || InfoLe32(info + at) != kOoxmlSaltSize) return generalErrXMLEncryption;
  at += 4;
  std::memcpy(out->salt, info + at, kOoxmlSaltSize);
  at += kOoxmlSaltSize;
  std::memcpy(out->verifier, info + at, kOoxmlVerifierSize);
  at += kOoxmlVerifierSize + 4;
  std::memcpy(out->verifier_hash, info + at, kOoxmlVerifierHashSize);
  return NO_ERROR;
}

void ooxml_wipe(void* bytes, size_t length) {
  if (!bytes) return;
  volatile uint8_t* out = static_cast<volatile uint8_t*>(bytes);
  for (size_t k = 0; k < length; ++k) out[k] = 0;
}
