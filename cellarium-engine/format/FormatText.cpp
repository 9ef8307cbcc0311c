/*
 * Compares and writes 16-bit text for the number formats. The comparisons take a span with its own
 * length, so no terminator is needed, and ignore case through FormatUpper. All writer output
 * passes through Put, which keeps the buffer terminated and, when full, drops the unit and sets
 * overflow_.
 */
#include "cellarium-engine/format/FormatText.h"

uint32_t FormatLength(const uint16_t* text, uint32_t limit) {
  if (text == nullptr) return 0;
  uint32_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

bool FormatEqualsAscii(FormatSpan span, const char* ascii) {
  uint32_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (i >= span.length) return false;
    if (FormatUpper(span.text[i]) != FormatUpper(static_cast<unsigned char>(ascii[i]))) return false;
  }
  // The span must end here too: "General0" starts with "General" but does not equal it.
  return i == span.length;
}

bool FormatStartsAscii(FormatSpan span, const char* ascii) {
  for (uint32_t i = 0; ascii[i] != 0; ++i) {
    if (i >= span.length) return false;
    if (FormatUpper(span.text[i]) != FormatUpper(static_cast<unsigned char>(ascii[i]))) return false;
  }
  return true;
}

bool FormatStartsWith(FormatSpan span, const uint16_t* prefix) {
  // An empty prefix matches nothing here, whereas FormatStartsAscii accepts one.
  if (prefix == nullptr || prefix[0] == 0) return false;
  for (uint32_t i = 0; prefix[i] != 0; ++i) {
    if (i >= span.length) return false;
    if (FormatUpper(span.text[i]) != FormatUpper(prefix[i])) return false;
  }
  return true;
}

FormatWriter::FormatWriter(uint16_t* buffer, uint32_t capacity)
    : buffer_(buffer), capacity_(capacity), length_(0), overflow_(capacity == 0) {
  if (capacity_ > 0) buffer_[0] = 0;
}

void FormatWriter::Put(uint16_t c) {
  // One unit stays reserved for the terminator: capacity 4 holds three units.
  if (length_ + 1 >= capacity_) {
    overflow_ = true;
    return;
  }
  buffer_[length_++] = c;
  buffer_[length_] = 0;
}

void FormatWriter::PutAscii(const char* ascii) {
  for (; *ascii != 0; ++ascii) Put(static_cast<unsigned char>(*ascii));
}

void FormatWriter::PutText(const uint16_t* text) {
  if (text == nullptr) return;
  for (; *text != 0; ++text) Put(*text);
}

void FormatWriter::PutSpan(FormatSpan span) {
  for (uint32_t i = 0; i < span.length; ++i) Put(span.text[i]);
}
