// A tokenizer over XML text held in memory, for the property reader tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/xml/BrmStreamXMLCallback.h"
#include "package/xml/DXMLTokenizer.h"
#include "testsupport/MemoryStream.h"

namespace lettrino::test {

class XmlText {
 public:
  explicit XmlText(const std::string& text)
      : stream(std::vector<uint8_t>(text.begin(), text.end())) {
    ok = tokenizer.Initialize(&BrmStreamXMLCallback, static_cast<IBrmStream*>(&stream)) == xmlTokenizerOK;
  }

  // The next item that is a tag; false at the end or on an error.
  bool NextTag(DXMLTokenizerItem* item) {
    for (;;) {
      if (tokenizer.ParseItem(item) != xmlTokenizerOK) return false;
      if (item->type == xmlItemStartTag || item->type == xmlItemEmptyElementTag || item->type == xmlItemEndTag)
        return true;
    }
  }

  // The name of the next tag, "" when there is none.
  std::string NextTagName() {
    DXMLTokenizerItem item{};
    return NextTag(&item) ? std::string(item.text, item.length) : std::string();
  }

  bool ok = false;
  officina::test::MemoryStream stream;
  DXMLTokenizer tokenizer;
};

}  // namespace lettrino::test
