// BIFF8 unicode strings: a character count (8-bit in the short form, 16-bit in the long form), an
// option byte (bit 0: 16-bit characters, bit 2: phonetic data, bit 3: formatting runs), the run
// count and phonetic size when present, then characters, runs (4 bytes each) and phonetic data. A
// string may continue over CONTINUE records, each segment of characters choosing its own width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/io/IoDiff.h"

// The characters are C-heap memory (null for an empty string); runs and phonetic data come from the
// pool's allocator and are copied through unchanged.
struct biff_string {
  uint16_t* characters;
  uint16_t run_count;
  uint8_t* runs;
  uint32_t phonetic_size;
  uint8_t* phonetic;
};

// Releases characters, runs and phonetic data each the way it was allocated, and zeroes the string.
void biff_string_free(const xls_pool* pool, biff_string* string);

enum : uint8_t {
  kBiffStrWide = 0x01,
  kBiffStrPhonetic = 0x04,
  kBiffStrRuns = 0x08,
};

// Flags of xls_read_string.
enum : unsigned {
  kBiffReadShort = 0x1,
  kBiffKeepCharacters = 0x2,
  kBiffKeepRuns = 0x4,
  kBiffKeepPhonetic = 0x8,
};

// Writes count, option byte and characters (one byte each when all are below 256) into a buffer of
// the given capacity; the short form keeps at most 255 characters. Returns the bytes written, 0 when
// they do not fit.
unsigned xls_STRING_write(uint8_t* buffer, size_t capacity, bool short_form, const uint16_t* characters,
                          unsigned count);
// Size of the string at bytes: header, characters, runs and phonetic data. 0 when the header does
// not fit in the available bytes or the string would end beyond them.
uint32_t xls_STRING_len(const uint8_t* bytes, size_t available, bool short_form);
// A new NUL-terminated copy of the characters (null for an empty string); the string must lie in
// the available bytes.
BrmResult xls_STRING_dup(const xls_pool* pool, const uint8_t* bytes, size_t available, bool short_form,
                         uint16_t** out);

// A string whose count the record keeps elsewhere; it begins with its option byte. characters gets
// count units and a NUL; total_size gets the size including runs and phonetic data (may be null).
BrmResult xls_read_string_without_len(const uint8_t* bytes, size_t available, unsigned count,
                                      uint16_t* characters, uint32_t* total_size);
BrmResult xls_read_string_without_len(brm_io* io, uint32_t position, unsigned count, uint16_t* characters,
                                      uint32_t* total_size);

// Reads the string at *position with *left bytes left in the current record, following CONTINUE
// records; both are moved past the string. record_start (may be null) gets the position of every
// CONTINUE record entered. scratch (may be null) is a buffer of kBiffRecordBufferSize bytes. out may
// be null; without a keep flag the string is only skipped.
BrmResult xls_read_string(const xls_pool* pool, brm_io* io, uint32_t* position, uint32_t* left,
                          uint32_t* record_start, uint8_t* scratch, biff_string* out, unsigned flags);

// Appends a string to the record being built in record (kBiffRecordBufferSize bytes), flushing full
// records at *write_position (written in place through in_place and/or inserted through diff) and
// going on in CONTINUE records. The last record stays in the buffer for the caller.
BrmResult xls_append_string_to_rec(const xls_pool* pool, uint8_t* record, brm_io* in_place, io_diff* diff,
                                   uint32_t* write_position, unsigned max_body, bool short_form,
                                   const biff_string* string);
