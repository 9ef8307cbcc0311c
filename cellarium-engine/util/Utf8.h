// UTF-8 at the edges of the spreadsheet engine (XML parts, the C library). Sequences of one to
// three bytes decode to one UCS-2 unit; a four-byte sequence, any byte that cannot start a
// sequence and an over-long encoding of 0 become '_'. Decoding never reads past a 0 byte, even inside a truncated sequence, and
// always moves on by at least one byte.
#pragma once

#include <cstddef>
#include <cstdint>

// The unit of the character at text.
uint16_t decode_utf8_char(const char* text);
// Clears buffer and writes unit as one to three bytes; returns the byte count.
int encode_utf8_char(uint16_t unit, char buffer[4]);
// Byte length announced by the lead byte: 1 below 0x80 (0 byte included), the count of leading
// 1 bits for a lead byte, 0 for a continuation byte and for 0xFE and 0xFF.
int get_utf8_char_size(const char* text);

// Bytes that the character at text really occupies (at least 1, never past a 0 byte), with its unit.
size_t utf8_next(const char* text, uint16_t* unit);

// dst needs one unit per character plus the terminator; each returns dst.
uint16_t* utf8_to_ucs2(uint16_t* dst, const char* s);
uint16_t* utf8n_to_ucs2(uint16_t* dst, const char* s, uint32_t n);  // at most n characters
// dst needs three bytes per unit plus one; each returns dst.
char* ucs2_to_utf8(char* dst, const uint16_t* s);
char* ucs2n_to_utf8(char* dst, const uint16_t* s, uint32_t n);  // exactly n units, 0 units included

// The code point at text, of one to four bytes; returns the bytes taken (at least 1, never past a
// 0 byte). Bytes that start no valid sequence, over-long forms and surrogates give '_'.
size_t utf8_next_code_point(const char* text, uint32_t* code);
// UTF-16: characters beyond the 16-bit range become surrogate pairs. dst needs one unit per byte
// plus the terminator; returns dst.
uint16_t* utf8_to_utf16(uint16_t* dst, const char* s);
// Characters that begin within the first nbytes bytes (stopping at the 0 byte).
uint32_t utf8_byte_to_char(const char* s, uint32_t nbytes);
// Byte length of the first nchars characters (stopping at the 0 byte).
uint32_t utf8_char_to_byte(const char* s, uint32_t nchars);
