/*
 * Fills a ShapeRenderData from the bodies of a drawing's records, one function per record kind.
 * ClearShape has to run first, because the parsers only add flag bits and overwrite the fields
 * they find. Client text boxes and client data hold nested records, which WalkClientRecords hands
 * to a visitor one by one. ParseOpt writes the property set and may first replace it with that of
 * a master shape found through the lookup.
 */
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"

#include <cstring>

namespace lanternarium {
namespace {

// Two bytes of property id, then four bytes of value.
constexpr unsigned kOptEntrySize = 6;
constexpr uint32_t kFirstUnknownPropertyId = 0x400;

int16_t I16(const DByteView& body, size_t offset) { return static_cast<int16_t>(body.U16(offset)); }

// Walks the records laid end to end in a client record's body; a record reaching past it ends the walk.
template <class Visit>
void WalkClientRecords(const DByteView& body, Visit visit) {
  size_t at = 0;
  // Eight bytes of header come before each nested body: the type at offset 2 and the length at 4.
  // A body of 4 bytes moves the walk on by 12, and an empty one still by 8, so the loop ends.
  while (body.Has(at, 8)) {
    const uint16_t type = body.U16(at + 2);
    const uint32_t length = body.U32(at + 4);
    if (!body.Has(at + 8, length)) return;
    visit(type, DByteView(body.At(at + 8, length), length));
    at += 8 + size_t(length);
  }
}

void ApplyEntry(uint16_t id, uint32_t value, bool inherited, ShapeRenderData* shape) {
  // The two top bits of the id are flags and not part of the property number. A property without a
  // slot is ignored.
  const int slot = GetPropIndex(id & 0x3FFF);
  if (slot < 0) return;
  dff_prop& prop = shape->props[slot];
  if ((id & 0x3F) == 0x3F) {
    // The high half of the value says which low bits this entry decides; the others keep their
    // earlier state. With 0x11 stored, a value of 0x00010000 clears bit 0 and keeps bit 4, giving
    // 0x00010010.
    prop.value = (prop.value & ~(value >> 16)) | value;
    // The low half of the mask marks the bits that are both decided and set: 0x00030001 gives
    // 0xFFFF0001. Over a master's set, the mask copied from the master stays.
    if (!inherited) prop.mask = 0xFFFF0000u | (value & (value >> 16) & 0xFFFF);
    prop.flags = kPropSet;
    return;
  }
  prop.flags = kPropSet;
  if (id & 0x8000) prop.flags |= kPropComplex;
  if (id & 0x4000) prop.flags |= kPropPictureId;
  prop.value = value;
  prop.mask = 0xFFFF0000u;
}

}  // namespace

void ClearShape(ShapeRenderData* shape) {
  std::memset(shape, 0, sizeof *shape);
  // Zero is a usable index, so "none" is written as all ones after the memset. The property
  // defaults also have to follow it, or they would be wiped.
  shape->placeholderPosition = 0xFFFFFFFFu;
  shape->textBlock = 0xFFFFFFFFu;
  InitializePropSet(shape->props);
}

void ParseShape(uint16_t instance, const DByteView& body, ShapeRenderData* shape) {
  shape->shapeType = instance;
  shape->shapeId = body.U32(0);
  shape->shapeFlags = body.U32(4);
  shape->contentFlags |= kShapeHasFsp;
}

void ParseShapeGroup(const DByteView& body, ShapeRenderData* shape) {
  const uint32_t left = body.U32(0), top = body.U32(4), right = body.U32(8), bottom = body.U32(12);
  shape->groupRect.left = static_cast<int16_t>(left);
  shape->groupRect.top = static_cast<int16_t>(top);
  shape->groupRect.right = static_cast<int16_t>(right);
  shape->groupRect.bottom = static_cast<int16_t>(bottom);
  // The test uses the full 32-bit values, so a coordinate of 0x10000, stored as 0, still counts as
  // a rectangle. Four zeros leave the flag unset.
  if (left != 0 || top != 0 || right != 0 || bottom != 0) shape->contentFlags |= kShapeHasGroupRect;
}

// The fields are 16 bits wide and begin with top, then left. ParseChildAnchor reads 32-bit fields
// beginning with left; both write the same anchor, so the later record wins.
void ParseClientAnchor(const DByteView& body, ShapeRenderData* shape) {
  shape->anchor.top = I16(body, 0);
  shape->anchor.left = I16(body, 2);
  shape->anchor.right = I16(body, 4);
  shape->anchor.bottom = I16(body, 6);
  shape->contentFlags |= kShapeHasAnchor;
}

void ParseChildAnchor(const DByteView& body, ShapeRenderData* shape) {
  shape->anchor.left = static_cast<int16_t>(body.U32(0));
  shape->anchor.top = static_cast<int16_t>(body.U32(4));
  shape->anchor.right = static_cast<int16_t>(body.U32(8));
  shape->anchor.bottom = static_cast<int16_t>(body.U32(12));
  shape->contentFlags |= kShapeHasAnchor;
}

void ParseClientTextBox(const DByteView& body, ShapeRenderData* shape) {
  WalkClientRecords(body, [shape](uint16_t type, const DByteView& atom) {
    if (type == kRecordOutlineTextRefAtom && atom.Size() >= 4) {
      shape->outlineTextIndex = atom.U32(0);
      shape->contentFlags |= kShapeHasOutlineText;
    } else if (type == kRecordTextHeaderAtom && atom.Size() >= 4) {
      shape->textType = atom.U32(0);
      shape->contentFlags |= kShapeHasTextHeader;
    } else if (type == kRecordTextCharsAtom || type == kRecordTextBytesAtom) {
      // Only the presence of text is noted here; the characters are not kept.
      shape->contentFlags2 |= kShapeHasTextAtom;
    } else if (type == kRecordTextSpecialInfoAtom && atom.Size() >= 4) {
      shape->contentFlags2 |= kShapeHasSpecialInfo;
    }
  });
}

void ParseClientData(const DByteView& body, ShapeRenderData* shape) {
  WalkClientRecords(body, [shape](uint16_t type, const DByteView& atom) {
    if (type == kRecordExObjRefAtom && atom.Size() >= 4) {
      shape->exObjRef = atom.U32(0);
      shape->contentFlags2 |= kShapeHasExObjRef;
    } else if (type == kRecordPlaceholderAtom && atom.Size() >= 4) {
      shape->placeholderPosition = atom.U32(0);
      shape->placeholderType = atom.U8(4);
      shape->placeholderSize = atom.U8(5);
      // A position of all ones means no placeholder, the value ClearShape sets, although type and
      // size are stored all the same.
      if (shape->placeholderPosition != 0xFFFFFFFFu) shape->contentFlags |= kShapeIsPlaceholder;
    }
  });
}

// Applies the entries in order until the body ends or an id reaches 0x400. The first master
// reference whose shape has an OPT copies that shape's whole set over this one, which drops what
// was applied so far, so all entries are applied again on top. For entries A, master, B the order
// is A, master, copy, A, master, B.
void ParseOpt(uint16_t instance, const DByteView& body, const IShapeLookup* lookup, ShapeRenderData* shape) {
  shape->contentFlags2 |= kShapeHasOpt;
  bool masterMet = false;
  bool inherited = false;
  for (unsigned entry = 0; entry < instance; ++entry) {
    const size_t at = size_t(entry) * kOptEntrySize;
    if (!body.Has(at, kOptEntrySize)) return;
    const uint16_t id = body.U16(at);
    const uint32_t value = body.U32(at + 2);
    if ((id & 0x3FFF) >= kFirstUnknownPropertyId) return;
    ApplyEntry(id, value, inherited, shape);
    // Only the first master reference is followed. Without masterMet the second pass would meet
    // the same entry and restart for ever.
    if (GetPropIndex(id & 0x3FFF) != kSlotHspMaster || masterMet) continue;
    masterMet = true;
    const ShapeRenderData* master = lookup != nullptr ? lookup->FindStoredShape(value) : nullptr;
    if (master == nullptr || (master->contentFlags2 & kShapeHasOpt) == 0) continue;
    std::memcpy(shape->props, master->props, sizeof shape->props);
    inherited = true;
    // The loop's increment wraps this value to 0.
    entry = static_cast<unsigned>(-1);  // every entry again, over the master's set
  }
}

}  // namespace lanternarium
