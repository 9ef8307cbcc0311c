/*
 * Reads a relationship part's text into a table sorted by id and answers lookups from that table,
 * not from the text. Targets stay as written and are turned into full part names, usually from the
 * base path, at each lookup. A new relationship goes into the text first and then into the table,
 * which keeps the two in step. Undo and redo change the text and then rebuild the whole table from
 * it. Loading comes first, because parsing also sets the place and the starting number for new
 * relationships.
 */
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"
#include "lanternarium-engine/pptx/parts/XmlAttributeValue.h"
#include "package/stream/DStreamBuffer.h"

namespace lanternarium {

namespace {

// A relationship of a type not listed here is stored with a null type: it can be found by id or by
// part, but not by type. A new lookup by type needs its type added here.
constexpr const char* kSearchableTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/themeOverride",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/viewProps",
};

char* Copy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

void FreeRel(DXmlRelationshipPart::RelMap* rel) {
  std::free(rel->id);
  std::free(rel->target);
  std::free(rel->type);
}

}  // namespace

DXmlRelationshipPart::~DXmlRelationshipPart() {
  ClearRels();
  std::free(basePath);
}

BrmResult DXmlRelationshipPart::Load(XmlDataLoadParams* params, const char* base) {
  // The old base path is freed before the new one is copied, so base must not be the pointer that
  // GetBasePath returned.
  std::free(basePath);
  basePath = Copy(base != nullptr ? base : "");
  if (basePath == nullptr) return ssdmErrMemoryError;
  BrmResult result = DXmlDataObject::Load(params);
  if (result == NO_ERROR) result = ParseRelationshipPart();
  return result;
}

bool DXmlRelationshipPart::IsTypeSearchable(const char* type) {
  if (type == nullptr) return false;
  for (const char* searchable : kSearchableTypes)
    if (std::strcmp(type, searchable) == 0) return true;
  return false;
}

void DXmlRelationshipPart::ClearRels() {
  for (unsigned k = 0; k < rels.GetCount(); ++k) FreeRel(&rels[k]);
  rels.Clear();
  insertionPoint = kNoInsertionPoint;
  idCounter = 0;
}

BrmResult DXmlRelationshipPart::StoreRel(const char* id, const char* target, const char* type) {
  if (id == nullptr || target == nullptr) return ssdmErrNULLPointer;
  RelMap rel{Copy(id), Copy(target), IsTypeSearchable(type) ? Copy(type) : nullptr};
  // A null type is normal for a type that is not searchable, so it counts as a failed copy only
  // when the type is searchable.
  if (rel.id == nullptr || rel.target == nullptr || (IsTypeSearchable(type) && rel.type == nullptr)) {
    FreeRel(&rel);
    return ssdmErrMemoryError;
  }
  // FindId needs this byte order. With rId1 and rId2 held, rId10 goes between them. An equal id
  // goes after those already there.
  unsigned at = 0;
  while (at < rels.GetCount() && std::strcmp(rels[at].id, id) <= 0) ++at;
  const BrmResult result = rels.InsertItem(at, rel);
  if (result != NO_ERROR) FreeRel(&rel);
  return result;
}

// Adds to the table without emptying it, so a second read must be preceded by ClearRels, as in
// Rebuild.
BrmResult DXmlRelationshipPart::ParseRelationshipPart() {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return NO_ERROR;
  BrmResult result = RestartTokenizer(&tokenizer, buffer);
  bool inside = false;
  DXMLTokenizerItem item{};
  while (result == NO_ERROR && NextItem(&tokenizer, &item, &result)) {
    if (!inside) {
      inside = item.type == xmlItemStartTag && std::strcmp(item.text, "Relationships") == 0;
      continue;
    }
    if (item.type == xmlItemEndTag && std::strcmp(item.text, "Relationships") == 0) break;
    if (item.type != xmlItemEmptyElementTag || std::strcmp(item.text, "Relationship") != 0 || item.attributeCount == 0)
      continue;
    const char* id = AttributeValue(item, "Id");
    const char* target = AttributeValue(item, "Target");
    if (id == nullptr || target == nullptr) continue;
    result = StoreRel(id, target, AttributeValue(item, "Type"));
    insertionPoint = item.endOffset;
    // This counts relationships and does not track the highest number in use, so
    // CreateRelationship must still test each id it forms.
    idCounter += 1;
  }
  return result;
}

// A binary search over the half-open range from low to high. With rId1, rId10, rId2, rId3 and a
// search for rId10, middle is 2 and rId2 is greater, so high becomes 2; middle is then 1, the
// match.
unsigned DXmlRelationshipPart::FindId(const char* id) const {
  unsigned low = 0;
  unsigned high = rels.GetCount();
  while (low < high) {
    const unsigned middle = low + (high - low) / 2;
    const int order = std::strcmp(rels[middle].id, id);
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return rels.GetCount();
}

BrmResult DXmlRelationshipPart::GetRelationshipPath(const char* id, char** path, bool useBase) const {
  if (id == nullptr || path == nullptr) return ssdmErrNULLPointer;
  const unsigned at = FindId(id);
  if (at == rels.GetCount()) return NO_ERROR;
  return GetFullRelationshipPath(useBase ? basePath : nullptr, rels[at].target, path);
}

BrmResult DXmlRelationshipPart::GetRelationshipPathByType(const char* type, char** path, bool useBase) const {
  if (type == nullptr || path == nullptr) return ssdmErrNULLPointer;
  // The first match is the first in id order, which may differ from the order in the part.
  for (unsigned k = 0; k < rels.GetCount(); ++k)
    if (rels[k].type != nullptr && std::strcmp(rels[k].type, type) == 0)
      return GetFullRelationshipPath(useBase ? basePath : nullptr, rels[k].target, path);
  return ssdmErrXmlRelationshipNotFound;
}

// Targets are resolved whole: "slide3.xml" names ppt/slides/slide3.xml, never ppt/slides/myslide3.xml.
BrmResult DXmlRelationshipPart::GetRelationshipIdByPath(const char* partName, const char** id) const {
  if (partName == nullptr || id == nullptr) return ssdmErrNULLPointer;
  for (unsigned k = 0; k < rels.GetCount(); ++k) {
    char* full = nullptr;
    const BrmResult result = GetFullRelationshipPath(basePath, rels[k].target, &full);
    // A target that cannot be resolved ends the search, even if a later one would match.
    if (result != NO_ERROR) return result;
    const bool same = std::strcmp(full, partName) == 0;
    std::free(full);
    if (same) {
      *id = rels[k].id;
      return NO_ERROR;
    }
  }
  return ssdmErrXmlRelationshipNotFound;
}

BrmResult DXmlRelationshipPart::CreateRelationship(const char* targetPartName, const char* type, char** id) {
  if (targetPartName == nullptr || type == nullptr) return ssdmErrNULLPointer;
  if (id != nullptr) *id = nullptr;
  char* relative = nullptr;
  BrmResult result = GetRelativePath(GetBasePath(), targetPartName, &relative);
  if (result != NO_ERROR) return result;
  std::string written;
  AppendXmlAttributeValue(&written, relative);
  std::free(relative);
  std::string newId;
  // With rId1 to rId3 parsed the counter is 3: rId3 is taken, so the new id is rId4 and the
  // counter ends at 5.
  do {
    newId = "rId" + std::to_string(idCounter);
    idCounter += 1;
  } while (rels.GetCount() > 0 && FindId(newId.c_str()) != rels.GetCount());
  std::string element = "<Relationship Id=\"" + newId + "\" Type=\"";
  AppendXmlAttributeValue(&element, type);
  element += "\" Target=\"" + written + "\" />";
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return ssdmErrNULLPointer;
  // The insertion point does not move after an insertion, so a second new element lands in front
  // of the first, still right behind the last one parsed.
  result = buffer->SetPosition(0, insertionPoint);
  if (result == NO_ERROR) result = InsertAndTrack(element.data(), static_cast<uint32_t>(element.size()));
  // The table follows only after the text was written, so a failed insertion leaves no entry
  // behind. The escaped target is stored, the same form that stands in the text.
  if (result == NO_ERROR) result = StoreRel(newId.c_str(), written.c_str(), type);
  if (result == NO_ERROR && id != nullptr) {
    *id = Copy(newId.c_str());
    if (*id == nullptr) result = ssdmErrMemoryError;
  }
  return result;
}

BrmResult DXmlRelationshipPart::Rebuild(BrmResult replayed, bool changed, bool* reported) {
  if (reported != nullptr) *reported = changed;
  if (replayed != NO_ERROR || !changed) return replayed;
  // This frees the id strings, so a pointer from GetRelationshipIdByPath does not outlive an undo
  // or redo that changed the part.
  ClearRels();
  return ParseRelationshipPart();
}

BrmResult DXmlRelationshipPart::Undo(bool* changed) {
  bool local = false;
  const BrmResult result = DXmlDataObject::Undo(&local);
  return Rebuild(result, local, changed);
}

BrmResult DXmlRelationshipPart::Redo(bool* changed) {
  bool local = false;
  const BrmResult result = DXmlDataObject::Redo(&local);
  return Rebuild(result, local, changed);
}

BrmResult DXmlRelationshipPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lanternarium
