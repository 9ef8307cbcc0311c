// The range markers (empty start and end elements of bookmarks, comment ranges and the like) in a
// byte range of a story part.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "package/xml/DXMLGenerator.h"

namespace lettrino {

namespace range_markers {

// One recognised marker element: a start and its end share a kind, and start is 1 for the opening
// element and 0 for the closing one.
struct MarkerName {
  const char* name;
  uint32_t kind;
  uint32_t start;
};

// Kind 1 is also tested by number in HandleFloatersAfterInsert, which puts bookmark starts before
// new text, so renumbering here changes where markers land.
const MarkerName kMarkers[] = {{"w:bookmarkStart", 1, 1},
                               {"w:bookmarkEnd", 1, 0},
                               {"w:commentRangeStart", 2, 1},
                               {"w:commentRangeEnd", 2, 0},
                               {"w:moveFromRangeStart", 3, 1},
                               {"w:moveFromRangeEnd", 3, 0},
                               {"w:moveToRangeStart", 4, 1},
                               {"w:moveToRangeEnd", 4, 0},
                               {"w:permStart", 5, 1},
                               {"w:permEnd", 5, 0},
                               {"w:customXmlDeleteRangeStart", 6, 1},
                               {"w:customXmlDeleteRangeEnd", 6, 0},
                               {"w:customXmlInsRangeStart", 7, 1},
                               {"w:customXmlInsRangeEnd", 7, 0},
                               {"w:customXmlMoveFromRangeStart", 8, 1},
                               {"w:customXmlMoveFromRangeEnd", 8, 0},
                               {"w:customXmlMoveToRangeStart", 9, 1},
                               {"w:customXmlMoveToRangeEnd", 9, 0}};

// Only the empty-element form counts; a marker written as separate start and end tags gives null
// and is passed over.
const MarkerName* MarkerOf(const DXMLTokenizerItem& item) {
  if (item.type != xmlItemEmptyElementTag) return nullptr;
  for (const MarkerName& marker : kMarkers)
    if (XmlItemIs(item, marker.name)) return &marker;
  return nullptr;
}

}  // namespace range_markers

using namespace range_markers;

// Clears the pointers so that a second call does no harm; the list item itself remains for the
// caller to delete.
void FreeFloater(DXmlFloaterElement* floater) {
  std::free(floater->identifier);
  std::free(floater->tag);
  floater->identifier = nullptr;
  floater->tag = nullptr;
}

// Reset drops the items without freeing their strings, so those go first. The list can then be
// filled again.
void FreeFloaters(DVector<DXmlFloaterElement>* floaters) {
  if (floaters == nullptr) return;
  for (unsigned i = 0; i < floaters->GetCount(); ++i) FreeFloater(&(*floaters)[i]);
  floaters->Reset();
}

// Appends to what the list already holds, so successive scans build on each other. With collectAll
// false, a marker cancels a listed one of the same kind and w:id: with bookmarkStart 5 listed,
// reading bookmarkEnd 5 removes the start and adds nothing, so neither is written back. On
// failure, markers gathered so far stay in the list for the caller to free.
BrmResult DXmlDomainPart::ScanForFloaters(uint32_t first, uint32_t end, DVector<DXmlFloaterElement>* floaters,
                                          bool collectAll) {
  if (floaters == nullptr || end < first) return generalErrInvalidParameter;
  BrmResult result = Restart(first);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result == xmlTokenizerEndOfInput ? NO_ERROR : result;
    // Item offsets count from first. The 64-bit sum cannot wrap, and a marker ending exactly at
    // end is still taken.
    if (static_cast<uint64_t>(first) + item.endOffset > end) return NO_ERROR;
    const MarkerName* marker = MarkerOf(item);
    if (marker == nullptr) continue;
    const DXMLTokenizerAttribute* id = FindXmlAttribute(item, "w:id");
    if (id == nullptr || id->value == nullptr) continue;
    if (!collectAll) {
      bool paired = false;
      for (unsigned i = 0; i < floaters->GetCount(); ++i) {
        DXmlFloaterElement& other = (*floaters)[i];
        // Lengths are compared before bytes, so identifier 1 does not match 12.
        if (other.kind == marker->kind && other.identifier != nullptr &&
            std::strlen(other.identifier) == id->valueLength &&
            std::memcmp(other.identifier, id->value, id->valueLength) == 0) {
          FreeFloater(&other);
          result = floaters->DeleteItem(i);
          paired = true;
          break;
        }
      }
      if (result != NO_ERROR) return result;
      if (paired) continue;
    }
    DXmlFloaterElement floater;
    floater.kind = marker->kind;
    floater.start = marker->start;
    // An absolute part offset, good only until bytes before it change; callers therefore remove
    // markers from the last back.
    floater.byteOffset = first + item.startOffset;
    floater.byteLength = item.endOffset - item.startOffset;
    floater.identifier = static_cast<char*>(std::malloc(id->valueLength + 1));
    if (floater.identifier == nullptr) return kCopyFailed;
    std::memcpy(floater.identifier, id->value, id->valueLength);
    floater.identifier[id->valueLength] = '\0';
    // The tag is kept as its own text so that it can be inserted again after the original bytes
    // are removed.
    DXMLGenerator generator;
    if (generator.Initialize(&item) != 0) result = wdmErrMemoryError;
    if (result == NO_ERROR && generator.GenerateXML(xmlItemEmptyElementTag, &floater.tag, &floater.tagLength) != 0)
      result = wdmErrMemoryError;
    // Once added, the strings belong to the list; until then a failure must free them here.
    if (result == NO_ERROR) result = floaters->AddItem(floater);
    if (result != NO_ERROR) {
      FreeFloater(&floater);
      return result;
    }
  }
}

}  // namespace lettrino
