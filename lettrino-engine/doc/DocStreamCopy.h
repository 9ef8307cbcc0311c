// Copying the streams of a Word 97-2003 document into its working files, decrypting them on the way
// when the document is password-protected, and the check value that tells whether the document file
// changed since its working files were made.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class VFile;

namespace lettrino {

class DDocEncryption;

// Opens a stream of the document's root storage for reading. Names match ignoring the case of ASCII
// letters, as in the writers' own readers: some writers store "worddocument" or "1table".
BrmResult OpenDocStream(DHandleStruct* storage, const char* name, DHandleStruct** stream);

// The part of each encrypted stream that is stored in plain and copied as stored: the start of the
// file information block of "WordDocument", the encryption header of the table stream. "Data" has none.
constexpr uint32_t kDocPlainMainBytes = 68;
constexpr uint32_t kDocPlainTableBytes = 52;

// The bytes each decryption step combines with the keystream.
constexpr uint32_t kDocDecryptStep = 16;

// Copies the named stream of the compound file to target (open for writing, at its position) in
// pieces of at most bufferSize bytes through the caller's buffer. With an encryption that holds an
// accepted password (null or without a key: a plain copy) each piece is decrypted in 16-byte steps,
// the key changing with every 512-byte block of the stream; the plain start of "WordDocument" and of
// the table stream is then copied as stored. An encrypted stream shorter than its plain start gives
// wdmErrFileNotRecognized before anything is written. OLE and file errors pass through.
BrmResult FlattenDocStream(DHandleStruct* storage, VFile* target, const char* streamName, char* buffer,
                           unsigned bufferSize, const DDocEncryption* encryption);

// The check value of the document: the 32-bit little-endian value at byte 76 of "WordDocument" as
// stored (the main text's length for a plain document), 0 read as 1. A stream too short to hold it
// gives wdmErrFileNotRecognized.
BrmResult GenerateDocChecksum(DHandleStruct* storage, uint32_t* check);

}  // namespace lettrino
