// Tokenizes arbitrary bytes; the first byte picks how many bytes the source hands out per call so
// that items meet the refill boundary in every way, and every start tag at an even offset is
// skipped as a whole element.
#include <cstddef>
#include <cstdint>

#include "package/fuzz/ChunkedSource.h"
#include "package/xml/DXMLTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ChunkedSource source(data, size);
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(fuzz::ChunkedSource::Read, &source) != 0) return 0;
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
