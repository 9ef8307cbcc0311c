/*
 * Parses relationship elements into a map sorted by id and answers lookups from that map, without
 * reading the XML again. A load, and an undo or redo that touched the part, run the same parse,
 * which refills the map and notes the byte offset where new elements go. Adding a relationship
 * depends on that offset: it picks a fresh id from the map, writes the element into the stream and
 * then stores the same id and target. The map owns its texts, so entries pass through one storing
 * routine that frees what it cannot keep.
 */
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"

#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace relationship_part {

// Byte order puts "rId10" before "rId2". Insertions and binary searches share this function,
// because a search relies on the order the entries were inserted under.
int CompareIds(const DXmlRelationshipPart::RelMap& a, const DXmlRelationshipPart::RelMap& b) {
  return std::strcmp(a.id, b.id);
}

char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The number after "rId" when the id is "rId" followed by digits only.
const char* RelationshipNumber(const char* id) {
  // "rId12" yields "12", while "rId", "rId7a" and "image1" yield null and take no part in choosing
  // the next number. The result points into id and lives no longer than it.
  if (std::strncmp(id, "rId", 3) != 0 || id[3] == '\0') return nullptr;
  for (const char* p = id + 3; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return nullptr;
  return id + 3;
}

char* Put(char* out, const char* text, size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

const char kElementStart[] = "<Relationship Id=\"rId";
const char kTypeAttribute[] = "\" Type=\"";
const char kTargetAttribute[] = "\" Target=\"";
const char kElementEnd[] = "\"/>";

}  // namespace relationship_part

DXmlRelationshipPart::~DXmlRelationshipPart() {
  FreeMap();
  std::free(basePath);
}

void DXmlRelationshipPart::FreeMap() {
  for (unsigned i = 0; i < map.GetCount(); ++i) {
    std::free(map[i].id);
    std::free(map[i].target);
  }
  map.Reset();
}

BrmResult DXmlRelationshipPart::Load(XmlDataLoadParams* params, const char* base, unsigned kind) {
  if (params == nullptr || base == nullptr) return generalErrInvalidParameter;
  if (basePath != nullptr) return generalErrInvalidParameter;  // loaded once
  // The copy also marks the part as loaded. It stays set when a later step fails, so this overload
  // turns down a second call even then.
  basePath = relationship_part::CopyText(base, std::strlen(base));
  if (basePath == nullptr) return wdmErrMemoryError;
  BrmResult result = DXmlDataObject::Load(params, kind);
  if (result == NO_ERROR) result = ParseRelationshipPart();
  return result;
}

BrmResult DXmlRelationshipPart::ParseRelationshipPart() {
  FreeMap();
  // Without a stream or a "Relationships" start tag the offset stays unset, and AddRelationship
  // answers generalErrNotInitialized.
  insertionPoint = kNoInsertionPoint;
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return NO_ERROR;
  BrmResult result = StartXmlReading(&tokenizer, buffer);
  bool inside = false;
  while (result == NO_ERROR) {
    DXMLTokenizerItem item{};
    bool end = false;
    result = NextXmlItem(&tokenizer, &item, &end);
    if (result != NO_ERROR || end) break;
    if (!inside) {
      inside = IsXmlTag(item, xmlItemStartTag, "Relationships");
      // Inserting at this offset puts the new bytes behind it, so it stays right and several
      // relationships can be added without another parse.
      if (inside) insertionPoint = item.endOffset;
      continue;
    }
    if (IsXmlTag(item, xmlItemEndTag, "Relationships")) break;
    // Written as an empty element as a rule; one with an end tag names its target all the same.
    if (!IsXmlTag(item, xmlItemEmptyElementTag, "Relationship") && !IsXmlTag(item, xmlItemStartTag, "Relationship"))
      continue;
    const DXMLTokenizerAttribute* id = FindXmlAttribute(item, "Id");
    const DXMLTokenizerAttribute* target = FindXmlAttribute(item, "Target");
    if (id != nullptr && target != nullptr)
      result = StoreRel({CopyXmlAttributeText(id->value, id->valueLength),
                         CopyXmlAttributeText(target->value, target->valueLength),
                         XmlAttributeValueIs(FindXmlAttribute(item, "TargetMode"), "External")});
  }
  return result;
}

BrmResult DXmlRelationshipPart::StoreRel(RelMap entry) {
  if (entry.id != nullptr && entry.target != nullptr && map.AddItem(entry, &relationship_part::CompareIds) == NO_ERROR)
    return NO_ERROR;
  // A missing copy and a failed insertion both end here, as free accepts null. The caller must not
  // use either pointer after the call.
  std::free(entry.id);
  std::free(entry.target);
  return wdmErrMemoryError;
}

BrmResult DXmlRelationshipPart::GetRelationshipPath(const char* id, char** path, bool withBase) const {
  if (id == nullptr || path == nullptr) return generalErrInvalidParameter;
  // The key borrows the caller's id for the comparison; RelMap has no destructor, so nothing is
  // freed with it.
  const RelMap key{const_cast<char*>(id), nullptr};
  unsigned index = 0;
  if (!map.BinarySearch(&relationship_part::CompareIds, key, &index)) return NO_ERROR;
  // "word/" and "media/image1.png" need 5 + 16 + 1 = 22 bytes; the second memcpy brings the
  // terminator along. The target mode is not looked at, so the caller decides through withBase
  // whether the folder belongs in front.
  const char* base = withBase && basePath != nullptr ? basePath : "";
  const size_t baseLength = std::strlen(base);
  const size_t targetLength = std::strlen(map[index].target);
  char* joined = static_cast<char*>(std::malloc(baseLength + targetLength + 1));
  if (joined == nullptr) return wdmErrMemoryError;
  std::memcpy(joined, base, baseLength);
  std::memcpy(joined + baseLength, map[index].target, targetLength + 1);
  *path = joined;
  return NO_ERROR;
}

bool DXmlRelationshipPart::IsExternal(const char* id) const {
  if (id == nullptr) return false;
  const RelMap key{const_cast<char*>(id), nullptr};
  unsigned index = 0;
  return map.BinarySearch(&relationship_part::CompareIds, key, &index) && map[index].external;
}

// One more than the largest number of an "rId<digits>" id, as decimal text; "1" when there is none.
BrmResult DXmlRelationshipPart::NextId(char** number) const {
  // With "rId3", "rId12" and "image1" largest ends as "12" and the result is "13". The whole map
  // is scanned, as the last entry in byte order need not hold the largest number.
  char* largest = nullptr;
  BrmResult result = NO_ERROR;
  for (unsigned i = 0; i < map.GetCount() && result == NO_ERROR; ++i) {
    const char* digits = relationship_part::RelationshipNumber(map[i].id);
    if (digits != nullptr) result = GetMaxIntegerId(digits, &largest);
  }
  // No number yet: incrementing an absent number gives "0", and once more "1".
  if (result == NO_ERROR && largest == nullptr) result = IncrementIntegerString(&largest);
  if (result == NO_ERROR) result = IncrementIntegerString(&largest);
  if (result != NO_ERROR) {
    std::free(largest);
    return result;
  }
  *number = largest;
  return NO_ERROR;
}

BrmResult DXmlRelationshipPart::AddRelationship(const char* type, const char* target) {
  if (type == nullptr || target == nullptr) return generalErrInvalidParameter;
  DStreamBuffer* buffer = GetStreamBuffer();
  if (insertionPoint == kNoInsertionPoint || buffer == nullptr) return generalErrNotInitialized;
  char* number = nullptr;
  BrmResult result = NextId(&number);
  if (result != NO_ERROR) return result;
  using namespace relationship_part;
  const size_t numberLength = std::strlen(number);
  // The fixed pieces take 21 + 8 + 10 + 3 = 42 bytes, so number "13" makes 44 plus the two escaped
  // texts. The sum must match the writes below; there is no terminator, since InsertData is given
  // the length.
  const size_t length = sizeof kElementStart - 1 + numberLength + sizeof kTypeAttribute - 1 + EscapedXmlLength(type) +
                        sizeof kTargetAttribute - 1 + EscapedXmlLength(target) + sizeof kElementEnd - 1;
  char* text = length <= UINT32_MAX ? static_cast<char*>(std::malloc(length)) : nullptr;
  char* id = static_cast<char*>(std::malloc(numberLength + 4));
  // A length beyond 32 bits leaves text null without an allocation and counts as a bad parameter,
  // not as lack of memory.
  if (text == nullptr || id == nullptr) result = length <= UINT32_MAX ? wdmErrMemoryError : generalErrInvalidParameter;
  if (result == NO_ERROR) {
    char* out = Put(text, kElementStart, sizeof kElementStart - 1);
    out = Put(out, number, numberLength);
    out = WriteEscapedXml(Put(out, kTypeAttribute, sizeof kTypeAttribute - 1), type);
    out = WriteEscapedXml(Put(out, kTargetAttribute, sizeof kTargetAttribute - 1), target);
    Put(out, kElementEnd, sizeof kElementEnd - 1);
    std::memcpy(id, "rId", 3);
    std::memcpy(id + 3, number, numberLength + 1);
    // A repair while the part loads: written straight into the part, not journalled.
    result = buffer->SetPosition(0, insertionPoint);
  }
  // The map is updated after the stream, so a failed insertion leaves no entry for an element that
  // was not written.
  if (result == NO_ERROR) result = buffer->InsertData(static_cast<uint32_t>(length), text);
  std::free(text);
  std::free(number);
  if (result != NO_ERROR) {
    std::free(id);
    return result;
  }
  // StoreRel owns id from here on. The target is kept unescaped, and external stays false to match
  // an element written without TargetMode.
  return StoreRel({id, relationship_part::CopyText(target, std::strlen(target))});
}

BrmResult DXmlRelationshipPart::Reread(bool changed) { return changed ? ParseRelationshipPart() : NO_ERROR; }

BrmResult DXmlRelationshipPart::Undo(bool* changed) {
  // The reread needs the answer even when the caller passes null for changed.
  bool touched = false;
  BrmResult result = DXmlDataObject::Undo(&touched);
  if (changed != nullptr) *changed = touched;
  return result != NO_ERROR ? result : Reread(touched);
}

BrmResult DXmlRelationshipPart::Redo(bool* changed) {
  bool touched = false;
  BrmResult result = DXmlDataObject::Redo(&touched);
  if (changed != nullptr) *changed = touched;
  return result != NO_ERROR ? result : Reread(touched);
}

BrmResult DXmlRelationshipPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lettrino
