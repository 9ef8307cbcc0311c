/*
 * Reads and saves password-protected workbooks by moving the zip package between an encrypted
 * stream in a compound file and a plaintext working file. For reading, cel_encio_xml_init opens
 * the compound file and takes the salt and verifiers, then cel_encio_xml_check_passwd derives the
 * key and fills the working file, which the read and size calls use. For saving,
 * cel_encio_xml_open_from_encio takes the key of an earlier layer, writes land in a new working
 * file, and cel_encio_xml_flush encrypts it into the target. Until a working file exists, reads
 * and writes fail with generalErrFileNotOpen and the size is 0.
 */
#include "cellarium-engine/io/EncIoXml.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/io/EncIo.h"
#include "package/crypto/EncryptionInfo.h"
#include "platform/core/crypto/AES.h"

namespace {

constexpr unsigned kChunk = 4096;  // a multiple of the AES block

// Stream names are spelled out as 16-bit units with a closing 0, the form in which ole_find_entry
// takes them.
const uint16_t kEncryptionInfo[] = {'E', 'n', 'c', 'r', 'y', 'p', 't', 'i', 'o', 'n', 'I', 'n', 'f', 'o', 0};
const uint16_t kEncryptedPackage[] = {'E', 'n', 'c', 'r', 'y', 'p', 't', 'e', 'd',
                                      'P', 'a', 'c', 'k', 'a', 'g', 'e', 0};

// The top byte is widened before its shift because a value of 0x80 or more shifted by 24 would not
// fit a signed int. Bytes 78 56 34 12 (hex) give 0x12345678.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Whatever kept the entry from being found, the caller sees generalErrUnknownError; an error from
// opening the found entry is passed on unchanged.
BrmResult OpenStream(ole_storage* root, const uint16_t* name, ole_stream** out) {
  ole_dir_entry entry{};
  BrmResult rc = ole_find_entry(root, name, &entry);
  if (rc != NO_ERROR) return generalErrUnknownError;
  return ole_open_stream(root, &entry, out);
}

// The layer's fields change only when the whole block parsed, and the local copy is wiped on both
// outcomes.
BrmResult ParseInfo(cel_io_enc_xml* layer, const uint8_t* info, unsigned size) {
  OoxmlStandardInfo fields;
  const BrmResult rc = ooxml_read_standard_info(info, size, &fields);
  if (rc == NO_ERROR) {
    std::memcpy(layer->salt, fields.salt, kOoxmlSaltSize);
    std::memcpy(layer->verifier, fields.verifier, kOoxmlVerifierSize);
    std::memcpy(layer->verifier_hash, fields.verifier_hash, kOoxmlVerifierHashSize);
  }
  ooxml_wipe(&fields, sizeof fields);
  return rc;
}

BrmResult ReadInfo(cel_io_enc_xml* layer) {
  ole_stream* stream = nullptr;
  BrmResult rc = OpenStream(layer->root, kEncryptionInfo, &stream);
  if (rc != NO_ERROR) return rc;
  const unsigned size = ole_get_stream_size(stream);
  // The limit is tested before allocating, so a damaged size field cannot ask for a huge buffer.
  // The extra byte keeps the request above zero for an empty stream.
  uint8_t* info = size <= kMaxEncryptionInfoSize ? static_cast<uint8_t*>(layer->mem.alloc(layer->mem.context, size + 1))
                                             : nullptr;
  if (size > kMaxEncryptionInfoSize) {
    rc = generalErrXMLEncryption;
  } else if (info == nullptr) {
    rc = generalErrMemoryError;
  } else if (ole_read_stream(stream, info, size, 0, &rc) != size) {
    // A short read that reports no error of its own still counts as a damaged file.
    if (rc == NO_ERROR) rc = generalErrXMLEncryption;
  } else {
    rc = ParseInfo(layer, info, size);
  }
  // Every outcome after the stream was opened passes through here, so the buffer and the stream
  // are released on failure too.
  if (info != nullptr) layer->mem.free(layer->mem.context, info);
  ole_close_stream(stream);
  return rc;
}

unsigned PasswordLength(const uint16_t* password) {
  unsigned n = 0;
  while (password[n] != 0) ++n;
  return n;
}

// Decrypts the package stream into the working file, never past the plaintext size.
BrmResult Decrypt(cel_io_enc_xml* layer) {
  const unsigned stream_size = ole_get_stream_size(layer->package);
  // Rounded up to whole AES blocks in 64 bits, since a size close to the 32-bit limit would wrap.
  // A plaintext of 100 bytes needs 112 stored bytes, so with the 8-byte size field the stream must
  // hold at least 120.
  const uint64_t blocks_size = (uint64_t{layer->plaintext_size} + 15) / 16 * 16;
  if (stream_size < 8 || stream_size - 8 < blocks_size) return generalErrXMLEncryption;
  AES aes;
  aes.SetParameters(128, 128);
  aes.StartDecryption(layer->key);
  uint8_t* chunk = static_cast<uint8_t*>(layer->mem.alloc(layer->mem.context, kChunk));
  if (chunk == nullptr) return generalErrMemoryError;
  BrmResult rc = NO_ERROR;
  for (uint32_t written = 0; rc == NO_ERROR && written < layer->plaintext_size;) {
    const uint32_t left = layer->plaintext_size - written;
    // Only the last piece needs rounding, and it still fits the chunk because kChunk is itself a
    // multiple of 16. With 100 bytes left, 112 are read and decrypted.
    const unsigned piece = left >= kChunk ? kChunk : (left + 15) / 16 * 16;
    if (ole_read_stream(layer->package, chunk, piece, 8 + written, &rc) != piece) {
      if (rc == NO_ERROR) rc = generalErrXMLEncryption;
      break;
    }
    // ECB carries nothing from one block to the next, so each piece can be decrypted in place
    // without state from the piece before.
    aes.Decrypt(chunk, chunk, piece / 16, AES::ECB);
    // Drops the padding: of the 112 bytes in the example above only 100 reach the working file.
    const unsigned keep = piece < left ? piece : left;
    rc = io_write_exact(&layer->plain_io, chunk, keep, written);
    written += keep;
  }
  // The chunk still holds plaintext, so it is cleared before it goes back to the allocator, also
  // when the loop stopped on an error.
  std::memset(chunk, 0, kChunk);
  layer->mem.free(layer->mem.context, chunk);
  if (rc != NO_ERROR) return rc;
  // A zip package begins with the letters PK. An empty plaintext skips the loop above and fails
  // here, because the two bytes cannot be read.
  uint8_t head[2] = {};
  if (io_read_exact(&layer->plain_io, head, 2, 0) != NO_ERROR || head[0] != 'P' || head[1] != 'K') {
    return generalErrXMLEncryption;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_encio_xml_init(const xls_pool* pool, cel_io_enc_xml** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  // The layer is handed out before the compound file is opened, so after a later failure the
  // caller still holds it and has to pass it to cel_encio_xml_discard. Zeroing it first lets that
  // function tell which parts were opened.
  auto* layer = static_cast<cel_io_enc_xml*>(pool->mem.alloc(pool->mem.context, sizeof(cel_io_enc_xml)));
  if (layer == nullptr) return generalErrMemoryError;
  std::memset(static_cast<void*>(layer), 0, sizeof *layer);
  layer->container = pool->document;
  layer->mem = pool->mem;
  layer->pool = *pool;
  // The write and change_size entries stay null: a layer opened this way can only be read.
  layer->self = brm_io{cel_encio_xml_read, nullptr, cel_encio_xml_get_size, nullptr, cel_encio_xml_get_base, layer};
  *out = layer;
  ole_open_params params{layer->container, layer->mem, false};
  BrmResult rc = ole_open(&params, &layer->file, &layer->root);
  if (rc == NO_ERROR) rc = ReadInfo(layer);
  if (rc == NO_ERROR) rc = OpenStream(layer->root, kEncryptedPackage, &layer->package);
  uint8_t size[4] = {};
  // The read runs before the second test of rc, so a short read without an error becomes
  // generalErrXMLEncryption while a reported error is kept.
  if (rc == NO_ERROR && ole_read_stream(layer->package, size, 4, 0, &rc) != 4 && rc == NO_ERROR) {
    rc = generalErrXMLEncryption;
  }
  // If a step before the size was read failed, the buffer is still zero and so is the plaintext
  // size.
  layer->plaintext_size = Le32(size);
  return rc;
}

// Needs the salt and verifiers that cel_encio_xml_init read. It may be called again: after an
// accepted password the earlier working file is closed and a new one is filled.
BrmResult cel_encio_xml_check_passwd(cel_io_enc_xml* layer, const uint16_t* password) {
  if (layer == nullptr) return generalErrNULLPointer;
  if (password == nullptr) password = kCelDefaultWorkbookPassword;
  ooxml_standard_key(layer->salt, password, PasswordLength(password), layer->key);
  if (!ooxml_standard_verify(layer->key, layer->verifier, layer->verifier_hash)) {
    // A rejected key is not left in the layer.
    std::memset(layer->key, 0, sizeof layer->key);
    return sdmErrFilePasswordWrong;
  }
  if (layer->plain != nullptr) cel_os_file_close(&layer->plain);
  BrmResult rc = cel_encio_create_working_file(&layer->pool, &layer->plain, &layer->plain_io);
  if (rc == NO_ERROR) rc = Decrypt(layer);
  // A working file that was only partly filled is closed, which puts the layer back to answering
  // generalErrFileNotOpen.
  if (rc != NO_ERROR && layer->plain != nullptr) cel_os_file_close(&layer->plain);
  return rc;
}

// A size that is a multiple of 16 but not of 256 gains a full block: 256 stays 256, 272 becomes
// 288, and 100 becomes 112. The result is 64 bits wide so that sizes near the 32-bit limit do not
// wrap.
uint64_t cel_encio_xml_padded_size(uint64_t n) { return n % 256 == 0 ? n : n + 16 - n % 16; }

BrmResult cel_encio_xml_open_from_encio(const xls_pool* pool, const brm_io* target, const cel_io_enc_xml* previous,
                                        cel_io_enc_xml** out) {
  if (pool == nullptr || target == nullptr || previous == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  // The target has to be readable as well as writable, because the compound file is opened from it
  // again after the copy.
  if (target->read == nullptr || target->write == nullptr) return generalErrUnknownError;
  auto* layer = static_cast<cel_io_enc_xml*>(pool->mem.alloc(pool->mem.context, sizeof(cel_io_enc_xml)));
  if (layer == nullptr) return generalErrMemoryError;
  std::memset(static_cast<void*>(layer), 0, sizeof *layer);
  layer->container = *target;
  layer->mem = pool->mem;
  layer->pool = *pool;
  layer->self = brm_io{cel_encio_xml_read, cel_encio_xml_write, cel_encio_xml_get_size, cel_encio_xml_change_size,
                       cel_encio_xml_get_base, layer};
  *out = layer;
  // The previous layer's password must already have been accepted, since its key is taken over
  // without being verified again.
  std::memcpy(layer->salt, previous->salt, sizeof layer->salt);
  std::memcpy(layer->verifier, previous->verifier, sizeof layer->verifier);
  std::memcpy(layer->verifier_hash, previous->verifier_hash, sizeof layer->verifier_hash);
  std::memcpy(layer->key, previous->key, sizeof layer->key);
  brm_io source = previous->container;
  // Emptying the target first keeps a longer old file from leaving its tail behind the copy. A
  // target without change_size is written over as it is.
  BrmResult rc = target->change_size != nullptr ? target->change_size(target->context, 0) : NO_ERROR;
  if (rc == NO_ERROR) rc = copy_data(&layer->container, &source, &layer->mem);
  ole_open_params params{layer->container, layer->mem, false};
  if (rc == NO_ERROR) rc = ole_open(&params, &layer->file, &layer->root);
  // Deleting and creating the stream again discards the old ciphertext; the new one gets its size
  // in cel_encio_xml_flush.
  if (rc == NO_ERROR) rc = ole_delete_stream(layer->root, kEncryptedPackage);
  if (rc == NO_ERROR) rc = ole_create_stream(layer->root, kEncryptedPackage, &layer->package);
  if (rc == NO_ERROR) rc = cel_encio_create_working_file(&layer->pool, &layer->plain, &layer->plain_io);
  return rc;
}

// Rewrites the whole stream from the working file. For 5000 bytes of plaintext, 5008 are stored
// and the stream becomes 5016 bytes long; the pieces are 4096 and 912, the second made of 904
// bytes of plaintext and 8 of padding.
BrmResult cel_encio_xml_flush(cel_io_enc_xml* layer) {
  if (layer == nullptr || layer->plain == nullptr || layer->package == nullptr) return generalErrNULLPointer;
  const unsigned size = layer->plain_io.get_size(layer->plain_io.context);
  const uint64_t stored = cel_encio_xml_padded_size(size);
  if (stored + 8 > UINT32_MAX) return generalErrXMLEncryption;
  // The size is stored little-endian; its upper four bytes are zero because the plaintext size is
  // a 32-bit value.
  uint8_t prefix[8] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
                       static_cast<uint8_t>(size >> 24), 0, 0, 0, 0};
  BrmResult rc = ole_change_stream_size(layer->package, static_cast<unsigned>(stored + 8));
  if (rc == NO_ERROR && ole_write_stream(layer->package, prefix, 8, 0, &rc) != 8 && rc == NO_ERROR) rc = vfileErrOutOfStorageSpace;
  uint8_t* chunk = rc == NO_ERROR ? static_cast<uint8_t*>(layer->mem.alloc(layer->mem.context, kChunk)) : nullptr;
  if (rc == NO_ERROR && chunk == nullptr) rc = generalErrMemoryError;
  AES aes;
  aes.SetParameters(128, 128);
  aes.StartEncryption(layer->key);
  for (uint64_t done = 0; rc == NO_ERROR && done < stored;) {
    const unsigned piece = stored - done >= kChunk ? kChunk : static_cast<unsigned>(stored - done);
    // The subtraction cannot go below zero: padding is at most 16 bytes and pieces start on
    // multiples of 4096, so none starts past the plaintext's end.
    const unsigned plain = done + piece <= size ? piece : static_cast<unsigned>(size - done);
    rc = io_read_exact(&layer->plain_io, chunk, plain, static_cast<unsigned>(done));
    // The padding's value carries no meaning; readers stop at the stated size.
    for (unsigned k = plain; k < piece; ++k) chunk[k] = static_cast<uint8_t>(std::rand() % 255);
    if (rc != NO_ERROR) break;
    aes.Encrypt(chunk, chunk, piece / 16, AES::ECB);
    if (ole_write_stream(layer->package, chunk, piece, static_cast<unsigned>(8 + done), &rc) != piece && rc == NO_ERROR) {
      rc = vfileErrOutOfStorageSpace;
    }
    done += piece;
  }
  if (chunk != nullptr) {
    std::memset(chunk, 0, kChunk);
    layer->mem.free(layer->mem.context, chunk);
  }
  // The compound file is flushed only after every piece was written.
  return rc == NO_ERROR ? ole_flush(layer->file) : rc;
}

// Data goes to the working file alone; the target's package stream does not change before
// cel_encio_xml_flush.
unsigned cel_encio_xml_write(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  auto* layer = static_cast<cel_io_enc_xml*>(context);
  if (layer == nullptr || layer->plain == nullptr) {
    if (error != nullptr) *error = generalErrFileNotOpen;
    return 0;
  }
  return layer->plain_io.write(layer->plain_io.context, data, length, offset, error);
}

BrmResult cel_encio_xml_change_size(void* context, unsigned new_size) {
  auto* layer = static_cast<cel_io_enc_xml*>(context);
  if (layer == nullptr || layer->plain == nullptr) return generalErrFileNotOpen;
  return layer->plain_io.change_size(layer->plain_io.context, new_size);
}

unsigned cel_encio_xml_read(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  auto* layer = static_cast<cel_io_enc_xml*>(context);
  if (layer == nullptr || layer->plain == nullptr) {
    if (error != nullptr) *error = generalErrFileNotOpen;
    return 0;
  }
  return layer->plain_io.read(layer->plain_io.context, buffer, length, offset, error);
}

unsigned cel_encio_xml_get_size(void* context) {
  auto* layer = static_cast<cel_io_enc_xml*>(context);
  if (layer == nullptr || layer->plain == nullptr) return 0;
  return layer->plain_io.get_size(layer->plain_io.context);
}

// Answers for its own kind only and does not pass the question on to the container. The context
// must be a cel_io_enc_xml.
brm_io* cel_encio_xml_get_base(brm_io* self, uint16_t kind) {
  if (self == nullptr || kind != kBrmIoKindEncXml) return nullptr;
  return &static_cast<cel_io_enc_xml*>(self->context)->self;
}

void cel_encio_xml_discard(cel_io_enc_xml** layer) {
  if (layer == nullptr || *layer == nullptr) return;
  cel_io_enc_xml* l = *layer;
  // Closed from the inside out: the stream, then the storage it was opened from, then the file.
  if (l->package != nullptr) ole_close_stream(l->package);
  if (l->root != nullptr) ole_close_storage(l->root);
  if (l->file != nullptr) ole_close(l->file);
  if (l->plain != nullptr) cel_os_file_close(&l->plain);
  // The allocator is copied out because the wipe also clears the layer's own copy, which is needed
  // for the final free.
  const brm_mem mem = l->mem;
  std::memset(static_cast<void*>(l), 0, sizeof *l);
  mem.free(mem.context, l);
  *layer = nullptr;
}

void cel_encio_xml_discard_stream(brm_io* stream) {
  if (stream == nullptr || stream->get_base == nullptr) return;
  brm_io* base = stream->get_base(stream, kBrmIoKindEncXml);
  if (base == nullptr) return;
  auto* layer = static_cast<cel_io_enc_xml*>(base->context);
  // Only this local pointer is cleared. The caller's table still names the freed layer and must
  // not be used again.
  cel_encio_xml_discard(&layer);
}
