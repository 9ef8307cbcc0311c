// Untrusted tokens as read, beside two writings of the same formula, through the carrying of reference
// changes. Input: the extra-data length of the tokens as read (one byte), the lengths of the tokens as
// read and of the first writing (16-bit each), then the three token runs, the second writing last.
// Whatever is carried stays in the output's bounds; carried against itself, a writing changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/ReferenceTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t extra = data[0];
  const uint32_t read_length = uint32_t(data[1] | data[2] << 8);
  const uint32_t before_length = uint32_t(data[3] | data[4] << 8);
  const size_t rest = size - 5;
  if (read_length > rest || before_length > rest - read_length || extra > read_length) return 0;
  // Copies of their own, so that a read past a run's end is caught rather than landing in the next.
  const std::vector<uint8_t> read(data + 5, data + 5 + read_length);
  const std::vector<uint8_t> before(data + 5 + read_length, data + 5 + read_length + before_length);
  const std::vector<uint8_t> after(data + 5 + read_length + before_length, data + size);
  const expr_token_bytes r{read.data(), read_length - extra, read_length};
  const expr_token_bytes b{before.data(), uint32_t(before.size()), uint32_t(before.size())};
  const expr_token_bytes a{after.data(), uint32_t(after.size()), uint32_t(after.size())};
  std::vector<uint8_t> out(read.size() + 1, 0xA5);
  expr_carry_reference_changes(r, b, a, out.data());
  if (out.back() != 0xA5) std::abort();
  if (expr_carry_reference_changes(r, b, b, out.data()) && std::memcmp(out.data(), read.data(), read.size()) != 0) {
    std::abort();
  }
  return 0;
}
