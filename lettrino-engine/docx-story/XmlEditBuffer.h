// Byte buffers of XML fragments that story edits build before they splice them into a part, and the
// escaping of one typed character into XML text.
//
// A fragment buffer is malloc'd, not zero-terminated, and may start null with length 0.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

// Inserts count bytes at position (at most *length) into the buffer, which grows.
// wdmErrMemoryError when it cannot grow.
BrmResult InsertToBuffer(uint32_t position, const char* bytes, uint32_t count, char** buffer, uint32_t* length);
// Puts before in front of the buffer's content and after behind it.
BrmResult PrependAndAppendToBuffer(const char* before, uint32_t beforeCount, const char* after, uint32_t afterCount,
                                   char** buffer, uint32_t* length);

// One UTF-16 unit as XML text into out (at least 7 bytes): the markup characters as entities (quotes
// only when asked; an entity is followed by a terminating zero that *outLength does not count),
// control characters as "_", a surrogate half or a non-character (U+FFFE, U+FFFF) as U+FFFD, and
// anything else in UTF-8. outLength may be null.
void EscapeXmlChar(uint16_t character, char* out, uint32_t* outLength, bool escapeQuotes);

// A fragment buffer owned by one edit.
struct XmlFragment {
  char* data = nullptr;
  uint32_t length = 0;
  XmlFragment() = default;
  XmlFragment(const XmlFragment&) = delete;
  XmlFragment& operator=(const XmlFragment&) = delete;
  ~XmlFragment();
  BrmResult Insert(uint32_t position, const char* bytes, uint32_t count) {
    return InsertToBuffer(position, bytes, count, &data, &length);
  }
  BrmResult Append(const char* bytes, uint32_t count) { return Insert(length, bytes, count); }
  // A zero-terminated text.
  BrmResult Append(const char* text);
  BrmResult Insert(uint32_t position, const char* text);
  void Clear();
};

}  // namespace lettrino
