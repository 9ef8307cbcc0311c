/*
 * Collects the chain of XML elements around one wanted character while its paragraph is scanned.
 * Initialize sets the target and the paragraph's first position; HandleParsedItem then keeps one
 * record per nesting level, indexed by depth, while HandleChar counts characters until the target
 * is reached. From then on start tags add no records, but end tags still fill in the ends of open
 * ones. GetCharInfo and the two Keep methods read or trim the result, so they belong after the
 * scan.
 */
#include "lettrino-engine/docx-story/DXmlElementStack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"

namespace lettrino {

namespace element_stack {

// Names outside the table still get a kind, kOther, because HandleParsedItem stores a record for
// each nesting level, whatever the element is.
uint32_t KindOf(const DXMLTokenizerItem& item) {
  static const struct {
    const char* name;
    uint32_t kind;
  } kKinds[] = {{"w:p", DXmlElement::kParagraph},   {"w:r", DXmlElement::kRun},
                {"w:t", DXmlElement::kText},        {"w:ins", DXmlElement::kInsertion},
                {"w:del", DXmlElement::kDeletion},  {"w:delText", DXmlElement::kDeletedText},
                {"w:smartTag", DXmlElement::kSmartTag}};
  for (const auto& k : kKinds)
    if (XmlItemIs(item, k.name)) return k.kind;
  return DXmlElement::kOther;
}

bool Preserves(const DXMLTokenizerItem& item) {
  if (!XmlItemIs(item, "w:t") && !XmlItemIs(item, "w:instrText") && !XmlItemIs(item, "w:delText") &&
      !XmlItemIs(item, "w:delInstrText"))
    return false;
  const DXMLTokenizerAttribute* space = FindXmlAttribute(item, "xml:space");
  // The length test comes first so that memcmp reads only bytes the value has; "default", with
  // seven, fails here.
  return space != nullptr && space->valueLength == 8 && std::memcmp(space->value, "preserve", 8) == 0;
}

}  // namespace element_stack

BrmResult DXmlElementStack::Initialize(uint32_t targetCp, uint32_t paragraphFirstCp, uint32_t baseOffset) {
  std::vector<DXmlElement>().swap(elements);
  target = targetCp;
  character = 0;
  byteOffset = 0;
  byteLength = 0;
  found = false;
  firstCp = paragraphFirstCp;
  base = baseOffset;
  // Counting starts at the paragraph's first position, so the target must not lie before it.
  counter = paragraphFirstCp;
  depth = 0;
  try {
    elements.reserve(8);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  return NO_ERROR;
}

BrmResult DXmlElementStack::HandleParsedItem(const DXMLTokenizerItem* item) {
  if (item == nullptr) return generalErrInvalidParameter;
  const uint32_t start = base + item->startOffset;
  const uint32_t end = base + item->endOffset;
  try {
    if (item->type == xmlItemStartTag) {
      if (!found) {
        DXmlElement record;
        record.start = start;
        record.startEnd = end;
        record.firstCp = counter;
        record.preserve = element_stack::Preserves(*item) ? 1 : 0;
        record.kind = element_stack::KindOf(*item);
        // A closed sibling may still occupy this level. With records w:p, w:r, w:t and depth 1, a
        // new w:r replaces index 1 and the resize drops the old w:t.
        if (depth < elements.size()) {
          elements[depth] = record;
          elements.resize(depth + 1);
        } else {
          elements.push_back(record);
        }
      }
      // Depth keeps counting after the character was found, so that later end tags still meet the
      // record of their own level.
      ++depth;
    } else if (item->type == xmlItemEndTag) {
      if (depth > 0) --depth;
      // A record closed before the character was found keeps its range when a later sibling ends
      // at the same level.
      if (depth < elements.size() && elements[depth].endEnd == 0) {
        elements[depth].endCp = counter;
        elements[depth].end = start;
        elements[depth].endEnd = end;
      }
    } else if (item->type == xmlItemEmptyElementTag && XmlItemIs(*item, "w:p")) {
      character = 13;
      byteOffset = start;
      byteLength = end - start;
      found = true;
      DXmlElement record;
      record.start = start;
      record.startEnd = end;
      // A self-closing w:p has no separate end tag, so both tag ranges name the same bytes.
      record.end = start;
      record.endEnd = end;
      record.firstCp = counter;
      record.endCp = counter;
      record.kind = DXmlElement::kParagraph;
      elements.push_back(record);
    }
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  return NO_ERROR;
}

void DXmlElementStack::HandleChar(uint16_t c, uint32_t offset, uint32_t length) {
  const uint32_t absolute = base + offset;
  if (!found && counter == target) {
    character = c;
    byteOffset = absolute;
    byteLength = length;
    found = true;
    // Records above the current depth are elements closed before the character; the one whose end
    // tag is the character's own XML (a field end, a paragraph mark) holds it.
    const auto open = elements.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(depth, elements.size()));
    elements.erase(std::remove_if(open, elements.end(), [absolute](const DXmlElement& e) { return e.end != absolute; }),
                   elements.end());
  }
  // The end tag was handled before its own character, so endCp lacks that character. A paragraph
  // from 10 with five letters closes with endCp 15; its mark, at 15, raises this to 16.
  if (depth < elements.size() && elements[depth].end == absolute && elements[depth].endEnd != 0)
    ++elements[depth].endCp;
  ++counter;
}

void DXmlElementStack::GetCharInfo(CharInfoCacheItem* item) const {
  if (item == nullptr) return;
  *item = CharInfoCacheItem();
  item->byteOffset = byteOffset;
  item->byteLength = byteLength;
  item->cp = target;
  // Records run from outer to inner, so for nested elements of one kind the innermost wins.
  for (const DXmlElement& record : elements) {
    if (record.kind == DXmlElement::kParagraph) item->paragraph = record;
    else if (record.kind == DXmlElement::kRun) item->run = record;
    else if (record.kind == DXmlElement::kText) item->text = record;
    else if (record.kind == DXmlElement::kInsertion || record.kind == DXmlElement::kDeletion) item->inRevision = 1;
  }
}

void DXmlElementStack::KeepParagraphAndRun() {
  for (size_t i = elements.size(); i-- > 1;) {
    if (elements[i].kind != DXmlElement::kRun) continue;
    // Index 0 is taken to be the paragraph. w:p, w:ins, w:r, w:t becomes w:p, w:r, w:t; depth is
    // not adjusted, so indexes no longer match it.
    elements.erase(elements.begin() + 1, elements.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void DXmlElementStack::KeepParagraphAndRevision() {
  for (size_t i = elements.size(); i-- > 1;) {
    if (elements[i].kind != DXmlElement::kInsertion && elements[i].kind != DXmlElement::kDeletion) continue;
    elements.erase(elements.begin() + 1, elements.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
  KeepParagraphAndRun();
}

}  // namespace lettrino
