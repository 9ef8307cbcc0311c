// Untrusted text through the engine's text helpers: UTF-8 decoding, number parsing and quoted
// text. The first byte chooses the quote character; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/util/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> narrow(data, data + size);
  narrow.push_back(0);
  std::vector<uint16_t> wide(size + 1);
  utf8_to_ucs2(wide.data(), narrow.data());
  uint32_t chars = utf8_byte_to_char(narrow.data(), static_cast<uint32_t>(size));
  if (chars != ucs2_len(wide.data()) && memchr(data, 0, size) == nullptr) abort();
  utf8_char_to_byte(narrow.data(), chars);

  const uint16_t* end = nullptr;
  int32_t integer = 0;
  ucs2_tol(wide.data(), &end, &integer);
  double number = 0;
  ucs2_tog(wide.data(), &end, &number, 0);
  ucs2_is_number(wide.data(), size & 1);
  brm_strtoul(narrow.data(), nullptr, size > 0 ? data[0] % 37 : 0);

  std::vector<char> back(3 * ucs2_len(wide.data()) + 1);
  ucs2_to_utf8(back.data(), wide.data());

  if (size > 0) {
    std::vector<uint16_t> quoted(size + 1);
    for (size_t i = 0; i < size; ++i) quoted[i] = data[i] == 0 ? 1 : data[i];
    uint16_t* content = nullptr;
    ucs2_cpy_unescape(&content, quoted.data());
    ucs2_str_builder b;
    if (ucs2_str_builder_init(&b) == NO_ERROR) {
      // What the escaping writes, unescaping reads back unchanged.
      // Texts are quoted with a double quote, sheet names with an apostrophe: no other quote exists.
      const uint16_t quote = quoted[0] == '\'' ? '\'' : '"';
      if (content != nullptr && ucs2_str_builder_append_escaped(&b, content, quote) == NO_ERROR) {
        uint16_t* escaped = ucs2_str_builder_str(&b);
        uint16_t* again = nullptr;
        if (escaped != nullptr && ucs2_cpy_unescape(&again, escaped) == nullptr) abort();
        if (again != nullptr && ucs2_cmp(again, content) != 0) abort();
        free(again);
        free(escaped);
      }
      ucs2_str_builder_destroy(&b);
    }
    free(content);
  }
  return 0;
}
