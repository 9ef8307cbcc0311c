/*
 * Finds the Types start tag by tokenizing the part from its beginning, then writes a new Override
 * entry right behind it through the journalled insert of the base class. Creating takes the
 * content type from the caller; duplicating walks on from the same tag to the source part's entry
 * and reuses its type. Nothing is cached between calls, so offsets cannot go stale after an edit
 * or an undo.
 */
#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"

#include <cstring>
#include <string>

#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "lanternarium-engine/pptx/parts/XmlAttributeValue.h"
#include "package/stream/DStreamBuffer.h"

namespace lanternarium {

// Leaves the loop only by finding the tag or by a tokenizer error, and leaves the tokenizer just
// past the tag, where DuplicateContentType goes on reading.
BrmResult DXmlContentTypesPart::FindTypes(uint32_t* after) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return ssdmErrNULLPointer;
  BrmResult result = RestartTokenizer(&tokenizer, buffer);
  while (result == NO_ERROR) {
    DXMLTokenizerItem item{};
    result = TokenizerResult(tokenizer.ParseItem(&item));
    if (result == NO_ERROR && item.type == xmlItemStartTag && std::strcmp(item.text, "Types") == 0) {
      *after = item.endOffset;
      return NO_ERROR;
    }
  }
  return result;
}

BrmResult DXmlContentTypesPart::InsertOverride(uint32_t at, const char* partName, const char* contentType,
                                               bool raw) {
  std::string entry = "<Override PartName=\"/";
  AppendXmlAttributeValue(&entry, partName);
  entry += "\" ContentType=\"";
  // A type copied out of the part is already escaped; escaping it again would turn an ampersand
  // entity into a doubly escaped one.
  if (raw) {
    entry += contentType;
  } else {
    AppendXmlAttributeValue(&entry, contentType);
  }
  entry += "\" />";
  // The buffer needs no null check here: both callers come through FindTypes, which fails without
  // one.
  BrmResult result = GetStreamBuffer()->SetPosition(0, at);
  if (result == NO_ERROR) result = InsertAndTrack(entry.data(), static_cast<uint32_t>(entry.size()));
  return result;
}

BrmResult DXmlContentTypesPart::CreateContentType(const char* partName, const char* contentType) {
  if (partName == nullptr || contentType == nullptr) return ssdmErrNULLPointer;
  uint32_t after = 0;
  const BrmResult result = FindTypes(&after);
  return result == NO_ERROR ? InsertOverride(after, partName, contentType, false) : result;
}

BrmResult DXmlContentTypesPart::DuplicateContentType(const char* sourcePartName, const char* newPartName) {
  if (sourcePartName == nullptr || newPartName == nullptr) return ssdmErrNULLPointer;
  uint32_t after = 0;
  BrmResult result = FindTypes(&after);
  // Entries carry a leading slash and callers pass names without it: ppt/a.xml is looked up as
  // /ppt/a.xml.
  const std::string wanted = std::string("/") + sourcePartName;
  DXMLTokenizerItem item{};
  while (result == NO_ERROR && NextItem(&tokenizer, &item, &result)) {
    if (item.type == xmlItemEndTag && std::strcmp(item.text, "Types") == 0) break;
    if (item.type != xmlItemEmptyElementTag || std::strcmp(item.text, "Override") != 0) continue;
    const char* name = AttributeValue(item, "PartName");
    const char* type = AttributeValue(item, "ContentType");
    if (name == nullptr || type == nullptr || wanted != name) continue;
    // The tokenizer's text lasts until its next item only.
    const std::string contentType(type);
    return InsertOverride(after, newPartName, contentType.c_str(), true);
  }
  return result;
}

BrmResult DXmlContentTypesPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lanternarium
