// Reads arbitrary bytes as a core-properties part; the first byte picks how many bytes the source
// hands out per call, so that elements and dates meet the tokenizer's refill boundary in every way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "package/docprops/DocProps.h"
#include "package/xml/DXMLTokenizer.h"

namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t position;
  size_t chunk;
};

unsigned Read(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* source = static_cast<Source*>(context);
  const size_t n = std::min<size_t>({maximum, source->chunk, source->size - source->position});
  memcpy(buffer, source->data + source->position, n);
  source->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Source source{data + 1, size - 1, 0, static_cast<size_t>(data[0]) * 4 + 1};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(Read, &source) != 0) return 0;
  doc_props_t props{};
  doc_prop_xml(tokenizer, &props);
  clear_doc_prop(&props);
  return 0;
}
