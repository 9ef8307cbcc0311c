// Reads arbitrary text as an attribute value: UTF-8 with entity references. Every reference is resolved
// within the bytes left, and a converted text never holds more units than bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "package/xml/ResolveEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(std::malloc(size + 1));
  if (text == nullptr) return 0;
  std::memcpy(text, data, size);
  text[size] = '\0';
  const size_t length = std::strlen(text);
  for (size_t at = 0; at < length; ++at) {
    if (text[at] != '&') continue;
    uint16_t unit = 0;
    const unsigned used = ResolveEntity(text + at, static_cast<unsigned>(length - at), &unit);
    if (used == 0 || used > length - at) __builtin_trap();
  }
  uint16_t* units = nullptr;
  uint32_t count = 0;
  const BrmResult result = lanternarium::Utf8ToWide(text, &units, &count);
  if (units == nullptr && result != ssdmErrMemoryError) __builtin_trap();
  if (result == NO_ERROR && (count > length || units[count] != 0)) __builtin_trap();
  std::free(units);
  std::free(text);
  return 0;
}
