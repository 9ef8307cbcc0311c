/*
 * Reads a document's RC4 header, tests a password against it and hands out the key state of single
 * blocks. The header must be loaded before a password can be accepted, and keyReady then gates
 * both the block keys and the making of a successor. To save under a new salt, a successor is made
 * from the kept password digest, its header is written out, and its state can then be moved back
 * into the first object. Secrets are wiped whenever they are replaced, refused or moved.
 */
#include "lettrino-engine/doc/DDocEncryption.h"

#include <string.h>

#include <cstdlib>
#include <cstring>

#include "lettrino-engine/doc/DocStreamCopy.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/VString.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace doc_encryption {

constexpr uint32_t kVersionRc4 = 0x00010001;  // major 1, minor 1

// A plain memset of memory that is not read again may be optimized away; explicit_bzero is not.
void WipeSecret(void* data, size_t length) { explicit_bzero(data, length); }

// The password's UTF-16 code units in a malloc'd block the caller wipes and frees; null with
// *count 0 for an empty password or when memory ran out (*failed set).
uint16_t* PasswordUnits(const VString& password, size_t* count, bool* failed) {
  *count = 0;
  *failed = false;
  VString wide;
  const VString* source = &password;
  if (password.GetEncoding() != VString::kEncodingUTF16LE) {
    if (wide.Copy(password) != NO_ERROR || wide.Convert(VString::kEncodingUTF16LE) != NO_ERROR) {
      *failed = true;
      return nullptr;
    }
    source = &wide;
  }
  size_t units = source->GetNumChars();
  uint16_t* out = nullptr;
  if (units > 0) {
    out = static_cast<uint16_t*>(std::malloc(units * sizeof(uint16_t)));
    if (out == nullptr) {
      *failed = true;
    } else {
      for (size_t k = 0; k < units; ++k) out[k] = source->GetUCharAt(static_cast<unsigned>(k));
      *count = units;
    }
  }
  // Only the converted copy is overwritten, since the caller's password must stay intact. This
  // runs after a failed malloc too, so the copy is cleared on that path as well.
  for (unsigned k = 0; source == &wide && k < units; ++k) wide.SetUCharAt(k, 0);
  return out;
}

}  // namespace doc_encryption

using namespace doc_encryption;

DDocEncryption::~DDocEncryption() { Clear(); }

void DDocEncryption::Clear() {
  versionInfo = 0;
  WipeSecret(salt, sizeof salt);
  WipeSecret(verifier, sizeof verifier);
  WipeSecret(verifierHash, sizeof verifierHash);
  WipeSecret(material, sizeof material);
  WipeSecret(passwordHash, sizeof passwordHash);
  keyReady = false;
}

BrmResult DDocEncryption::GetEncryptionInformation(DHandleStruct* storage, unsigned char tableStream) {
  if (storage == nullptr) return generalErrInvalidParameter;
  // Clearing first means a failed read leaves version 0, which CheckVersion refuses, instead of
  // the previous document's header.
  Clear();
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(storage, tableStream == 1 ? "1Table" : "0Table", &stream);
  if (rc != NO_ERROR) return rc;
  char header[kHeaderSize];
  unsigned long count = 0;
  rc = OleReadStream(stream, sizeof header, header, &count);
  // Closed before the result is examined, so every return below leaves no stream open; the storage
  // stays the caller's.
  OleCloseStream(&stream);
  if (rc == NO_ERROR && count < sizeof header) rc = wdmErrFileNotRecognized;
  if (rc == vfileErrEOF) rc = wdmErrFileNotRecognized;
  if (rc != NO_ERROR) return rc;
  versionInfo = static_cast<uint32_t>(get_le32(header));
  // The fields lie end to end: version at 0, salt at 4, verifier at 20, its hash at 36, ending at
  // 52.
  std::memcpy(salt, header + 4, sizeof salt);
  std::memcpy(verifier, header + 20, sizeof verifier);
  std::memcpy(verifierHash, header + 36, sizeof verifierHash);
  return NO_ERROR;
}

BrmResult DDocEncryption::CheckVersion() const {
  return versionInfo == kVersionRc4 ? NO_ERROR : kDocErrUnsupportedEncryption;
}

bool DDocEncryption::CheckPassword(const VString* password) {
  // An earlier key is dropped before the new password is tried, so a refused attempt also ends
  // access under the old one.
  WipeSecret(material, sizeof material);
  WipeSecret(passwordHash, sizeof passwordHash);
  keyReady = false;
  if (password == nullptr || CheckVersion() != NO_ERROR) return false;
  size_t units = 0;
  bool failed = false;
  uint16_t* text = PasswordUnits(*password, &units, &failed);
  if (failed) return false;
  // An empty password arrives as null with 0 units and is still hashed and verified; only a failed
  // conversion or allocation is turned away above.
  binary_rc4_password_hash(text, units, passwordHash);
  binary_rc4_material_from_hash(passwordHash, salt, material);
  if (text != nullptr) {
    WipeSecret(text, units * sizeof(uint16_t));
    std::free(text);
  }
  keyReady = binary_rc4_verify(material, verifier, verifierHash);
  // The header stays after a refusal, so another password can be tried without reading the stream
  // again.
  if (!keyReady) {
    WipeSecret(material, sizeof material);
    WipeSecret(passwordHash, sizeof passwordHash);
  }
  return keyReady;
}

BrmResult DDocEncryption::MakeSuccessor(DDocEncryption* next) const {
  if (next == nullptr) return generalErrInvalidParameter;
  // Cleared before the key check, so next must be a different object: passing this one would erase
  // its own key and return generalErrNotInitialized.
  next->Clear();
  if (!keyReady) return generalErrNotInitialized;
  BinaryRc4Header header;
  if (!binary_rc4_new_header(passwordHash, &header, next->material)) return generalErrUnknownError;
  next->versionInfo = versionInfo;
  std::memcpy(next->salt, header.salt, sizeof next->salt);
  std::memcpy(next->verifier, header.verifier, sizeof next->verifier);
  std::memcpy(next->verifierHash, header.verifier_hash, sizeof next->verifierHash);
  std::memcpy(next->passwordHash, passwordHash, sizeof next->passwordHash);
  next->keyReady = true;
  WipeSecret(&header, sizeof header);
  return NO_ERROR;
}

void DDocEncryption::TakeOver(DDocEncryption* other) {
  // Taking over from itself would wipe the source in Clear before anything was copied.
  if (other == nullptr || other == this) return;
  Clear();
  versionInfo = other->versionInfo;
  std::memcpy(salt, other->salt, sizeof salt);
  std::memcpy(verifier, other->verifier, sizeof verifier);
  std::memcpy(verifierHash, other->verifierHash, sizeof verifierHash);
  std::memcpy(material, other->material, sizeof material);
  std::memcpy(passwordHash, other->passwordHash, sizeof passwordHash);
  keyReady = other->keyReady;
  other->Clear();
}

void DDocEncryption::GetHeader(uint8_t header[kHeaderSize]) const {
  // Low byte first, matching get_le32 on reading: 0x00010001 is stored as 01 00 01 00.
  for (unsigned k = 0; k < 4; ++k) header[k] = static_cast<uint8_t>(versionInfo >> (8 * k));
  std::memcpy(header + 4, salt, sizeof salt);
  std::memcpy(header + 20, verifier, sizeof verifier);
  std::memcpy(header + 36, verifierHash, sizeof verifierHash);
}

BrmResult DDocEncryption::MakeKey(uint32_t block, encoded_key* key) const {
  if (key == nullptr) return generalErrInvalidParameter;
  if (!keyReady) return generalErrNotInitialized;
  // The state depends only on the material and the block number, so blocks can be keyed in any
  // order; byte 1300 of a stream lies in block 1300 / 512 = 2.
  binary_rc4_block_state(material, block, key->state);
  return NO_ERROR;
}

}  // namespace lettrino
