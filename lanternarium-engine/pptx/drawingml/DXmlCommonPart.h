// The base of the package's part objects that carry DrawingML: the package-wide font and picture
// tables, the part's theme, its colour map and background record, and the DrawingML readers every part
// shares: colours (CommonPart.cpp), fills and lines (Fills.cpp), text properties (TextProperties.cpp).
//
// Readers take the current item of the part's own tokenizer and read on to the end tag of the element
// they were given. Names compare whole and case-sensitively as written ("a:srgbClr").
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

namespace lanternarium {

class DXmlFontTable;
class DXmlPicTable;
class DXmlThemePart;
struct PowerPointCharFormat;
struct PowerPointParaFormat;
struct ShapeRenderData;

// Index of a theme colour by its scheme name; 0 and 13 to 17 are never mapped.
enum XmlSchemeColorType : uint32_t {
  kSchemeAccent1 = 1,
  kSchemeAccent6 = 6,
  kSchemeBg1 = 7,
  kSchemeBg2 = 8,
  kSchemeFolHlink = 9,
  kSchemeHlink = 10,
  kSchemeTx1 = 11,
  kSchemeTx2 = 12,
  kSchemeLt1 = 13,
  kSchemeLt2 = 14,
  kSchemePhClr = 15,
  kSchemeDk1 = 16,
  kSchemeDk2 = 17,
};
constexpr unsigned kColorMapSize = 13;

// XmlColorData::kind
enum XmlColorKind : uint32_t {
  kColorPreset = 0x02,
  kColorScheme = 0x04,
  kColorRgb = 0x10,
  kColorSystem = 0x20,
  kColorDirect = 0x32,
};

// The colour transforms read inside one colour element: a flag bit per transform (bit k for the k-th
// name in alphabetical order) and the values of the 23 that carry one, in the same order.
struct XmlColorModifications {
  int16_t values[23];
  uint32_t flags;
};

// Transform flags (XmlColorModifications::flags).
enum XmlColorTransform : uint32_t {
  kTransformAlpha = 0x1,
  kTransformLumMod = 0x40000,
  kTransformLumOff = 0x80000,
  kTransformShade = 0x4000000,
  kTransformTint = 0x8000000,
};

// The value slot of a transform, -1 for the five without a value.
int ColorTransformSlot(uint32_t flag);

// One colour as read, and its processed colour word (0: not processed yet).
struct XmlColorData {
  uint32_t kind;
  XmlColorModifications transforms;
  uint32_t value;  // colour word of a direct colour, XmlSchemeColorType of a scheme colour
  uint32_t schemeColor;
  uint32_t processedColor;
};

// The RRGGBB of a preset colour name, 0 for an unknown one; and the scheme index of a scheme name,
// 1 (accent1) for an unknown one. Colour words swap the red and blue bytes of RRGGBB.
uint32_t GetPresetColorType(const char* name);
uint32_t GetSchemeColorType(const char* name);
uint32_t GetSystemColor(const char* name);
inline uint32_t ColorWordOfRgb(uint32_t rrggbb) {
  return ((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | ((rrggbb >> 16) & 0xFF);
}

// The integer hue-lightness-saturation model, each 0 to 240, components 0 to 255.
void ConvertBGRtoHLS(uint32_t color, int& hue, int& lightness, int& saturation);
int HueToRGB(int p, int q, int hue);
void ConvertHLStoBGR(int hue, int lightness, int saturation, uint32_t& color);

class DXmlCommonPart : public DXmlDataObject {
 public:
  DXmlCommonPart() = default;
  ~DXmlCommonPart() override;

  BrmResult Flush() override;
  using DXmlDataObject::Load;
  virtual BrmResult Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures);

  // Colours.
  BrmResult ParseColorData(DXMLTokenizerItem* item, XmlColorData* out);
  BrmResult ParseColorAtom(DXMLTokenizerItem* item, XmlColorData* out);
  BrmResult ParseColorChildElements(DXMLTokenizerItem* item, const char* name, XmlColorModifications& out);
  BrmResult ParseColorDataToInt(DXMLTokenizerItem* item, uint32_t& out);
  void ProcessColorModifications(XmlColorData& color, bool force);
  BrmResult GetProcessedColorFromXmlColorData(XmlColorData& color, uint32_t& out);
  BrmResult CheckTokenizer(DXMLTokenizerItem* item, uint32_t expectedKind);

  // Fills and lines.
  BrmResult ParseSolidFill(DXMLTokenizerItem* item, ShapeRenderData* render, XmlColorData* out);
  void FillSolidFillShapeData(ShapeRenderData* render, uint32_t color);
  BrmResult ParseGradientFill(DXMLTokenizerItem* item, ShapeRenderData* render, XmlColorData* endOut,
                              XmlColorData* startOut);
  BrmResult ParseLine(DXMLTokenizerItem* item, ShapeRenderData* render);
  BrmResult SetLineArrow(DXMLTokenizerItem* item, uint32_t head, ShapeRenderData* render);
  static void SetLineArrowType(const char* value, int property, ShapeRenderData* render);
  static void SetLineArrowWidth(const char* value, int property, ShapeRenderData* render);
  static void SetLineArrowLength(const char* value, int property, ShapeRenderData* render);

  // Text properties.
  BrmResult ParseParagraphProperties(DXMLTokenizerItem* item, const char* name, PowerPointParaFormat* para,
                                     PowerPointCharFormat* chars);
  BrmResult ParseCharacterProperties(DXMLTokenizerItem* item, const char* name, PowerPointCharFormat* chars);
  BrmResult ParseStyleSheet(uint32_t level, uint32_t offset, const char* container, PowerPointParaFormat* para,
                            PowerPointCharFormat* chars);
  BrmResult ParseFont(DXMLTokenizerItem* item, uint32_t* id);
  BrmResult SetSpacing(DXMLTokenizerItem* item, const char* name, uint32_t flag, uint32_t* flags, int32_t* out);
  static void SetAlignment(const char* text, PowerPointParaFormat* para);
  static void SetDefaultTab(const char* text, PowerPointParaFormat* para);
  static void SetTextIndents(int32_t marginEmu, int32_t indentEmu, PowerPointParaFormat* para);
  static void SetBullets(uint32_t on, uint16_t character, PowerPointParaFormat* para);
  static void SetBulletFont(uint32_t id, PowerPointParaFormat* para);
  static void SetBulletSize(const DXMLTokenizerItem* item, PowerPointParaFormat* para);
  static void SetNumbers(uint32_t on, PowerPointParaFormat* para);
  static void SetNumberStart(uint32_t start, PowerPointParaFormat* para);
  static void SetNumberType(const char* text, PowerPointParaFormat* para);
  // The scheme name of the auto-number word's bits 8-15 into out (17 bytes or more).
  static void GetNumberType(const PowerPointParaFormat* para, char* out);

  void SetTheme(DXmlThemePart* part) { theme = part; }
  DXmlThemePart* GetTheme() const { return theme; }
  uint32_t* GetColorMap() { return colorMap; }
  DXmlFontTable* GetFontTable() const { return fontTable; }
  DXmlPicTable* GetPicTable() const { return picTable; }

  // The unset value of fonts and indents.
  static constexpr uint32_t kUnset = 0x7FFE7FFE;

 protected:
  // Positions the part's buffer at the offset and restarts the tokenizer there.
  BrmResult PositionTokenizer(uint32_t offset);
  // Reads items to the end tag of the element whose start tag the item is (nothing for other items).
  BrmResult SkipContent(const DXMLTokenizerItem* item);

  DXmlFontTable* fontTable = nullptr;
  DXmlPicTable* picTable = nullptr;
  DXmlThemePart* theme = nullptr;
  // Allocated with new by the slide part's background reader; deleted with the part.
  ShapeRenderData* background = nullptr;
  uint32_t colorMap[kColorMapSize] = {};
};

}  // namespace lanternarium
