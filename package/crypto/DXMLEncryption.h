// Password-protected Office Open XML documents of the word and presentation engines: a compound file
// whose "EncryptionInfo" stream describes the ECMA-376 standard encryption (AES-128 in ECB mode under
// a key derived from the password with SHA-1) and whose "EncryptedPackage" stream holds the zip
// package. The object recognises such files, checks a password, decrypts the package into a working
// file and writes a package back under the same key, keeping the password.
#pragma once

#include "package/crypto/EncryptionInfo.h"
#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class IFreeSpaceChecker;
class VFile;
class VString;

class DXMLEncryption {
 public:
  DXMLEncryption();
  // Closes the compound file, deletes the decrypted working file and wipes the key.
  ~DXMLEncryption();
  DXMLEncryption(const DXMLEncryption&) = delete;
  DXMLEncryption& operator=(const DXMLEncryption&) = delete;

  // True when the file is a compound file holding both streams; 0 in every case but null arguments.
  // The file is closed first and left closed.
  static BrmResult RecognizeEncryptedFile(VFile* file, bool* answer);

  // Closes both files, binds the object to their paths, opens the container for reading and reads
  // EncryptionInfo. A container that is no compound file gives generalErrInvalidParameter; an
  // EncryptionInfo of another encryption generalErrXMLEncryption. checker may be null.
  BrmResult InitEncryption(VFile* encrypted, VFile* target, IFreeSpaceChecker* checker);

  // Derives the key and checks it against the verifier: a wrong password is accepted = false with 0.
  BrmResult CheckPassword(VString* password, bool* accepted);

  // Decrypts the package into the target file (created afresh, mode 0600) in pieces of step bytes (a
  // multiple of 16). Needs an accepted password. Anything but a zip package of the stated size gives
  // generalErrXMLEncryption; the target file is deleted on every failure.
  BrmResult DecryptXMLFile(unsigned step);

  // Encrypts the zip file into the container's "EncryptedPackage" under the accepted key, building it
  // in the working file in pieces of step bytes. The new compound file is built beside the container
  // and renamed over it with the container's mode, so a failure leaves the container as it was. The
  // working file is deleted and the zip file closed whatever happens.
  BrmResult EncryptXMLFile(VFile* zip, VFile* working, unsigned step);

  // Makes the given file (a copy of the encrypted file) the container a later EncryptXMLFile updates.
  BrmResult SetTargetFile(VFile* file);

 private:
  BrmResult InitOleStream();
  BrmResult GetEncryptionInfo();
  void CloseContainer();
  void Clear();
  BrmResult DecryptInto(DHandleStruct* package, unsigned plainSize, unsigned step);
  BrmResult EncryptInto(VFile* zip, VFile* working, unsigned size, unsigned step);
  BrmResult ReplacePackage(VFile* working);

  DHandleStruct* root = nullptr;
  VFile* container = nullptr;
  VFile* target = nullptr;
  IFreeSpaceChecker* freeSpace = nullptr;
  OoxmlStandardInfo info{};
  bool infoRead = false;
  bool accepted = false;
  uint8_t key[kOoxmlKeySize] = {};
};
