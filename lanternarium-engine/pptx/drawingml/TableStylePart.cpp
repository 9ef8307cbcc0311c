// The table-style part: every a:tblStyle read into an unresolved style record.
#include <cstring>
#include <new>
#include <string>

#include "lanternarium-engine/pptx/drawingml/DXmlTableStylePart.h"
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {
namespace {

// An index into this table is cast straight to TableCellType and also selects from kRegionPlaces,
// so the names, the places and the enum values must stay in the same order.
constexpr const char* kRegionNames[kTableRegionCount] = {
    "a:band1H", "a:band1V", "a:band2H", "a:band2V", "a:firstCol", "a:firstRow", "a:lastCol",
    "a:lastRow", "a:neCell", "a:nwCell", "a:seCell", "a:swCell", "a:wholeTbl",
};
// Place of each region type in XmlTableStyle::regions.
constexpr unsigned kRegionPlaces[kTableRegionCount] = {8, 10, 9, 11, 4, 6, 5, 7, 0, 2, 1, 3, 12};

int RegionType(const char* name) {
  for (unsigned k = 0; k < kTableRegionCount; ++k)
    if (std::strcmp(kRegionNames[k], name) == 0) return static_cast<int>(k);
  return -1;
}

// The value is an index into the colour scheme, not a colour; kind tells later code to look it up.
XmlColorData SchemeColor(uint32_t index) {
  XmlColorData color{};
  color.kind = kColorScheme;
  color.value = index;
  return color;
}

// Border colours in the order left, right, top, bottom.
constexpr const char* kBorderNames[4] = {"a:left", "a:right", "a:top", "a:bottom"};

}  // namespace

// A type at or past kTableRegionCount falls back to the whole-table place, which keeps the lookup
// inside kRegionPlaces.
unsigned XmlTableStyle::RegionOf(TableCellType type) {
  return type < kTableRegionCount ? kRegionPlaces[type] : kRegionPlaces[kCellWholeTbl];
}

BrmResult DXmlTableStylePart::Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures) {
  // The built-in style goes in before the base load so that it is the first entry, the one
  // GetStyleFromGuid falls back to. The empty check keeps a repeated load from adding it twice.
  if (styles.empty()) {
    XmlTableStyle builtIn{};
    std::memcpy(builtIn.styleId, kBuiltInStyleId, XmlTableStyle::kIdLength);
    XmlTableRegionStyle& whole = builtIn.Region(kCellWholeTbl);
    whole.text = SchemeColor(kSchemeTx1);
    whole.left = whole.right = whole.top = whole.bottom = SchemeColor(kSchemeDk1);
    const BrmResult result = Append(builtIn);
    if (result != NO_ERROR) return result;
  }
  return DXmlCommonPart::Load(params, fonts, pictures);
}

// Stores a copy of the record and turns a failed allocation into an error code, so that callers
// have only BrmResult to check.
BrmResult DXmlTableStylePart::Append(const XmlTableStyle& style) {
  try {
    styles.push_back(style);
  } catch (const std::bad_alloc&) {
    return ssdmErrMemoryError;
  }
  return NO_ERROR;
}

// Works in two modes. With out null it is a pure existence test that returns 1 only for an exact
// id match. With out given, an unknown or null guid yields the first style instead, and 0 comes
// back only when there are no styles. The pointer handed out refers to the entry inside styles,
// not to a copy.
int DXmlTableStylePart::GetStyleFromGuid(const char* guid, const XmlTableStyle** out) const {
  if (guid != nullptr)
    for (const XmlTableStyle& style : styles)
      if (std::strcmp(style.styleId, guid) == 0) {
        if (out != nullptr) *out = &style;
        return 1;
      }
  if (out == nullptr || styles.empty()) return 0;
  *out = &styles.front();
  return 1;
}

BrmResult DXmlTableStylePart::Parse() {
  BrmResult result = PositionTokenizer(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  for (;;) {
    // Running out of items before the list element means this is not a table-style part, unless
    // the tokenizer reported an error of its own, which takes precedence.
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (IsStartTag(item, "a:tblStyleLst")) break;
  }
  for (;;) {
    result = NextInElement(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(item, "a:tblStyleLst")) return NO_ERROR;
    if (!IsStartTag(item, "a:tblStyle")) {
      result = SkipContent(&item);
      if (result != NO_ERROR) return result;
      continue;
    }
    XmlTableStyle style{};
    const char* id = AttributeValue(item, "styleId");
    // A style without an id could not be looked up, and for a repeated id the first one read
    // stays. The built-in style is already in the list, so a style in the file with the same id is
    // skipped too.
    if (id == nullptr || GetStyleFromGuid(id, nullptr) != 0) {
      result = SkipContent(&item);
    } else {
      // An id longer than the field is kept cut to it: it then names no style of the file.
      std::strncpy(style.styleId, id, XmlTableStyle::kIdLength);
      result = ParseStyle(&item, &style);
    }
    if (result != NO_ERROR) return result;
  }
}

// The style is appended even when reading it fails, so whatever was read up to then is kept. The
// reading error is returned ahead of an append error.
BrmResult DXmlTableStylePart::ParseStyle(DXMLTokenizerItem* item, XmlTableStyle* style) {
  if (item == nullptr || style == nullptr) return ssdmErrNULLPointer;
  const BrmResult result = item->type == xmlItemStartTag ? ReadStyle(item, style) : NO_ERROR;
  const BrmResult appended = Append(*style);
  return result != NO_ERROR ? result : appended;
}

BrmResult DXmlTableStylePart::ReadStyle(DXMLTokenizerItem* item, XmlTableStyle* style) {
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:tblStyle")) return NO_ERROR;
    // Only start tags are looked up; end tags and empty elements get -1 and go to SkipContent.
    const int region = item->type == xmlItemStartTag ? RegionType(item->text) : -1;
    if (IsStartTag(*item, "a:tblBg"))
      result = ParseBackground(item, style);
    else if (region >= 0)
      result = ParseRegion(item, static_cast<TableCellType>(region), style);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

// Both a:fill and a:fillRef are read into the one background field, so they share a single result.
BrmResult DXmlTableStylePart::ParseBackground(DXMLTokenizerItem* item, XmlTableStyle* style) {
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:tblBg")) return NO_ERROR;
    if (IsStartTag(*item, "a:fill") || IsStartTag(*item, "a:fillRef"))
      result = ParseColorData(item, &style->background);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlTableStylePart::ParseRegion(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style) {
  // The name has to be copied because the loop reuses item for each following token, while the end
  // tag must still be compared with the region that was opened.
  const std::string name = item->text;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, name.c_str())) return NO_ERROR;
    if (IsStartTag(*item, "a:tcStyle"))
      result = ParseCellStyle(item, region, style);
    else if (IsTag(*item, "a:tcTxStyle"))
      result = ParseTextStyle(item, region, style);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlTableStylePart::ParseCellStyle(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style) {
  if (item == nullptr || style == nullptr) return ssdmErrNULLPointer;
  // Fill and borders are gathered in zeroed locals and written to the region in one go after the
  // loop. That happens on an error or an empty element as well, so a side that the XML leaves out
  // ends up with kind 0 and replaces what the region held.
  XmlColorData fill{};
  XmlColorData borders[4] = {};
  BrmResult result = NO_ERROR;
  const bool content = item->type == xmlItemStartTag;
  while (content) {
    result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR || IsEndTag(*item, "a:tcStyle")) break;
    if (IsStartTag(*item, "a:fill")) {
      for (;;) {
        result = NextInElement(&tokenizer, item);
        // This break leaves only the inner loop; the check of result after the branches ends the
        // outer one on an error.
        if (result != NO_ERROR || IsEndTag(*item, "a:fill")) break;
        result = IsStartTag(*item, "a:solidFill") ? ParseSolidFill(item, nullptr, &fill) : SkipContent(item);
        if (result != NO_ERROR) break;
      }
    } else if (IsStartTag(*item, "a:tcBdr")) {
      result = ParseBorders(item, borders);
    } else {
      result = SkipContent(item);
    }
    if (result != NO_ERROR) break;
  }
  XmlTableRegionStyle& target = style->Region(region);
  target.fill = fill;
  target.left = borders[0];
  target.right = borders[1];
  target.top = borders[2];
  target.bottom = borders[3];
  return result;
}

BrmResult DXmlTableStylePart::ParseBorders(DXMLTokenizerItem* item, XmlColorData* borders) {
  // Index into kBorderNames of the border element now open, or -1 between borders. For a:left it
  // becomes 0 at the start tag, the a:ln inside fills borders[0], and the a:left end tag sets it
  // back to -1.
  int side = -1;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:tcBdr")) return NO_ERROR;
    if (item->type == xmlItemEndTag) {
      if (side >= 0 && std::strcmp(item->text, kBorderNames[side]) == 0) side = -1;
      continue;
    }
    if (item->type != xmlItemStartTag) continue;
    if (side < 0) {
      for (int k = 0; k < 4; ++k)
        if (std::strcmp(item->text, kBorderNames[k]) == 0) side = k;
      // Borders other than the four sides are skipped whole; otherwise the a:ln inside them would
      // be met here as an element of its own.
      if (side < 0) result = SkipContent(item);
    } else if (IsStartTag(*item, "a:ln")) {
      // Inside the line only its solid fill is read.
      for (;;) {
        result = NextInElement(&tokenizer, item);
        if (result != NO_ERROR || IsEndTag(*item, "a:ln")) break;
        result = IsStartTag(*item, "a:solidFill") ? ParseSolidFill(item, nullptr, &borders[side]) : SkipContent(item);
        if (result != NO_ERROR) break;
      }
    } else {
      result = SkipContent(item);
    }
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlTableStylePart::ParseTextStyle(DXMLTokenizerItem* item, TableCellType region, XmlTableStyle* style) {
  if (item == nullptr || style == nullptr) return ssdmErrNULLPointer;
  const char* bold = AttributeValue(*item, "b");
  const char* italic = AttributeValue(*item, "i");
  XmlTableRegionStyle& target = style->Region(region);
  // Only "on" sets the style; a missing attribute or another value gives false. Both are stored
  // before the type check because an empty element has nothing more to offer.
  target.bold = bold != nullptr && std::strcmp(bold, "on") == 0;
  target.italic = italic != nullptr && std::strcmp(italic, "on") == 0;
  if (item->type != xmlItemStartTag) return NO_ERROR;
  XmlColorData text{};
  BrmResult result = NO_ERROR;
  for (;;) {
    result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR || IsEndTag(*item, "a:tcTxStyle")) break;
    if (IsTag(*item, "a:schemeClr"))
      result = ParseColorAtom(item, &text);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) break;
  }
  // Kind 0 means that no scheme colour was read, and the region then keeps its text colour.
  // ParseCellStyle differs: it overwrites its fields either way.
  if (text.kind != 0) target.text = text;
  return result;
}

}  // namespace lanternarium
