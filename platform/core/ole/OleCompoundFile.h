// Compound files (the container of binary .doc, .xls and .ppt documents and of encrypted packages):
// opening, listing and reading streams, and adding and removing streams. Every object is a movable
// memory handle: one for the open file's root storage, one per sub-storage and one per open stream.
// Streams are closed before their storage; OleCloseStorage on the root closes the file.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class VFile;

// One directory entry as handed to callers.
struct _oledir {
  char name[32];  // low bytes of the 32 name units; 0-terminated when shorter than 32
  uint8_t type;   // 1 storage, 2 stream, 5 root
  uint8_t colour;
  uint32_t left;
  uint32_t right;
  uint32_t child;
  uint32_t start;  // first sector; a mini sector for streams below the cutoff
  uint32_t size;
  uint32_t entry;           // this entry's number
  DHandleStruct* storage;   // the storage this entry was found in
};

// 1 when the open file starts with the compound-file signature.
int OleIsDocFile(VFile* file);

// mode 0 opens the file read-only, 1 read-write; other modes use the file as it is, for reading.
BrmResult OleOpenDocFile(VFile* file, unsigned long mode, DHandleStruct** root);
BrmResult OleOpenStorage(DHandleStruct* storage, unsigned long mode, _oledir* dir, DHandleStruct** sub);
// The n-th child, in pre-order of the storage's sibling tree.
BrmResult OleGetElement(DHandleStruct* storage, unsigned long n, _oledir* dir);
// The child whose name equals name exactly (stream or storage).
BrmResult OleFindStream(DHandleStruct* storage, const char* name, _oledir* dir);
BrmResult OleOpenStream(DHandleStruct* storage, unsigned long mode, _oledir* dir, DHandleStruct** stream);
BrmResult OleOpenStream(DHandleStruct* storage, unsigned long mode, const char* name,
                        DHandleStruct** stream);
BrmResult OleOpenStreamByName(DHandleStruct* storage, const char* name, DHandleStruct** stream);
// Reads up to n bytes at the position; count receives the bytes delivered.
BrmResult OleReadStream(DHandleStruct* stream, unsigned long n, char* buffer, unsigned long* count);
// mode 0 from the start, 1 from the position, 2 from the end.
BrmResult OleSeekStream(DHandleStruct* stream, unsigned long mode, long offset);
unsigned long OleTellStream(DHandleStruct* stream);
unsigned long OleGetStreamSize(DHandleStruct* stream);
BrmResult OleCloseStream(DHandleStruct* stream);
BrmResult OleCloseStream(DHandleStruct** stream);
// Closes the compound file behind a root storage (the VFile object stays with the caller).
BrmResult OleCloseStorage(DHandleStruct* storage);
// Copies the whole named stream to out at its position, through the caller's buffer.
BrmResult OleFlattenStream(DHandleStruct* storage, VFile* out, char* name, char* buffer,
                           unsigned int bufferSize);

// Writes an empty compound file into the open, writable file and reopens it read-write.
BrmResult OleCreateDocFile(VFile* file, DHandleStruct** root);
// Adds a stream with the whole content of the open file content (names of at most 31 characters).
BrmResult OleCreateStream(DHandleStruct* storage, const char* name, VFile* content);
// Removes the child whose name matches ignoring letter case, and frees its sectors.
BrmResult OleDeleteStream(DHandleStruct* storage, const char* name);
