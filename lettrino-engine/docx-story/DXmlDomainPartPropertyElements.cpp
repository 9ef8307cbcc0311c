// Reading a property element's children and replacing its content: the steps every in-place
// property writer of a story part shares.
#include <cstdlib>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/DXMLGenerator.h"

namespace lettrino {

namespace property_elements {

// The next item; the end of the part inside an element is a damaged part.
BrmResult NextElementItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item) {
  bool end = false;
  BrmResult result = NextXmlItem(tokenizer, item, &end);
  if (result == NO_ERROR && end) result = wdmErrFilePositionError;
  return result;
}

}  // namespace property_elements

using namespace property_elements;

// Lists the direct children of the element called name that starts at offset. Restart makes the
// tokenizer count from offset, so offset is added to each position it reports to get a position in
// the part. Another tag at offset, or the element written as an empty tag, gives NO_ERROR with
// found false; contentStart and contentEnd are then not set.
BrmResult DXmlDomainPart::ReadPropertyChildren(uint32_t offset, const char* name, std::vector<PropertyChild>* children,
                                               uint32_t* contentStart, uint32_t* contentEnd, bool* found) {
  *found = false;
  children->clear();
  DXMLTokenizerItem item;
  BrmResult result = Restart(offset);
  if (result == NO_ERROR) result = NextElementItem(&tokenizer, &item);
  if (result != NO_ERROR || !IsXmlTag(item, xmlItemStartTag, name)) return result;
  const int32_t depth = item.depth;
  *contentStart = offset + item.endOffset;
  for (;;) {
    result = NextElementItem(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    // A child with content is skipped whole further down, so the first end tag at this depth or
    // above is the one that closes the element itself.
    if (item.type == xmlItemEndTag && item.depth <= depth) break;
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    PropertyChild child;
    child.start = offset + item.startOffset;
    child.tagEnd = offset + item.endOffset;
    // An empty-element child ends with its own tag; SkipElement moves the end further only for a
    // child with content.
    child.end = child.tagEnd;
    child.empty = item.type == xmlItemEmptyElementTag;
    child.name.assign(item.text, item.length);
    if (!child.empty) {
      unsigned skippedStart = 0, skippedEnd = 0;
      result = XmlTokenizerResult(tokenizer.SkipElement(&skippedStart, &skippedEnd));
      if (result != NO_ERROR) return result;
      if (skippedEnd < item.endOffset) return wdmErrFilePositionError;
      child.end = offset + skippedEnd;
    }
    children->push_back(std::move(child));
  }
  if (!IsXmlTag(item, xmlItemEndTag, name)) return wdmErrFilePositionError;
  *contentEnd = offset + item.startOffset;
  *found = true;
  return NO_ERROR;
}

// Loads just the child's tag into the generator. The content stays in the part, and
// AppendEditedChild copies it from there.
BrmResult DXmlDomainPart::LoadPropertyChild(const PropertyChild& child, DXMLGenerator* tag) {
  DXMLTokenizerItem item;
  BrmResult result = Restart(child.start);
  if (result == NO_ERROR) result = NextElementItem(&tokenizer, &item);
  if (result == NO_ERROR && item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag)
    result = wdmErrFilePositionError;
  if (result == NO_ERROR) result = GeneratorResultCode(tag->Initialize(&item));
  return result;
}

// Appends the part's bytes [start, end) to a buffer that the caller owns and frees. An empty or
// reversed range adds nothing and succeeds.
BrmResult DXmlDomainPart::CopyPartBytes(uint32_t start, uint32_t end, char** buffer, uint32_t* length) {
  DStreamBuffer* stream = GetStreamBuffer();
  if (stream == nullptr) return generalErrInvalidParameter;
  if (end <= start) return NO_ERROR;
  const uint32_t count = end - start;
  char* bytes = static_cast<char*>(malloc(count));
  if (bytes == nullptr) return wdmErrMemoryError;
  unsigned got = count;
  BrmResult result = stream->SetPosition(0, start);
  if (result == NO_ERROR) result = stream->ReadData(bytes, &got);
  // A short read leaves the rest of bytes unset, so it has to fail before the append.
  if (result == NO_ERROR && got != count) result = wdmErrFilePositionError;
  if (result == NO_ERROR) result = AppendXmlBytes(buffer, length, bytes, count);
  free(bytes);
  return result;
}

// Writes the changed tag, then copies the stored bytes from tagEnd to end, which are the content
// and the end tag. For an empty-element child the two are equal, so the tag is all that is
// written.
BrmResult DXmlDomainPart::AppendEditedChild(const PropertyChild& child, const DXMLGenerator& tag, char** buffer,
                                            uint32_t* length) {
  const DXMLTokenizerItemType type = child.empty ? xmlItemEmptyElementTag : xmlItemStartTag;
  char* text = nullptr;
  uint32_t size = 0;
  BrmResult result = GeneratorResultCode(tag.GenerateXML(type, &text, &size));
  if (result == NO_ERROR) result = AppendXmlBytes(buffer, length, text, size);
  free(text);
  if (result == NO_ERROR) result = CopyPartBytes(child.tagEnd, child.end, buffer, length);
  return result;
}

// Removing first lets the new bytes go in at the same start. With end equal to start this is a
// plain insertion, with length 0 a plain removal.
BrmResult DXmlDomainPart::ReplacePartBytes(uint32_t start, uint32_t end, const char* bytes, uint32_t length) {
  BrmResult result = end > start ? RemoveAndTrack(kAnyParagraph, start, end - start) : NO_ERROR;
  if (result == NO_ERROR && length > 0) result = InsertAndTrack(kAnyParagraph, start, bytes, length);
  return result;
}

// Rebuilds the content of element as the style reference plus the children named in kept; other
// children and the text between them are dropped. With styleElement w:rStyle, kept w:b and the id
// A1, the content <w:b/><w:i/> becomes <w:rStyle w:val="A1"/><w:b/>.
BrmResult DXmlDomainPart::ApplyStyleToProperties(uint32_t offset, const char* element, const char* styleElement,
                                                 std::initializer_list<const char*> kept,
                                                 const std::function<BrmResult(std::string*)>& styleId) {
  std::vector<PropertyChild> children;
  uint32_t start = 0, end = 0;
  bool found = false;
  BrmResult result = ReadPropertyChildren(offset, element, &children, &start, &end, &found);
  if (result != NO_ERROR || !found) return result;
  std::string id;
  // The id is asked for only after the element was found, so styleId is not called when there is
  // nothing to change.
  result = styleId(&id);
  if (result != NO_ERROR) return result;
  char* buffer = nullptr;
  uint32_t length = 0;
  // A new style reference comes first, where the element's order has it.
  bool styled = false;
  for (const PropertyChild& child : children) styled = styled || child.name == styleElement;
  if (!styled) {
    const std::string name(styleElement);
    result = AppendXmlText(&buffer, &length, id.empty() ? "<" + name + "/>" : "<" + name + " w:val=\"" + id + "\"/>");
  }
  for (const PropertyChild& child : children) {
    if (result != NO_ERROR) break;
    bool keep = false;
    for (const char* name : kept) keep = keep || child.name == name;
    // This test comes first, so a style element that is also named in kept is copied unchanged.
    if (keep) {
      result = CopyPartBytes(child.start, child.end, &buffer, &length);
    } else if (child.name == styleElement) {
      DXMLGenerator tag;
      result = LoadPropertyChild(child, &tag);
      // With an empty id an existing reference keeps the attributes it has.
      if (result == NO_ERROR && !id.empty()) result = GeneratorResultCode(SetAttributeValue(&tag, "w:val", id));
      if (result == NO_ERROR) result = AppendEditedChild(child, tag, &buffer, &length);
    }
  }
  // The children's offsets describe the part before any change, so the new content is gathered
  // completely before the first byte is replaced.
  if (result == NO_ERROR) result = ReplacePartBytes(start, end, buffer, length);
  free(buffer);
  return result;
}

}  // namespace lettrino
