// The RC4 decryption layer (kBrmIoKindEnc) of binary workbooks. Unencrypted workbooks pass through to the
// base. Once a password is accepted the whole workbook stream is decrypted into a private working
// file that then serves every read and write; a save encrypts it back record by record.
#pragma once

#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/os/OsFile.h"
#include "package/crypto/Rc4.h"

// The FILEPASS fields the layer needs (body offsets 4, 6, 22 and 38).
struct filepass_t {
  uint16_t version;  // 1 for RC4
  uint8_t salt[16];
  uint8_t verifier[16];
  uint8_t verifier_hash[16];
};

constexpr unsigned kEncioBlock = 1024;
constexpr unsigned kEncioMaxRecordBody = 8224;

struct cel_io_enc {
  brm_io base;  // first: the layer reaches its base through this copy
  brm_mem mem;
  int mode;  // 0 pass-through, 1 encrypted
  cel_os_file* temp;  // the decrypted working copy, deleted with the layer
  brm_io temp_io;
  int64_t block;        // the block whose key is loaded, -1 for none
  unsigned key_offset;  // keystream bytes of that block used so far
  uint8_t rc4[kRc4StateSize];
  uint8_t key_material[5];
  uint8_t scratch[kEncioBlock];
};

// The password the binary workbook format applies when the author set none: files "protected" only
// by it open without asking. A setting of the format, never logged.
extern const uint16_t kCelDefaultWorkbookPassword[];

// A new working file for decrypted bytes under the first free "noenc%04x.tmp" name of the pool's
// working folder, with a stream over it; deleted when closed. Existing names are never reused.
BrmResult cel_encio_create_working_file(const xls_pool* pool, cel_os_file** file, brm_io* io);
BrmResult cel_encio_open_from_encio(const xls_pool* pool, const brm_io* base, const cel_io_enc* previous,
                                    cel_io_enc** out);
// Checks the password (null for the format's default one) against the FILEPASS verifier; on success
// the layer switches to mode 1. A wrong password gives sdmErrFilePasswordWrong and changes nothing.
BrmResult cel_encio_set_passwd(cel_io_enc* layer, const uint16_t* password, const filepass_t* filepass);
// FILEPASS fields for a password (null for the format's default one) with a fresh random salt and
// verifier, so that no two saves share a keystream; cel_encio_set_passwd accepts them.
BrmResult cel_encio_new_filepass(const uint16_t* password, filepass_t* out);
// Mode 1: decrypts the base into a new working file in the pool's working folder.
BrmResult cel_encio_do_decryption(const xls_pool* pool, cel_io_enc* layer);
// Mode 1: encrypts the working file into the base and flushes the block cache below.
BrmResult cel_encio_do_encryption(const xls_pool* pool, cel_io_enc* layer);

unsigned cel_encio_read(cel_io_enc* layer, void* buffer, unsigned length, unsigned offset, BrmResult* error);
unsigned cel_encio_write(cel_io_enc* layer, const void* data, unsigned length, unsigned offset, BrmResult* error);
unsigned cel_encio_get_size(cel_io_enc* layer);
BrmResult cel_encio_change_size(cel_io_enc* layer, unsigned new_size);
brm_io* cel_encio_get_base(brm_io* self, uint16_t kind);
// Deletes the working file, wipes the keys, frees the layer and clears the pointer.
void cel_encio_discard(cel_io_enc** layer);

void cel_encio_get_io(cel_io_enc* layer, brm_io* io);

// Reads the FILEPASS fields from a record body; false when the body is too short.
bool cel_encio_parse_filepass(const uint8_t* body, unsigned length, filepass_t* out);
