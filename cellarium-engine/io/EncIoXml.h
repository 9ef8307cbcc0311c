// The encrypted-package layer (kBrmIoKindEncXml) of password-protected Office Open XML workbooks:
// a compound file whose "EncryptedPackage" stream holds the zip package under the ECMA-376 standard
// encryption (AES-128, ECB, a key derived from the password with SHA-1). Once the password is
// accepted the package is decrypted into a private working file, which then serves every read.
#pragma once

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/os/OsFile.h"
#include "package/crypto/OoxmlKey.h"

struct cel_io_enc_xml {
  brm_io self;       // the layer's own table, what get_base answers for its kind
  brm_io container;  // the stream holding the compound file
  brm_mem mem;
  xls_pool pool;     // names the working file
  cel_os_file* plain;
  brm_io plain_io;
  ole_file* file;
  ole_storage* root;
  ole_stream* package;
  uint32_t plaintext_size;
  uint8_t salt[kOoxmlSaltSize];
  uint8_t verifier[kOoxmlVerifierSize];
  uint8_t verifier_hash[kOoxmlVerifierHashSize];
  uint8_t key[kOoxmlKeySize];
};

// Opens the compound file of the pool's document and reads EncryptionInfo. Both streams missing or
// one of them: generalErrUnknownError; an EncryptionInfo that is not the standard AES-128 and SHA-1
// encryption, or too short or too long: generalErrXMLEncryption.
BrmResult cel_encio_xml_init(const xls_pool* pool, cel_io_enc_xml** out);
// Checks the password (UTF-16, terminated; null for the formats' default one, which the RC4 layer
// of binary workbooks shares) and decrypts the package: sdmErrFilePasswordWrong, or
// generalErrXMLEncryption when the result is no zip package.
BrmResult cel_encio_xml_check_passwd(cel_io_enc_xml* layer, const uint16_t* password);
// Prepares a save into target: the previous layer's compound file copied whole (EncryptionInfo byte
// for byte, so the password stays), an empty "EncryptedPackage", the previous key and a new
// plaintext working file that the zip writer fills through the layer's table.
BrmResult cel_encio_xml_open_from_encio(const xls_pool* pool, const brm_io* target, const cel_io_enc_xml* previous,
                                        cel_io_enc_xml** out);
// Encrypts the plaintext into "EncryptedPackage": an 8-byte size, then AES-ECB blocks; a plaintext
// whose size is not a multiple of 256 gains 1 to 16 bytes of padding.
BrmResult cel_encio_xml_flush(cel_io_enc_xml* layer);
// The stored size of a plaintext of n bytes, the size field excluded.
uint64_t cel_encio_xml_padded_size(uint64_t n);
unsigned cel_encio_xml_write(void* layer, const void* data, unsigned length, unsigned offset, BrmResult* error);
BrmResult cel_encio_xml_change_size(void* layer, unsigned new_size);
unsigned cel_encio_xml_read(void* layer, void* buffer, unsigned length, unsigned offset, BrmResult* error);
unsigned cel_encio_xml_get_size(void* layer);
brm_io* cel_encio_xml_get_base(brm_io* self, uint16_t kind);
// Closes the streams and the compound file, deletes the working file, wipes the keys, frees the layer
// and clears the pointer; null allowed.
void cel_encio_xml_discard(cel_io_enc_xml** layer);
// Discards the layer a stream table reads through (its get_base answers kind 4).
void cel_encio_xml_discard_stream(brm_io* stream);
