// The view-properties part: the outline view's collapsed slides.
#include "lanternarium-engine/pptx/parts/DXmlViewPropsPart.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"

namespace lanternarium {

namespace view_props {

// Compares the whole tag name, prefix included, so a part that binds the namespace to a prefix
// other than "p" matches nothing here.
bool IsTag(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && std::strcmp(item.text, name) == 0;
}

}  // namespace view_props

using view_props::IsTag;

BrmResult DXmlViewPropsPart::Load(XmlDataLoadParams* params, DXmlRelationshipPart* rels,
                                  DXmlPresentationPart* presentationPart) {
  // Both pointers are set before the base load, because ParseViewProps and later RemoveSlideEntry
  // calls run on this object's state; neither is freed here.
  relationships = rels;
  presentation = presentationPart;
  const BrmResult result = DXmlDataObject::Load(params);
  return result != NO_ERROR ? result : ParseViewProps();
}

// Works in two stages. Up to the p:viewPr start tag, running out of input or a read failure counts
// as "no slide list" and gives NO_ERROR. After that tag the part must be readable up to the
// matching end tag, otherwise a code is returned.
BrmResult DXmlViewPropsPart::ParseViewProps() {
  slideListOffset = kNone;
  if (GetStreamBuffer() == nullptr || RestartTokenizer(&tokenizer, GetStreamBuffer()) != NO_ERROR) return NO_ERROR;
  DXMLTokenizerItem item{};
  BrmResult result = NO_ERROR;
  bool inside = false;
  while (!inside) {
    if (!NextItem(&tokenizer, &item, &result)) return NO_ERROR;
    inside = IsTag(item, xmlItemStartTag, "p:viewPr");
  }
  bool outline = false;
  for (;;) {
    // NextItem reports the end of input as NO_ERROR, so that case is turned into a failure here:
    // the root element was opened but never closed.
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (!outline && IsTag(item, xmlItemEndTag, "p:viewPr")) return NO_ERROR;
    if (outline && IsTag(item, xmlItemEndTag, "p:outlineViewPr")) {
      outline = false;
      continue;
    }
    if (item.type != xmlItemStartTag) continue;
    if (!outline && std::strcmp(item.text, "p:outlineViewPr") == 0) {
      outline = true;
      continue;
    }
    if (outline && std::strcmp(item.text, "p:sldLst") == 0) {
      // The tokenizer was restarted at 0, so this is a stream offset. An empty-element p:sldLst is
      // not a start tag and leaves kNone, as there is nothing in it to remove.
      slideListOffset = item.startOffset;
      continue;
    }
    // Other children of the root are stepped over whole, while those inside p:outlineViewPr are
    // walked into, which is how the nested p:sldLst is reached.
    if (!outline) result = TokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
    if (result != NO_ERROR) return result;
  }
}

// Matches by part path, not by relationship id: the slide's path comes from the presentation part,
// each entry's from this part's relationships. The slide must therefore still be in the
// presentation's list when this is called.
BrmResult DXmlViewPropsPart::RemoveSlideEntry(uint32_t slideIndex) {
  if (slideListOffset == kNone) return NO_ERROR;
  if (presentation == nullptr || relationships == nullptr) return ssdmErrNULLPointer;
  uint32_t id = 0;
  BrmResult result = presentation->SlideIndexToId(slideIndex, &id);
  char* slidePath = nullptr;
  if (result == NO_ERROR) result = presentation->GetSlidePath(id, &slidePath);
  if (result != NO_ERROR) return result;
  DStreamBuffer* buffer = GetStreamBuffer();
  const uint32_t base = slideListOffset;
  result = buffer->SetPosition(0, base);
  if (result == NO_ERROR) result = TokenizerResult(tokenizer.Reset(StreamBufferXMLCallback, buffer));
  DXMLTokenizerItem item{};
  // Reads past the p:sldLst start tag itself; otherwise the loop below would take it for a child
  // and skip the whole list.
  if (result == NO_ERROR) NextItem(&tokenizer, &item, &result);
  while (result == NO_ERROR && NextItem(&tokenizer, &item, &result)) {
    if (IsTag(item, xmlItemEndTag, "p:sldLst")) break;
    if (item.type == xmlItemStartTag) {
      result = TokenizerResult(tokenizer.SkipElement(nullptr, nullptr));
      continue;
    }
    if (!IsTag(item, xmlItemEmptyElementTag, "p:sld")) continue;
    char* path = nullptr;
    result = relationships->GetRelationshipPath(AttributeValue(item, "r:id"), &path, true);
    const bool same = path != nullptr && std::strcmp(path, slidePath) == 0;
    std::free(path);
    if (result != NO_ERROR || !same) continue;
    // The tokenizer was reset at base, so item offsets count from there. With base 400 and an item
    // at 60 to 85, 25 bytes go from stream offset 460.
    const uint32_t start = base + item.startOffset;
    const uint32_t length = item.endOffset - item.startOffset;
    result = buffer->SetPosition(0, start);
    if (result == NO_ERROR) result = RemoveAndTrack(length);
    if (result == NO_ERROR) result = UpdateCachedOffsets(start, -static_cast<int32_t>(length));
    // The bytes under the tokenizer have changed, so the scan stops at the first match.
    break;
  }
  std::free(slidePath);
  return result;
}

BrmResult DXmlViewPropsPart::UpdateCachedOffsets(uint32_t position, int32_t delta) {
  // kNone is a large number that would pass the comparison, so it is tested first. An edit at the
  // list's own offset or behind it leaves the offset alone; a removal of 25 bytes before a list at
  // 500 gives 475.
  if (slideListOffset != kNone && slideListOffset > position)
    slideListOffset = static_cast<uint32_t>(slideListOffset + delta);
  return NO_ERROR;
}

BrmResult DXmlViewPropsPart::Flush() {
  DStreamBuffer* buffer = GetStreamBuffer();
  return buffer != nullptr ? buffer->Flush() : NO_ERROR;
}

}  // namespace lanternarium
