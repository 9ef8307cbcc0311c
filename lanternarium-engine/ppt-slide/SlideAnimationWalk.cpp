// The walk of a slide container for the placeholders that show slide-list texts (outline references)
// and for the animations of their texts (VisualShapeAtoms inside the slide's time nodes).
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

namespace {

enum AnimationRecordType : uint16_t {
  kRecordSlideShowSlideInfoAtom = 0x03F9,
  kRecordDrawingContainer = 0x040C,
  kRecordOutlineTextRef = 0x0F9E,
  kRecordVisualShape = 0x2AFB,
  kRecordFspAtom = 0xF00A,
  kRecordExtTimeNode = 0xF144,
};

// The shape id until the first FSP is met; an outline reference ahead of it has no shape and is
// dropped.
constexpr uint32_t kNoShapeYet = 0x7FFF7FFF;

// The time node 0xF144 is left out, because the visitor records it as open and then descends into
// it itself.
bool IsWalkedInto(uint16_t type) {
  switch (type) {
    case kRecordSlide:
    case kRecordProgTags:
    case kRecordProgBinaryTag:
    case kRecordBinaryTagDataBlob:
    case 0xF12A:
    case 0xF12B:
    case 0xF12D:
    case 0xF130:
    case 0xF131:
    case 0xF13C:
    case kRecordDrawingContainer:
    case 0xF000:
    case 0xF002:
    case 0xF003:
    case 0xF004:
    case 0xF00D:
      return true;
    default:
      return false;
  }
}

// An open time node: where it ends and its position.
struct OpenTimeNode {
  // The first offset behind the node, in 64 bits because position, header and body together can
  // exceed 32.
  uint64_t end;
  uint32_t position;
};

}  // namespace

// Fills both lists in one walk. An animation is matched against the outline references gathered so
// far, so the result depends on the placeholders coming before the time nodes in the container.
// Both lists are emptied first, so nothing of an earlier walk is left in them.
BrmResult DPowerPointSlide::ParseSlideContainerForAnimation() {
  outlineRefs.Reset();
  animationTargets.Reset();
  BrmResult rc = LocateContainer();
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = parent->GetStreamSize(&size);
  if (rc != NO_ERROR) return rc;
  // A stack of the time nodes around the current record. A node at 100 with a body of 50 bytes
  // ends at 158, so a record at 158 takes it off before being handled.
  OpenTimeNode nodes[kMostRecordDepth];
  unsigned open = 0;
  uint32_t shapeId = kNoShapeYet;
  auto readWord = [this](const PptRecord& record, uint32_t at, uint32_t* word) -> BrmResult {
    if (record.header.length < at + 4) return oleErrCorruptFile;
    // The body view answers when it holds the word; otherwise the word is read from the stream.
    if (record.body.U32(at, word)) return NO_ERROR;
    uint8_t bytes[4];
    const BrmResult result = ReadBytesAt(stream, record.offset + kRecordHeaderSize + at, bytes, sizeof bytes);
    if (result == NO_ERROR) *word = DByteView(bytes, sizeof bytes).U32(0);
    return result;
  };
  auto visit = [&](const PptRecord& record, WalkStep* step) -> BrmResult {
    *step = IsWalkedInto(record.header.type) ? WalkStep::kDescend : WalkStep::kSkip;
    while (open > 0 && nodes[open - 1].end <= record.offset) --open;
    switch (record.header.type) {
      case kRecordExtTimeNode:
        // Keeps the push below inside the fixed array.
        if (open == kMostRecordDepth) return oleErrCorruptFile;
        nodes[open++] = OpenTimeNode{static_cast<uint64_t>(record.offset) + kRecordHeaderSize + record.header.length,
                                     record.offset};
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordFspAtom:
        // The id stays in force until the next FSP, which is how an outline reference later in the
        // shape finds its owner.
        return record.header.length < 4 ? NO_ERROR : readWord(record, 0, &shapeId);
      case kRecordOutlineTextRef: {
        if (shapeId == kNoShapeYet) return NO_ERROR;
        uint32_t index = 0;
        const BrmResult result = readWord(record, 0, &index);
        if (result != NO_ERROR) return result;
        return outlineRefs.AddItem(PrvOutlineRef{index, shapeId}) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
      }
      case kRecordVisualShape: {
        // The animated shape's id lies at body byte 8, so an atom with fewer than 12 bytes ends
        // the walk as corrupt.
        uint32_t target = 0;
        const BrmResult result = readWord(record, 8, &target);
        if (result != NO_ERROR) return result;
        // Only shapes that show slide-list text count. The first match returns, so an atom adds
        // one target even if its shape has several references.
        for (unsigned k = 0; k < outlineRefs.GetCount(); ++k) {
          if (outlineRefs[k].shapeId != target) continue;
          // The time nodes two and four levels down from the slide: the third and fifth open ones.
          const PrvAnimationTarget found{record.offset, target, open > 2 ? nodes[2].position : 0,
                                         open > 4 ? nodes[4].position : 0};
          // A level that is not open is stored as 0: with four nodes open the third gives its
          // position and the fifth gives 0.
          return animationTargets.AddItem(found) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
        }
        return NO_ERROR;
      }
      case kRecordSlideShowSlideInfoAtom:
        return ReadAtoms(record);
      default:
        return NO_ERROR;
    }
  };
  const PptRecordWalker walker(stream, size, parent);
  return walker.WalkRecord(containerPosition, visit);
}

}  // namespace lanternarium
