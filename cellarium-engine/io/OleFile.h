// The spreadsheet engine's own compound-file reader and writer: version 3 files, 512-byte sectors,
// 64-byte mini sectors, reached through a brm_io so every sector access is an absolute offset.
#pragma once

#include "cellarium-engine/io/BrmIo.h"

struct ole_file;
struct ole_storage;
struct ole_stream;

struct ole_open_params {
  brm_io file;
  brm_mem mem;
  bool create;  // first write an empty compound file at offset 0
};

// Special sector numbers.
constexpr uint32_t kOleFreeSect = 0xFFFFFFFF;
constexpr uint32_t kOleEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kOleFatSect = 0xFFFFFFFD;
constexpr uint32_t kOleDifSect = 0xFFFFFFFC;
constexpr uint32_t kOleNoEntry = 0xFFFFFFFF;

constexpr unsigned kOleNameUnits = 32;  // including the terminator

enum : uint8_t {
  kOleEntryUnused = 0,
  kOleEntryStorage = 1,
  kOleEntryStream = 2,
  kOleEntryRoot = 5,
};

struct ole_dir_entry {
  uint16_t name[kOleNameUnits];  // the stored UTF-16 units, zero-terminated
  uint8_t type;
  uint8_t colour;
  uint32_t left;
  uint32_t right;
  uint32_t child;
  uint32_t start;
  uint32_t size;
  uint32_t index;
};

BrmResult ole_open(const ole_open_params* params, ole_file** file, ole_storage** root);
void ole_close(ole_file* file);
// Writes what the file holds in memory (the FAT sector in use) to its stream.
BrmResult ole_flush(ole_file* file);
void ole_close_storage(ole_storage* storage);

// The index-th entry of the storage, in the pre-order of its tree; oleErrNotFound past the end.
BrmResult ole_get_dir(ole_storage* storage, unsigned index, ole_dir_entry* entry);
// The child whose name equals the given zero-terminated name; oleErrNotFound when absent.
BrmResult ole_find_entry(ole_storage* storage, const uint16_t* name, ole_dir_entry* entry);

BrmResult ole_open_stream(ole_storage* storage, const ole_dir_entry* entry, ole_stream** stream);
void ole_close_stream(ole_stream* stream);
unsigned ole_get_stream_size(ole_stream* stream);
unsigned ole_read_stream(ole_stream* stream, void* buffer, unsigned length, unsigned offset, BrmResult* error);
unsigned ole_write_stream(ole_stream* stream, const void* data, unsigned length, unsigned offset, BrmResult* error);
// Bytes between the old and a larger size read as zero.
BrmResult ole_change_stream_size(ole_stream* stream, unsigned new_size);
// A bottom stream table over an open stream.
void ole_get_stream_io(ole_stream* stream, brm_io* io);

BrmResult ole_create_stream(ole_storage* storage, const uint16_t* name, ole_stream** stream);
BrmResult ole_delete_stream(ole_storage* storage, const uint16_t* name);
BrmResult ole_swap_stream(ole_storage* storage, const uint16_t* first, const uint16_t* second);
