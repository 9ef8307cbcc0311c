// Decodes arbitrary bytes as master text style bodies: the first byte chooses the text type (its value
// modulo 9), the rest is read as a TextMasterStyleAtom body and as a TextMasterStyle9Atom body. Every
// input must be read within its bytes, never past them, and the decoders must say they took no more
// than the body.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lanternarium-engine/ppt/PptMasterStyles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t textType = static_cast<uint16_t>(data[0] % 9);
  // A copy of exactly the body's size, so that the sanitizer sees any read past it.
  std::vector<uint8_t> body(data + 1, data + size);
  const uint32_t length = static_cast<uint32_t>(body.size());
  lanternarium::PowerPointParaFormat paras[lanternarium::kMasterStyleLevels] = {};
  lanternarium::PowerPointCharFormat chars[lanternarium::kMasterStyleLevels] = {};
  const uint32_t taken = lanternarium::DecodeTxMasterStyleBody(body.data(), length, textType, paras, chars);
  if (taken > length) abort();
  for (const auto& para : paras)
    if (para.tabCount > lanternarium::kMostTabStops) abort();
  lanternarium::PowerPointExtendedParaFormat extended[lanternarium::kMasterStyleLevels] = {};
  lanternarium::DecodeTxMasterStyle9Body(body.data(), length, extended);
  return 0;
}
