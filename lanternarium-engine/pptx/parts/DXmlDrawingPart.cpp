// The VML drawing part: shapes searched by id for the picture of an OLE object.
#include "lanternarium-engine/pptx/parts/DXmlDrawingPart.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {

namespace vml_drawing {

// The type is compared first, so the name decides only among items of the wanted kind.
bool Named(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && std::strcmp(item.text, name) == 0;
}

}  // namespace vml_drawing

using vml_drawing::Named;

// The relationship part is kept as a plain pointer and used during later searches, so it must
// still be alive then.
BrmResult DXmlDrawingPart::Load(XmlDataLoadParams* params, DXmlRelationshipPart* rels) {
  relationships = rels;
  return DXmlDataObject::Load(params);
}

// Only direct children of the root are candidates; a shape nested in another element is skipped
// with it. No match is a success that leaves *picturePath as it was.
BrmResult DXmlDrawingPart::FindShapeImage(const char* shapeId, char** picturePath) {
  if (shapeId == nullptr || picturePath == nullptr) return ssdmErrNULLPointer;
  if (GetStreamBuffer() == nullptr) return ssdmErrNULLPointer;
  BrmResult result = RestartTokenizer(&tokenizer, GetStreamBuffer());
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  // The root: the first start tag, past any declaration, comment or blank.
  do {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
  } while (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag);
  // An empty root has no shapes, and no end tag to wait for.
  if (item.type == xmlItemEmptyElementTag) return NO_ERROR;
  const int32_t rootDepth = item.depth;
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    // Children are consumed whole below, so this end tag closes the root; input that stops before
    // it is an error.
    if (item.type == xmlItemEndTag && item.depth <= rootDepth) return NO_ERROR;
    if (item.type != xmlItemStartTag) continue;
    const char* id = AttributeValue(item, "id");
    // The search goes on after a match, so with a repeated id the last picture found wins.
    if (Named(item, xmlItemStartTag, "v:shape") && id != nullptr && std::strcmp(id, shapeId) == 0) {
      result = ReadShape(picturePath);
    } else {
      result = TokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
    }
    if (result != NO_ERROR) return result;
  }
}

// Inside a matching shape, to its end: every empty v:imagedata names its picture by o:relid.
BrmResult DXmlDrawingPart::ReadShape(char** picturePath) {
  // Nested elements with content are skipped whole, so the first v:shape end tag met is this
  // shape's own.
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  for (;;) {
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (Named(item, xmlItemEndTag, "v:shape")) return NO_ERROR;
    if (item.type == xmlItemStartTag) {
      result = TokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
      if (result != NO_ERROR) return result;
      continue;
    }
    if (!Named(item, xmlItemEmptyElementTag, "v:imagedata")) continue;
    const char* relationshipId = AttributeValue(item, "o:relid");
    if (relationshipId == nullptr) continue;
    if (relationships == nullptr) return ssdmErrXmlRelationshipNotFound;
    char* path = nullptr;
    result = relationships->GetRelationshipPath(relationshipId, &path, true);
    if (result != NO_ERROR) return result;
    if (path == nullptr) continue;
    // The path found earlier is freed before being replaced, so the caller must pass in null or a
    // malloc'd string, and frees the final one with std::free.
    std::free(*picturePath);
    *picturePath = path;
  }
}

}  // namespace lanternarium
