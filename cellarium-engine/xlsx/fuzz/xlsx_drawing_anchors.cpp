// Fuzzes the drawing anchor reader: the input is a drawing part, walked for its chart anchors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  xlsx_fuzz::BytesInput input{data, size};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(xlsx_fuzz::BytesInput::Read, &input) != 0) return 0;
  cel_xlx_walker w{&tokenizer, DXMLTokenizerItem{}, nullptr};
  if (cel_xlx_find_root(&w, "xdr:wsDr") != NO_ERROR) return 0;
  const int32_t depth = w.item.depth;
  for (;;) {
    cel_cache_chart_t entry{};
    char* id = nullptr;
    const BrmResult rc = cel_xlx_next_chart_anchor(&w, depth, &entry, &id);
    std::free(id);
    cel_cache_chart_free(&entry);
    if (rc != NO_ERROR) break;
  }
  return 0;
}
