// The row formats of a story part's tables: a row's cell boundaries come from its table's grid (kept
// in a cache of the five most recently added tables) and the row's own w:trPr and w:tcPr, re-read
// from the row's w:tr start tag each time.
//
// Rows and grids beyond the fixed records: grid columns past kMaxTableCells are not stored, a row of
// more cells than the record holds reports its last cell spanning the rest, and a w:gridBefore past the
// grid stops at the grid's end.
#include <algorithm>
#include <new>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "package/xmlpart/DXmlByteCache.h"

namespace lettrino {

namespace domain_tables {

constexpr int16_t kDefaultCellWidth = 1440;

int16_t Twips16(int64_t value) {
  return static_cast<int16_t>(std::min<int64_t>(INT16_MAX, std::max<int64_t>(INT16_MIN, value)));
}

bool StartOf(const DXMLTokenizerItem& item, const char* name) { return IsXmlTag(item, xmlItemStartTag, name); }

bool EndOf(const DXMLTokenizerItem& item, const char* name) { return IsXmlTag(item, xmlItemEndTag, name); }

// A start tag or an empty-element tag of that name.
bool TagOf(const DXMLTokenizerItem& item, const char* name) {
  return StartOf(item, name) || IsXmlTag(item, xmlItemEmptyElementTag, name);
}

int32_t DecimalValue(const DXMLTokenizerItem& item) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:val");
  return value != nullptr ? XmlDecimalValue(*value) : 0;
}

// Row justification: left (or start) 0, center 1, right (or end) 2; anything else left.
int16_t RowJustification(const DXMLTokenizerItem& item) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:val");
  if (XmlAttributeValueIs(value, "center")) return 1;
  if (XmlAttributeValueIs(value, "right") || XmlAttributeValueIs(value, "end")) return 2;
  return 0;
}

// The number of leading columns of a grid.
int32_t GridColumns(const int16_t* grid) {
  int32_t columns = 0;
  while (columns < kMaxTableCells && grid[columns] != 0) ++columns;
  return columns;
}

// The widths of grid columns [from, from + count) that lie in the grid.
int64_t GridWidth(const int16_t* grid, int32_t columns, int64_t from, int64_t count) {
  int64_t width = 0;
  for (int64_t c = std::max<int64_t>(from, 0); c < std::min<int64_t>(from + count, columns); ++c) width += grid[c];
  return width;
}

}  // namespace domain_tables

using namespace domain_tables;

// What a reading of one row gathers.
struct DXmlDomainPart::RowReading {
  wdSmallTAP tap;
  int64_t boundaries[kMaxTableCells + 1] = {};
  int32_t cells = 0;
  bool needsOwnWidths = false;
};

BrmResult DXmlDomainPart::GetTableWidth(const DXMLTokenizerItem& item, int16_t* width) {
  if (width == nullptr) return generalErrInvalidParameter;
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:w");
  const DXMLTokenizerAttribute* type = FindXmlAttribute(item, "w:type");
  const int64_t number = value != nullptr ? XmlDecimalValue(*value) : 0;
  const bool percentSign = value != nullptr && value->valueLength > 0 && value->value[value->valueLength - 1] == '%';
  if (XmlAttributeValueIs(type, "auto")) {
    *width = 0;
  } else if (percentSign) {
    // "50%": a percentage written out.
    *width = Twips16(number * kFullTableWidth / 100);
  } else if (XmlAttributeValueIs(type, "pct")) {
    // Fiftieths of a percent: 5000 is the full width.
    *width = Twips16(number * kFullTableWidth / 5000);
  } else {
    *width = Twips16(number);
  }
  return NO_ERROR;
}

BrmResult DXmlDomainPart::ParseRowProperties(int16_t* gridBefore, int16_t* justification, bool* deleted,
                                             bool* hidden) {
  if (gridBefore != nullptr) *gridBefore = 0;
  if (justification != nullptr) *justification = 0;
  if (deleted != nullptr) *deleted = false;
  if (hidden != nullptr) *hidden = false;
  DXMLTokenizerItem item;
  for (;;) {
    bool ended = false;
    BrmResult result = NextPropertyItem(&tokenizer, &item, &ended);
    if (result != NO_ERROR || ended) return result;
    if (item.type == xmlItemStartTag) {
      // Nested properties (a tracked change's former w:trPr among them) are not the row's.
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
      if (result != NO_ERROR) return result;
      continue;
    }
    if (item.type != xmlItemEmptyElementTag) continue;
    if (XmlItemIs(item, "w:jc") && justification != nullptr) {
      *justification = RowJustification(item);
    } else if (XmlItemIs(item, "w:gridBefore") && gridBefore != nullptr) {
      *gridBefore = Twips16(std::max<int32_t>(0, DecimalValue(item)));
    } else if (XmlItemIs(item, "w:del") && deleted != nullptr) {
      *deleted = true;
    } else if (XmlItemIs(item, "w:hidden") && hidden != nullptr) {
      unsigned index = 0;
      while (index < item.attributeCount && !XmlAttributeIs(item.attributes[index], "w:val")) ++index;
      *hidden = GetXMLBooleanAttrValue(item, index);
    }
  }
}

BrmResult DXmlDomainPart::ParseCellProperties(int16_t* width, uint16_t* mergeFlags, int16_t* gridSpan) {
  int16_t ownWidth = 0;
  uint16_t merge = 0;
  int16_t span = 1;
  DXMLTokenizerItem item;
  BrmResult result = NO_ERROR;
  for (;;) {
    bool ended = false;
    result = NextPropertyItem(&tokenizer, &item, &ended);
    if (result != NO_ERROR || ended) break;
    if (item.type == xmlItemStartTag) {
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
      if (result != NO_ERROR) break;
      continue;
    }
    if (item.type != xmlItemEmptyElementTag) continue;
    if (XmlItemIs(item, "w:tcW")) {
      result = GetTableWidth(item, &ownWidth);
      if (result != NO_ERROR) break;
    } else if (XmlItemIs(item, "w:vMerge")) {
      merge = 0x20;
      if (XmlAttributeValueIs(FindXmlAttribute(item, "w:val"), "restart")) merge |= 0x40;
    } else if (XmlItemIs(item, "w:gridSpan")) {
      span = Twips16(std::max<int32_t>(0, DecimalValue(item)));
    }
  }
  // A cell of no width (or a negative one) is an inch wide.
  if (ownWidth <= 0) ownWidth = kDefaultCellWidth;
  if (width != nullptr) *width = ownWidth;
  if (mergeFlags != nullptr) *mergeFlags = merge;
  if (gridSpan != nullptr) *gridSpan = span;
  return result;
}

BrmResult DXmlDomainPart::ParseTableProperties(uint32_t offset, int16_t* indent, int16_t grid[kMaxTableCells]) {
  if (indent == nullptr || grid == nullptr) return generalErrInvalidParameter;
  *indent = 0;
  std::fill(grid, grid + kMaxTableCells, int16_t{0});
  DXMLTokenizerItem item;
  BrmResult result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!StartOf(item, "w:tbl")) return wdmErrFilePositionError;
  const int32_t tableDepth = item.depth;
  int32_t columns = 0;
  // The open w:tblPr or w:tblGrid, and its depth.
  enum { kNeither, kProperties, kGrid } inside = kNeither;
  int32_t insideDepth = 0;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (StartOf(item, "w:tr") || (item.type == xmlItemEndTag && item.depth <= tableDepth)) return NO_ERROR;
    if (inside == kNeither) {
      if (item.depth == tableDepth + 1 && (StartOf(item, "w:tblPr") || StartOf(item, "w:tblGrid"))) {
        inside = XmlItemIs(item, "w:tblPr") ? kProperties : kGrid;
        insideDepth = item.depth;
      }
      continue;
    }
    if (item.type == xmlItemEndTag && item.depth <= insideDepth) {
      inside = kNeither;
      continue;
    }
    // Only the element's own children count (not a tracked change's former values).
    if (item.depth != insideDepth + 1) continue;
    int16_t width = 0;
    if (inside == kProperties && TagOf(item, "w:tblInd")) {
      result = GetTableWidth(item, indent);
    } else if (inside == kGrid && TagOf(item, "w:gridCol") && columns < kMaxTableCells) {
      result = GetTableWidth(item, &width);
      // A column of no width (or a negative one) ends the grid.
      grid[columns++] = std::max<int16_t>(width, 0);
    }
    if (result != NO_ERROR) return result;
  }
}

// The byte offset of the w:tbl start tag of the table whose first CP is first: the first row's w:tr
// is known; the scan starts at the nearest earlier paragraph of the story.
BrmResult DXmlDomainPart::LocateTableTag(uint32_t first, uint32_t depth, uint32_t* offset) {
  uint32_t rowEnd = 0, rowIndex = 0, firstIndex = 0, rowOffset = 0;
  BrmResult result = lvc->GetRowBounds(first, depth, nullptr, &rowEnd);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(rowEnd - 1, &rowIndex);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(first, &firstIndex);
  if (result == NO_ERROR) result = byteCache->GetEntry(rowIndex, &rowOffset);
  if (result != NO_ERROR) return result;
  const LvcEntry rowMark = lvc->Entry(rowIndex);
  if (!rowMark.Has(LvcEntry::kRowEnd) || rowMark.depth != depth) return wdmErrBadTableDefinition;
  uint32_t start = 0;
  const DomainType story = StoryOf(first);
  for (uint32_t i = firstIndex; i-- > 0;) {
    if (lvc->Entry(i).Has(LvcEntry::kRowEnd)) continue;
    uint32_t paraFirst = 0, paraOffset = 0;
    if (lvc->GetRangeByIndex(i, &paraFirst, nullptr, nullptr) != NO_ERROR || StoryOf(paraFirst) != story) break;
    if (byteCache->GetEntry(i, &paraOffset) == NO_ERROR && paraOffset < rowOffset) start = paraOffset;
    break;
  }
  DXMLTokenizerItem item;
  result = Restart(start);
  if (result == NO_ERROR) result = ReadItem(&item);
  // Not a paragraph there (the entry belongs to another part): from the start of the part.
  if (result == NO_ERROR && start != 0 && !TagOf(item, "w:p")) {
    start = 0;
    result = Restart(start);
    if (result == NO_ERROR) result = ReadItem(&item);
  }
  // The w:tbl elements open at the row's w:tr; the innermost is the row's table.
  std::vector<uint32_t> open;
  for (; result == NO_ERROR; result = ReadItem(&item)) {
    const uint32_t at = start + item.startOffset;
    if (at >= rowOffset) break;
    if (StartOf(item, "w:tbl")) {
      try {
        open.push_back(at);
      } catch (const std::bad_alloc&) {
        return wdmErrMemoryError;
      }
    } else if (EndOf(item, "w:tbl") && !open.empty()) {
      open.pop_back();
    }
  }
  if (result != NO_ERROR) return result;
  if (open.empty()) return wdmErrBadTableDefinition;
  *offset = open.back();
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetTableProperties(uint32_t cp, int16_t* indent, const int16_t** grid) {
  if (lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0, first = 0, end = 0;
  BrmResult result = lvc->GetRangeIndex(cp, &index);
  const uint32_t depth = result == NO_ERROR ? lvc->Entry(index).depth : 0;
  if (result == NO_ERROR && depth == 0) result = wdmErrBadTableDefinition;
  if (result == NO_ERROR) result = lvc->GetTableBounds(cp, depth, DLvc::kNotSet, DLvc::kNotSet, &first, &end);
  if (result != NO_ERROR) {
    if (indent != nullptr) *indent = tableCount > 0 ? tables[0].indent : 0;
    if (grid != nullptr) *grid = tableCount > 0 ? tables[0].grid : nullptr;
    return result;
  }
  uint32_t slot = 0;
  while (slot < tableCount && (tables[slot].first != first || tables[slot].end != end)) ++slot;
  if (slot == tableCount) {
    TableEntry read;
    uint32_t offset = 0;
    result = LocateTableTag(first, depth, &offset);
    if (result == NO_ERROR) result = ParseTableProperties(offset, &read.indent, read.grid);
    if (result != NO_ERROR) return result;
    read.first = first;
    read.end = end;
    std::copy_backward(tables, tables + kTableSlots - 1, tables + kTableSlots);
    tables[0] = read;
    tableCount = std::min(tableCount + 1, kTableSlots);
    slot = 0;
  }
  if (indent != nullptr) *indent = tables[slot].indent;
  if (grid != nullptr) *grid = tables[slot].grid;
  return NO_ERROR;
}

// One reading of the row whose w:tr start tag is at offset. Cells take the widths of the grid columns
// they span unless ownWidths is set; a cell passing the grid takes its own width and asks for a reading
// with own widths throughout.
BrmResult DXmlDomainPart::ReadRow(uint32_t offset, const TableEntry& table, bool ownWidths, RowReading* row) {
  *row = RowReading();
  const int32_t columns = GridColumns(table.grid);
  row->boundaries[0] = table.indent;
  DXMLTokenizerItem item;
  BrmResult result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!StartOf(item, "w:tr")) return wdmErrFilePositionError;
  int64_t column = 0;
  bool inCell = false;
  int16_t width = kDefaultCellWidth, span = 1;
  uint16_t merge = 0;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (EndOf(item, "w:tr")) break;
    if (StartOf(item, "w:p") || StartOf(item, "w:tbl")) {
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
    } else if (StartOf(item, "w:trPr")) {
      int16_t before = 0;
      result = ParseRowProperties(&before, &row->tap.jc, nullptr, nullptr);
      const int64_t passed = std::min<int64_t>(before, columns);
      row->boundaries[0] += GridWidth(table.grid, columns, column, passed);
      column += passed;
    } else if (StartOf(item, "w:tc")) {
      inCell = true;
      width = kDefaultCellWidth;
      span = 1;
      merge = 0;
    } else if (StartOf(item, "w:tcPr") && inCell) {
      result = ParseCellProperties(&width, &merge, &span);
    }
    if (result != NO_ERROR) return result;
    const bool cellEnds = (EndOf(item, "w:tc") && inCell) || IsXmlTag(item, xmlItemEmptyElementTag, "w:tc");
    if (!cellEnds) continue;
    inCell = false;
    int64_t cellWidth = width;
    if (!ownWidths && column + span <= columns) {
      cellWidth = GridWidth(table.grid, columns, column, span);
    } else if (!ownWidths && columns > 0) {
      row->needsOwnWidths = true;
    }
    column += span;
    // The record's last cell takes in every cell after it.
    const int32_t at = std::min<int32_t>(row->cells, kMaxTableCells - 1);
    if (row->cells < kMaxTableCells) {
      row->boundaries[at + 1] = row->boundaries[at];
      row->tap.rgtc[at].words[0] = merge;
      ++row->cells;
    }
    row->boundaries[at + 1] += cellWidth;
  }
  row->tap.itcMac = static_cast<int16_t>(row->cells);
  for (int32_t i = 0; i <= row->cells; ++i) row->tap.rgdxaCenter[i] = Twips16(row->boundaries[i]);
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetRowFormat(uint32_t cp, wdSmallTAP* tap) {
  if (tap == nullptr) return generalErrInvalidParameter;
  *tap = wdSmallTAP();
  int16_t indent = 0;
  const int16_t* grid = nullptr;
  BrmResult result = GetTableProperties(cp, &indent, &grid);
  if (result != NO_ERROR) return result;
  TableEntry table;
  table.indent = indent;
  std::copy(grid, grid + kMaxTableCells, table.grid);
  uint32_t offset = 0;
  result = GetParagraphByteOffset(cp, &offset);
  if (result != NO_ERROR) return result;
  RowReading row;
  result = ReadRow(offset, table, false, &row);
  if (result == NO_ERROR && row.needsOwnWidths) result = ReadRow(offset, table, true, &row);
  if (result != NO_ERROR) return result;
  *tap = row.tap;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::FindTcpr(uint32_t cp, uint32_t n, uint32_t* offset, bool* hasProperties) {
  if (offset == nullptr || hasProperties == nullptr) return generalErrInvalidParameter;
  *hasProperties = false;
  uint32_t rowOffset = 0;
  DXMLTokenizerItem item;
  BrmResult result = GetParagraphByteOffset(cp, &rowOffset);
  if (result == NO_ERROR) result = Restart(rowOffset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!StartOf(item, "w:tr")) return wdmErrFilePositionError;
  uint32_t cell = 0;
  bool found = false;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (EndOf(item, "w:tr")) break;
    if (StartOf(item, "w:p") || StartOf(item, "w:tbl")) {
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
      if (result != NO_ERROR) return result;
    } else if (TagOf(item, "w:tc") && !found) {
      if (cell++ != n) continue;
      *offset = rowOffset + item.startOffset;
      found = true;
      if (item.type == xmlItemEmptyElementTag) return NO_ERROR;
    } else if (found && TagOf(item, "w:tcPr")) {
      *offset = rowOffset + item.startOffset;
      *hasProperties = true;
      return NO_ERROR;
    } else if (found && EndOf(item, "w:tc")) {
      return NO_ERROR;
    }
  }
  return found ? NO_ERROR : wdmErrEntryIndexOutOfRange;
}

}  // namespace lettrino
