// The walks that find a slide's text blocks: its entry of the slide list, its notes page, the
// placeholders of its own container and the text boxes of its drawing. Every walk goes through the
// engine's bounded record walker.
#include <cstring>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

namespace {

// Turns the records of a slide, its notes page or its drawing into text blocks that hold stream
// positions, not the text itself. A walk keeps a pending block: a TextHeaderAtom starts it, the
// records after it fill it in, and the next header or the end of the walk flushes it to the block
// list or the notes block. A flush that stores the block also hands over its two arrays; otherwise
// they are freed. The text box pass comes after the walks that record the drawing's position, and
// it compares shape ids with the blocks already listed.
enum SlideRecordType : uint16_t {
  kRecordTag11 = 0x0011,
  kRecordEndDocument = 0x03EA,
  kRecordSlideAtom = 0x03EF,
  kRecordSlideShowSlideInfo = 0x03F9,
  kRecordSlideNumberMC = 0x0FD8,
  kRecordTextInteractiveInfo = 0x0FDF,
  kRecordInteractiveInfo = 0x0FF2,
  kRecordDggContainer = 0xF000,
  kRecordDgContainer = 0xF002,
  kRecordSpgrContainer = 0xF003,
  kRecordSpContainer = 0xF004,
  kRecordFsp = 0xF00A,
  kRecordClientTextbox = 0xF00D,
  kRecordClientData = 0xF011,
  kRecordStyleTextProp9 = 0x0FAC,
};

// Means that no Fsp id is waiting to be used. Flushing a block in ParseSlideContainerForText turns
// it into shape id 0 and sets it again afterwards.
constexpr uint32_t kNoShape = 0x7FFF7FFF;
// One more than the 8 bytes of a record header, so a range with room for just an empty record is
// not walked. The special bounds must be at least 9 too, because this test comes before theirs.
constexpr uint32_t kSmallestBound = 9;

// These two groups are what ValidateSlideContainerTextBlocks counts; a text type in neither group
// has no limit there.
bool IsTitleType(uint32_t type) { return type == 0 || type == 6; }
bool IsBodyType(uint32_t type) { return type == 1 || type == 5 || type == 7 || type == 8; }

PrvTextBlockInfo NewBlock(uint32_t kind, uint32_t shapeId) {
  PrvTextBlockInfo block{};
  block.containerKind = kind;
  block.shapeId = shapeId;
  return block;
}

}  // namespace

// Each atom is read as a fixed-size prefix: a longer body is accepted and its tail ignored, while
// a shorter one is reported as corrupt to the calling walk. Other record types change nothing.
BrmResult DPowerPointSlide::ReadAtoms(const PptRecord& record) {
  const uint32_t length = record.header.length;
  switch (record.header.type) {
    case kRecordSlideAtom:
      if (length < kSlideAtomSize) return oleErrCorruptFile;
      slideAtomRead = true;
      return ReadRecordBody(stream, record, slideAtom, kSlideAtomSize);
    case kRecordSlideShowSlideInfo:
      if (length < kSlideshowSlideInfoSize) return oleErrCorruptFile;
      return ReadRecordBody(stream, record, slideshowInfo, kSlideshowSlideInfoSize);
    case kRecordColorSchemeAtom: {
      uint8_t body[4 * kSchemeColourCount];
      if (length < sizeof body) return oleErrCorruptFile;
      const BrmResult rc = ReadRecordBody(stream, record, body, sizeof body);
      // Colour k is the little word at byte 4 * k, so colour 3 comes from bytes 12 to 15. A failed
      // read leaves the whole previous scheme in place.
      for (unsigned k = 0; rc == NO_ERROR && k < kSchemeColourCount; ++k)
        colourScheme[k] = DByteView(body, sizeof body).U32(4 * k);
      return rc;
    }
    default:
      return NO_ERROR;
  }
}

// The records of a block besides its header; other records leave it.
BrmResult DPowerPointSlide::CollectTextRecord(const PptRecord& record, PrvTextBlockInfo* block) {
  const uint32_t length = record.header.length;
  switch (record.header.type) {
    case kRecordTextCharsAtom:
    case kRecordTextBytesAtom:
      // A block has room for one text atom, so a second one under the same header replaces the
      // first. The same holds for the style, ruler and special info positions below.
      block->textPosition = record.offset;
      block->textRecordType = record.header.type;
      block->textLength = length;
      // TextCharsAtom stores two bytes a character and TextBytesAtom one: 10 bytes make 5
      // characters in the first and 10 in the second. An odd last byte of a TextCharsAtom is not
      // counted.
      block->characterCount = record.header.type == kRecordTextCharsAtom ? length / 2 : length;
      return NO_ERROR;
    case kRecordStyleTextPropAtom:
      block->stylePosition = record.offset;
      block->styleLength = length;
      return NO_ERROR;
    case kRecordTextRulerAtom:
      block->rulerPosition = record.offset;
      block->rulerLength = length;
      return NO_ERROR;
    case kRecordTextSpecialInfoAtom:
      block->specialPosition = record.offset;
      block->specialLength = length;
      return NO_ERROR;
    case kRecordInteractiveInfo:
      return AppendInteractive(block, record.offset);
    case kRecordTextInteractiveInfo:
      // The range belongs to the interactive entry appended last, so the order of the records
      // matters; a range with no entry before it is ignored.
      if (block->interactiveCount > 0) block->interactive[block->interactiveCount - 1].range = record.offset;
      return NO_ERROR;
    default:
      return NO_ERROR;
  }
}

// The shape id of an FSP record (its first word); a record too short for one leaves it.
static BrmResult ReadShapeId(VFile* stream, const PptRecord& record, uint32_t* shapeId) {
  if (record.header.length < 4) return NO_ERROR;
  uint8_t id[4];
  const BrmResult rc = ReadRecordBody(stream, record, id, sizeof id);
  if (rc == NO_ERROR) *shapeId = DByteView(id, sizeof id).U32(0);
  return rc;
}

// A new pending block for the TextHeaderAtom of the record.
static BrmResult StartBlock(VFile* stream, const PptRecord& record, uint32_t kind, uint32_t shapeId,
                            PrvTextBlockInfo* block) {
  *block = NewBlock(kind, shapeId);
  // A position other than 0 is what marks a block as started; both flushes test it. The assignment
  // above overwrites the old block without freeing its arrays, so callers must flush first.
  block->headerPosition = record.offset;
  block->headerInstance = record.header.Instance();
  // Stays in force when the header atom is too short to hold a type or its body cannot be read.
  block->textType = kTextTypeOther;
  if (record.header.length < 4) return NO_ERROR;
  uint8_t type[4];
  const BrmResult rc = ReadRecordBody(stream, record, type, sizeof type);
  if (rc == NO_ERROR) block->textType = DByteView(type, sizeof type).U32(0);
  return rc;
}

// Ends the pending block and leaves it empty, with its kind and shape id kept for the next one.
// Records collected before any TextHeaderAtom have no header position, so they are discarded here.
BrmResult DPowerPointSlide::FlushBlock(uint32_t kind, PrvTextBlockInfo* block) {
  BrmResult rc = NO_ERROR;
  if (block->headerPosition != 0) rc = kind == kBlockOfNotes ? AddNoteTextBlockInfo(block) : AddTextBlockInfo(kind, block);
  // What was not taken is freed; what was taken left the block without arrays.
  FreeBlockArrays(block);
  *block = NewBlock(block->containerKind, block->shapeId);
  return rc;
}

// Adds the block unless one with the same header position is listed, which lets overlapping walks
// meet the same text twice. For a duplicate or a failed add the arrays stay with the caller, who
// must free them.
BrmResult DPowerPointSlide::AddTextBlockInfo(uint32_t kind, PrvTextBlockInfo* block) {
  for (unsigned k = 0; k < blocks.GetCount(); ++k)
    if (blocks[k].headerPosition == block->headerPosition) return NO_ERROR;
  if (block->textType == kTextTypeOther) block->flags |= kBlockMadeOther;
  if (blocks.AddItem(*block) != NO_ERROR) return ssdmErrMemoryError;
  // The listed entry now owns both arrays. Without clearing them here, the caller's
  // FreeBlockArrays would free memory the list still points to.
  block->slideNumbers = nullptr;
  block->interactive = nullptr;
  block->slideNumberCount = 0;
  block->interactiveCount = 0;
  if (kind == kBlockOfTextBox) ++textBoxCount;
  // This tests the argument, not the block's containerKind: ParseSlideContainerForText passes
  // kBlockOfSlide for blocks marked kBlockOfSlideList, so those are counted as well.
  if (kind == kBlockOfSlide && slideAtomCopy != nullptr) ++slideAtomCopy->numberTexts;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::AddNoteTextBlockInfo(PrvTextBlockInfo* block) {
  // Blocks of other types on a notes page count as success but are not kept; FlushBlock then frees
  // their arrays.
  if (block->textType != 2) return NO_ERROR;
  // Only one notes block is held, and a later one replaces it. The old arrays must go before the
  // assignment overwrites the pointers to them.
  FreeBlockArrays(&notesBlock);
  notesBlock = *block;
  block->slideNumbers = nullptr;
  block->interactive = nullptr;
  block->slideNumberCount = 0;
  block->interactiveCount = 0;
  return NO_ERROR;
}

// The bound is either a length in bytes or one of two special values: kBoundFirstRecord covers the
// record at start with its header, and kBoundSlideEntry runs on from start until the visitor stops
// it at the next entry.
BrmResult DPowerPointSlide::ParsePowerPointStream(uint32_t start, uint32_t bound, uint32_t kind, uint32_t shapeId) {
  if (bound < kSmallestBound) return NO_ERROR;
  uint32_t size = 0;
  BrmResult rc = parent->GetStreamSize(&size);
  if (rc != NO_ERROR) return rc;
  uint32_t length = bound;
  if (bound == kBoundFirstRecord) {
    PptRecordHeader first{};
    rc = ReadRecordHeader(stream, start, &first);
    if (rc != NO_ERROR) return rc;
    // A body of 100 bytes gives a range of 108. The sum is held at UINT32_MAX because a length
    // such as 0xFFFFFFFC would otherwise wrap round to 4.
    length = first.length > UINT32_MAX - kRecordHeaderSize ? UINT32_MAX : first.length + kRecordHeaderSize;
  }
  // A slide id with its top bit set reads as negative here; for such a slide a List record ends
  // the walk.
  const bool negative = slideAtomCopy != nullptr && static_cast<int32_t>(slideAtomCopy->slideId) < 0;
  PrvTextBlockInfo pending = NewBlock(kind, shapeId);
  const PptRecordWalker walker(stream, size, parent);
  auto visit = [&](const PptRecord& record, WalkStep* step) -> BrmResult {
    const uint16_t type = record.header.type;
    const bool first = record.offset == start;
    *step = WalkStep::kSkip;
    // The next SlidePersistAtom or slide list marks the end of this entry. The record at start is
    // exempt, or an entry that begins with its own SlidePersistAtom would end at once.
    if (bound == kBoundSlideEntry && !first && (type == kRecordSlideListWithText || type == kRecordSlidePersistAtom)) {
      *step = WalkStep::kStop;
      return NO_ERROR;
    }
    // Notes text lies inside nested containers, so all of them are entered by default. The cases
    // below can still turn this into a stop.
    if (kind == kBlockOfNotes && record.header.IsContainer()) *step = WalkStep::kDescend;
    switch (type) {
      case kRecordTextHeaderAtom: {
        // The previous block has to be flushed before StartBlock overwrites it.
        BrmResult result = FlushBlock(kind, &pending);
        if (result == NO_ERROR) result = StartBlock(stream, record, kind, shapeId, &pending);
        return result;
      }
      case kRecordSlideNumberMC:
        // The field's character position is its first word; a shorter atom names none.
        return record.header.length < 4 ? NO_ERROR : AppendSlideNumber(&pending, record.offset);
      case kRecordSlideAtom:
      case kRecordSlideShowSlideInfo:
      case kRecordColorSchemeAtom:
        return ReadAtoms(record);
      case kRecordTextMasterStyleAtom: {
        uint32_t held = 0;
        // For this text type the first reference held is kept. Those of the other types are set
        // again for every atom the walk meets.
        if (record.header.Instance() == kTextTypeOther &&
            parent->GetMasterStyleAtomReference(kTextTypeOther, &held) == NO_ERROR && held != 0)
          return NO_ERROR;
        parent->SetMasterStyleAtomReference(record.header.Instance(), record.offset);
        return NO_ERROR;
      }
      case kRecordTextMasterStyle9Atom:
        parent->SetMasterExtendedStyleAtomReference(record.header.Instance(), record.offset);
        return NO_ERROR;
      case kRecordDocument:
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordProgTags:
      case kRecordProgBinaryTag:
      case kRecordBinaryTagDataBlob:
      case kRecordTag11:
        if (kind == kBlockOfMaster) *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordDrawing:
        // The drawing is only noted here, for AddTextboxesAsTextBlocks to walk later. Notes and
        // text box walks must not replace the slide's own drawing position.
        if (kind == kBlockOfSlide || kind == kBlockOfMaster) {
          drawingPosition = record.offset;
          drawingLength = record.header.length;
        }
        return NO_ERROR;
      case kRecordNotes:
        // A second Notes container belongs to another page; the one at start is entered through
        // the container rule above.
        if (kind == kBlockOfNotes && !first) *step = WalkStep::kStop;
        return NO_ERROR;
      case kRecordList:
        if (negative) *step = WalkStep::kStop;
        return NO_ERROR;
      case 0x0000:
      case 0x0001:
      case 0x0004:
      case kRecordEndDocument:
        *step = WalkStep::kStop;
        return NO_ERROR;
      default:
        return CollectTextRecord(record, &pending);
    }
  };
  bool stopped = false;
  rc = bound == kBoundSlideEntry ? walker.WalkSequence(start, visit, &stopped)
                                 : walker.WalkRange(start, length, visit, &stopped);
  // The last block has no header after it to flush it. This also runs after a failed walk, so the
  // pending arrays are released, and the walk's own error is the one returned.
  const BrmResult flushed = FlushBlock(kind, &pending);
  return rc != NO_ERROR ? rc : flushed;
}

// Does nothing once any block is listed. A container without text gives success but leaves
// slideTextExamined unset, so a later call walks it again.
BrmResult DPowerPointSlide::ExamineSlideContainerForTextInfo() {
  if (blocks.GetCount() != 0) return NO_ERROR;
  BrmResult rc = LocateContainer();
  if (rc == NO_ERROR) rc = ParseSlideContainerForText(containerPosition);
  if (rc != NO_ERROR || blocks.GetCount() == 0) return rc;
  ValidateSlideContainerTextBlocks();
  slideTextExamined = blocks.GetCount() != 0;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::ParseSlideContainerForText(uint32_t start) {
  uint32_t size = 0;
  BrmResult rc = parent->GetStreamSize(&size);
  if (rc != NO_ERROR) return rc;
  // One pending block for each level of the walk; a level ends when a record of a shallower one comes.
  PrvTextBlockInfo pending[kMostRecordDepth + 1];
  bool dropped[kMostRecordDepth + 1] = {};
  for (PrvTextBlockInfo& block : pending) block = NewBlock(kBlockOfSlideList, 0);
  currentShapeId = kNoShape;
  // Finishes the block of one level. The shape id is used up by the first block flushed after its
  // Fsp, so a second text in the same box gets shape id 0 unless another Fsp came between.
  auto flush = [&](unsigned level) -> BrmResult {
    PrvTextBlockInfo& block = pending[level];
    if (block.headerPosition == 0) return NO_ERROR;
    block.shapeId = currentShapeId == kNoShape ? 0 : currentShapeId;
    currentShapeId = kNoShape;
    BrmResult result = NO_ERROR;
    if (!dropped[level]) result = AddTextBlockInfo(kBlockOfSlide, &block);
    FreeBlockArrays(&block);
    block = NewBlock(kBlockOfSlideList, 0);
    dropped[level] = false;
    return result;
  };
  unsigned deepest = 0;
  auto visit = [&](const PptRecord& record, WalkStep* step) -> BrmResult {
    const unsigned depth = record.depth;
    *step = WalkStep::kSkip;
    // Coming back to a shallower record closes the deeper levels: with deepest at 5 and a record
    // at depth 3, levels 5 and 4 are flushed and level 3 stays open. This must precede the switch,
    // so that a finished box takes its shape id before the next shape's Fsp replaces it.
    for (; deepest > depth; --deepest) {
      const BrmResult result = flush(deepest);
      if (result != NO_ERROR) return result;
    }
    deepest = depth;
    switch (record.header.type) {
      case kRecordDrawing:
        drawingPosition = record.offset;
        drawingLength = record.header.length;
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordSlide:
      case kRecordDggContainer:
      case kRecordDgContainer:
      case kRecordSpgrContainer:
      case kRecordSpContainer:
      case kRecordClientTextbox:
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordFsp:
        return ReadShapeId(stream, record, &currentShapeId);
      case kRecordTextHeaderAtom: {
        BrmResult result = flush(depth);
        if (result == NO_ERROR) result = StartBlock(stream, record, kBlockOfSlideList, 0, &pending[depth]);
        // Texts of this type are freed instead of listed. Their shape ids then do not appear among
        // the blocks, so AddTextboxesFrom can pick them up as text boxes.
        dropped[depth] = pending[depth].textType == kTextTypeOther;
        return result;
      }
      case kRecordSlideAtom:
        return ReadAtoms(record);
      default:
        return CollectTextRecord(record, &pending[depth]);
    }
  };
  const PptRecordWalker walker(stream, size, parent);
  rc = walker.WalkRecord(start, visit);
  // The test reads the level before lowering it, so the unsigned count runs from kMostRecordDepth
  // down to 0 without wrapping. It runs after a failed walk too, and the first error is kept.
  for (unsigned level = kMostRecordDepth + 1; level-- > 0;) {
    const BrmResult flushed = flush(level);
    if (rc == NO_ERROR) rc = flushed;
    // The flush returns early for a level that never had a header, so arrays collected there are
    // freed here.
    FreeBlockArrays(&pending[level]);
  }
  return rc;
}

// Keeps the first title and the first two bodies in list order and turns the rest into other text.
// Types 0, 1, 1, 1, 6 keep the first three; the third 1 and the 6 are changed.
void DPowerPointSlide::ValidateSlideContainerTextBlocks() {
  unsigned titles = 0;
  unsigned bodies = 0;
  for (unsigned k = 0; k < blocks.GetCount(); ++k) {
    PrvTextBlockInfo& block = blocks[k];
    const bool surplus = (IsTitleType(block.textType) && ++titles > 1) || (IsBodyType(block.textType) && ++bodies > 2);
    if (!surplus) continue;
    block.textType = kTextTypeOther;
    block.flags |= kBlockMadeOther;
  }
}

BrmResult DPowerPointSlide::AddTextboxesAsTextBlocks() {
  if (textBoxesAdded) return NO_ERROR;
  BrmResult rc = ParseSlideContainer();
  if (rc != NO_ERROR) return rc;
  // Set once the container is parsed, so a failed parse can be tried again while later calls do
  // not walk the drawing a second time. A slide without a drawing counts as done.
  textBoxesAdded = true;
  if (drawingPosition == 0) return NO_ERROR;
  // drawingLength covers the body alone; the header is added because the range starts at the
  // Drawing record itself, which the visitor enters.
  return AddTextboxesFrom(drawingPosition, drawingLength + kRecordHeaderSize);
}

// The StyleTextProp9Atom a shape's tags hold: the first record of a binary tag's data blob.
static BrmResult FindTaggedExtendedAtom(VFile* stream, const PptRecord& record, uint32_t* extended) {
  if (record.header.length < kRecordHeaderSize) return NO_ERROR;
  uint8_t bytes[kRecordHeaderSize];
  const BrmResult rc = ReadRecordBody(stream, record, bytes, sizeof bytes);
  if (rc != NO_ERROR) return rc;
  const DByteView view(bytes, sizeof bytes);
  const PptRecordHeader inner{view.U16(0), view.U16(2), view.U32(4)};
  // The inner atom must fit in what follows its header: a blob of 100 bytes allows at most 92. The
  // position stored is that of the inner header, so a blob at 1000 gives 1008.
  if (inner.type == kRecordStyleTextProp9 && inner.length <= record.header.length - kRecordHeaderSize)
    *extended = record.offset + kRecordHeaderSize;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::AddTextboxesFrom(uint32_t start, uint32_t length) {
  uint32_t size = 0;
  BrmResult rc = parent->GetStreamSize(&size);
  if (rc != NO_ERROR) return rc;
  uint32_t shapeId = 0;
  uint32_t extended = 0;
  auto visit = [&](const PptRecord& record, WalkStep* step) -> BrmResult {
    *step = WalkStep::kSkip;
    switch (record.header.type) {
      case kRecordSpContainer:
        // Both values describe the current shape and are cleared at each SpContainer, so a box
        // without an id or tags does not inherit those of the shape before it. Tags take effect
        // only if they come before the box in its container.
        shapeId = 0;
        extended = 0;
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordDrawing:
      case kRecordDgContainer:
      case kRecordSpgrContainer:
      case kRecordClientData:
      case kRecordProgTags:
      case kRecordProgBinaryTag:
        *step = WalkStep::kDescend;
        return NO_ERROR;
      case kRecordBinaryTagDataBlob:
        return FindTaggedExtendedAtom(stream, record, &extended);
      case kRecordFsp:
        return ReadShapeId(stream, record, &shapeId);
      case kRecordClientTextbox: {
        // A shape whose text is already listed is left alone, which keeps placeholders from being
        // added again. Shape id 0 means unknown and matches nothing.
        for (unsigned k = 0; k < blocks.GetCount(); ++k)
          if (shapeId != 0 && blocks[k].shapeId == shapeId) return NO_ERROR;
        const unsigned before = blocks.GetCount();
        const BrmResult result =
            ParsePowerPointStream(record.offset + kRecordHeaderSize, record.header.length, kBlockOfTextBox, shapeId);
        // Covers just the blocks this box added. It runs before the result is returned, so blocks
        // listed ahead of an error are marked too.
        for (unsigned k = before; k < blocks.GetCount(); ++k) {
          if (blocks[k].extendedStylePosition == 0) blocks[k].extendedStylePosition = extended;
          // On a master the boxes keep the text type of their header; on other slides they become
          // other text.
          if (isMaster) continue;
          blocks[k].textType = kTextTypeOther;
          blocks[k].flags |= kBlockMadeOther;
        }
        return result;
      }
      default:
        return NO_ERROR;
    }
  };
  const PptRecordWalker walker(stream, size, parent);
  bool stopped = false;
  return walker.WalkRange(start, length, visit, &stopped);
}

// Finds the block index of the box at position by three tries: a text inside the box, the text its
// outline reference names, then a block with its shape id. No match is still success, with the
// index left at 0xFFFFFFFF.
BrmResult DPowerPointSlide::AddDrawingTextbox(uint32_t position, uint32_t shapeId, uint32_t* block) {
  if (block == nullptr) return generalErrNULLPointer;
  *block = 0xFFFFFFFFu;
  BrmResult rc = AddTextboxesAsTextBlocks();
  PptRecordHeader header{};
  if (rc == NO_ERROR) rc = ReadRecordHeader(stream, position, &header);
  if (rc != NO_ERROR) return rc;
  // Worked out in 64 bits so that a large length cannot wrap. A box at 1000 with a 92-byte body
  // ends at 1100: a header at 1008 is inside, one at 1100 is not.
  const uint64_t end = uint64_t(position) + kRecordHeaderSize + header.length;
  // A text of the box itself, or the slide-list text its OutlineTextRefAtom names.
  for (uint32_t k = 0; k < blocks.GetCount(); ++k) {
    if (CheckBlock(k) != NO_ERROR) continue;
    if (blocks[k].headerPosition > position && blocks[k].headerPosition < end) {
      *block = k;
      return NO_ERROR;
    }
  }
  uint32_t size = 0;
  rc = parent->GetStreamSize(&size);
  if (rc != NO_ERROR) return rc;
  uint32_t reference = 0xFFFFFFFFu;
  const PptRecordWalker walker(stream, size, parent);
  bool stopped = false;
  rc = walker.WalkRange(position + kRecordHeaderSize, header.length,
                        [&](const PptRecord& record, WalkStep* step) -> BrmResult {
                          *step = WalkStep::kSkip;
                          if (record.header.type != kRecordOutlineTextRefAtom || record.header.length < 4)
                            return NO_ERROR;
                          uint8_t word[4];
                          const BrmResult read = ReadRecordBody(stream, record, word, sizeof word);
                          if (read == NO_ERROR) reference = DByteView(word, sizeof word).U32(0);
                          *step = WalkStep::kStop;
                          return read;
                        },
                        &stopped);
  if (rc != NO_ERROR) return rc;
  // The reference is used directly as an index into the block list, so the order of the blocks
  // matters. It is accepted only for a slide-list block; otherwise the shape id decides.
  if (reference != 0xFFFFFFFFu && CheckBlock(reference) == NO_ERROR &&
      blocks[reference].containerKind == kBlockOfSlideList) {
    *block = reference;
    return NO_ERROR;
  }
  for (uint32_t k = 0; shapeId != 0 && k < blocks.GetCount(); ++k) {
    if (CheckBlock(k) == NO_ERROR && blocks[k].shapeId == shapeId) {
      *block = k;
      break;
    }
  }
  return NO_ERROR;
}

}  // namespace lanternarium
