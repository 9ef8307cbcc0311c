// The common part base and its colour model: reading colour elements with their transforms, mapping
// scheme colours through the part's colour map and theme, and applying the lightness transforms.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"
#include "lanternarium-engine/pptx/drawingml/DXmlThemePart.h"
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"
#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"

namespace lanternarium {
namespace {

struct SchemeName {
  const char* name;
  uint32_t index;
};

constexpr SchemeName kSchemeNames[] = {
    {"accent1", 1}, {"accent2", 2}, {"accent3", 3}, {"accent4", 4}, {"accent5", 5}, {"accent6", 6},
    {"bg1", 7},     {"bg2", 8},     {"folHlink", 9}, {"hlink", 10}, {"tx1", 11},    {"tx2", 12},
    {"lt1", 13},    {"lt2", 14},    {"phClr", 15},  {"dk1", 16},    {"dk2", 17},
};

// The transforms in the order of their flag bits, with the divisor of their value (0: no value).
struct Transform {
  const char* name;
  int32_t divisor;
};

// An entry's position is its flag bit: a:lumMod stands at 18, which makes kTransformLumMod 1 << 18
// = 0x40000. Inserting or moving an entry would shift the flags and slots behind it, and
// XmlColorModifications::values has room for just the 23 entries with a divisor.
constexpr Transform kTransforms[] = {
    {"a:alpha", 1000},    {"a:alphaMod", 1000}, {"a:alphaOff", 1000}, {"a:blue", 1000},   {"a:blueMod", 1000},
    {"a:blueOff", 1000},  {"a:comp", 0},        {"a:gamma", 0},       {"a:gray", 0},      {"a:green", 1000},
    {"a:greenMod", 1000}, {"a:greenOff", 1000}, {"a:hue", 60000},     {"a:hueMod", 1000}, {"a:hueOff", 60000},
    {"a:inv", 0},         {"a:invGamma", 0},    {"a:lum", 1000},      {"a:lumMod", 1000}, {"a:lumOff", 1000},
    {"a:red", 1000},      {"a:redMod", 1000},   {"a:redOff", 1000},   {"a:sat", 1000},    {"a:satMod", 1000},
    {"a:satOff", 1000},   {"a:shade", 1000},    {"a:tint", 1000},
};
constexpr unsigned kTransformCount = sizeof kTransforms / sizeof kTransforms[0];

int TransformIndex(const char* name) {
  for (unsigned k = 0; k < kTransformCount; ++k)
    if (std::strcmp(kTransforms[k].name, name) == 0) return static_cast<int>(k);
  return -1;
}

bool IsColorElement(const char* name) {
  return std::strcmp(name, "a:srgbClr") == 0 || std::strcmp(name, "a:prstClr") == 0 ||
         std::strcmp(name, "a:sysClr") == 0 || std::strcmp(name, "a:schemeClr") == 0;
}

// The value of a transform: percents from thousandths, degrees from sixty-thousandths, cut to 16 bits.
int16_t TransformValue(const char* text, int32_t divisor) {
  // The division drops the fraction: 37500 with divisor 1000 gives 37. Going through unsigned
  // types keeps the low 16 bits, so a result beyond the int16_t range wraps instead of being held
  // at a limit.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(ReadSignedDecimal(text) / divisor)));
}

// Shade and tint are read back as unsigned, 0 to 65535; other values keep their sign, which a
// darkening lumOff needs.
int TransformValueOf(const XmlColorModifications& mods, uint32_t flag) {
  const int slot = ColorTransformSlot(flag);
  if (slot < 0) return 0;
  if (flag == kTransformShade || flag == kTransformTint) return static_cast<uint16_t>(mods.values[slot]);
  return mods.values[slot];
}

}  // namespace

// Counts the value-carrying transforms that come before the flag's bit. For a:lumMod, bit 18, the
// five without a value all come earlier, so its slot is 13. A flag that is not one single known
// bit gives -1.
int ColorTransformSlot(uint32_t flag) {
  int slot = 0;
  for (unsigned k = 0; k < kTransformCount; ++k) {
    if ((1u << k) == flag) return kTransforms[k].divisor != 0 ? slot : -1;
    if (kTransforms[k].divisor != 0) ++slot;
  }
  return -1;
}

uint32_t GetSchemeColorType(const char* name) {
  if (name == nullptr) return kSchemeAccent1;
  for (const SchemeName& scheme : kSchemeNames)
    if (std::strcmp(scheme.name, name) == 0) return scheme.index;
  return kSchemeAccent1;
}

uint32_t GetSystemColor(const char*) { return 0xCCCCCC; }

// The header only declares ShapeRenderData; its full definition is included above so that delete
// runs the right destructor.
DXmlCommonPart::~DXmlCommonPart() { delete background; }

BrmResult DXmlCommonPart::Flush() { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }

BrmResult DXmlCommonPart::Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures) {
  fontTable = fonts;
  picTable = pictures;
  return DXmlDataObject::Load(params);
}

BrmResult DXmlCommonPart::CheckTokenizer(DXMLTokenizerItem*, uint32_t) { return NO_ERROR; }

BrmResult DXmlCommonPart::PositionTokenizer(uint32_t offset) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return ssdmErrNULLPointer;
  const BrmResult result = buffer->SetPosition(0, offset);
  if (result != NO_ERROR) return result;
  return TokenizerResult(tokenizer.Reset(StreamBufferXMLCallback, buffer));
}

BrmResult DXmlCommonPart::SkipContent(const DXMLTokenizerItem* item) {
  // Only a start tag has content to pass over; reading on from any other item would consume what
  // follows it.
  if (item->type != xmlItemStartTag) return NO_ERROR;
  unsigned start = 0, end = 0;
  return TokenizerResult(tokenizer.SkipElement(&start, &end));
}

// Accepts either a colour element itself or a container around one, such as a:solidFill. A colour
// element goes straight to ParseColorAtom, while a container is read up to its own end tag.
BrmResult DXmlCommonPart::ParseColorData(DXMLTokenizerItem* item, XmlColorData* out) {
  if (item == nullptr || out == nullptr) return ssdmErrNULLPointer;
  if (item->type == xmlItemEmptyElementTag || (item->type == xmlItemStartTag && IsColorElement(item->text)))
    return ParseColorAtom(item, out);
  if (item->type != xmlItemStartTag) return NO_ERROR;
  const std::string name = item->text;
  for (;;) {
    // The first pass sees the container itself, which ParseColorAtom leaves alone because it is no
    // colour element.
    ParseColorAtom(item, out);
    const BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, name.c_str())) return NO_ERROR;
  }
}

BrmResult DXmlCommonPart::ParseColorAtom(DXMLTokenizerItem* item, XmlColorData* out) {
  if (item == nullptr || out == nullptr) return ssdmErrNULLPointer;
  if (item->type != xmlItemStartTag && item->type != xmlItemEmptyElementTag) return NO_ERROR;
  const char* name = item->text;
  if (std::strcmp(name, "a:srgbClr") == 0) {
    const char* value = AttributeValue(*item, "val");
    if (value != nullptr) {
      // FF8000 becomes the colour word 0x0080FF; the mask drops any bits above the six hex digits.
      out->value = ColorWordOfRgb(htoui(value) & 0xFFFFFF);
      out->kind |= kColorRgb;
    }
  } else if (std::strcmp(name, "a:prstClr") == 0) {
    const char* value = AttributeValue(*item, "val");
    if (value != nullptr) out->value = ColorWordOfRgb(GetPresetColorType(value));
    out->kind |= kColorPreset;
  } else if (std::strcmp(name, "a:sysClr") == 0) {
    const char* value = AttributeValue(*item, "lastClr");
    if (value != nullptr) out->value = ColorWordOfRgb(htoui(value) & 0xFFFFFF);
    out->kind |= kColorSystem;
  } else if (std::strcmp(name, "a:schemeClr") == 0) {
    *out = XmlColorData{};
    // A scheme colour keeps its index here, not a colour word, because the part's map and theme
    // are applied only in ProcessColorModifications.
    out->value = GetSchemeColorType(AttributeValue(*item, "val"));
    out->kind |= kColorScheme;
  } else {
    return NO_ERROR;
  }
  // The name points at the item's text, and reading the children replaces the item, so it is
  // copied first.
  const std::string element = name;
  return ParseColorChildElements(item, element.c_str(), out->transforms);
}

BrmResult DXmlCommonPart::ParseColorChildElements(DXMLTokenizerItem* item, const char* name,
                                                  XmlColorModifications& out) {
  if (item == nullptr || name == nullptr) return ssdmErrNULLPointer;
  // Transforms belong to one colour element, so those left in the record by an earlier colour are
  // cleared before any are read.
  out = XmlColorModifications{};
  if (std::strcmp(item->text, name) == 0 && (item->type == xmlItemEndTag || item->type == xmlItemEmptyElementTag))
    return NO_ERROR;
  const std::string element = name;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, element.c_str())) return NO_ERROR;
    if (item->type != xmlItemStartTag && item->type != xmlItemEmptyElementTag) continue;
    const int index = TransformIndex(item->text);
    if (index < 0) {
      // An unknown child is skipped whole so that elements nested in it are not taken for
      // transforms of this colour.
      result = SkipContent(item);
      if (result != NO_ERROR) return result;
      continue;
    }
    out.flags |= 1u << index;
    const int slot = ColorTransformSlot(1u << index);
    if (slot >= 0 && item->attributeCount > 0 && std::strcmp(item->attributes[0].name, "val") == 0)
      out.values[slot] = TransformValue(item->attributes[0].value, kTransforms[index].divisor);
  }
}

// Writes out only for preset, RGB and system colours; a scheme colour leaves the caller's value as
// it was.
BrmResult DXmlCommonPart::ParseColorDataToInt(DXMLTokenizerItem* item, uint32_t& out) {
  XmlColorData color{};
  const BrmResult result = ParseColorData(item, &color);
  if ((color.kind & kColorDirect) != 0) out = color.value;
  return result;
}

// Finds the base colour, then applies the four lightness transforms to it. The result is cached in
// processedColor, where 0 counts as not processed, so a colour that comes out black is worked out
// again on each call. Pass force after changing the map, the theme or the transforms.
void DXmlCommonPart::ProcessColorModifications(XmlColorData& color, bool force) {
  if (color.processedColor != 0 && !force) return;
  uint32_t base = 0;
  if ((color.kind & kColorDirect) != 0) {
    base = color.value;
  } else if ((color.kind & kColorScheme) != 0) {
    uint32_t index = color.value;
    // The map holds a replacement index, 0 meaning none: with colorMap[11] = 16, tx1 is looked up
    // as dk1. Indices from 13 up lie beyond the map and reach the theme unchanged.
    if (index < kColorMapSize && colorMap[index] != 0) index = colorMap[index];
    if (theme != nullptr) {
      base = theme->GetSchemeColor(index);
      color.schemeColor = base;
    }
  }
  const XmlColorModifications& mods = color.transforms;
  if (mods.flags == 0) {
    color.processedColor = base;
    return;
  }
  int hue = 0, lightness = 0, saturation = 0;
  ConvertBGRtoHLS(base, hue, lightness, saturation);
  // The order matters, since scaling before the offset differs from scaling after it. Lightness
  // 120 with lumMod 75 and lumOff 25 becomes 120 * 75 / 100 = 90, then 90 + 25 * 240 / 100 = 150.
  if ((mods.flags & kTransformLumMod) != 0) lightness = lightness * TransformValueOf(mods, kTransformLumMod) / 100;
  if ((mods.flags & kTransformLumOff) != 0) lightness += TransformValueOf(mods, kTransformLumOff) * 240 / 100;
  if ((mods.flags & kTransformShade) != 0) lightness = lightness * TransformValueOf(mods, kTransformShade) / 100;
  if ((mods.flags & kTransformTint) != 0) {
    const int tint = TransformValueOf(mods, kTransformTint);
    // A tint moves the lightness towards 240, keeping tint percent of the distance: 100 with tint
    // 40 gives 40 + 240 - 96 = 184.
    lightness = lightness * tint / 100 + 240 - tint * 240 / 100;
  }
  // A negative offset darkens down to black, never past it.
  lightness = lightness > 240 ? 240 : lightness < 0 ? 0 : lightness;
  ConvertHLStoBGR(hue, lightness, saturation, color.processedColor);
}

BrmResult DXmlCommonPart::GetProcessedColorFromXmlColorData(XmlColorData& color, uint32_t& out) {
  // A colour that was not given leaves out alone, so a caller can preset a default, as
  // ParseGradientFill does with kNoColor.
  if (color.kind == 0) return NO_ERROR;
  ProcessColorModifications(color, false);
  out = color.processedColor;
  return NO_ERROR;
}

}  // namespace lanternarium
