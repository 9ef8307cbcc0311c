// The five document properties the programs show (title, author, description, creation and
// last-saved time) and their two readers: the core-properties part of an Office Open XML package
// ("docProps/core.xml") through a tokenizer bound to it, and the "SummaryInformation" property-set
// stream of a compound file through a read callback. Times are seconds since 1970 in UTC.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

class DXMLTokenizer;

struct doc_props_t {
  VString title;
  VString author;
  VString description;
  uint32_t created;     // 0 when unknown
  uint32_t last_saved;  // 0 when unknown
};

// Copies up to maximum bytes of the stream from offset into buffer and sets *count; returns 0, the
// end-of-file code (count may still be above 0) or another error.
typedef unsigned (*doc_prop_read_fn)(void* context, unsigned char* buffer, unsigned maximum, unsigned offset,
                                     unsigned* count);

// The reader state of doc_prop_binary: a small window over the stream.
struct binary_read_buffer_t {
  doc_prop_read_fn read;
  void* context;
  unsigned char buffer[255];
  unsigned filled;
  unsigned position;  // in buffer
  unsigned offset;    // stream offset of the next byte
};

// Empties the strings and zeroes the times; null does nothing.
void clear_doc_prop(doc_props_t* props);
// 0; -1 when a date has a form other than "dddd-dd-ddTdd:dd:dd" with or without "Z", or a year
// outside 1970 to 2029 (that date stays 0 and the other values are still read); or the tokenizer's
// result (2 when the part ends inside the properties), the values read before it kept. Elements are
// matched by their local names, whatever prefix the writer chose or none. Texts are taken as they
// stand, undecoded.
int doc_prop_xml(DXMLTokenizer& tokenizer, doc_props_t* props);
// 0; oleErrCorruptFile when the stream is not a single-section little-endian property set;
// generalErrMemoryError; or a read error. Counts and lengths are bounded by the stream.
BrmResult doc_prop_binary(void* context, doc_prop_read_fn read, doc_props_t* props);

// Byte readers over the window; a byte past the end of the stream gives vfileErrEOF.
uint8_t binary_get_byte(binary_read_buffer_t* b, BrmResult* error);
uint16_t binary_get_word(binary_read_buffer_t* b, BrmResult* error);
uint32_t binary_get_dword(binary_read_buffer_t* b, BrmResult* error);
void binary_skip_bytes(binary_read_buffer_t* b, unsigned count, BrmResult* error);
void binary_seek_offset(binary_read_buffer_t* b, unsigned offset, BrmResult* error);
