// Streaming pull tokenizer for the XML members of the Office Open XML packages.
//
// Each ParseItem call delivers the next declaration, markup declaration, start tag, text, end tag or
// empty-element tag with its exact byte offsets in the source and its element depth. Names, texts
// and attribute values are handed out exactly as they stand in the source (no entity decoding, no
// trimming, prefixes kept); the tokenizer works on bytes and never looks at the encoding. In-place
// editors rely on the offsets counting every byte of the source, skipped ones included.
#pragma once

#include <cstdint>

typedef uint32_t DXMLTokenizerItemType;

enum : DXMLTokenizerItemType {
  xmlItemDeclaration = 0,        // <? ... ?>: XML declaration or processing instruction
  xmlItemMarkupDeclaration = 1,  // <! ... >: comment, DOCTYPE, CDATA section
  xmlItemStartTag = 2,
  xmlItemCharacterData = 3,
  xmlItemEndTag = 4,
  xmlItemEmptyElementTag = 5,
};

// ParseItem results; any other value is the read callback's own error.
enum : unsigned {
  xmlTokenizerOK = 0,
  xmlTokenizerOutOfMemory = 1,
  xmlTokenizerEndOfInput = 2,
  xmlTokenizerMalformedAttribute = 3,
};

struct DXMLTokenizerAttribute {
  char* name;
  uint32_t nameLength;
  char* value;  // between the quotes, without them
  uint32_t valueLength;
};

struct DXMLTokenizerItem {
  DXMLTokenizerItemType type;
  uint32_t startOffset;
  uint32_t endOffset;  // offset of the byte after the item
  int32_t depth;
  uint32_t length;  // of text
  char* text;       // element name for tags, the text otherwise; NUL-terminated
  uint32_t attributeCount;
  DXMLTokenizerAttribute* attributes;
};

// Copies up to maximum bytes of the source into buffer and sets *count; returns 0 or an error.
// A count of 0 with result 0 is the end of the source.
typedef unsigned (*DXMLReadCallback)(void* context, unsigned maximum, char* buffer, unsigned* count);

class DXMLTokenizer {
 public:
  DXMLTokenizer();
  ~DXMLTokenizer();
  DXMLTokenizer(const DXMLTokenizer&) = delete;
  DXMLTokenizer& operator=(const DXMLTokenizer&) = delete;

  unsigned Initialize(DXMLReadCallback callback, void* context);
  unsigned Reset(DXMLReadCallback callback, void* context);

  // Item pointers stay valid until the next ParseItem, Reset or destruction.
  unsigned ParseItem(DXMLTokenizerItem* item);

  // Right after a start tag: reads up to and including that element's end tag.
  unsigned SkipElement(unsigned* start, unsigned* end);

  // Bytes asked of the source per refill: a zip member inflates and checks its CRC in long stretches.
  static constexpr unsigned kInputSize = 65536;

 private:
  struct PendingAttribute {
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t valueOffset;
    uint32_t valueLength;
  };

  unsigned Refill();
  // Where scanning goes on after a declaration or comment: text inside an element is the element's.
  int AfterMarkup() const;
  bool ReserveOutput();
  bool AddAttribute(uint32_t nameOffset, uint32_t nameLength, uint32_t valueOffset, uint32_t valueLength);
  bool OutputEndsWith(const char* suffix, uint32_t length) const;
  void HandOut(DXMLTokenizerItem* item, DXMLTokenizerItemType type, uint32_t textOffset, uint32_t textLength);

  DXMLReadCallback mCallback;
  void* mContext;
  int mState;
  int32_t mDepth;
  bool mCarry;

  char* mInput;
  uint32_t mInputBase;
  uint32_t mInputFill;
  uint32_t mInputPosition;

  char* mOutput;
  uint32_t mOutputCapacity;
  uint32_t mOutputLength;

  DXMLTokenizerAttribute* mAttributes;
  PendingAttribute* mPending;
  uint32_t mAttributeCapacity;
  uint32_t mAttributeCount;
};
