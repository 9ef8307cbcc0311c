// UCS-2 texts of the spreadsheet engine: arrays of 16-bit units ended by a 0 unit, one unit per
// character. Copying, duplicating, comparing, searching and hashing. Everything that allocates uses
// the C heap; the caller releases the result with free().
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the text holds at least one unit (a null text holds none).
inline bool ucs2_has_text(const uint16_t* text) { return text != nullptr && text[0] != 0; }

// Units before the terminator; 0 for a null text.
uint32_t ucs2_len(const uint16_t* text);

// dst must have room; each returns dst.
uint16_t* ucs2_cpy(uint16_t* dst, const uint16_t* src);
uint16_t* ucs2_cat(uint16_t* dst, const uint16_t* src);
uint16_t* ucs2_cat(uint16_t* dst, uint16_t unit);
// Appends at most n units of src and always terminates dst.
uint16_t* ucs2_ncat(uint16_t* dst, const uint16_t* src, uint32_t n);

// Duplicates, always terminated; null when the source is null or memory runs out.
uint16_t* ucs2_dup(const uint16_t* s);
uint16_t* ucs2_dupl(const uint16_t* s, uint32_t n);  // exactly n units; s must hold them
uint16_t* ucs2_ndup(const uint16_t* s, uint32_t n);  // at most n units
uint16_t* ucs2_rdup(const uint16_t* s, uint32_t n);  // the last n units, or all of a shorter s
char* dup(const char* s);
char* ndup(const char* s, size_t n);  // the first n bytes, stopping at the terminator
uint16_t* dup2ucs2(const char* utf8);
char* dup2utf8(const uint16_t* s);

// A null text counts as empty. Difference of the first differing units, a's minus b's.
int ucs2_cmp(const uint16_t* a, const uint16_t* b);
// The same over at most n units.
int ucs2_ncmp(const uint16_t* a, const uint16_t* b, uint32_t n);
// Without case (small Latin, Greek and Cyrillic letters as capitals). The sign is the opposite of
// ucs2_cmp: positive when a sorts before b.
// The value comparison and the criteria rely on that sign.
int ucs2_cmpi(const uint16_t* a, const uint16_t* b);
int ucs2_ncmpi(const uint16_t* a, const uint16_t* b, uint32_t n);

// Index of the first unit equal to ch, -1 when there is none, the length when ch is 0.
int32_t ucs2_n_chr(const uint16_t* s, uint16_t ch);

// Hash of the first n units (5381, then h = h * 33 ^ unit); keys the shared strings on save.
uint32_t ucs2_hash(const uint16_t* s, uint32_t n);

// The C library's single-byte case mapping; units above 255 come back unchanged.
uint16_t ucs2_tolower(uint16_t ch);
uint16_t ucs2_toupper(uint16_t ch);
