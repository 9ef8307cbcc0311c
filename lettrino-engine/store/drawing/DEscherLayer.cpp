/*
 * Reads a block of drawing records into a tree and answers picture questions by walking its
 * top-level children. Init must succeed first: it measures the buffer's end, then builds the
 * children that the other methods search. Lookups by shape id go down through the drawing
 * containers, lookups by blip index through the drawing group, and the inline picture lookups pair
 * a top-level shape with a later blip store entry. An answer that does not exist is mostly success
 * with a preset value, so callers must check the value as well as the result.
 */
#include "lettrino-engine/store/drawing/DEscherLayer.h"

#include "lettrino-engine/store/drawing/DBSEShape.h"
#include "lettrino-engine/store/drawing/DDgContainer.h"
#include "lettrino-engine/store/drawing/DDggContainer.h"
#include "lettrino-engine/store/drawing/DSpContainer.h"
#include "lettrino-engine/store/drawing/DrawingRect.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace {

// The buffer's readable end as a region offset: its region's length, or less where the stream ends
// first. A position the buffer accepts lies inside the stream, so the end is the largest accepted one.
uint64_t EscherLayerBufferEnd(DStreamBuffer* buffer) {
  uint64_t good = 0;
  uint64_t bad = buffer->GetRegionLength() != DStreamBuffer::kUnbounded ? buffer->GetRegionLength() : UINT32_MAX;
  if (buffer->SetPosition(0, static_cast<int64_t>(bad)) == NO_ERROR) return bad;
  if (buffer->SetPosition(0, 0) != NO_ERROR) return 0;
  // The buffer accepts good and refuses bad throughout, so good is the end once they are adjacent.
  // With a region of 8 bytes and a stream that ends after 5, 4 is accepted, 6 refused, 5 accepted,
  // and 5 is returned.
  while (bad - good > 1) {
    const uint64_t middle = good + (bad - good) / 2;
    (buffer->SetPosition(0, static_cast<int64_t>(middle)) == NO_ERROR ? good : bad) = middle;
  }
  return good;
}

}  // namespace

BrmResult DEscherLayer::Init(DStreamBuffer* stream, uint32_t position, uint32_t depth, const wdMSOFBH& block) {
  // Comes before the binding so that a call failing there, on a null stream, does not leave the
  // previous block's tree behind.
  DeleteChildren();
  BrmResult result = DShape::Init(stream, position, depth, block);
  if (result != NO_ERROR) return result;
  bufferEnd = EscherLayerBufferEnd(stream);
  // The layer is not a record itself, so its children are read at depth, not depth + 1; drawing
  // and drawing-group containers become nodes only at depth 0.
  result = Populate(depth, bufferEnd);
  if (result != NO_ERROR) DeleteChildren();
  return result;
}

BrmResult DEscherLayer::GetContainerById(uint32_t spid, DContainer** container) {
  return SearchChildren(spid, nullptr, container);
}

BrmResult DEscherLayer::GetAPOGraphicIndex(uint32_t spid, uint32_t* blipIndex) {
  if (blipIndex == nullptr) return generalErrNULLPointer;
  *blipIndex = escher::kUnset;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || child->GetShapeType() != escher::kDgContainer) continue;
    BrmResult result = static_cast<DDgContainer*>(child)->GetAPOGraphicIndex(spid, blipIndex);
    // A drawing without the shape, or whose shape shows no picture, leaves kUnset and the next
    // drawing is asked.
    if (result != NO_ERROR || *blipIndex != escher::kUnset) return result;
  }
  return NO_ERROR;
}

BrmResult DEscherLayer::GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset) {
  if (offset == nullptr) return generalErrNULLPointer;
  *offset = escher::kUnset;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr) continue;
    const uint16_t type = child->GetShapeType();
    if (type == escher::kDggContainer || type == escher::kDggContainerOther)
      return static_cast<DDggContainer*>(child)->GetAPOGraphicOffset(blipIndex, offset);
  }
  return NO_ERROR;
}

BrmResult DEscherLayer::GetAPOGraphicDimensions(const wdSPA& anchor, DRect* rect) {
  if (rect == nullptr) return generalErrNULLPointer;
  *rect = DrawingRectFromEdges(anchor.xaLeft, anchor.yaTop, anchor.xaRight, anchor.yaBottom);
  DContainer* container = nullptr;
  BrmResult result = GetContainerById(static_cast<uint32_t>(anchor.spid), &container);
  // A group is named by the id of its own shape, its first child, for which the search reports the
  // group. Any other container keeps the anchor's rectangle.
  if (result != NO_ERROR || container == nullptr || container->GetShapeType() != escher::kSpgrContainer) return result;
  DRect inGroup{};
  result = container->AsCommon()->GetAPOGraphicDimensions(&inGroup);
  if (result == NO_ERROR) *rect = inGroup;
  // A group without a picture, or a picture without a child anchor, is no error here: the anchor's
  // rectangle set at the start stands.
  return result == generalErrItemNotFound ? NO_ERROR : result;
}

DBSEShape* DEscherLayer::FindInlineBlipEntry() {
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || child->GetShapeType() != escher::kSpContainer) continue;
    bool isGraphic = false;
    uint32_t blipIndex = escher::kUnset;
    // A shape whose properties cannot be read is skipped like one that shows no picture.
    if (static_cast<DSpContainer*>(child)->IsAPOGraphic(&isGraphic, &blipIndex) != NO_ERROR || !isGraphic) continue;
    // The search starts behind this shape. If no entry follows, the result is null and later
    // shapes are not tried.
    return static_cast<DBSEShape*>(FindChild(escher::kFBSE, i));
  }
  return nullptr;
}

BrmResult DEscherLayer::GetBlipHeader(uint32_t* word) {
  if (word == nullptr) return generalErrNULLPointer;
  *word = 0;
  DBSEShape* entry = FindInlineBlipEntry();
  if (entry == nullptr) return NO_ERROR;
  BrmResult result = entry->GetBlipHeader(word);
  if (result != NO_ERROR) *word = 0;
  return result;
}

BrmResult DEscherLayer::GetBlipPosition(uint32_t* position) {
  if (position == nullptr) return generalErrNULLPointer;
  *position = escher::kUnset;
  DBSEShape* entry = FindInlineBlipEntry();
  if (entry == nullptr) return NO_ERROR;
  uint32_t word = 0;
  BrmResult result = entry->GetBlipHeader(&word);
  // The word is read only for its result: a position is given out only if the picture record's
  // first word can be read.
  if (result == NO_ERROR) *position = entry->GetBlipPosition();
  return result;
}

}  // namespace lettrino
