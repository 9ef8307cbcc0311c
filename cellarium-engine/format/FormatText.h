// Small pieces shared by the number-format parser, rebuilder and printer: a view of part of a
// format string, ASCII comparisons without case, and a bounded UCS-2 writer.
#pragma once

#include <cstdint>

struct FormatSpan {
  const uint16_t* text;
  uint32_t length;
};

inline uint16_t FormatUpper(uint16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint16_t>(c - 32) : c; }

// Units of a terminated text, counting no further than limit.
uint32_t FormatLength(const uint16_t* text, uint32_t limit);
// The span equals the ASCII text, letters compared without case.
bool FormatEqualsAscii(FormatSpan span, const char* ascii);
// The span begins with the ASCII text, letters compared without case.
bool FormatStartsAscii(FormatSpan span, const char* ascii);
// The span begins with the terminated UCS-2 prefix (not empty), letters compared without case.
bool FormatStartsWith(FormatSpan span, const uint16_t* prefix);

// Writes into a fixed buffer and remembers when something did not fit; the text stays terminated.
class FormatWriter {
 public:
  FormatWriter(uint16_t* buffer, uint32_t capacity);  // capacity counts the terminator
  void Put(uint16_t c);
  void PutAscii(const char* ascii);
  void PutText(const uint16_t* text);
  void PutSpan(FormatSpan span);
  uint32_t length() const { return length_; }
  bool overflow() const { return overflow_; }

 private:
  uint16_t* buffer_;
  uint32_t capacity_;
  uint32_t length_;
  bool overflow_;
};
