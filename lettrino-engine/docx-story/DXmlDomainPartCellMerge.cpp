// Writing the vertical merge state of a table row's cells: each cell's w:tcPr gets the w:vMerge its
// descriptor asks for, or loses the one it had.
#include <cstdlib>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"

namespace lettrino {

namespace cell_merge {

// Turns the merge flags of a row descriptor into w:vMerge markup in the stored XML.
// UpdateRowFormat walks the cells and locates each with FindTcpr; WriteCellMerge then rebuilds
// that cell's properties and splices the bytes in with ReplacePartBytes. Offsets are looked up
// afresh for each cell, because a splice can change the length of the XML ahead of the next one.
constexpr uint16_t kMergeStart = 0x40;
constexpr uint16_t kMergeContinue = 0x20;

// Start is tested first, so flags of 0x60 give a restart. The empty string means no merge, which
// WriteCellMerge takes as a request to remove one.
const char* MergeTag(uint16_t flags) {
  if ((flags & kMergeStart) != 0) return "<w:vMerge w:val=\"restart\"/>";
  if ((flags & kMergeContinue) != 0) return "<w:vMerge/>";
  return "";
}

// Cell properties that come before w:vMerge in a w:tcPr.
bool PrecedesMerge(const std::string& name) {
  return name == "w:cnfStyle" || name == "w:tcW" || name == "w:gridSpan" || name == "w:hMerge";
}

}  // namespace cell_merge

using namespace cell_merge;

BrmResult DXmlDomainPart::WriteCellMerge(uint32_t offset, bool hasProperties, uint16_t flags) {
  const std::string merge = MergeTag(flags);
  std::vector<PropertyChild> children;
  uint32_t start = 0, end = 0;
  bool found = false;
  BrmResult result = hasProperties ? ReadPropertyChildren(offset, "w:tcPr", &children, &start, &end, &found) : NO_ERROR;
  if (result != NO_ERROR) return result;
  if (!found) {
    // No w:tcPr, or an empty-element one: the cell's first child becomes a w:tcPr holding the merge.
    if (merge.empty()) return NO_ERROR;
    DXMLTokenizerItem item;
    bool atEnd = false;
    result = Restart(offset);
    if (result == NO_ERROR) result = NextXmlItem(&tokenizer, &item, &atEnd);
    if (result != NO_ERROR || atEnd) return result;
    const std::string properties = "<w:tcPr>" + merge + "</w:tcPr>";
    // Equal start and end make this a pure insertion, right behind the w:tc start tag. The item's
    // offsets count from the restart position, hence the added offset.
    if (IsXmlTag(item, xmlItemStartTag, "w:tc"))
      return ReplacePartBytes(offset + item.endOffset, offset + item.endOffset, properties.data(),
                              static_cast<uint32_t>(properties.size()));
    if (IsXmlTag(item, xmlItemEmptyElementTag, "w:tcPr"))
      return ReplacePartBytes(offset, offset + item.endOffset, properties.data(),
                              static_cast<uint32_t>(properties.size()));
    return NO_ERROR;
  }
  bool hadMerge = false;
  size_t insertAfter = 0;  // children before the merge
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].name == "w:vMerge") {
      // The first old merge fixes the place: with w:tcW, w:vMerge, w:shd the new one goes in at
      // index 1. Further w:vMerge children are only dropped.
      if (!hadMerge) insertAfter = i;
      hadMerge = true;
    } else if (!hadMerge && PrecedesMerge(children[i].name)) {
      insertAfter = i + 1;
    }
  }
  if (!hadMerge && merge.empty()) return NO_ERROR;
  char* buffer = nullptr;
  uint32_t length = 0;
  // Runs one step past the last child so that a merge belonging at the very end is still written.
  for (size_t i = 0; i <= children.size() && result == NO_ERROR; ++i) {
    if (i == insertAfter) result = AppendXmlText(&buffer, &length, merge);
    if (i == children.size() || result != NO_ERROR || children[i].name == "w:vMerge") continue;
    result = CopyPartBytes(children[i].start, children[i].end, &buffer, &length);
  }
  if (result == NO_ERROR) result = ReplacePartBytes(start, end, buffer, length);
  free(buffer);
  return result;
}

BrmResult DXmlDomainPart::UpdateRowFormat(uint32_t cp, const wdSmallTAP* row) {
  if (row == nullptr) return generalErrNULLPointer;
  const int16_t count = row->itcMac < 0 ? 0 : row->itcMac > kMaxTableCells ? kMaxTableCells : row->itcMac;
  for (int16_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    bool hasProperties = false;
    BrmResult result = FindTcpr(cp, static_cast<uint32_t>(i), &offset, &hasProperties);
    // A cell the XML does not have is passed over; another error stops the row, with earlier cells
    // already rewritten.
    if (result == wdmErrEntryIndexOutOfRange) continue;
    if (result == NO_ERROR) result = WriteCellMerge(offset, hasProperties, row->rgtc[i].rgf());
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
