/*
 * Adds the shape of a cell comment to a sheet's drawing and updates the workbook's drawing group
 * to match. The sheet side searches for a drawing record or the tail of the sheet, then either
 * raises lengths and counts in place or writes a new drawing, and inserts the shape. It reports a
 * shape id and whether a drawing was created, which the group side takes as inputs. The group side
 * rewrites an existing group whole, by way of a pool buffer. A shift callback is told where the
 * stream changed size and by how much.
 */
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/model/Drawing.h"

namespace {

constexpr BrmResult kDamaged = generalErrUnknownError;
constexpr uint16_t BIFF_NOTE_RECORD = 0x001C;
constexpr uint16_t BIFF_MSODRAWINGSELECTION = 0x00ED;
// The 144 bytes of the shape plus the 8-byte header of the text box that comes in a later record.
// The containers around the shape grow by this much, though only the 144 bytes are inserted here.
constexpr uint32_t kNewShapeWithHeader = kCommentShapeSize + kEscherHeaderSize;  // 152
// The 4-byte record header, 8 for the drawing container, 16 for the drawing record, 8 for the
// group container and 48 for the group's own shape make 84.
constexpr uint32_t kNewDrawingHead = 84;
// The record's body is the 80 bytes of the head behind the record header plus the 144 of the
// shape. The drawing container states the same number by another sum, 16 + 8 + 200: it leaves out
// its own header and takes in the 8 bytes of the text box.
constexpr uint32_t kNewDrawingBody = 224;
// The first four bytes of the property table's header as insert_document_drawing_group writes it,
// read as one word: instance 3 and version 3 give 0x0033, and the type 0xF00B is the upper half.
constexpr uint32_t kPropertyTableWord = 0xF00B0033;

// Records that end the search for a drawing; new records go in before the first one met. BIFF_EOF
// is among them so that the walk stays inside the sheet.
bool SheetTail(uint16_t opcode) {
  return opcode == BIFF_EOF || opcode == BIFF_DCON || opcode == BIFF_SXVIEW || opcode == BIFF_MSODRAWINGSELECTION ||
         opcode == BIFF_WINDOW2 || opcode == 0x0802 || opcode == 0x0810;
}

void Header(BiffWriter* w, uint16_t type, uint16_t instance, uint8_t version, uint32_t length) {
  w->U16(static_cast<uint16_t>((instance << 4) | (version & 0x0F)));
  w->U16(type);
  w->U32(length);
}

// One property takes 6 bytes, which gives the table lengths used below: 78 for 13 properties and
// 18 for 3.
void Prop(BiffWriter* w, uint16_t id, uint32_t value) {
  w->U16(id);
  w->U32(value);
}

// The comment box is placed beside and above the cell, pulled back at the sheet's edges.
void CommentAnchor(BiffWriter* w, uint16_t row, uint16_t column) {
  // The box ends two columns after its first. Column 252 gives 253 to 255, the last that fits a
  // sheet of 256 columns, so from 253 on the box moves to the left of the cell: column 255 gives
  // 252 to 254.
  uint16_t first_column = column == 0 ? 0 : column <= 252 ? uint16_t(column + 1) : uint16_t(column - 3);
  uint16_t first_x = column > 252 ? 49 : 240;
  // Row 10 gives a box from row 9 to row 13. Row 0 has no row above it, so the box starts in the
  // row itself.
  uint16_t first_row = row == 0 ? 0 : row <= 0xFFFC ? uint16_t(row - 1) : uint16_t(row - 3);
  uint16_t first_y = (row == 0 || row == 0xFFFF) ? 2 : (row == 0xFFFD || row == 0xFFFE) ? 4 : 128;
  Header(w, ESCHER_CLIENT_ANCHOR, 0, 0, 18);
  w->U16(3);
  for (uint16_t v : {first_column, first_x, first_row, first_y, uint16_t(first_column + 2), uint16_t(240),
                     uint16_t(first_row + 4), uint16_t(51)}) {
    w->U16(v);
  }
}

// The children written here take 16 bytes for the shape, 86 for the properties, 26 for the anchor
// and 8 for the empty client data, 136 in all. The stated 144 also covers the text box header.
void CommentShape(BiffWriter* w, uint16_t row, uint16_t column, uint32_t shape_id) {
  Header(w, ESCHER_SP_CONTAINER, 0, 15, kCommentShapeSize);
  Header(w, ESCHER_SP, 202, 2, 8);
  w->U32(shape_id);
  w->U32(0x00000A00);
  Header(w, ESCHER_OPT, 13, 3, 78);
  const uint32_t props[13][2] = {{0x0080, 0}, {0x008B, 2}, {0x00BF, 0x00080008}, {0x0158, 0},
                                 {0x0181, 0x00E1FFFF}, {0x0183, 0x00E1FFFF}, {0x0185, 0x100000F4},
                                 {0x01BF, 0x00100010}, {0x01C3, 0x100000F4}, {0x0201, 0}, {0x0203, 0x100000F4},
                                 {0x023F, 0x00030003}, {0x03BF, 0x00020002}};
  for (const auto& p : props) Prop(w, static_cast<uint16_t>(p[0]), p[1]);
  CommentAnchor(w, row, column);
  Header(w, ESCHER_CLIENT_DATA, 0, 0, 0);
}

// The start is saved because the insertion moves the cursor, and the callback needs the place
// where the bytes went in. The callback runs after the insertion and may be null.
BrmResult Insert(brm_io* io, const uint8_t* bytes, uint32_t size, uint32_t* cursor, xls_shift_callback shift,
                 void* context) {
  io_diff* diff = biff_stream_diff(io);
  if (diff == nullptr) return generalErrNULLPointer;
  uint32_t start = *cursor;
  BrmResult rc = insert_at_cursor(diff, bytes, size, cursor);
  if (rc != NO_ERROR) return rc;
  return shift != nullptr ? shift(context, start, static_cast<int32_t>(size)) : NO_ERROR;
}

// Walks records from position, stepping over embedded substreams, to the first one stop accepts.
template <typename Stop>
BrmResult Walk(brm_io* io, uint32_t* position, uint16_t* opcode, Stop stop) {
  for (;;) {
    uint16_t length = 0;
    BrmResult rc = cel_read_header(io, *position, opcode, &length);
    if (rc != NO_ERROR) return rc;
    // The test comes before the step, so on success *position is at the header of the accepted
    // record and *opcode holds its type.
    if (stop(*opcode, *position)) return NO_ERROR;
    // An embedded substream has its own BIFF_EOF and may have its own drawing records. Stepping
    // over it whole keeps them from being taken for the sheet's.
    if (*opcode == BIFF_BOF) {
      uint32_t skipped = 0;
      rc = skip_substream(io, *position, kBiffHeaderSize + length, &skipped);
      if (rc != NO_ERROR) return rc;
      *position += skipped;
    } else {
      *position += kBiffHeaderSize + length;
    }
  }
}

// Overwrites a 32-bit value where it stands, so nothing behind it moves. It serves for counts as
// well as for lengths.
BrmResult AddToLength(brm_io* io, uint32_t at, uint32_t add) {
  unsigned length = 0;
  BrmResult rc = io_read_le32(io, at, &length);
  return rc != NO_ERROR ? rc : io_write_le32(io, at, length + add);
}

// Raises the container lengths and the drawing record's counts inside one MSODRAWING body.
BrmResult CountNewShape(brm_io* io, uint32_t position, uint32_t length, int depth, uint32_t* shape_id) {
  if (depth > kEscherMaxDepth) return NO_ERROR;
  uint64_t at = position;
  const uint64_t end = uint64_t{position} + length;
  while (at + kEscherHeaderSize <= end) {
    uint16_t type = 0;
    uint32_t data = 0;
    BrmResult rc = cel_read_escher_header(io, static_cast<uint32_t>(at), &type, &data, nullptr);
    if (rc != NO_ERROR) return rc;
    uint64_t data_at = at + kEscherHeaderSize;
    if (type == ESCHER_DG_CONTAINER || type == ESCHER_SPGR_CONTAINER) {
      // The length field stands 4 bytes into the header. The variable data keeps the old length,
      // which the walk below needs because the new shape is not in the stream yet; this is why the
      // counting runs before the insertion.
      rc = AddToLength(io, static_cast<uint32_t>(at + 4), kNewShapeWithHeader);
      if (rc != NO_ERROR) return rc;
      uint64_t here = (data_at + data < end ? data_at + data : end) - data_at;
      rc = CountNewShape(io, static_cast<uint32_t>(data_at), static_cast<uint32_t>(here), depth + 1, shape_id);
      if (rc != NO_ERROR) return rc;
    } else if (type == ESCHER_DG && data >= 8 && data_at + 8 <= end) {
      // The drawing record starts with its shape count, followed by the last shape id. A count of
      // 3 and a last id of 1027 become 4 and 1028, and the new shape gets 1028.
      rc = AddToLength(io, static_cast<uint32_t>(data_at), 1);
      unsigned last = 0;
      if (rc == NO_ERROR) rc = io_read_le32(io, static_cast<uint32_t>(data_at + 4), &last);
      if (rc == NO_ERROR) rc = io_write_le32(io, static_cast<uint32_t>(data_at + 4), last + 1);
      if (rc != NO_ERROR) return rc;
      *shape_id = last + 1;
    }
    at = data_at + data;
  }
  return NO_ERROR;
}

// Raises the group's counts in the buffer; a new drawing gets its cluster inserted.
BrmResult UpdateGroup(const xls_pool* pool, uint8_t** buffer, uint32_t* size, uint32_t shape_id, bool created,
                      uint32_t drawing_id) {
  uint8_t* b = *buffer;
  uint16_t type = 0;
  uint32_t length = 0;
  bool container = false;
  BrmResult rc = read_escher_header_mem(b, *size, 0, &type, &length, &container, nullptr);
  if (rc != NO_ERROR || !container) return kDamaged;
  uint32_t at = kEscherHeaderSize;
  uint32_t end = kEscherHeaderSize + length < *size ? kEscherHeaderSize + length : *size;
  while (at + kEscherHeaderSize <= end) {
    rc = read_escher_header_mem(b, *size, at, &type, &length, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    uint32_t data_at = at + kEscherHeaderSize;
    if (type != ESCHER_DGG) {
      if (length > end - data_at) return kDamaged;
      at = data_at + length;
      continue;
    }
    if (length < 16 || length > *size - data_at) return kDamaged;
    // Both helpers take offsets and go through *buffer at each call, so they stay valid after the
    // buffer is reallocated below. A pointer kept into the old block would not.
    auto word = [&](uint32_t offset) {
      BiffCursor c(*buffer + offset, 4);
      return c.U32();
    };
    auto put = [&](uint32_t offset, uint32_t value) {
      BiffWriter w(*buffer + offset, 4);
      w.U32(value);
    };
    // The stored count is one more than the number of clusters, and the record's length limits it.
    // A stored zero counts as no clusters, where subtracting one would wrap.
    uint32_t clusters = std::min<uint32_t>((length - 16) / 8, word(data_at + 4) ? word(data_at + 4) - 1 : 0);
    if (created) {
      // Offset 4 is the length field of the outer container and data_at - 4 that of this record;
      // one cluster takes 8 bytes.
      put(4, word(4) + 8);
      put(data_at - 4, length + 8);
      put(data_at + 4, word(data_at + 4) + 1);
      put(data_at + 12, word(data_at + 12) + 1);
    }
    if (word(data_at) < shape_id) put(data_at, shape_id);
    // A new drawing brings two shapes, the group's own and the comment; in an existing drawing
    // only the comment is new.
    put(data_at + 8, word(data_at + 8) + (created ? 2 : 1));
    bool after = false;
    for (uint32_t k = 0; k < clusters; ++k) {
      uint32_t c = data_at + 16 + k * 8;
      uint32_t id = word(c);
      if (after) {
        if (id != kPropertyTableWord) put(c, id + (created ? 1 : 0));
        put(c + 4, word(c + 4) + 1);
        continue;
      }
      if (id != drawing_id) continue;
      after = true;
      if (!created) {
        put(c + 4, word(c + 4) + 1);
        continue;
      }
      // With clusters {1, 2} and {2, 4} and a new drawing 2, the match is at k = 1 and
      // previous_last is 2. The new cluster becomes {2, 3} and the old one moves up and becomes
      // {3, 5}. The first cluster has none before it, so it starts from 0.
      uint32_t previous_last = k > 0 ? word(c - 4) : 0;
      auto* grown = static_cast<uint8_t*>(xls_pool_realloc(pool, *buffer, *size + 8));
      // The caller's pointer is replaced only after this check, so it still has a block to free
      // when memory runs out.
      if (grown == nullptr) return generalErrMemoryError;
      *buffer = grown;
      // Everything from the cluster to the end moves up by 8 bytes, including the records behind
      // the clusters. The two ranges overlap, which rules out memcpy, and *size must still be the
      // old size here.
      std::memmove(grown + c + 8, grown + c, *size - c);
      *size += 8;
      put(c, drawing_id);
      put(c + 4, previous_last + 1);
      ++clusters;
      ++k;  // the cluster that held the id moves up and is walked next
      put(c + 8, word(c + 8) + 1);
      put(c + 12, word(c + 12) + 1);
    }
    return NO_ERROR;
  }
  return kDamaged;
}

}  // namespace

// The buffer is scratch space and must hold kBiffRecordBufferSize bytes, since the writer is given
// that limit. Without the header, the shape continues a record whose stated length already
// includes it, as in a new drawing.
BrmResult write_comment_shape(brm_io* io, uint8_t* buffer, uint16_t row, uint16_t column, uint32_t shape_id,
                              uint32_t* cursor, bool with_header, xls_shift_callback shift, void* context) {
  if (io == nullptr || buffer == nullptr || cursor == nullptr) return generalErrNULLPointer;
  BiffWriter w(buffer, kBiffRecordBufferSize);
  if (with_header) {
    w.U16(BIFF_MSODRAWING);
    w.U16(kCommentShapeSize);
  }
  CommentShape(&w, row, column, shape_id);
  const uint32_t written = static_cast<uint32_t>(w.pos());
  // The textbox record comes later, after the OBJ record: the four children take 136 bytes.
  if (!w.ok() || written != (with_header ? 148u : 144u)) return kDamaged;
  return Insert(io, buffer, written, cursor, shift, context);
}

// The lengths nest: children of 32, 26 and 24 bytes make the container's 82, its header makes that
// 90 for the record's body, and the record header brings it to 94. The group states one drawing
// and one cluster, {1, 2}.
BrmResult insert_document_drawing_group(brm_io* io, uint32_t position, xls_shift_callback shift, void* context) {
  if (io == nullptr) return generalErrNULLPointer;
  uint8_t bytes[kDefaultDrawingGroupSize];
  BiffWriter w(bytes, sizeof(bytes));
  w.U16(BIFF_MSODRAWINGGROUP);
  w.U16(90);
  Header(&w, ESCHER_DGG_CONTAINER, 0, 15, 82);
  Header(&w, ESCHER_DGG, 0, 0, 24);
  for (uint32_t v : {1026u, 2u, 2u, 1u, 1u, 2u}) w.U32(v);
  Header(&w, ESCHER_OPT, 3, 3, 18);
  Prop(&w, 0x00BF, 0x00080008);
  Prop(&w, 0x0181, 0x08000041);
  Prop(&w, 0x01C0, 0x08000040);
  Header(&w, ESCHER_SPLIT_MENU_COLORS, 4, 0, 16);
  for (uint32_t v : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) w.U32(v);
  if (!w.ok() || w.pos() != kDefaultDrawingGroupSize) return kDamaged;
  uint32_t cursor = position;
  return Insert(io, bytes, kDefaultDrawingGroupSize, &cursor, shift, context);
}

BrmResult cel_xls_update_or_insert_sheet_drawing_group(const xls_pool* pool, brm_io* io, uint8_t* buffer,
                                                       uint16_t row, uint16_t column, uint32_t* shape_id,
                                                       bool* drawing_created, uint32_t* position,
                                                       uint32_t* drawing_position, xls_shift_callback shift,
                                                       void* context) {
  if (pool == nullptr || io == nullptr || buffer == nullptr || shape_id == nullptr || drawing_created == nullptr ||
      position == nullptr || drawing_position == nullptr) {
    return generalErrNULLPointer;
  }
  uint32_t at = *position;
  uint16_t opcode = 0;
  // The walk needs *position to be at a record header. If it ends at a tail record, there is no
  // drawing from there on, and that spot is where the new one goes in.
  BrmResult rc = Walk(io, &at, &opcode, [](uint16_t op, uint32_t) { return op == BIFF_MSODRAWING || SheetTail(op); });
  if (rc != NO_ERROR) return rc;
  if (opcode == BIFF_MSODRAWING) {
    uint16_t length = 0;
    rc = cel_read_header(io, at, nullptr, &length);
    if (rc != NO_ERROR) return rc;
    *shape_id = 0;
    // The first drawing record holds the containers around the whole drawing, so its lengths and
    // counts also cover shapes in later records. The call yields the shape id that the insertion
    // needs.
    rc = CountNewShape(io, at + kBiffHeaderSize, length, 0, shape_id);
    if (rc != NO_ERROR) return rc;
    *drawing_position = at;
    uint32_t insert_at = at + kBiffHeaderSize + length;
    // The shape goes behind the existing ones, ahead of the first note, tail record or drawing
    // record that starts with the solver container. A drawing header that cannot be read counts as
    // no match, and the walk goes on.
    rc = Walk(io, &insert_at, &opcode, [io](uint16_t op, uint32_t where) {
      if (op == BIFF_NOTE_RECORD || SheetTail(op)) return true;
      uint16_t type = 0;
      return op == BIFF_MSODRAWING &&
             cel_read_escher_header(io, where + kBiffHeaderSize, &type, nullptr, nullptr) == NO_ERROR &&
             type == ESCHER_SOLVER_CONTAINER;
    });
    if (rc != NO_ERROR) return rc;
    rc = write_comment_shape(io, buffer, row, column, *shape_id, &insert_at, true, shift, context);
    if (rc != NO_ERROR) return rc;
    *drawing_created = false;
    *position = insert_at;
    return NO_ERROR;
  }
  uint8_t head[kNewDrawingHead];
  BiffWriter w(head, sizeof(head));
  w.U16(BIFF_MSODRAWING);
  w.U16(kNewDrawingBody);
  Header(&w, ESCHER_DG_CONTAINER, 0, 15, kNewDrawingBody);
  Header(&w, ESCHER_DG, 1, 0, 8);
  w.U32(2);
  w.U32(1025);
  // The 200 bytes are 48 for the group's own shape, header included, and 152 for the comment with
  // its text box header.
  Header(&w, ESCHER_SPGR_CONTAINER, 0, 15, 200);
  Header(&w, ESCHER_SP_CONTAINER, 0, 15, 40);
  Header(&w, ESCHER_SPGR, 0, 1, 16);
  w.Zeros(16);
  Header(&w, ESCHER_SP, 0, 2, 8);
  w.U32(1024);
  w.U32(5);
  if (!w.ok() || w.pos() != kNewDrawingHead) return kDamaged;
  *drawing_position = at;
  uint32_t cursor = at;
  // Two insertions make up one record: this head states a body of 224 bytes and brings 80 of them,
  // and the shape brings the other 144. The callback therefore runs twice.
  rc = Insert(io, head, kNewDrawingHead, &cursor, shift, context);
  if (rc != NO_ERROR) return rc;
  rc = write_comment_shape(io, buffer, row, column, 1026, &cursor, false, shift, context);
  if (rc != NO_ERROR) return rc;
  *shape_id = 1025;
  *drawing_created = true;
  *position = cursor;
  return NO_ERROR;
}

BrmResult cel_xls_insert_or_update_document_drawing_group(const xls_pool* pool, brm_io* io, uint32_t shape_id,
                                                          bool drawing_created, uint32_t drawing_id,
                                                          xls_shift_callback shift, void* context) {
  if (pool == nullptr || io == nullptr) return generalErrNULLPointer;
  uint32_t at = 0;
  uint16_t opcode = 0;
  // Ends at the group itself or at a record that a new group is placed in front of, so without a
  // group the position found is where the default one goes in.
  for (;;) {
    uint16_t length = 0;
    BrmResult rc = cel_read_header(io, at, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode == BIFF_EOF || opcode == BIFF_MSODRAWINGGROUP || opcode == BIFF_SST || opcode == BIFF_EXTSST ||
        opcode == 0x0863) {
      break;
    }
    at += kBiffHeaderSize + length;
  }
  if (opcode != BIFF_MSODRAWINGGROUP) return insert_document_drawing_group(io, at, shift, context);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  BrmResult rc = cel_xls_read_drawing_group(pool, io, at, &buffer, &size);
  if (rc != NO_ERROR) return rc;
  // The counts change in memory only. If this fails, rc keeps the steps below from editing the
  // stream, and control still reaches the release of the buffer.
  rc = UpdateGroup(pool, &buffer, &size, shape_id, drawing_created, drawing_id);
  // The old run of records goes: the group, its CONTINUE records, and group or drawing records that
  // follow a group record.
  uint32_t end = at;
  uint16_t previous = 0;
  while (rc == NO_ERROR) {
    uint16_t length = 0;
    rc = cel_read_header(io, end, &opcode, &length);
    if (rc != NO_ERROR) break;
    bool part = opcode == BIFF_MSODRAWINGGROUP || opcode == BIFF_CONTINUE ||
                (opcode == BIFF_MSODRAWING && previous == BIFF_MSODRAWINGGROUP);
    if (!part || opcode == BIFF_EOF) break;
    previous = opcode;
    end += kBiffHeaderSize + length;
  }
  io_diff* diff = biff_stream_diff(io);
  if (rc == NO_ERROR && diff == nullptr) rc = generalErrNULLPointer;
  // The old run is taken out before the new one goes in, so both start at the same position. The
  // removed size includes the record headers.
  if (rc == NO_ERROR) rc = remove_bytes(diff, at, end - at);
  uint32_t cursor = at;
  for (uint32_t done = 0; rc == NO_ERROR && done < size;) {
    // One record body holds at most kBiffMaxBody bytes. A group 10 bytes larger than that becomes
    // a full MSODRAWINGGROUP record and a CONTINUE record of 10 bytes.
    uint32_t piece = size - done < kBiffMaxBody ? size - done : kBiffMaxBody;
    uint8_t header[kBiffHeaderSize];
    BiffWriter w(header, sizeof(header));
    w.U16(done == 0 ? BIFF_MSODRAWINGGROUP : BIFF_CONTINUE);
    w.U16(static_cast<uint16_t>(piece));
    rc = insert_at_cursor(diff, header, kBiffHeaderSize, &cursor);
    if (rc == NO_ERROR) rc = insert_at_cursor(diff, buffer + done, piece, &cursor);
    done += piece;
  }
  xls_pool_free(pool, buffer);
  if (rc != NO_ERROR) return rc;
  // The callback gets the net change once, after removal and insertion. A run of 94 bytes that
  // gains one cluster becomes 102, a change of 8; when only counts changed and the records split
  // as before, the change is 0 and no call is made.
  int32_t delta = static_cast<int32_t>(cursor - at) - static_cast<int32_t>(end - at);
  return delta != 0 && shift != nullptr ? shift(context, at, delta) : NO_ERROR;
}
