/*
 * Plays back a slide and a model from plain tables, so that a test decides what the renderer sees.
 * Text, run and number queries index into blocks, while the two walks pass copies of the scripted
 * shapes to the draw callback and count themselves. The run queries are made for callers that ask
 * for run 0, 1, 2 and so on until an item-not-found error. The model finds slides by map key and
 * hands them out with a reference added.
 */
#include "lanternarium-engine/render/tests/support/ScriptedDrawSlide.h"

#include <cstring>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "platform/core/VString.h"

namespace lanternarium::test {

ShapeRenderData MakeShape(uint16_t type, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  ShapeRenderData shape{};
  InitializePropSet(shape.props);
  shape.shapeType = type;
  shape.shapeId = 1024;
  // All ones stands for no placeholder and no text block; zero would name block 0. A test that
  // wants text sets textBlock and the text atom flag itself.
  shape.placeholderPosition = 0xFFFFFFFFu;
  shape.textBlock = 0xFFFFFFFFu;
  shape.contentFlags = kShapeHasFsp | kShapeHasAnchor;
  shape.contentFlags2 = kShapeHasOpt;
  // ShapeRect takes top first, unlike this function's parameters, which start with left.
  shape.anchor = ShapeRect{top, left, right, bottom};
  return shape;
}

// Replaces whatever the slot held and marks it as set, which is what tells a scripted 0 from a
// property left at its default. The slot is used directly as an index, so it must lie within
// props.
void SetProp(ShapeRenderData* shape, int slot, uint32_t value, uint32_t second) {
  shape->props[slot].flags = kPropSet;
  shape->props[slot].value = value;
  shape->props[slot].mask = second;
}

ISlide* ScriptedDrawSlide::AddRef() {
  ++references;
  return this;
}
// The count is only recorded and nothing is deleted at zero, because tests hold the slide as an
// ordinary object.
void ScriptedDrawSlide::Release() { --references; }

BrmResult ScriptedDrawSlide::GetSlideID(uint32_t* out) {
  *out = id;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetMasterSlideID(uint32_t* out) {
  *out = masterId;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTitleTextBlock(uint32_t* block) {
  *block = titleBlock;
  // The output is written even when the error reports that there is no title block.
  return titleBlock == 0xFFFFFFFFu ? 0x07372C08 : NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTextBlockCount(uint32_t* count) {
  *count = static_cast<uint32_t>(blocks.size());
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTextBlockType(uint32_t, uint32_t* type) {
  *type = 4;
  return NO_ERROR;
}
// The caller receives an array made with new[] and has to free it. A null text pointer asks for
// the length alone. The length leaves out the closing zero: "ab" gives length 2 and an array of 3
// units.
BrmResult ScriptedDrawSlide::GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) {
  if (block >= blocks.size()) return generalErrInvalidParameter;
  const std::u16string& t = blocks[block].text;
  *length = static_cast<uint32_t>(t.size());
  if (text != nullptr) {
    *text = new uint16_t[t.size() + 1];
    for (size_t i = 0; i < t.size(); ++i) (*text)[i] = t[i];
    (*text)[t.size()] = 0;
  }
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTextBlockParaFmtRun(uint32_t block, uint32_t, uint16_t run, uint32_t* runLength,
                                                    uint16_t* level, PowerPointParaFormat* format) {
  if (block >= blocks.size()) return generalErrInvalidParameter;
  const ScriptedTextBlock& b = blocks[block];
  *level = 0;
  if (b.paras.empty()) {
    // Without scripted runs, run 0 spans the whole text with a zeroed format, and run 1 already
    // ends the sequence.
    if (run != 0) return generalErrItemNotFound;
    *runLength = static_cast<uint32_t>(b.text.size());
    *format = PowerPointParaFormat{};
    return NO_ERROR;
  }
  if (run >= b.paras.size()) return generalErrItemNotFound;
  *runLength = b.paras[run].length;
  *format = b.paras[run].format;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTextBlockCharFmtRun(uint32_t block, uint32_t, uint16_t run, uint32_t* runLength,
                                                    PowerPointCharFormat* format) {
  if (block >= blocks.size()) return generalErrInvalidParameter;
  const ScriptedTextBlock& b = blocks[block];
  if (b.chars.empty()) {
    if (run != 0) return generalErrItemNotFound;
    *runLength = static_cast<uint32_t>(b.text.size());
    *format = PowerPointCharFormat{};
    return NO_ERROR;
  }
  // Run lengths are handed out as scripted and are not checked against the text length.
  if (run >= b.chars.size()) return generalErrItemNotFound;
  *runLength = b.chars[run].length;
  *format = b.chars[run].format;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetTextBlockAutoNumber(uint32_t block, uint32_t, uint32_t, VString* text,
                                                    bool* isBullet) {
  if (block >= blocks.size()) return generalErrInvalidParameter;
  // One string serves all paragraphs of the block. A single character counts as a bullet, so "1."
  // is reported as a number, and so is an empty string.
  const std::u16string& n = blocks[block].autoNumber;
  *isBullet = n.size() == 1;
  std::vector<uint16_t> units(n.begin(), n.end());
  // Copy gets no length here, so the units need a closing zero.
  units.push_back(0);
  return text->Copy(units.data(), VString::kEncodingUTF16LE);
}
BrmResult ScriptedDrawSlide::GetTextBlockFlags(uint32_t, uint32_t* flags) {
  *flags = 0;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetNoteBlockParagraphBounds(uint32_t, uint32_t, uint32_t*, uint32_t*) {
  return ssdmErrNotImplemented;
}
BrmResult ScriptedDrawSlide::GetSlideLayout(uint32_t* out) {
  *out = layout;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetLayoutPlaceholderType(uint32_t, uint32_t* type) {
  *type = 0;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::HasNote(bool* has) {
  *has = false;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetDimensions(uint32_t* w, uint32_t* h) {
  *w = width;
  *h = height;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::UsesMasterSlideBackground(bool* uses) {
  *uses = usesMaster;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::HasDrawing(bool* has) {
  *has = hasDrawing;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::GetRGB(uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green, uint8_t* blue) {
  // 0x08000004 becomes scheme[4]; other words pass unchanged, with red in the lowest byte.
  if ((colour >> 24) == 0x08 && (colour & 0xFFFFFF) < 8) colour = scheme[colour & 0xFF];
  *flag = 0;
  *red = colour & 0xFF;
  *green = (colour >> 8) & 0xFF;
  *blue = (colour >> 16) & 0xFF;
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::RenderSlideBackground(IPowerPointModelDrawCallback* callback) {
  ++backgroundWalks;
  // Each shape is copied, so fields changed by the callback do not alter the script for the next
  // walk.
  for (ShapeRenderData shape : background) callback->DrawShape(this, nullptr, &shape);
  return NO_ERROR;
}
BrmResult ScriptedDrawSlide::RenderSlideObjects(IPowerPointModelDrawCallback* callback, bool parseOnly) {
  // A parse-only walk is counted apart and makes no callbacks, which lets a test tell it from a
  // drawing walk.
  if (parseOnly) {
    ++parseOnlyWalks;
    return NO_ERROR;
  }
  ++objectWalks;
  for (ShapeRenderData shape : shapes) {
    // A placeholder goes to the callback that chooses its content; other shapes are drawn
    // directly. List order is drawing order in both cases.
    if (shape.placeholderType != 0) {
      callback->DrawContentForPlaceholder(this, shape.parent, &shape);
    } else {
      callback->DrawShape(this, shape.parent, &shape);
    }
  }
  return NO_ERROR;
}

BrmResult ScriptedDrawModel::GetSlideCount(uint16_t* count, bool) {
  *count = static_cast<uint16_t>(slides.size());
  return NO_ERROR;
}
BrmResult ScriptedDrawModel::GetSlideID(uint16_t index, uint32_t* out, bool) {
  // The map is sorted by id, so positions follow ascending ids and not the order of insertion:
  // with ids 256 and 300, index 1 gives 300.
  for (const auto& [slideId, slide] : slides) {
    if (index-- == 0) {
      *out = slideId;
      return NO_ERROR;
    }
  }
  return 0x07372C07;
}
BrmResult ScriptedDrawModel::GetSlide(uint32_t slideId, ISlide** out) {
  const auto found = slides.find(slideId);
  if (found == slides.end()) return generalErrItemNotFound;
  *out = found->second->AddRef();
  return NO_ERROR;
}
BrmResult ScriptedDrawModel::GetFontInfo(uint32_t, uint16_t* characterSet, uint16_t* pitch, uint16_t* family,
                                         uint16_t* name, uint32_t size) {
  *characterSet = 0;
  *pitch = 0;
  *family = 2;
  // The size is in bytes and the name in 16-bit units: 10 bytes hold 5 units, so "Arial" is cut to
  // "Aria" and a zero. Below 2 bytes there is no room even for the zero.
  const size_t units = size / 2;
  if (units == 0) return generalErrInvalidParameter;
  size_t i = 0;
  for (; i < fontName.size() && i + 1 < units; ++i) name[i] = fontName[i];
  name[i] = 0;
  return NO_ERROR;
}

}  // namespace lanternarium::test
