/*
 * Edits malloc'd byte buffers in place and turns one UTF-16 unit into XML text. Both buffer
 * functions keep one order: check the arguments, enlarge through edit_buffer::Grow, shift the old
 * bytes, copy the new ones, and raise the length last. A refused call therefore leaves content and
 * length as they were. The text overloads of XmlFragment measure their string and forward to the
 * counted ones.
 */
#include "lettrino-engine/docx-story/XmlEditBuffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/VString.h"

namespace lettrino {

namespace edit_buffer {

// Asks realloc for exactly length + added bytes. *buffer changes only on success, so after a
// failure the caller still owns the old block; raising the length is left to the caller.
BrmResult Grow(char** buffer, uint32_t length, uint32_t added) {
  if (added > UINT32_MAX - length) return wdmErrMemoryError;
  // Zero bytes requested for a null buffer may come back as null, which would read as a memory
  // failure.
  if (added == 0) return NO_ERROR;
  char* grown = static_cast<char*>(std::realloc(*buffer, static_cast<size_t>(length) + added));
  if (grown == nullptr) return wdmErrMemoryError;
  *buffer = grown;
  return NO_ERROR;
}

}  // namespace edit_buffer

// bytes must not point into *buffer, because growing may move that block before the copy.
BrmResult InsertToBuffer(uint32_t position, const char* bytes, uint32_t count, char** buffer, uint32_t* length) {
  if (buffer == nullptr || length == nullptr || position > *length || (bytes == nullptr && count > 0))
    return generalErrInvalidParameter;
  const BrmResult result = edit_buffer::Grow(buffer, *length, count);
  if (result != NO_ERROR || count == 0) return result;
  // Source and target overlap, hence memmove: 2 bytes inserted at 3 of 10 move the last 7 bytes
  // from 3 to 5.
  std::memmove(*buffer + position + count, *buffer + position, *length - position);
  std::memcpy(*buffer + position, bytes, count);
  *length += count;
  return NO_ERROR;
}

BrmResult PrependAndAppendToBuffer(const char* before, uint32_t beforeCount, const char* after, uint32_t afterCount,
                                   char** buffer, uint32_t* length) {
  if (buffer == nullptr || length == nullptr || (before == nullptr && beforeCount > 0) ||
      (after == nullptr && afterCount > 0) || afterCount > UINT32_MAX - beforeCount)
    return generalErrInvalidParameter;
  const BrmResult result = edit_buffer::Grow(buffer, *length, beforeCount + afterCount);
  if (result != NO_ERROR || beforeCount + afterCount == 0) return result;
  std::memmove(*buffer + beforeCount, *buffer, *length);
  if (beforeCount > 0) std::memcpy(*buffer, before, beforeCount);
  // *length is still the old length here, so after lands right behind the shifted content.
  if (afterCount > 0) std::memcpy(*buffer + beforeCount + *length, after, afterCount);
  *length += beforeCount + afterCount;
  return NO_ERROR;
}

void EscapeXmlChar(uint16_t character, char* out, uint32_t* outLength, bool escapeQuotes) {
  if (out == nullptr) return;
  const char* entity = nullptr;
  switch (character) {
    case '"': entity = escapeQuotes ? "&quot;" : nullptr; break;
    case '&': entity = "&amp;"; break;
    case '\'': entity = escapeQuotes ? "&apos;" : nullptr; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    default: break;
  }
  uint32_t written = 0;
  if (entity != nullptr) {
    written = static_cast<uint32_t>(std::strlen(entity));
    std::memcpy(out, entity, written + 1);
  } else if (character < 32) {
    out[0] = '_';
    written = 1;
  } else {
    // A lone surrogate half has no UTF-8 form, and U+FFFE and U+FFFF are not XML characters: each
    // becomes the replacement character, still one unit of the story.
    const bool replaced = (character >= 0xD800 && character <= 0xDFFF) || character >= 0xFFFE;
    char bytes[4] = {0, 0, 0, 0};
    VString::EncodeUTF8Char(replaced ? 0xFFFD : character, bytes);
    // A replaced unit is above 0x7FF itself, so its own value already gives the 3 bytes that
    // U+FFFD takes.
    written = character < 0x80 ? 1 : character < 0x800 ? 2 : 3;
    std::memcpy(out, bytes, written);
  }
  if (outLength != nullptr) *outLength = written;
}

XmlFragment::~XmlFragment() { std::free(data); }

BrmResult XmlFragment::Append(const char* text) {
  return text == nullptr ? generalErrInvalidParameter : Append(text, static_cast<uint32_t>(std::strlen(text)));
}

BrmResult XmlFragment::Insert(uint32_t position, const char* text) {
  return text == nullptr ? generalErrInvalidParameter : Insert(position, text, static_cast<uint32_t>(std::strlen(text)));
}

// Leaves the empty starting state, so the fragment can be filled again and the destructor frees
// null.
void XmlFragment::Clear() {
  std::free(data);
  data = nullptr;
  length = 0;
}

}  // namespace lettrino
