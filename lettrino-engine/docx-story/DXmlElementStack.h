// The XML elements that enclose one character of a word story: collected while the paragraph holding
// the character is scanned, so that the editors know the byte ranges of its paragraph, run and text
// elements and whether it lies in a tracked insertion or deletion. The story part feeds every item it
// reads and every character it reports; the records freeze once the wanted character was reported.
#pragma once

#include <cstdint>
#include <vector>

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

struct DXmlElement {
  enum Kind : uint32_t { kOther = 0, kParagraph, kRun, kText, kInsertion, kDeletion, kDeletedText, kSmartTag };
  uint32_t start = 0;     // absolute offset of the start tag
  uint32_t startEnd = 0;  // just after the start tag
  uint32_t end = 0;       // of the end tag, 0 while open
  uint32_t endEnd = 0;    // just after the end tag, 0 while open
  uint32_t firstCp = 0;
  uint32_t endCp = 0;     // 0 while open
  uint32_t preserve = 0;  // 1 for a w:t keeping its white space
  uint32_t kind = kOther;
};

// The summary of a character's place.
struct CharInfoCacheItem {
  DXmlElement paragraph;
  DXmlElement run;
  DXmlElement text;
  uint32_t byteOffset = 0;
  uint32_t byteLength = 0;
  uint32_t charType = 0;
  uint32_t cp = 0;
  uint8_t inRevision = 0;
};

class DXmlElementStack {
 public:
  BrmResult Initialize(uint32_t targetCp, uint32_t paragraphFirstCp, uint32_t baseOffset);
  BrmResult HandleParsedItem(const DXMLTokenizerItem* item);
  // offset is relative to the base.
  void HandleChar(uint16_t c, uint32_t offset, uint32_t length);
  // An element whose end tag the caller consumed without feeding it.
  void SkipElement() {
    if (depth > 0) --depth;
  }
  uint32_t GetCount() const { return static_cast<uint32_t>(elements.size()); }
  const DXmlElement& GetElement(uint32_t index) const { return elements[index]; }
  void GetCharInfo(CharInfoCacheItem* item) const;
  // Leaves out the elements between the paragraph and the innermost run (none without a run).
  void KeepParagraphAndRun();
  // Leaves out the elements between the paragraph and the innermost tracked insertion or deletion (as
  // KeepParagraphAndRun without one).
  void KeepParagraphAndRevision();

  bool Found() const { return found; }
  uint16_t Character() const { return character; }
  uint32_t ByteOffset() const { return byteOffset; }
  uint32_t ByteLength() const { return byteLength; }
  uint32_t Depth() const { return depth; }

 private:
  uint32_t target = 0;
  uint16_t character = 0;
  uint32_t byteOffset = 0;
  uint32_t byteLength = 0;
  bool found = false;
  uint32_t firstCp = 0;
  uint32_t base = 0;
  uint32_t counter = 0;
  uint32_t depth = 0;
  std::vector<DXmlElement> elements;
};

}  // namespace lettrino
