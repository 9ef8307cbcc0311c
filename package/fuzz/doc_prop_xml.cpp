// Reads arbitrary bytes as a core-properties part; the first byte picks how many bytes the source
// hands out per call, so that elements and dates meet the tokenizer's refill boundary in every way.
#include <cstddef>
#include <cstdint>

#include "package/docprops/DocProps.h"
#include "package/fuzz/ChunkedSource.h"
#include "package/xml/DXMLTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ChunkedSource source(data, size);
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(fuzz::ChunkedSource::Read, &source) != 0) return 0;
  doc_props_t props{};
  doc_prop_xml(tokenizer, &props);
  clear_doc_prop(&props);
  return 0;
}
