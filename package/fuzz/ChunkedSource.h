// A tokenizer source over a fuzz input whose first byte picks how many bytes each read hands out,
// so that what the target reads meets the tokenizer's refill boundary in every way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

struct ChunkedSource {
  const uint8_t* data;
  size_t size;
  size_t position;
  size_t chunk;

  // The input after its first byte, handed out (first byte × 4 + 1) bytes at a time; size > 0.
  ChunkedSource(const uint8_t* input, size_t input_size)
      : data(input + 1), size(input_size - 1), position(0), chunk(static_cast<size_t>(input[0]) * 4 + 1) {}

  static unsigned Read(void* context, unsigned maximum, char* buffer, unsigned* count) {
    auto* source = static_cast<ChunkedSource*>(context);
    const size_t n = std::min<size_t>({maximum, source->chunk, source->size - source->position});
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    *count = static_cast<unsigned>(n);
    return 0;
  }
};

}  // namespace fuzz
