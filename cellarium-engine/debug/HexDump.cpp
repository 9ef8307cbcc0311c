/*
 * Formats bytes as hex lines into a caller's buffer, or works out how large that buffer must be.
 * The output pointer picks the mode: null stores a size and ends, otherwise each line goes piece
 * by piece through bounded_writer, which drops whatever no longer fits. A caller that wants the
 * whole dump asks for the size, allocates it, then calls again with the same fields.
 */
#include "cellarium-engine/debug/HexDump.h"

#include <cstring>

namespace {

constexpr uint32_t kBytesPerLine = 16;
// Longest line without indent, prefix and line end: 3 for the number and colon, 48 for the hex
// columns, k + 1 spaces, 2 quotes and n characters, so 54 + k + n, and k + n is at most 16.
constexpr uint32_t kLineOverhead = 70;
constexpr uint32_t kSeparatorColumn = 8;

// Appends to a buffer of fixed capacity, keeping room for the terminator.
class bounded_writer {
 public:
  bounded_writer(char* out, uint32_t capacity) : out_(out), capacity_(capacity) {}
  void put(char c) {
    if (written_ + 1 < capacity_) out_[written_++] = c;
  }
  void put(const char* text) {
    while (*text != 0) put(*text++);
  }
  void spaces(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) put(' ');
  }
  void hex(uint8_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    put(kDigits[byte >> 4]);
    put(kDigits[byte & 0x0F]);
  }
  uint32_t finish() {
    if (capacity_ > 0) out_[written_] = 0;
    return written_;
  }

 private:
  char* out_;
  uint32_t capacity_;
  uint32_t written_ = 0;
};

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool Shown(uint8_t byte) { return byte >= 0x20 && byte <= 0x7F && byte != '%'; }

}  // namespace

extern "C" uint32_t str_hexdump(hexdump_params* params) {
  if (params == nullptr || params->count == 0) return 0;
  const char* first_prefix = OrEmpty(params->first_prefix);
  const char* prefix = OrEmpty(params->prefix);
  const char* line_end = params->line_end != nullptr ? params->line_end : "\n";
  if (params->output == nullptr) {
    const uint64_t lines = ((params->offset % kBytesPerLine) + uint64_t{params->count} + kBytesPerLine - 1) / kBytesPerLine;
    // The count is at least 1 here, so lines is too, and taking off one prefix for the first line
    // cannot go below zero.
    const uint64_t size = lines * (std::strlen(prefix) + std::strlen(line_end) + params->indent + kLineOverhead) +
                          std::strlen(first_prefix) - std::strlen(prefix) + 1;
    params->size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    return 0;
  }
  if (params->data == nullptr) return 0;
  bounded_writer out(params->output, params->size);
  const uint64_t end = uint64_t{params->offset} + params->count;
  for (uint64_t p = params->offset; p < end;) {
    const uint32_t k = static_cast<uint32_t>(p % kBytesPerLine);
    const uint32_t n = static_cast<uint32_t>(end - p < kBytesPerLine - k ? end - p : kBytesPerLine - k);
    out.spaces(params->indent);
    out.put(p == params->offset ? first_prefix : prefix);
    // The cast keeps the low byte, so numbering restarts at 00 after line FF.
    out.hex(static_cast<uint8_t>(p / kBytesPerLine));
    out.put(':');
    out.spaces(3 * k);
    for (uint32_t j = 0; j < n; ++j) {
      out.put(k + j == kSeparatorColumn ? ':' : ' ');
      out.hex(params->data[p + j]);
    }
    // Fills the unused hex columns; the extra k spaces put each character under its column.
    out.spaces(3 * (kBytesPerLine - k - n) + k + 1);
    out.put('\'');
    for (uint32_t j = 0; j < n; ++j) out.put(Shown(params->data[p + j]) ? static_cast<char>(params->data[p + j]) : ' ');
    out.put('\'');
    out.put(line_end);
    p += n;
  }
  return out.finish();
}
