// A hex dump of raw bytes for diagnostic logging: 16 bytes a line, each line the line number, the
// bytes in hex and the bytes as characters.
#pragma once

#include <cstdint>

extern "C" {

struct hexdump_params {
  char* output;              // the buffer written into; null asks for the size only
  uint32_t size;             // with output: its capacity in bytes; without: set to the bytes needed
  const uint8_t* data;       // the bytes
  uint32_t offset;           // index in data of the first byte dumped
  uint32_t count;            // bytes dumped
  uint32_t indent;           // spaces at the start of every line
  const char* first_prefix;  // after the indent on the first line; null is the empty text
  const char* prefix;        // after the indent on the other lines; null is the empty text
  const char* line_end;      // ends every line; null is "\n"
};

// With an output buffer: writes the lines and a terminator, never more than size bytes (the text is
// cut where the buffer ends), and returns the characters written without the terminator. Without
// one: sets size to a number of bytes that holds the whole dump with its terminator, and returns 0.
// A count of 0 writes nothing.
uint32_t str_hexdump(hexdump_params* params);
}
