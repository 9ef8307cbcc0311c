// Bytes in memory as the XML tokenizer's input, for the chart part and drawing readers that take
// their part through a read callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xlsx_fuzz {

struct BytesInput {
  const uint8_t* data;
  size_t size;

  static unsigned Read(void* context, unsigned maximum, char* buffer, unsigned* count) {
    auto* in = static_cast<BytesInput*>(context);
    const size_t n = in->size < maximum ? in->size : maximum;
    if (n != 0) std::memcpy(buffer, in->data, n);
    in->data += n;
    in->size -= n;
    *count = static_cast<unsigned>(n);
    return 0;
  }
};

}  // namespace xlsx_fuzz
