// Fuzzes the drawing anchor reader: the input is a drawing part, walked for its chart anchors.
#include <cstddef>
#include <cstdint>

#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  xlsx_fuzz::BytesInput input{data, size};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(xlsx_fuzz::BytesInput::Read, &input) != 0) return 0;
  cel_xlx_walker w{&tokenizer, DXMLTokenizerItem{}, nullptr};
  if (cel_xlx_find_root(&w, "xdr:wsDr") != NO_ERROR) return 0;
  cel_xlx_drawn_charts charts;
  cel_xlx_read_drawing_charts(&w, &charts);
  return 0;
}
