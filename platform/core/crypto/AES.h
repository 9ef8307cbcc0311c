// The block cipher: 128-bit blocks as the standard AES, 192- and 256-bit blocks as the original
// Rijndael, with 128-, 192- or 256-bit keys; ECB or CBC (zero initial vector) over whole blocks.
#pragma once

#include <cstdint>

class AES {
 public:
  enum BlockMode : int { ECB = 0, CBC = 1 };  // other values make Encrypt and Decrypt do nothing

  AES();
  ~AES();
  AES(const AES&) = delete;
  AES& operator=(const AES&) = delete;

  // Each size must be 128, 192 or 256; anything else leaves the object unusable.
  void SetParameters(int keyBits, int blockBits);
  void StartEncryption(const unsigned char* key);
  void StartDecryption(const unsigned char* key);
  // in and out hold blocks x (block bits / 8) bytes; they may be the same buffer.
  void Encrypt(const unsigned char* in, unsigned char* out, unsigned long blocks, BlockMode mode);
  void Decrypt(const unsigned char* in, unsigned char* out, unsigned long blocks, BlockMode mode);

  void KeyExpansion(const unsigned char* key);
  void EncryptBlock(const unsigned char* in, unsigned char* out);
  void DecryptBlock(const unsigned char* in, unsigned char* out);

 private:
  static constexpr int kMaxBlockBytes = 32;

  template <int Nb>
  void EncryptBlockOf(const unsigned char* in, unsigned char* out) const;
  template <int Nb>
  void DecryptBlockOf(const unsigned char* in, unsigned char* out) const;
  void Wipe();

  int m_nb;  // block size in 32-bit words; 0 when unusable
  int m_nk;  // key size in 32-bit words
  int m_nr;  // rounds
  uint32_t m_roundKeys[120];
};
