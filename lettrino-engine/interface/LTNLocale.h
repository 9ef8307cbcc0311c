// The built-in style names in the user's language: the style sheets of both document formats
// compare the style names of documents against them and name the built-in styles they create with
// them. Indexed by the built-in style identifier.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

class LTNLocale {
 public:
  enum LTNStyleId : uint32_t {
    kStyleNormal = 0,
    kStyleDefaultParagraphFont = 65,
    kStyleHyperlink = 85,
    kStyleCount = 168,
  };

  LTNLocale() = default;
  LTNLocale(const LTNLocale&) = delete;
  LTNLocale& operator=(const LTNLocale&) = delete;
  ~LTNLocale();

  // Translates every name through gettext in the calling program's text domain into a new
  // 0-terminated UTF-16 text. A missing translation gives 0x07370003, no memory 0x07370001.
  BrmResult Translate();
  // The translated name, or null before Translate or for an id out of range.
  const uint16_t* GetStyleName(uint32_t id) const;
  // The English name, or null for an id out of range.
  static const char* EnglishStyleName(uint32_t id);

 private:
  void Release();

  uint16_t** names = nullptr;  // kStyleCount texts, malloc
};

}  // namespace lettrino
