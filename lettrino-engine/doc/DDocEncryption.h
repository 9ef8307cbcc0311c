// The password protection of a Word 97-2003 document: the encryption header stored at the start of
// its table stream, the check of a password against it, and the RC4 key of each 512-byte block of
// the encrypted streams. Only the RC4 encryption with MD5 (version 1.1) is opened. The document key
// made from an accepted password, and the password digest that makes the keys of later versions, are
// wiped with every copy of the password when the object is cleared or destroyed, and never leave it
// but as block keys.
#pragma once

#include <cstdint>

#include "package/crypto/BinaryRc4Key.h"
#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class VString;

namespace lettrino {

// An encryption this model does not open (a version other than 1.1, the CryptoAPI kinds among them).
constexpr BrmResult kDocErrUnsupportedEncryption = 0x07370331;

// The RC4 state for one block: the permutation and its two indices.
struct encoded_key {
  uint8_t state[kRc4StateSize];
};

class DDocEncryption {
 public:
  // Each encrypted block of a stream is this long, with a key of its own.
  static constexpr uint32_t kBlockSize = 512;
  // The encryption header at the start of the table stream, stored in plain.
  static constexpr uint32_t kHeaderSize = 52;

  DDocEncryption() = default;
  DDocEncryption(const DDocEncryption&) = delete;
  DDocEncryption& operator=(const DDocEncryption&) = delete;
  ~DDocEncryption();

  // Reads the version, salt, verifier and verifier hash from the start of the table stream ("1Table"
  // when tableStream is 1, else "0Table"). A stream shorter than the header gives
  // wdmErrFileNotRecognized; OLE errors pass through. Forgets an earlier key.
  BrmResult GetEncryptionInformation(DHandleStruct* storage, unsigned char tableStream);
  // 0 for version 1.1, kDocErrUnsupportedEncryption for any other (or none read).
  BrmResult CheckVersion() const;
  // The version as stored: major version in the low 16 bits. 0 when no header was read.
  uint32_t GetVersionInfo() const { return versionInfo; }

  // Whether the password opens the document; when it does, its document key is kept for MakeKey.
  // A null password, or a header of another version, is refused.
  bool CheckPassword(const VString* password);
  // The RC4 state of a block (counted from 0 at the stream's start). Without an accepted password:
  // generalErrNotInitialized; a null key: generalErrInvalidParameter.
  BrmResult MakeKey(uint32_t block, encoded_key* key) const;
  bool HasKey() const { return keyReady; }

  // A key for a new version of the document: the same password under a fresh random salt and
  // verifier. Without an accepted password: generalErrNotInitialized; no random bytes:
  // generalErrUnknownError.
  BrmResult MakeSuccessor(DDocEncryption* next) const;
  // Takes the other's header and key, which is wiped.
  void TakeOver(DDocEncryption* other);
  // The header as stored at the start of the table stream.
  void GetHeader(uint8_t header[kHeaderSize]) const;

  // Forgets the header and wipes the key.
  void Clear();

 private:
  uint32_t versionInfo = 0;
  uint8_t salt[kBinaryRc4SaltSize] = {};
  uint8_t verifier[16] = {};
  uint8_t verifierHash[16] = {};
  uint8_t material[kBinaryRc4MaterialSize] = {};
  // The first bytes of the password's digest, from which the key of every salt is made.
  uint8_t passwordHash[kBinaryRc4MaterialSize] = {};
  bool keyReady = false;
};

}  // namespace lettrino
