// Tokenizes arbitrary bytes; the first byte picks how many bytes the source hands out per call so
// that items meet the refill boundary in every way, and every start tag at an even offset is
// skipped as a whole element.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
  size_t n = std::min<size_t>({maximum, source->chunk, source->size - source->position});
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
  DXMLTokenizerItem item;
  unsigned previousEnd = 0;
  while (tokenizer.ParseItem(&item) == 0) {
    if (item.startOffset != previousEnd || item.endOffset <= item.startOffset || item.endOffset > size - 1) {
      __builtin_trap();
    }
    previousEnd = item.endOffset;
    if (item.text[item.length] != '\0') __builtin_trap();
    for (unsigned i = 0; i < item.attributeCount; ++i) {
      const DXMLTokenizerAttribute& a = item.attributes[i];
      if (a.name[a.nameLength] != '\0' || a.value[a.valueLength] != '\0') __builtin_trap();
    }
    if (item.type == xmlItemStartTag && item.startOffset % 2 == 0) {
      unsigned end = 0;
      if (tokenizer.SkipElement(nullptr, &end) != 0) break;
      previousEnd = end;
    }
  }
  return 0;
}
