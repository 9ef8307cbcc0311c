// Reads arbitrary bytes as a summary-information property-set stream; the first byte picks how many
// bytes each read hands out, so that values meet the reader's window edge in every way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "package/docprops/DocProps.h"

namespace {

struct Stream {
  const uint8_t* data;
  size_t size;
  size_t chunk;
};

unsigned Read(void* context, unsigned char* buffer, unsigned maximum, unsigned offset, unsigned* count) {
  const auto* stream = static_cast<const Stream*>(context);
  const size_t left = offset < stream->size ? stream->size - offset : 0;
  const size_t n = std::min<size_t>({maximum, stream->chunk, left});
  if (n) memcpy(buffer, stream->data + offset, n);
  *count = static_cast<unsigned>(n);
  return n < maximum && n == left ? vfileErrEOF : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Stream stream{data + 1, size - 1, static_cast<size_t>(data[0]) + 1};
  doc_props_t props{};
  doc_prop_binary(&stream, Read, &props);
  clear_doc_prop(&props);
  return 0;
}
