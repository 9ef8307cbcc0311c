// Bookmarks in a story's XML: finding the start and end elements of a named bookmark, reading its
// identifier, adding, renaming and deleting it. Names and identifiers are written escaped as XML
// attribute text (quotes included), and names are compared in that escaped form, so that a name
// holding "&", "<" or a quote can neither break the part nor be missed.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "package/xml/DXMLGenerator.h"

namespace lettrino {

namespace story_bookmarks {

// Frees a heap text at the end of its scope.
struct HeapText {
  char* text = nullptr;
  uint32_t length = 0;
  ~HeapText() { std::free(text); }
};

// The value as written equals the escaped text; a value another writer escaped otherwise (an
// apostrophe as a reference, say) is compared decoded with the plain text.
bool AttributeEquals(const DXMLTokenizerItem& item, const char* name, const std::string& escaped,
                     const char* plain) {
  const DXMLTokenizerAttribute* attribute = FindXmlAttribute(item, name);
  if (attribute == nullptr) return false;
  if (attribute->valueLength == escaped.size() && std::memcmp(attribute->value, escaped.data(), escaped.size()) == 0)
    return true;
  if (plain == nullptr || std::memchr(attribute->value, '&', attribute->valueLength) == nullptr) return false;
  HeapText decoded;
  decoded.text = CopyXmlAttributeText(attribute->value, attribute->valueLength);
  return decoded.text != nullptr && std::strcmp(decoded.text, plain) == 0;
}

bool IsEmptyTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEmptyElementTag && XmlItemIs(item, name);
}

}  // namespace story_bookmarks

BrmResult DXmlDomainPart::EscapeAttributeText(const char* text, std::string* escaped) {
  if (text == nullptr || escaped == nullptr) return generalErrInvalidParameter;
  try {
    escaped->assign(EscapedXmlLength(text), '\0');
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  if (!escaped->empty()) WriteEscapedXml(&(*escaped)[0], text);
  return NO_ERROR;
}

// Reads the items of the gap before cp, up to and including the first that reaches the gap's end,
// and stops at the first empty element named element whose attribute equals value (escaped, or
// plain when given): *offset and
// *length give it, *id a heap copy of its w:id when asked. Not found leaves the outputs alone.
BrmResult DXmlDomainPart::FindMarkerInGap(uint32_t cp, const char* element, const char* attribute,
                                          const std::string& value, const char* plain, uint32_t* offset,
                                          uint32_t* length, char** id) {
  uint32_t from = 0, to = 0;
  BrmResult result = FloaterSearchRange(cp, &from, &to);
  if (result == NO_ERROR) result = Restart(from);
  if (result != NO_ERROR) return result;
  for (;;) {
    DXMLTokenizerItem item;
    result = ReadItem(&item);
    if (result != NO_ERROR) return result == xmlTokenizerEndOfInput ? NO_ERROR : result;
    if (story_bookmarks::IsEmptyTag(item, element) && story_bookmarks::AttributeEquals(item, attribute, value, plain)) {
      if (id != nullptr) {
        const DXMLTokenizerAttribute* identifier = FindXmlAttribute(item, "w:id");
        *id = nullptr;
        if (identifier != nullptr) {
          *id = static_cast<char*>(std::malloc(identifier->valueLength + 1));
          if (*id == nullptr) return kCopyFailed;
          std::memcpy(*id, identifier->value, identifier->valueLength);
          (*id)[identifier->valueLength] = '\0';
        }
      }
      if (offset != nullptr) *offset = from + item.startOffset;
      if (length != nullptr) *length = item.endOffset - item.startOffset;
      return NO_ERROR;
    }
    if (from + item.endOffset >= to) return NO_ERROR;
  }
}

BrmResult DXmlDomainPart::FindBookmarkFloaters(uint32_t start, uint32_t end, const char* name, uint32_t* startOffset,
                                               uint32_t* startLength, uint32_t* endOffset, uint32_t* endLength) {
  if (name == nullptr) return generalErrInvalidParameter;
  std::string escaped;
  BrmResult result = EscapeAttributeText(name, &escaped);
  story_bookmarks::HeapText id;
  uint32_t foundOffset = 0, foundLength = 0;
  if (result == NO_ERROR)
    result = FindMarkerInGap(start, "w:bookmarkStart", "w:name", escaped, name, &foundOffset, &foundLength, &id.text);
  if (result != NO_ERROR || foundLength == 0) return result;
  if (startOffset != nullptr) *startOffset = foundOffset;
  if (startLength != nullptr) *startLength = foundLength;
  if (id.text == nullptr) return NO_ERROR;
  return FindMarkerInGap(end, "w:bookmarkEnd", "w:id", id.text, nullptr, endOffset, endLength, nullptr);
}

BrmResult DXmlDomainPart::GetBookmarkID(uint32_t cp, const char* name, char** id) {
  if (name == nullptr || id == nullptr) return generalErrInvalidParameter;
  std::string escaped;
  BrmResult result = EscapeAttributeText(name, &escaped);
  if (result != NO_ERROR) return result;
  return FindMarkerInGap(cp, "w:bookmarkStart", "w:name", escaped, name, nullptr, nullptr, id);
}

BrmResult DXmlDomainPart::AddBookmark(uint32_t start, uint32_t end, const char* name, const char* id) {
  if (name == nullptr || id == nullptr || end < start) return generalErrInvalidParameter;
  std::string escapedName, escapedId;
  BrmResult result = EscapeAttributeText(name, &escapedName);
  if (result == NO_ERROR) result = EscapeAttributeText(id, &escapedId);
  if (result != NO_ERROR) return result;
  DXMLGenerator generator;
  story_bookmarks::HeapText startTag, endTag;
  result = generator.Initialize("w:bookmarkStart", 15, xmlItemEmptyElementTag);
  if (result == NO_ERROR)
    result = generator.AddOrUpdateAttribute("w:id", 4, escapedId.data(), static_cast<uint32_t>(escapedId.size()));
  if (result == NO_ERROR)
    result = generator.AddOrUpdateAttribute("w:name", 6, escapedName.data(), static_cast<uint32_t>(escapedName.size()));
  if (result == NO_ERROR) result = generator.GenerateXML(&startTag.text, &startTag.length);
  if (result == NO_ERROR) result = generator.Initialize("w:bookmarkEnd", 13, xmlItemEmptyElementTag);
  if (result == NO_ERROR)
    result = generator.AddOrUpdateAttribute("w:id", 4, escapedId.data(), static_cast<uint32_t>(escapedId.size()));
  if (result == NO_ERROR) result = generator.GenerateXML(&endTag.text, &endTag.length);
  // Both places are found before either element is written, so that a bookmark is written whole or
  // not at all. Finding the end's place may split a run after the start's place, which stays where it
  // is; the end element, written first, leaves the start's place alone too.
  uint32_t startAt = 0, endAt = 0;
  if (result == NO_ERROR) result = ValidFloaterOffset(start, &startAt);
  if (result == NO_ERROR && end != start && startAt != 0) result = ValidFloaterOffset(end, &endAt);
  if (result != NO_ERROR || startAt == 0 || (end != start && endAt == 0)) return result;
  if (end == start) endAt = startAt;
  result = InsertAndTrack(kAnyParagraph, endAt, endTag.text, endTag.length);
  if (result == NO_ERROR) result = InsertAndTrack(kAnyParagraph, startAt, startTag.text, startTag.length);
  return result;
}

BrmResult DXmlDomainPart::RenameBookmark(uint32_t start, uint32_t end, const char* oldName, const char* newName) {
  if (oldName == nullptr || newName == nullptr) return generalErrInvalidParameter;
  uint32_t offset = 0, length = 0;
  BrmResult result = FindBookmarkFloaters(start, end, oldName, &offset, &length, nullptr, nullptr);
  if (result != NO_ERROR || length == 0) return result;
  std::string escaped;
  DXMLTokenizerItem item;
  result = EscapeAttributeText(newName, &escaped);
  if (result == NO_ERROR) result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!story_bookmarks::IsEmptyTag(item, "w:bookmarkStart")) return wdmErrFilePositionError;
  DXMLGenerator generator;
  story_bookmarks::HeapText tag;
  result = generator.Initialize(&item);
  if (result == NO_ERROR)
    result = generator.AddOrUpdateAttribute("w:name", 6, escaped.data(), static_cast<uint32_t>(escaped.size()));
  if (result == NO_ERROR) result = generator.GenerateXML(&tag.text, &tag.length);
  if (result == NO_ERROR) result = InsertAndTrack(kAnyParagraph, offset, tag.text, tag.length);
  if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, offset + tag.length, length);
  return result;
}

BrmResult DXmlDomainPart::DeleteBookmark(uint32_t start, uint32_t end, const char* name) {
  uint32_t startOffset = 0, startLength = 0, endOffset = 0, endLength = 0;
  BrmResult result = FindBookmarkFloaters(start, end, name, &startOffset, &startLength, &endOffset, &endLength);
  if (result != NO_ERROR || startOffset == 0 || startLength == 0 || endOffset == 0 || endLength == 0) return result;
  const bool endFirst = endOffset > startOffset;
  result = endFirst ? RemoveAndTrack(kAnyParagraph, endOffset, endLength) : RemoveAndTrack(kAnyParagraph, startOffset, startLength);
  if (result != NO_ERROR) return result;
  return endFirst ? RemoveAndTrack(kAnyParagraph, startOffset, startLength) : RemoveAndTrack(kAnyParagraph, endOffset, endLength);
}

}  // namespace lettrino
