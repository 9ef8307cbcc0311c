// The package's table styles (root a:tblStyleLst): per style and table region the cell fill, text
// colour with bold and italic, and the four border colours, kept unresolved so that each table resolves
// them against its own slide. A built-in plain-grid style comes first and answers for unknown ids.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"

namespace lanternarium {

// The table regions, in the order of their element names.
enum TableCellType : uint32_t {
  kCellBand1H = 0,
  kCellBand1V = 1,
  kCellBand2H = 2,
  kCellBand2V = 3,
  kCellFirstCol = 4,
  kCellFirstRow = 5,
  kCellLastCol = 6,
  kCellLastRow = 7,
  kCellNeCell = 8,
  kCellNwCell = 9,
  kCellSeCell = 10,
  kCellSwCell = 11,
  kCellWholeTbl = 12,
};
constexpr unsigned kTableRegionCount = 13;

// One region's look; a colour of kind 0 is not given.
struct XmlTableRegionStyle {
  bool bold;
  bool italic;
  XmlColorData fill;
  XmlColorData text;
  XmlColorData left;
  XmlColorData right;
  XmlColorData top;
  XmlColorData bottom;
};

struct XmlTableStyle {
  static constexpr unsigned kIdLength = 38;
  char styleId[kIdLength + 1];
  // Held in the order neCell, seCell, nwCell, swCell, firstCol, lastCol, firstRow, lastRow, band1H,
  // band2H, band1V, band2V, wholeTbl: RegionOf gives a region's place.
  XmlTableRegionStyle regions[kTableRegionCount];
  XmlColorData background;

  static unsigned RegionOf(TableCellType type);
  XmlTableRegionStyle& Region(TableCellType type) { return regions[RegionOf(type)]; }
  const XmlTableRegionStyle& Region(TableCellType type) const { return regions[RegionOf(type)]; }
};

class DXmlTableStylePart : public DXmlCommonPart {
 public:
  static constexpr const char* kBuiltInStyleId = "{5940675A-B579-460E-94D1-54222C63F5DA}";

  DXmlTableStylePart() = default;
  ~DXmlTableStylePart() override = default;

  using DXmlCommonPart::Load;
  // Appends the built-in style, then loads the part.
  BrmResult Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures) override;
  // 0, ssdmErrFileNotRecognized when the data ends before a:tblStyleLst, or the reading's error.
  BrmResult Parse();
  // 1 and the style of that id (the built-in one for an unknown or null id when out is given and the
  // part has styles), else 0; with a null out, whether the id is defined.
  int GetStyleFromGuid(const char* guid, const XmlTableStyle** out) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(styles.size()); }

  BrmResult ParseStyle(DXMLTokenizerItem* item, XmlTableStyle* style);
  BrmResult ParseCellStyle(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style);
  BrmResult ParseTextStyle(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style);

 private:
  BrmResult ReadStyle(DXMLTokenizerItem* item, XmlTableStyle* style);
  BrmResult ParseBackground(DXMLTokenizerItem* item, XmlTableStyle* style);
  BrmResult ParseRegion(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style);
  BrmResult ParseBorders(DXMLTokenizerItem* item, XmlColorData* borders);
  BrmResult Append(const XmlTableStyle& style);

  std::vector<XmlTableStyle> styles;
};

}  // namespace lanternarium
