// A document property as the python3-olefile oracles print it: UTF-8, tabs and line ends as spaces,
// no trailing 0.
#pragma once

#include <string>

#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

inline std::string PropertyText(const VString& value) {
  std::u16string text;
  for (unsigned i = 0; i < value.GetNumChars(); ++i) {
    const char16_t c = value.GetUCharAt(i);
    text += c == u'\t' || c == u'\n' || c == u'\r' ? u' ' : c;
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  return Utf8(text);
}

}  // namespace officina::test
