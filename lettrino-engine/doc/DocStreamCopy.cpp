/*
 * Copies one named stream of the compound file into a working file and, for a protected document,
 * decrypts it on the way. FlattenDocStream opens the stream and hands it to CopyOpenStream, which
 * measures it, then has CopyPieces read, decrypt and write it piece by piece through the caller's
 * buffer. A BlockCipher lives through the whole copy and carries the key's position from one piece
 * to the next. The bytes stored in plain go through the cipher too and are put right afterwards by
 * RestorePlainStart. GenerateDocChecksum shares only the opening and reading helpers.
 */
#include "lettrino-engine/doc/DocStreamCopy.h"

#include <string.h>
#include <strings.h>

#include <cstring>

#include "lettrino-engine/doc/DDocEncryption.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace doc_stream_copy {

// Lies past the 68 plain bytes, so in a protected document the value is read in its encrypted form
// and no password is needed.
constexpr uint32_t kCheckOffset = 76;

// Takes the name the caller asked for, not the one found in the file, so a stream stored as
// "worddocument" still gets its 68 bytes.
uint32_t PlainBytesOf(const char* name) {
  if (std::strcmp(name, "WordDocument") == 0) return kDocPlainMainBytes;
  if (std::strcmp(name, "1Table") == 0 || std::strcmp(name, "0Table") == 0) return kDocPlainTableBytes;
  return 0;
}

// A stream that ends early means a damaged document here, whether the read reports end of file or
// just a smaller count.
BrmResult ReadFully(DHandleStruct* stream, unsigned long n, char* buffer) {
  unsigned long count = 0;
  BrmResult rc = OleReadStream(stream, n, buffer, &count);
  if (rc == vfileErrEOF || (rc == NO_ERROR && count < n)) return wdmErrFileNotRecognized;
  return rc;
}

// A short count is an error even when Write itself reports success.
BrmResult WriteFully(VFile* target, unsigned n, const char* data) {
  unsigned count = 0;
  BrmResult rc = target->Write(n, data, &count);
  if (rc == NO_ERROR && count != n) rc = vfileErrOutOfStorageSpace;
  return rc;
}

// The running key of one stream: the block whose keystream is loaded and the bytes of it used.
struct BlockCipher {
  const DDocEncryption* encryption;
  uint32_t block;
  // Stays below the block size between calls. After a first piece of 60000 bytes, block is 117 and
  // used is 96 (117 x 512 = 59904).
  uint32_t used;
  encoded_key key;

  BrmResult Start() {
    block = 0;
    used = 0;
    return encryption->MakeKey(0, &key);
  }

  // Decrypts in steps of at most 16 bytes that never cross a block's end; the step that completes a
  // block makes the next block's key.
  BrmResult Decrypt(char* data, uint32_t length) {
    while (length > 0) {
      uint32_t step = length < kDocDecryptStep ? length : kDocDecryptStep;
      // Matters when an earlier piece ended off a 16-byte step: with used at 500 and 100 bytes to
      // go, the steps are 12, then five of 16 and one of 8 under the next key.
      if (step > DDocEncryption::kBlockSize - used) step = DDocEncryption::kBlockSize - used;
      brmdecode(reinterpret_cast<uint8_t*>(data), step, key.state);
      data += step;
      length -= step;
      used += step;
      if (used == DDocEncryption::kBlockSize) {
        used = 0;
        ++block;
        // Made as soon as the block is full, even if no data follows, so a stream of exactly 512
        // bytes also needs the key of block 1.
        BrmResult rc = encryption->MakeKey(block, &key);
        if (rc != NO_ERROR) return rc;
      }
    }
    return NO_ERROR;
  }

  // explicit_bzero is used because a plain memset on an object about to go out of use may be
  // optimized away.
  void Wipe() { explicit_bzero(&key, sizeof key); }
};

BrmResult CopyPieces(DHandleStruct* stream, VFile* target, unsigned long size, char* buffer,
                     unsigned bufferSize, BlockCipher* cipher) {
  unsigned long done = 0;
  while (done < size) {
    // With a 60000-byte buffer, 130000 bytes go as 60000, 60000 and 10000; an empty stream writes
    // nothing.
    unsigned long piece = size - done < bufferSize ? size - done : bufferSize;
    BrmResult rc = ReadFully(stream, piece, buffer);
    if (rc == NO_ERROR && cipher != nullptr) rc = cipher->Decrypt(buffer, static_cast<uint32_t>(piece));
    if (rc == NO_ERROR) rc = WriteFully(target, static_cast<unsigned>(piece), buffer);
    if (rc != NO_ERROR) return rc;
    done += piece;
  }
  return NO_ERROR;
}

// Writes the stream's plain start, as stored, over the start of the copy that began at origin.
BrmResult RestorePlainStart(DHandleStruct* stream, VFile* target, unsigned origin, uint32_t plain,
                            char* buffer) {
  // Remembered so that the target is left behind the last copied byte, as after a plain copy.
  unsigned end = 0;
  BrmResult rc = target->Tell(&end);
  if (rc == NO_ERROR) rc = OleSeekStream(stream, 0, 0);
  if (rc == NO_ERROR) rc = ReadFully(stream, plain, buffer);
  if (rc == NO_ERROR) rc = target->Seek(origin);
  if (rc == NO_ERROR) rc = WriteFully(target, plain, buffer);
  if (rc == NO_ERROR) rc = target->Seek(end);
  return rc;
}

BrmResult CopyOpenStream(DHandleStruct* stream, VFile* target, const char* name, char* buffer,
                         unsigned bufferSize, const DDocEncryption* encryption) {
  // Seeking to the end and asking for the position gives the size; the stream must then go back to
  // 0 before copying.
  BrmResult rc = OleSeekStream(stream, 2, 0);
  unsigned long size = rc == NO_ERROR ? OleTellStream(stream) : 0;
  if (rc == NO_ERROR) rc = OleSeekStream(stream, 0, 0);
  if (rc != NO_ERROR) return rc;
  bool encrypted = encryption != nullptr && encryption->HasKey();
  uint32_t plain = encrypted ? PlainBytesOf(name) : 0;
  // RestorePlainStart reads the plain bytes into the buffer in one go, so the buffer must hold
  // them as well.
  if (size < plain || (plain > 0 && bufferSize < plain)) return wdmErrFileNotRecognized;
  unsigned origin = 0;
  rc = target->Tell(&origin);
  if (rc != NO_ERROR) return rc;
  if (!encrypted) return CopyPieces(stream, target, size, buffer, bufferSize, nullptr);
  BlockCipher cipher{encryption, 0, 0, {}};
  rc = cipher.Start();
  if (rc == NO_ERROR) rc = CopyPieces(stream, target, size, buffer, bufferSize, &cipher);
  // Runs before rc is looked at, so the key is cleared after a failed copy too.
  cipher.Wipe();
  // The cipher had to run over these bytes to keep the keystream in step with the stream's offset,
  // which garbled them in the copy.
  if (rc == NO_ERROR && plain > 0) rc = RestorePlainStart(stream, target, origin, plain, buffer);
  return rc;
}

}  // namespace doc_stream_copy

using namespace doc_stream_copy;

BrmResult OpenDocStream(DHandleStruct* storage, const char* name, DHandleStruct** stream) {
  if (storage == nullptr || name == nullptr || stream == nullptr) return generalErrInvalidParameter;
  BrmResult rc = OleOpenStreamByName(storage, name, stream);
  // Only a missing name leads to the slower search below; other errors go straight back.
  if (rc != oleErrNotFound) return rc;
  _oledir dir;
  for (unsigned long n = 0; OleGetElement(storage, n, &dir) == NO_ERROR; ++n) {
    dir.name[sizeof dir.name - 1] = 0;
    // Type 2 is a stream in a compound file's directory, so a storage of the same name is passed
    // over.
    if (dir.type == 2 && strcasecmp(dir.name, name) == 0) return OleOpenStream(storage, 0, &dir, stream);
  }
  return oleErrNotFound;
}

BrmResult FlattenDocStream(DHandleStruct* storage, VFile* target, const char* streamName, char* buffer,
                           unsigned bufferSize, const DDocEncryption* encryption) {
  if (storage == nullptr || target == nullptr || streamName == nullptr || buffer == nullptr || bufferSize == 0) {
    return generalErrInvalidParameter;
  }
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(storage, streamName, &stream);
  if (rc != NO_ERROR) return rc;
  rc = CopyOpenStream(stream, target, streamName, buffer, bufferSize, encryption);
  BrmResult closed = OleCloseStream(&stream);
  // An error from the copy outranks one from closing.
  return rc != NO_ERROR ? rc : closed;
}

BrmResult GenerateDocChecksum(DHandleStruct* storage, uint32_t* check) {
  if (storage == nullptr || check == nullptr) return generalErrInvalidParameter;
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(storage, "WordDocument", &stream);
  if (rc != NO_ERROR) return rc;
  char value[4];
  rc = OleSeekStream(stream, 0, kCheckOffset);
  if (rc == NO_ERROR) rc = ReadFully(stream, sizeof value, value);
  OleCloseStream(&stream);
  if (rc != NO_ERROR) return rc;
  uint32_t read = static_cast<uint32_t>(get_le32(value));
  *check = read == 0 ? 1 : read;
  return NO_ERROR;
}

}  // namespace lettrino
