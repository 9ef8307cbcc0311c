/*
 * Connects the XML tokenizer to a part's stream buffer and turns its codes into result codes.
 * RestartTokenizer comes first, then NextItem is called until it returns false, and the caller
 * reads the result to tell a plain end from a failure.
 */
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

#include <cstring>

#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"

namespace lanternarium {

BrmResult RestartTokenizer(DXMLTokenizer* tokenizer, DStreamBuffer* buffer) {
  // Without a buffer the tokenizer is left as it was, so callers must check for one before reading
  // items.
  if (buffer == nullptr) return NO_ERROR;
  const BrmResult result = buffer->SetPosition(0, 0);
  if (result != NO_ERROR) return result;
  return TokenizerResult(tokenizer->Reset(StreamBufferXMLCallback, buffer));
}

BrmResult TokenizerResult(unsigned code) {
  switch (code) {
    case xmlTokenizerOK: return NO_ERROR;
    case xmlTokenizerOutOfMemory: return ssdmErrMemoryError;
    // Running out of input is a failure here, for a reset or a skipped element; NextItem handles
    // its own end of input before calling this.
    case xmlTokenizerEndOfInput: return ssdmErrFileNotRecognized;
    case xmlTokenizerMalformedAttribute: return ssdmErrInvalidXml;
    default: return static_cast<BrmResult>(code);
  }
}

bool NextItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, BrmResult* result) {
  const unsigned code = tokenizer->ParseItem(item);
  *result = code == xmlTokenizerEndOfInput ? NO_ERROR : TokenizerResult(code);
  return code == xmlTokenizerOK;
}

const char* AttributeValue(const DXMLTokenizerItem& item, const char* name) {
  for (uint32_t k = 0; k < item.attributeCount; ++k)
    if (std::strcmp(item.attributes[k].name, name) == 0) return item.attributes[k].value;
  return nullptr;
}

}  // namespace lanternarium
