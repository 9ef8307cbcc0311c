// DrawingML fills and lines as the drawing properties of a shape's render record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/pptx/drawingml/DXmlCommonPart.h"
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"
#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {
namespace {

// Drawing property ids.
enum : int {
  kPropFillType = 0x0180,
  kPropFillColor = 0x0181,
  kPropFillBackColor = 0x0183,
  kPropFillAngle = 0x018B,
  kPropFillFocus = 0x018C,
  kPropFillToRight = 0x018F,
  kPropFillToBottom = 0x0190,
  kPropFillBooleans = 0x01BF,
  kPropLineColor = 0x01C0,
  kPropLineWidth = 0x01CB,
  kPropLineStartArrowhead = 0x01D0,
  kPropLineEndArrowhead = 0x01D1,
  kPropLineStartArrowWidth = 0x01D2,
  kPropLineStartArrowLength = 0x01D3,
  kPropLineEndArrowWidth = 0x01D4,
  kPropLineEndArrowLength = 0x01D5,
  kPropLineBooleans = 0x01FF,
};

constexpr uint32_t kPlainMask = 0xFFFF0000u;
// ParseLine sets these bits to switch the line on and clears them for a:noFill.
constexpr uint32_t kLineOn = 0x00080008u;
constexpr uint32_t kNoColor = 0x00FF00FFu;

dff_prop* Prop(ShapeRenderData* render, int id) {
  const int slot = GetPropIndex(id);
  return slot >= 0 ? &render->props[slot] : nullptr;
}

// Replaces all three fields, so flags set earlier are lost; SetArrowProperty adds to the flags
// instead. An id without a slot is ignored.
void SetProp(ShapeRenderData* render, int id, uint32_t value, uint32_t mask, uint8_t flags = kPropSet) {
  dff_prop* prop = Prop(render, id);
  if (prop == nullptr) return;
  prop->flags = flags;
  prop->value = value;
  prop->mask = mask;
}

// Fill angle (16.16 degrees) and swap of a linear gradient by its whole degrees.
struct LinearAngle {
  // The upper half is a signed number of degrees: 0xFFA6 is -90, 0xFF79 is -135 and 0xFFD3 is -45.
  uint32_t angle;
  bool swap;
};
// One entry per 45 degrees of gradient direction. The second half repeats the angles of the first
// with the opposite swap, because turning a linear gradient by 180 degrees is the same as
// exchanging its end colours.
constexpr LinearAngle kLinearAngles[8] = {
    {0xFFA60000u, false}, {0xFF790000u, false}, {0, false},           {0xFFD30000u, true},
    {0xFFA60000u, true},  {0xFF790000u, true},  {0, true},            {0xFFD30000u, false},
};

}  // namespace

// With a null render the colour is only read, and the caller resolves it, as ParseLine does. With
// a render it is resolved first, so the copy in out also carries the processed word. A reading
// error leaves both untouched.
BrmResult DXmlCommonPart::ParseSolidFill(DXMLTokenizerItem* item, ShapeRenderData* render, XmlColorData* out) {
  XmlColorData color{};
  const BrmResult result = ParseColorData(item, &color);
  if (result != NO_ERROR) return result;
  if (render != nullptr) {
    ProcessColorModifications(color, false);
    FillSolidFillShapeData(render, color.processedColor);
  }
  if (out != nullptr) *out = color;
  return NO_ERROR;
}

// Replaces the line booleans too, so a line has to be read after the fill: 0x00080016 lacks the
// low bit of kLineOn, and ParseLine then makes it 0x0008001E.
void DXmlCommonPart::FillSolidFillShapeData(ShapeRenderData* render, uint32_t color) {
  if (render == nullptr) return;
  SetProp(render, kPropFillColor, color, kPlainMask);
  SetProp(render, kPropFillBackColor, 0x08000005u, kPlainMask);
  SetProp(render, kPropFillBooleans, 0x0010001Cu, 0xFFFF0010u);
  SetProp(render, kPropLineBooleans, 0x00080016u, kPlainMask);
}

// Reduces the gradient to a direction and two colours, those of the stops at 0 and 100000; stops
// in between are skipped. Reading finishes before anything is written, so a reading error leaves
// the render record and the outs unchanged.
BrmResult DXmlCommonPart::ParseGradientFill(DXMLTokenizerItem* item, ShapeRenderData* render,
                                            XmlColorData* endOut, XmlColorData* startOut) {
  if (item == nullptr) return ssdmErrNULLPointer;
  XmlColorData start{}, end{};
  uint32_t kind = 0, angle = 0;
  bool angleRead = false, swap = false;
  if (item->type == xmlItemStartTag) {
    for (;;) {
      BrmResult result = NextInElement(&tokenizer, item);
      if (result != NO_ERROR) return result;
      if (IsEndTag(*item, "a:gradFill")) break;
      if (IsStartTag(*item, "a:gsLst")) {
        for (;;) {
          result = NextInElement(&tokenizer, item);
          if (result != NO_ERROR) return result;
          if (IsEndTag(*item, "a:gsLst")) break;
          if (IsTag(*item, "a:gs")) {
            // A stop without a position reads as 0 and so gives the start colour.
            const int32_t position = ReadSignedDecimal(AttributeValue(*item, "pos"));
            if (position == 0)
              result = ParseColorData(item, &start);
            else if (position == 100000)
              result = ParseColorData(item, &end);
            else
              result = SkipContent(item);
          } else {
            result = SkipContent(item);
          }
          if (result != NO_ERROR) return result;
        }
      } else if (IsTag(*item, "a:lin")) {
        kind = 7;
        // The angle counts sixty-thousandths of a degree: 8100000 is 135 degrees, entry 3, which
        // is -45 with the colours swapped. The remainder by 360 keeps the index at 7 or below.
        uint32_t degrees = static_cast<uint32_t>(ReadSignedDecimal(AttributeValue(*item, "ang"))) / 60000;
        degrees %= 360;
        angle = kLinearAngles[degrees / 45].angle;
        swap = swap || kLinearAngles[degrees / 45].swap;
        angleRead = true;
        result = SkipContent(item);
      } else if (IsTag(*item, "a:path")) {
        const char* path = AttributeValue(*item, "path");
        // Only the first letter is tested: rect gives 5, while another path or none gives 6, which
        // also gets the two extra properties below.
        kind = path != nullptr && path[0] == 'r' ? 5 : 6;
        result = SkipContent(item);
      } else {
        result = SkipContent(item);
      }
      if (result != NO_ERROR) return result;
    }
  }
  // Swapping before the outs are filled gives the caller and the render record the same order.
  if (swap) std::swap(start, end);
  if (endOut != nullptr) *endOut = end;
  if (startOut != nullptr) *startOut = start;
  if (render == nullptr) return NO_ERROR;
  uint32_t endColor = kNoColor, startColor = kNoColor;
  GetProcessedColorFromXmlColorData(end, endColor);
  GetProcessedColorFromXmlColorData(start, startColor);
  render->shapeType = kShapeTypeRectangle;
  render->shapeId = 0xC01;
  render->shapeFlags = 0xC00;
  render->contentFlags |= kShapeHasFsp;
  render->contentFlags2 |= kShapeHasOpt;
  // Without a:lin or a:path the record keeps the fill type it already had.
  if (kind != 0) SetProp(render, kPropFillType, kind, kPlainMask);
  SetProp(render, kPropFillColor, endColor, kPlainMask);
  SetProp(render, kPropFillBackColor, startColor, kPlainMask);
  if (angleRead) SetProp(render, kPropFillAngle, angle, kPlainMask);
  // The focus goes back to unset; only its set bit is cleared, so its other flags remain.
  if (dff_prop* focus = Prop(render, kPropFillFocus)) {
    focus->value = 0;
    focus->mask = 0;
    focus->flags &= static_cast<uint8_t>(~kPropSet);
  }
  if (kind == 6) {
    SetProp(render, kPropFillToRight, 0x8000, kPlainMask);
    SetProp(render, kPropFillToBottom, 0x8000, kPlainMask);
  }
  SetProp(render, kPropFillBooleans, 0x001F001Eu, 0xFFFF001Eu, kPropSet | kPropDefault);
  SetProp(render, kPropLineBooleans, 0x00080016u, kPlainMask, kPropSet | kPropDefault);
  return NO_ERROR;
}

// Switches the line on first and lets a:noFill switch it off again. Properties are written as they
// are read, so an error part way leaves the earlier ones in place.
BrmResult DXmlCommonPart::ParseLine(DXMLTokenizerItem* item, ShapeRenderData* render) {
  if (item == nullptr || render == nullptr) return ssdmErrNULLPointer;
  const bool empty = item->type == xmlItemEmptyElementTag;
  // An empty a:ln with no attributes says nothing about the line, so the record keeps what it had.
  if (empty && item->attributeCount == 0) return NO_ERROR;
  dff_prop* booleans = Prop(render, kPropLineBooleans);
  booleans->flags |= kPropSet;
  booleans->value |= kLineOn;
  if (const char* width = AttributeValue(*item, "w")) {
    dff_prop* prop = Prop(render, kPropLineWidth);
    prop->value = atoui(width);
    prop->flags |= kPropSet;
  }
  if (empty || item->type != xmlItemStartTag) return NO_ERROR;
  // A line takes one colour, so a gradient contributes only its end colour. The fill readers get a
  // null render to keep the shape's own fill properties untouched.
  XmlColorData color{};
  BrmResult result = NO_ERROR;
  for (;;) {
    result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR || IsEndTag(*item, "a:ln")) break;
    if (IsEmptyTag(*item, "a:noFill"))
      booleans->value &= ~kLineOn;
    else if (IsTag(*item, "a:solidFill"))
      result = ParseSolidFill(item, nullptr, &color);
    else if (IsTag(*item, "a:gradFill"))
      result = ParseGradientFill(item, nullptr, &color, nullptr);
    else if (IsEmptyTag(*item, "a:headEnd"))
      result = SetLineArrow(item, 1, render);
    else if (IsEmptyTag(*item, "a:tailEnd"))
      result = SetLineArrow(item, 0, render);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) break;
  }
  // Resolving after the loop lets the last fill read decide. This also runs after a reading error,
  // before that error is returned.
  ProcessColorModifications(color, false);
  SetProp(render, kPropLineColor, color.processedColor, kPlainMask);
  return result;
}

// A head of 1 selects the properties of the line's start, for a:headEnd, and 0 those of its end,
// for a:tailEnd. An absent attribute leaves its property as it was.
BrmResult DXmlCommonPart::SetLineArrow(DXMLTokenizerItem* item, uint32_t head, ShapeRenderData* render) {
  if (item == nullptr || render == nullptr) return ssdmErrNULLPointer;
  for (uint32_t k = 0; k < item->attributeCount; ++k) {
    const char* name = item->attributes[k].name;
    const char* value = item->attributes[k].value;
    if (std::strcmp(name, "type") == 0)
      SetLineArrowType(value, head ? kPropLineStartArrowhead : kPropLineEndArrowhead, render);
    else if (std::strcmp(name, "w") == 0)
      SetLineArrowWidth(value, head ? kPropLineStartArrowWidth : kPropLineEndArrowWidth, render);
    else if (std::strcmp(name, "len") == 0)
      SetLineArrowLength(value, head ? kPropLineStartArrowLength : kPropLineEndArrowLength, render);
  }
  return NO_ERROR;
}

namespace {

void SetArrowProperty(ShapeRenderData* render, int property, uint32_t value) {
  if (render == nullptr) return;
  dff_prop* prop = Prop(render, property);
  if (prop == nullptr) return;
  prop->flags |= kPropSet;
  prop->value = value;
}

// Small is 0, medium 1 and large 2; an unknown word counts as large.
uint32_t ArrowSize(const char* value) {
  if (std::strcmp(value, "sm") == 0) return 0;
  if (std::strcmp(value, "med") == 0) return 1;
  return 2;
}

}  // namespace

// The three pointed heads share kind 1. An unknown name or none gives 0, which is still written
// and so replaces a head set earlier; a null value changes nothing.
void DXmlCommonPart::SetLineArrowType(const char* value, int property, ShapeRenderData* render) {
  if (value == nullptr) return;
  uint32_t kind = 0;
  if (std::strcmp(value, "arrow") == 0 || std::strcmp(value, "stealth") == 0 || std::strcmp(value, "triangle") == 0)
    kind = 1;
  else if (std::strcmp(value, "diamond") == 0)
    kind = 3;
  else if (std::strcmp(value, "oval") == 0)
    kind = 4;
  SetArrowProperty(render, property, kind);
}

void DXmlCommonPart::SetLineArrowWidth(const char* value, int property, ShapeRenderData* render) {
  if (value != nullptr) SetArrowProperty(render, property, ArrowSize(value));
}

void DXmlCommonPart::SetLineArrowLength(const char* value, int property, ShapeRenderData* render) {
  if (value != nullptr) SetArrowProperty(render, property, ArrowSize(value));
}

}  // namespace lanternarium
