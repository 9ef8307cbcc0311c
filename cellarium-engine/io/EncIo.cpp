/*
 * Keeps an encrypted workbook as a plain working file and converts between that file and the
 * encrypted base stream. cel_encio_set_passwd must accept a password first, which stores the key
 * and sets mode 1; cel_encio_do_decryption then fills the working file, and from there reads,
 * writes and size calls go to it instead of the base. cel_encio_do_encryption takes the bytes
 * back. Both directions run through Transform, which walks the records, and Crypt, which ties the
 * keystream to the stream offset, so a record must keep its offset and length on the way.
 */
#include "cellarium-engine/io/EncIo.h"

#include <string.h>

#include <cstring>

#include "cellarium-engine/io/ByteCursor.h"
#include "cellarium-engine/io/IoCache.h"
#include "package/crypto/BinaryRc4Key.h"

const uint16_t kCelDefaultWorkbookPassword[] = {'V', 'e', 'l', 'v', 'e', 't', 'S', 'w', 'e', 'a', 't',
                                                's', 'h', 'o', 'p', 0};

namespace {

constexpr unsigned kMaxPasswordUnits = 255;
constexpr unsigned kTempNames = 255;
// Must hold the largest record, 4 + 8224 = 8228 bytes, because Append never splits one.
constexpr unsigned kOutputBuffer = 65536;

enum : uint16_t {
  kRecordBof = 0x0809,
  kRecordFilePass = 0x002F,
  kRecordBoundSheet = 0x0085,
  kRecordInterfaceHdr = 0x00E1,
  kRecordUsrExcl = 0x0194,
  kRecordFileLock = 0x0195,
  kRecordRrdInfo = 0x0196,
  kRecordRrdHead = 0x0138,
};

// explicit_bzero is used because a compiler may drop a memset of memory that is not read again.
void Wipe(void* data, size_t length) { explicit_bzero(data, length); }

// Combines data lying at stream offset position with the keystream: byte p uses byte p mod 1024 of
// block p / 1024's keystream.
void Crypt(cel_io_enc* layer, uint8_t* data, unsigned length, unsigned position) {
  while (length > 0) {
    uint32_t block = position / kEncioBlock;
    unsigned in_block = position % kEncioBlock;
    // RC4 runs forward only, so a step back inside a block rekeys and starts over from its first
    // byte. The -1 in layer->block matches no block and forces this.
    if (layer->block != block || layer->key_offset > in_block) {
      binary_rc4_block_state(layer->key_material, block, layer->rc4);
      layer->block = block;
      layer->key_offset = 0;
    }
    // The keystream up to in_block is spent on scratch, whose contents do not matter. The gap is
    // at most 1023 bytes, within its 1024.
    if (layer->key_offset < in_block) {
      brmdecode(layer->scratch, in_block - layer->key_offset, layer->rc4);
      layer->key_offset = in_block;
    }
    // Stops at the block end. With a fresh key, 2000 bytes at position 1030 skip 6 keystream bytes
    // of block 1, take 1018 bytes there, then 982 from the start of block 2.
    unsigned n = kEncioBlock - in_block < length ? kEncioBlock - in_block : length;
    brmdecode(data, n, layer->rc4);
    layer->key_offset += n;
    data += n;
    length -= n;
    position += n;
  }
}

bool WhollyPlain(uint16_t type) {
  switch (type) {
    case kRecordBof:
    case kRecordFilePass:
    case kRecordInterfaceHdr:
    case kRecordUsrExcl:
    case kRecordFileLock:
    case kRecordRrdInfo:
    case kRecordRrdHead:
      return true;
    default:
      return false;
  }
}

// Decrypts or encrypts (the same operation) a record body that starts at stream offset body_at.
// Records up to FILEPASS and the records the format keeps readable stay plain; a BOUNDSHEET keeps
// its 4-byte stream position plain.
void CryptBody(cel_io_enc* layer, uint16_t type, bool past_filepass, uint8_t* body, unsigned length, unsigned body_at) {
  if (!past_filepass || WhollyPlain(type)) return;
  // The position moves with the skipped bytes: a BOUNDSHEET body at 1000 is crypted from 1004. One
  // of 4 bytes or fewer stays plain.
  unsigned skip = type == kRecordBoundSheet ? 4 : 0;
  if (length > skip) Crypt(layer, body + skip, length - skip, body_at + skip);
}

struct Output {
  brm_io* io;
  uint8_t* buffer;
  unsigned used;
  unsigned at;  // stream offset of buffer[0]
};

// The offset moves on even when the write fails, so output must stop at the first error, as
// Transform does.
BrmResult Flush(Output* out) {
  BrmResult rc = io_write_exact(out->io, out->buffer, out->used, out->at);
  out->at += out->used;
  out->used = 0;
  return rc;
}

BrmResult Append(Output* out, const uint8_t* data, unsigned length) {
  if (out->used + length > kOutputBuffer) {
    BrmResult rc = Flush(out);
    if (rc != NO_ERROR) return rc;
  }
  std::memcpy(out->buffer + out->used, data, length);
  out->used += length;
  return NO_ERROR;
}

// Copies source to destination record by record, crypting each body. A record cut short by the end
// of the stream is copied as far as it goes.
BrmResult Transform(cel_io_enc* layer, brm_io* source, brm_io* destination) {
  unsigned size = source->get_size(source->context);
  auto* record = static_cast<uint8_t*>(layer->mem.alloc(layer->mem.context, 4 + kEncioMaxRecordBody));
  auto* buffer = static_cast<uint8_t*>(layer->mem.alloc(layer->mem.context, kOutputBuffer));
  BrmResult rc = record && buffer ? NO_ERROR : generalErrMemoryError;
  Output out{destination, buffer, 0, 0};
  // Set once FILEPASS has been met; a source without that record comes out unchanged, in either
  // direction.
  bool past_filepass = false;
  for (unsigned at = 0; rc == NO_ERROR && at < size;) {
    unsigned header = size - at < 4 ? size - at : 4;
    rc = io_read_exact(source, record, header, at);
    if (rc != NO_ERROR) break;
    uint16_t type = 0, length = 0;
    ByteCursor c(record, header);
    if (header < 4 || !c.U16(0, &type) || !c.U16(2, &length)) {
      rc = Append(&out, record, header);
      break;
    }
    // The record buffer has room for this much body and no more, so a longer length ends the
    // transform.
    if (length > kEncioMaxRecordBody) {
      rc = generalErrUnknownError;
      break;
    }
    // A 10-byte stream whose first header claims 20 gives a body of 6.
    unsigned body = size - at - 4 < length ? size - at - 4 : length;
    rc = io_read_exact(source, record + 4, body, at + 4);
    if (rc != NO_ERROR) break;
    // The source offset serves as keystream position both ways, since the output so far is as long
    // as the input. The header stays plain, so type and length can be read from either side.
    CryptBody(layer, type, past_filepass, record + 4, body, at + 4);
    if (type == kRecordFilePass) past_filepass = true;
    rc = Append(&out, record, 4 + body);
    at += 4 + body;
  }
  if (rc == NO_ERROR) rc = Flush(&out);
  // Both blocks may have held decrypted bytes, so they are wiped before going back to the
  // allocator, on failure too.
  if (record) {
    Wipe(record, 4 + kEncioMaxRecordBody);
    layer->mem.free(layer->mem.context, record);
  }
  if (buffer) {
    Wipe(buffer, kOutputBuffer);
    layer->mem.free(layer->mem.context, buffer);
  }
  return rc;
}

unsigned ReadFn(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  return cel_encio_read(static_cast<cel_io_enc*>(c), buffer, length, offset, error);
}
unsigned WriteFn(void* c, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  return cel_encio_write(static_cast<cel_io_enc*>(c), data, length, offset, error);
}
unsigned SizeFn(void* c) { return cel_encio_get_size(static_cast<cel_io_enc*>(c)); }
BrmResult ChangeSizeFn(void* c, unsigned size) { return cel_encio_change_size(static_cast<cel_io_enc*>(c), size); }

// Between cel_encio_set_passwd and cel_encio_do_decryption mode is 1 but temp may still be null,
// and calls then reach the encrypted base.
bool OnTemp(const cel_io_enc* layer) { return layer->mode == 1 && layer->temp; }

}  // namespace

bool cel_encio_parse_filepass(const uint8_t* body, unsigned length, filepass_t* out) {
  ByteCursor c(body, length);
  // The last field ends at 38 + 16 = 54. Testing this first leaves out untouched for a short body.
  if (length < 54) return false;
  return c.U16(4, &out->version) && c.Bytes(6, out->salt, 16) && c.Bytes(22, out->verifier, 16) &&
         c.Bytes(38, out->verifier_hash, 16);
}

BrmResult cel_encio_open_from_encio(const xls_pool* pool, const brm_io* base, const cel_io_enc* previous,
                                    cel_io_enc** out) {
  if (!pool || !base || !out || !pool->mem.alloc) return generalErrNULLPointer;
  *out = nullptr;
  auto* layer = static_cast<cel_io_enc*>(pool->mem.alloc(pool->mem.context, sizeof(cel_io_enc)));
  if (!layer) return generalErrMemoryError;
  std::memset(layer, 0, sizeof *layer);
  layer->base = *base;
  layer->mem = pool->mem;
  layer->block = -1;
  // Only the mode and key are taken over from previous. In mode 1 the new layer gets its own empty
  // working file, which cel_encio_do_decryption replaces.
  if (previous) {
    layer->mode = previous->mode;
    std::memcpy(layer->key_material, previous->key_material, sizeof layer->key_material);
  }
  if (layer->mode == 1) {
    BrmResult rc = cel_encio_create_working_file(pool, &layer->temp, &layer->temp_io);
    if (rc != NO_ERROR) {
      cel_encio_discard(&layer);
      return rc;
    }
  }
  *out = layer;
  return NO_ERROR;
}

namespace {

// The document key of a 0-terminated password (the format's default one for null), of at most
// kMaxPasswordUnits units.
void DeriveMaterial(const uint16_t* password, const uint8_t salt[16], uint8_t material[5]) {
  if (!password) password = kCelDefaultWorkbookPassword;
  // Units past 255 are ignored, so passwords that agree in the first 255 give the same key.
  unsigned units = 0;
  while (units < kMaxPasswordUnits && password[units]) ++units;
  binary_rc4_material(password, units, salt, material);
}

}  // namespace

BrmResult cel_encio_set_passwd(cel_io_enc* layer, const uint16_t* password, const filepass_t* filepass) {
  if (!layer || !filepass) return generalErrNULLPointer;
  if (filepass->version != 1) return generalErrInvalidParameter;
  uint8_t material[5];
  DeriveMaterial(password, filepass->salt, material);
  bool right = binary_rc4_verify(material, filepass->verifier, filepass->verifier_hash);
  if (right) {
    std::memcpy(layer->key_material, material, sizeof material);
    layer->mode = 1;
    // Drops any keystream made from a former key, which Crypt could otherwise continue in the same
    // block.
    layer->block = -1;
  }
  Wipe(material, sizeof material);
  return right ? NO_ERROR : sdmErrFilePasswordWrong;
}

BrmResult cel_encio_new_filepass(const uint16_t* password, filepass_t* out) {
  if (!out) return generalErrNULLPointer;
  if (!password) password = kCelDefaultWorkbookPassword;
  // Must count as DeriveMaterial does, or cel_encio_set_passwd would reject a long password.
  unsigned units = 0;
  while (units < kMaxPasswordUnits && password[units]) ++units;
  uint8_t hash[5], material[5];
  binary_rc4_password_hash(password, units, hash);
  BinaryRc4Header header;
  const bool made = binary_rc4_new_header(hash, &header, material);
  Wipe(hash, sizeof hash);
  // The key is not handed back: a layer gets it when these fields go to cel_encio_set_passwd with
  // the same password.
  Wipe(material, sizeof material);
  if (!made) return generalErrUnknownError;
  out->version = 1;
  std::memcpy(out->salt, header.salt, 16);
  std::memcpy(out->verifier, header.verifier, 16);
  std::memcpy(out->verifier_hash, header.verifier_hash, 16);
  return NO_ERROR;
}

BrmResult cel_encio_do_decryption(const xls_pool* pool, cel_io_enc* layer) {
  if (!layer) return generalErrNULLPointer;
  if (layer->mode != 1) return NO_ERROR;
  if (!layer->base.read || !layer->base.get_size) return generalErrUnknownError;
  // A second decryption drops edits in the former working file, since the copy is made afresh from
  // the base.
  if (layer->temp) cel_os_file_close(&layer->temp);
  BrmResult rc = cel_encio_create_working_file(pool, &layer->temp, &layer->temp_io);
  if (rc == NO_ERROR) rc = Transform(layer, &layer->base, &layer->temp_io);
  if (rc != NO_ERROR) cel_os_file_close(&layer->temp);
  return rc;
}

BrmResult cel_encio_do_encryption(const xls_pool* pool, cel_io_enc* layer) {
  if (!layer) return generalErrNULLPointer;
  if (layer->mode != 1) return NO_ERROR;
  if (!layer->temp || !layer->base.write) return generalErrUnknownError;
  BrmResult rc = NO_ERROR;
  unsigned size = layer->temp_io.get_size(layer->temp_io.context);
  // The base takes the working file's size first, so a shorter workbook leaves no old tail behind.
  if (layer->base.change_size) rc = layer->base.change_size(layer->base.context, size);
  if (rc == NO_ERROR) rc = Transform(layer, &layer->temp_io, &layer->base);
  // The flush comes last and only after success; a stack without a cache layer skips it.
  brm_io* cache = brm_io_get_layer(&layer->base, kBrmIoKindCache);
  if (rc == NO_ERROR && cache) rc = ioc_flush(static_cast<io_cache*>(cache->context));
  return rc;
}

unsigned cel_encio_read(cel_io_enc* layer, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  brm_io* io = OnTemp(layer) ? &layer->temp_io : &layer->base;
  if (!io->read) {
    if (error) *error = generalErrUnknownError;
    return 0;
  }
  return io->read(io->context, buffer, length, offset, error);
}

unsigned cel_encio_write(cel_io_enc* layer, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  brm_io* io = OnTemp(layer) ? &layer->temp_io : &layer->base;
  if (!io->write) {
    if (error) *error = generalErrUnknownError;
    return 0;
  }
  return io->write(io->context, data, length, offset, error);
}

unsigned cel_encio_get_size(cel_io_enc* layer) {
  brm_io* io = OnTemp(layer) ? &layer->temp_io : &layer->base;
  return io->get_size ? io->get_size(io->context) : 0;
}

BrmResult cel_encio_change_size(cel_io_enc* layer, unsigned new_size) {
  brm_io* io = OnTemp(layer) ? &layer->temp_io : &layer->base;
  return io->change_size ? io->change_size(io->context, new_size) : generalErrUnknownError;
}

brm_io* cel_encio_get_base(brm_io* self, uint16_t kind) { return brm_io_layer_get_base(self, kind, kBrmIoKindEnc); }

void cel_encio_discard(cel_io_enc** layer) {
  if (!layer || !*layer) return;
  cel_io_enc* l = *layer;
  cel_os_file_close(&l->temp);
  // The callbacks are copied out first because the wipe clears them along with the keys.
  brm_mem mem = l->mem;
  Wipe(l, sizeof *l);
  mem.free(mem.context, l);
  *layer = nullptr;
}

// The table points at the layer, so the layer must outlive it. With base as its first member,
// brm_io_layer_get_base can read the context as a table.
void cel_encio_get_io(cel_io_enc* layer, brm_io* io) {
  *io = brm_io{ReadFn, WriteFn, SizeFn, ChangeSizeFn, cel_encio_get_base, layer};
}

// Creates the working copy under the first "noenc%04x.tmp" name that is free. Names that exist are
// never reused: when all are taken the layer refuses.
BrmResult cel_encio_create_working_file(const xls_pool* pool, cel_os_file** file, brm_io* io) {
  if (!pool || !pool->name_temp_file || !file || !io) return generalErrNULLPointer;
  char path[4097];
  for (unsigned i = 0; i < kTempNames; ++i) {
    uint16_t suffix[16];
    static const char kHex[] = "0123456789abcdef";
    const char* stem = "noenc";
    unsigned n = 0;
    while (stem[n]) suffix[n] = static_cast<uint16_t>(stem[n]), ++n;
    // Four hex digits, highest first: i = 26 gives 001a. Stem, digits, extension and the final 0
    // take 14 of the 16 units.
    for (int d = 3; d >= 0; --d) suffix[n++] = static_cast<uint16_t>(kHex[(i >> (4 * d)) & 15]);
    for (const char* ext = ".tmp"; *ext; ++ext) suffix[n++] = static_cast<uint16_t>(*ext);
    suffix[n] = 0;
    BrmResult rc = pool->name_temp_file(pool->working_directory, pool->document_id, suffix, path, sizeof path);
    if (rc != NO_ERROR) return rc;
    // Creation itself tests whether the name is free. Only a taken name moves on to the next;
    // another error ends the search.
    rc = cel_os_file_create_exclusive(path, file);
    if (rc == vfileErrFileAlreadyExists) continue;
    if (rc != NO_ERROR) return rc;
    brm_io_get_from_os_file(*file, io);
    return NO_ERROR;
  }
  return vfileErrFileAlreadyExists;
}
