/*
 * Reads a slide's drawing as a flat run of records through one shared cursor and turns each shape
 * container into a ShapeRenderData that is drawn and then kept. Bind sets the byte range and must
 * come first; GetDrawingRecord checks each record against that range and moves the cursor. After a
 * container the cursor stands at its first child, so a walk either descends or moves the cursor
 * past the container itself. All walks share that cursor, so two cannot be interleaved on one
 * object.
 */
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "platform/core/VFile.h"

namespace lanternarium {
namespace {

bool IsSteppedInto(uint16_t type) { return type >= kArtDggContainer && type <= kArtSolverContainer; }

// Summed in 64 bits because length comes from the file: position 0x100 with length 0xFFFFFFF8
// gives 0x100000100, which 32 bits would cut to 0x100, the record's own start.
uint64_t RecordEnd(uint32_t position, const PowerPointSlideDrawingAtom& record) {
  return uint64_t(position) + kRecordHeaderSize + record.length;
}

// A record read for one walk step, freed when the step ends.
struct HeldRecord {
  PowerPointSlideDrawingAtom record = {};
  uint32_t position = 0;
  ~HeldRecord() { DSlideDrawing::FreeDrawingRecord(&record); }
  // GetDrawingRecord zeroes the record without freeing it, so a HeldRecord takes one Next call; a
  // second would lose the first body.
  BrmResult Next(DSlideDrawing* drawing, bool restart) { return drawing->GetDrawingRecord(restart, &record, &position); }
  uint64_t End() const { return RecordEnd(position, record); }
};

}  // namespace

BrmResult DSlideDrawing::Bind(VFile* file, uint32_t streamSize, uint32_t position) {
  stream = file;
  // Cleared before the checks, so a failed Bind leaves drawingEnd 0 and HasDrawing false.
  drawingPosition = drawingEnd = cursor = lastRecord = 0;
  shapes.Clear();
  if (position == 0) return NO_ERROR;
  if (file == nullptr) return generalErrInvalidParameter;
  PptRecordHeader header;
  const BrmResult rc = ReadRecordHeader(file, position, &header);
  if (rc != NO_ERROR) return rc;
  if (uint64_t(position) + kRecordHeaderSize + header.length > streamSize) return oleErrCorruptFile;
  drawingPosition = position;
  drawingEnd = position + kRecordHeaderSize + header.length;
  cursor = position + kRecordHeaderSize;
  return NO_ERROR;
}

// Descends into the container itself and skips its other children whole, so a deeper Drawing
// record is not found. Position 0 with NO_ERROR means there was none, or that the record at
// container is no container.
BrmResult DSlideDrawing::FindDrawingRecord(VFile* file, uint32_t streamSize, uint32_t container,
                                           uint32_t* position) {
  if (file == nullptr || position == nullptr) return generalErrInvalidParameter;
  *position = 0;
  const PptRecordWalker walker(file, streamSize, nullptr);
  return walker.WalkRecord(container, [position](const PptRecord& record, WalkStep* step) {
    if (record.depth == 0) {
      *step = record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kStop;
    } else if (record.header.type == kRecordDrawing) {
      *position = record.offset;
      *step = WalkStep::kStop;
    } else {
      *step = WalkStep::kSkip;
    }
    return NO_ERROR;
  });
}

BrmResult DSlideDrawing::GetDrawingRecord(bool restart, PowerPointSlideDrawingAtom* record, uint32_t* position) {
  if (record == nullptr) return generalErrInvalidParameter;
  // Zeroed ahead of the failures below, so FreeDrawingRecord may follow any result.
  std::memset(record, 0, sizeof *record);
  if (!HasDrawing()) return vfileErrEOF;
  if (restart) cursor = drawingPosition + kRecordHeaderSize;
  // The first test keeps the unsigned subtraction from wrapping. A tail shorter than a header
  // counts as the end, not as corruption.
  if (cursor >= drawingEnd || drawingEnd - cursor < kRecordHeaderSize) return vfileErrEOF;
  PptRecordHeader header;
  BrmResult rc = ReadRecordHeader(stream, cursor, &header);
  if (rc != NO_ERROR) return rc;
  if (uint64_t(cursor) + kRecordHeaderSize + header.length > drawingEnd) return oleErrCorruptFile;
  record->type = header.type;
  record->versionInstance = header.versionInstance;
  record->length = header.length;
  const bool container = IsSteppedInto(header.type);
  if (!container && header.length != 0) {
    record->body = static_cast<uint8_t*>(std::malloc(header.length));
    if (record->body == nullptr) return ssdmErrMemoryError;
    rc = ReadBytesAt(stream, cursor + kRecordHeaderSize, record->body, header.length);
    if (rc != NO_ERROR) {
      FreeDrawingRecord(record);
      return rc;
    }
  }
  if (position != nullptr) *position = cursor;
  lastRecord = cursor;
  // A container at 100 with length 40 moves the cursor to 108, its first child; an atom of that
  // size moves it to 148, the next record.
  cursor += kRecordHeaderSize + (container ? 0 : header.length);
  return NO_ERROR;
}

// lastRecord 0 means there is nothing to step back to; no record read can have that position,
// since they all lie behind the Drawing header. Clearing it makes a second call in a row give
// vfileErrEOF.
BrmResult DSlideDrawing::BackupDrawingRecord() {
  if (lastRecord == 0) return vfileErrEOF;
  cursor = lastRecord;
  lastRecord = 0;
  return NO_ERROR;
}

void DSlideDrawing::FreeDrawingRecord(PowerPointSlideDrawingAtom* record) {
  if (record == nullptr) return;
  std::free(record->body);
  std::memset(record, 0, sizeof *record);
}

BrmResult DSlideDrawing::RenderSlideObjects(ISlide* slide, IPowerPointModelDrawCallback* callback,
                                            ISlideTextboxSink* sink, bool parseOnly) {
  if (callback == nullptr && !parseOnly) return generalErrNULLPointer;
  const Walk walk = {slide, callback, sink, parseOnly};
  bool afterDg = false;
  for (bool restart = true;; restart = false) {
    HeldRecord held;
    BrmResult rc = held.Next(this, restart);
    if (rc == vfileErrEOF) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    // No bits are lost: the reader has already refused a record that ends past the 32-bit
    // drawingEnd.
    const uint32_t end = static_cast<uint32_t>(held.End());
    if (held.record.type == kArtDgContainer) afterDg = true;
    if (!afterDg) continue;
    if (held.record.type == kArtSpgrContainer) {
      rc = RenderSpgrContainer(walk, end, nullptr, 0);
    } else if (held.record.type == kArtSpContainer) {
      ShapeRenderData shape;
      rc = RenderSpContainer(walk, end, nullptr, &shape, 0);
    }
    if (rc != NO_ERROR) return rc;
  }
}

// The flag that marks a background shape is known once its FSP is read, when the cursor is already
// inside the container. So the scan remembers the last SpContainer and, on a flagged FSP, rewinds
// and decodes that container from its first child.
BrmResult DSlideDrawing::RenderSlideBackground(ISlide* slide, IPowerPointModelDrawCallback* callback,
                                               ISlideTextboxSink* sink) {
  if (callback == nullptr) return generalErrNULLPointer;
  const Walk walk = {slide, callback, sink, false};
  uint32_t container = 0;
  uint32_t containerEnd = 0;
  for (bool restart = true;; restart = false) {
    HeldRecord held;
    BrmResult rc = held.Next(this, restart);
    if (rc == vfileErrEOF) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (held.record.type == kArtSpContainer) {
      container = held.position;
      containerEnd = static_cast<uint32_t>(held.End());
      continue;
    }
    if (held.record.type != kArtFSP) continue;
    ShapeRenderData fsp;
    ClearShape(&fsp);
    // The upper 12 bits hold the instance: 0x0012 gives 1, with version 2 in the low four bits.
    ParseShape(held.record.versionInstance >> 4, DByteView(held.record.body, held.record.length), &fsp);
    // Only an FSP inside the container seen last is drawn with it: the walk then goes on past both.
    if ((fsp.shapeFlags & kShapeFlagBackground) == 0 || container == 0 || held.position >= containerEnd) continue;
    cursor = container + kRecordHeaderSize;
    ShapeRenderData shape;
    rc = RenderSpContainer(walk, containerEnd, nullptr, &shape, 0);
    if (rc != NO_ERROR) return rc;
    container = 0;
  }
}

// The first SpContainer directly in a group describes the group itself: it is drawn with the outer
// parent and fills group, which later members and nested groups get as their parent. Record order
// therefore matters.
BrmResult DSlideDrawing::RenderSpgrContainer(const Walk& walk, uint32_t end, const ShapeRenderData* parent,
                                             unsigned depth) {
  // Bounds the recursion, as the nesting depth comes from the file.
  if (depth >= kMostRecordDepth) return oleErrCorruptFile;
  ShapeRenderData group;
  ClearShape(&group);
  bool ownShapeRead = false;
  while (cursor < end) {
    HeldRecord held;
    BrmResult rc = held.Next(this, false);
    if (rc == vfileErrEOF) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    const uint64_t recordEnd = held.End();
    // A record reaching past this group is left for the enclosing walk, which reads it again.
    if (recordEnd > end) return BackupDrawingRecord();
    if (held.record.type == kArtSpgrContainer) {
      rc = RenderSpgrContainer(walk, static_cast<uint32_t>(recordEnd), &group, depth + 1);
    } else if (held.record.type == kArtSpContainer && !ownShapeRead) {
      ownShapeRead = true;
      rc = RenderSpContainer(walk, static_cast<uint32_t>(recordEnd), parent, &group, depth + 1);
    } else if (held.record.type == kArtSpContainer) {
      ShapeRenderData member;
      rc = RenderSpContainer(walk, static_cast<uint32_t>(recordEnd), &group, &member, depth + 1);
    } else if (IsSteppedInto(held.record.type)) {
      cursor = static_cast<uint32_t>(recordEnd);
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Collects the container's atoms into out and draws once, after the last one, because flags,
// options, anchor and text arrive as separate records. A record crossing end also closes the
// shape, which is still drawn and kept; read and decode errors return before that.
BrmResult DSlideDrawing::RenderSpContainer(const Walk& walk, uint32_t end, const ShapeRenderData* parent,
                                           ShapeRenderData* out, unsigned depth) {
  if (depth >= kMostRecordDepth) return oleErrCorruptFile;
  ClearShape(out);
  while (cursor < end) {
    HeldRecord held;
    BrmResult rc = held.Next(this, false);
    if (rc == vfileErrEOF) break;
    if (rc != NO_ERROR) return rc;
    const uint64_t recordEnd = held.End();
    if (recordEnd > end) {
      rc = BackupDrawingRecord();
      if (rc != NO_ERROR) return rc;
      break;
    }
    if (held.record.type == kArtSpgrContainer) {
      // A group found inside a shape gets the shape's parent, not the shape.
      rc = RenderSpgrContainer(walk, static_cast<uint32_t>(recordEnd), parent, depth + 1);
    } else if (IsSteppedInto(held.record.type)) {
      cursor = static_cast<uint32_t>(recordEnd);
    } else {
      rc = DecodeRecord(walk, held.record, held.position, out);
    }
    if (rc != NO_ERROR) return rc;
  }
  Draw(walk, parent, out);
  return SaveShape(*out);
}

BrmResult DSlideDrawing::DecodeRecord(const Walk& walk, const PowerPointSlideDrawingAtom& record, uint32_t position,
                                      ShapeRenderData* out) {
  const DByteView body(record.body, record.body != nullptr ? record.length : 0);
  const uint16_t instance = record.versionInstance >> 4;
  switch (record.type) {
    case kArtFSPGR:
      ParseShapeGroup(body, out);
      break;
    case kArtFSP:
      ParseShape(instance, body, out);
      break;
    case kArtOPT:
      // Passing this as the shape lookup lets the options refer to a shape that SaveShape has
      // already stored.
      ParseOpt(instance, body, this, out);
      break;
    case kArtChildAnchor:
      ParseChildAnchor(body, out);
      break;
    case kArtClientAnchor:
      ParseClientAnchor(body, out);
      break;
    case kArtClientData:
      ParseClientData(body, out);
      break;
    case kArtClientTextbox:
      if (!walk.parseOnly) {
        out->textBlock = 0xFFFFFFFFu;
        if (walk.sink != nullptr) {
          // The sink gets the id decoded so far, so the FSP has to come before the text box
          // record.
          const BrmResult rc = walk.sink->AddDrawingTextbox(position, out->shapeId, &out->textBlock);
          if (rc != NO_ERROR) return rc;
        }
      }
      ParseClientTextBox(body, out);
      break;
    default:
      break;
  }
  return NO_ERROR;
}

void DSlideDrawing::Draw(const Walk& walk, const ShapeRenderData* parent, ShapeRenderData* shape) {
  // Must stay ahead of the calls below, since callback may be null in a parse-only walk.
  if (walk.parseOnly) return;
  const bool placeholder = shape->shapeType == kShapeTypeRectangle &&
                           (shape->contentFlags & (kShapeIsPlaceholder | kShapeHasOutlineText)) != 0;
  if (placeholder) {
    walk.callback->DrawContentForPlaceholder(walk.slide, parent, shape);
  } else {
    walk.callback->DrawShape(walk.slide, parent, shape);
  }
}

// Replaces the entry with the same id, so walking a drawing twice does not grow the list. The
// copy's parent is cleared because a group's ShapeRenderData is a local of RenderSpgrContainer and
// is gone once that returns.
BrmResult DSlideDrawing::SaveShape(const ShapeRenderData& shape) {
  for (unsigned k = 0; k < shapes.GetCount(); ++k) {
    if (shapes[k].shapeId == shape.shapeId) {
      shapes[k] = shape;
      shapes[k].parent = nullptr;
      return NO_ERROR;
    }
  }
  const BrmResult rc = shapes.AddItem(shape);
  if (rc != NO_ERROR) return ssdmErrMemoryError;
  shapes[shapes.GetCount() - 1].parent = nullptr;
  return NO_ERROR;
}

// The result points into the list and holds until the list next changes; FindShape gives out a
// copy instead.
const ShapeRenderData* DSlideDrawing::FindStoredShape(uint32_t shapeId) const {
  for (unsigned k = 0; k < shapes.GetCount(); ++k)
    if (shapes[k].shapeId == shapeId) return &shapes[k];
  return nullptr;
}

BrmResult DSlideDrawing::FindShape(uint32_t shapeId, ShapeRenderData* shape) const {
  if (shape == nullptr) return generalErrInvalidParameter;
  const ShapeRenderData* stored = FindStoredShape(shapeId);
  if (stored == nullptr) return generalErrItemNotFound;
  *shape = *stored;
  return NO_ERROR;
}

}  // namespace lanternarium
