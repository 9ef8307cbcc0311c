/*
 * Reads, adds, changes and removes the cell comments of a BIFF8 worksheet. A comment is a NOTE
 * record with the cell and an object id, and a group of drawing, OBJ, TXO and CONTINUE records
 * found through that id. Searches run through Walk from the end of the cell table, with EachNote
 * and FindNote looking for cells and FindComment for objects. Edits that change the stream's size
 * go through its io_diff and are reported to the shift callback, so that positions held elsewhere
 * can follow. Positions found before such an edit hold afterwards only in front of it, which is
 * why removal corrects the NOTE's position and deletion of rows searches afresh.
 */
#include "cellarium-engine/biff/NoteRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/io/BrmIo.h"

namespace {

constexpr uint16_t kNote = 0x001C;
constexpr uint16_t kObj = 0x005D;
constexpr uint16_t kTxo = 0x01B6;
constexpr uint16_t kMsoDrawingSelection = 0x00ED;
constexpr uint16_t kObjectComment = 0x19;
// The container constants are the first four bytes of an Escher header read as one little-endian
// number: version and instance 0x000F in the low half, the type, here 0xF002, in the high half.
constexpr uint32_t kDrawingContainer = 0xF002000F;
constexpr uint32_t kGroupContainer = 0xF003000F;
constexpr uint32_t kShapeContainer = 0xF004000F;
// Only a type, compared without the word before it, because that record's instance varies from
// drawing to drawing.
constexpr uint16_t kDrawingRecord = 0xF008;
// Version and instance (2 bytes), type (2), length of the data behind the header (4).
constexpr uint32_t kEscherHeader = 8;
constexpr uint32_t kNoteSize = kBiffHeaderSize + 12;  // a NOTE without an author
constexpr uint32_t kLastRow = 65535;
constexpr uint32_t kLastColumn = 255;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
// Only the low 16 bits of length are written, so callers keep bodies within a record's limit.
void Header(std::vector<uint8_t>* out, uint16_t opcode, uint32_t length) {
  Put16(out, opcode);
  Put16(out, length);
}

// Steps over a substream from its BOF to the EOF that closes it.
BrmResult SkipSubstream(brm_io* io, uint32_t* at) {
  // The position has to be at a BOF: depth becomes 1 there, and the EOF that brings it back to 0
  // ends the skip. Since the position is advanced before the opcode is looked at, it ends up just
  // behind that EOF.
  for (uint32_t depth = 0;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, *at, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (length > kBiffMaxBody) return kBiffErrDamaged;
    *at += kBiffHeaderSize + length;
    if (opcode == BIFF_BOF) ++depth;
    if (opcode == BIFF_EOF && --depth == 0) return NO_ERROR;
  }
}

// A record's position and header, without its body. It goes stale when bytes are inserted or
// removed in front of it.
struct Record {
  uint32_t at;
  uint16_t opcode;
  uint16_t length;
  uint32_t end() const { return at + kBiffHeaderSize + length; }
};

// Calls visit(record, &stop) for each record from start, stepping over embedded substreams, up to
// and including WINDOW2 or EOF.
template <typename Visit>
BrmResult Walk(brm_io* io, uint32_t start, Visit visit) {
  // A BOF at start is skipped like an embedded one, together with everything up to its EOF, so
  // start has to lie behind the sheet's own BOF.
  if (io == nullptr) return generalErrNULLPointer;
  for (uint32_t at = start;;) {
    Record r{at, 0, 0};
    BrmResult rc = cel_read_header(io, at, &r.opcode, &r.length);
    if (rc != NO_ERROR) return rc;
    if (r.length > kBiffMaxBody) return kBiffErrDamaged;
    if (r.opcode == BIFF_BOF) {
      if ((rc = SkipSubstream(io, &at)) != NO_ERROR) return rc;
      continue;
    }
    bool stop = false;
    // The visit comes before the test for the end, so visitors see the closing WINDOW2 or EOF too.
    // A visitor may rewrite bytes in place but must stop the walk if it changes the record's size,
    // as the next position comes from the length read before the visit.
    if ((rc = visit(r, &stop)) != NO_ERROR || stop) return rc;
    if (r.opcode == BIFF_WINDOW2 || r.opcode == BIFF_EOF) return NO_ERROR;
    at = r.end();
  }
}

// The record header at a position, for looking ahead from within a visit. The result means
// something only when rc is NO_ERROR.
Record Next(brm_io* io, uint32_t at, BrmResult* rc) {
  Record r{at, 0, 0};
  *rc = cel_read_header(io, at, &r.opcode, &r.length);
  if (*rc == NO_ERROR && r.length > kBiffMaxBody) *rc = kBiffErrDamaged;
  return r;
}

// A NOTE record as the walks see it.
struct Note {
  Record record{};
  uint16_t row = 0;
  uint16_t column = 0;
  uint16_t flags = 0;
  // Links the NOTE to the OBJ record with the same id.
  uint16_t object_id = 0;
};

// Reads the four words every NOTE starts with and leaves the author to ReadAuthor. The buffer is
// overwritten by each call, so what is needed later is copied into note.
BrmResult ReadNote(brm_io* io, uint8_t* buffer, const Record& r, Note* note) {
  if (r.length < 8) return kBiffErrDamaged;
  BrmResult rc = cel_read_record(io, r.at, buffer, 8);
  if (rc != NO_ERROR) return rc;
  const uint8_t* body = buffer + kBiffHeaderSize;
  note->record = r;
  note->row = Get16(body);
  note->column = Get16(body + 2);
  note->flags = Get16(body + 4);
  note->object_id = Get16(body + 6);
  return NO_ERROR;
}

// Calls each(note, &stop) for every NOTE.
template <typename Each>
BrmResult EachNote(brm_io* io, uint8_t* buffer, uint32_t start, Each each) {
  // Records other than NOTE are passed over, and a stop set by each ends the walk with NO_ERROR.
  return Walk(io, start, [&](const Record& r, bool* stop) {
    if (r.opcode != kNote) return NO_ERROR;
    Note note;
    BrmResult rc = ReadNote(io, buffer, r, &note);
    return rc != NO_ERROR ? rc : each(note, stop);
  });
}

// The first NOTE of the cell wins. A cell without one is no error: found stays false and out is
// untouched, so callers have to test found.
BrmResult FindNote(brm_io* io, uint8_t* buffer, uint32_t start, uint32_t column, uint32_t row, Note* out, bool* found) {
  *found = false;
  return EachNote(io, buffer, start, [&](const Note& note, bool* stop) {
    if (note.row == row && note.column == column) *out = note, *found = *stop = true;
    return NO_ERROR;
  });
}

// The sheet's drawing: its first MSODRAWING holding the drawing container, and where in that record's
// body the group container starts.
struct Drawing {
  uint32_t at = 0;
  // Counted from the start of the record's body: 8 when the group follows the container header
  // directly, 24 with a drawing record of 8 data bytes between them.
  uint32_t group_offset = 0;
  bool found = false;
};

// Called for every record of a walk; once the drawing is found, later calls do nothing. Records of
// another shape are passed over without an error.
BrmResult SeeDrawing(brm_io* io, const Record& r, Drawing* drawing) {
  if (drawing->found || r.opcode != BIFF_MSODRAWING || r.length < 2 * kEscherHeader) return NO_ERROR;
  uint8_t record[kBiffHeaderSize + 40] = {};
  // 40 bytes are enough for the usual start: container header 8, drawing record 8 + 8, group
  // header 8, together 32. A group header that does not fit into the bytes read counts as not
  // found.
  const unsigned n = r.length < 40 ? r.length : 40;
  BrmResult rc = cel_read_record(io, r.at, record, n);
  if (rc != NO_ERROR) return rc;
  const uint8_t* body = record + kBiffHeaderSize;
  if (Get32(body) != kDrawingContainer) return NO_ERROR;
  uint32_t group = kEscherHeader;
  if (Get16(body + group + 2) == kDrawingRecord) group += kEscherHeader + Get32(body + group + 4);
  if (group + kEscherHeader > n || Get32(body + group) != kGroupContainer) return NO_ERROR;
  *drawing = Drawing{r.at, group, true};
  return NO_ERROR;
}

// The records of one comment object: the drawing record before its OBJ, the OBJ, the client text box,
// the TXO, and the end of the text records behind it.
struct Comment {
  Record before{};
  Record obj{};
  Record textbox{};
  Record txo{};
  uint32_t end = 0;
};

// Drawing data too long for one record goes on in CONTINUE records, so either opcode can stand
// where a drawing part is expected.
bool DrawingOrContinue(uint16_t opcode) { return opcode == BIFF_MSODRAWING || opcode == BIFF_CONTINUE; }

// The comment object with that id between start and limit; found is false when its records do not
// have the expected shape.
BrmResult FindComment(brm_io* io, uint32_t start, uint32_t limit, uint16_t id, Comment* out, Drawing* drawing,
                      bool* found) {
  *found = false;
  // Carries the previously visited record from one visit to the next, since the shape's drawing
  // data comes before the OBJ that carries the id.
  Record before{};
  return Walk(io, start, [&](const Record& r, bool* stop) {
    // Callers that know the NOTE pass its position as limit, so that the object found lies in
    // front of it.
    if (r.at >= limit) return *stop = true, NO_ERROR;
    // The drawing opens before its objects, so one pass collects both, and drawing is filled in by
    // the time the OBJ is reached.
    BrmResult rc = SeeDrawing(io, r, drawing);
    if (rc != NO_ERROR) return rc;
    if (r.opcode == kObj && r.length >= 8) {
      uint8_t record[kBiffHeaderSize + 8];
      if ((rc = cel_read_record(io, r.at, record, 8)) != NO_ERROR) return rc;
      const uint8_t* body = record + kBiffHeaderSize;
      // The OBJ body starts with a sub-record: its type and size, then the object type at 4 and
      // the id at 6, as TextRecords writes them.
      if (Get16(body + 4) == kObjectComment && Get16(body + 6) == id) {
        *stop = true;
        Comment c;
        c.before = before;
        c.obj = r;
        c.textbox = Next(io, r.end(), &rc);
        if (rc == NO_ERROR) c.txo = Next(io, c.textbox.end(), &rc);
        if (rc != NO_ERROR) return rc;
        // The stop is already set here: the first comment OBJ with the id decides, and a misshapen
        // one is reported as not found rather than as damage.
        if (!drawing->found || !DrawingOrContinue(before.opcode) || before.length == 0 ||
            !DrawingOrContinue(c.textbox.opcode) || c.txo.opcode != kTxo) {
          return NO_ERROR;
        }
        c.end = c.txo.end();
        // Takes in every CONTINUE behind the TXO, text and formatting runs alike, so that end is
        // where a removal can stop.
        for (Record next = Next(io, c.end, &rc); rc == NO_ERROR && next.opcode == BIFF_CONTINUE;
             next = Next(io, c.end, &rc)) {
          c.end = next.end();
        }
        if (rc != NO_ERROR) return rc;
        *out = c;
        *found = true;
        return NO_ERROR;
      }
    }
    before = r;
    return NO_ERROR;
  });
}

// Reads the text of TXO's CONTINUE records: each starts with its option byte (bit 0: 16-bit
// characters); never more characters than TXO announces, and a TXO announcing more than its records
// hold is damaged rather than read as a shorter text. The formatting runs TXO announces follow the
// text in a CONTINUE of their own: a text that does not end right before them overstated its length
// and took run bytes as characters.
BrmResult ReadText(brm_io* io, const Comment& c, uint16_t** out) {
  uint8_t txo[kBiffHeaderSize + 14];
  if (c.txo.length < 12) return kBiffErrDamaged;
  BrmResult rc = cel_read_record(io, c.txo.at, txo, c.txo.length < 14 ? 12 : 14);
  if (rc != NO_ERROR) return rc;
  // TXO holds the character count at 10 and the byte count of the formatting runs at 12. A body
  // shorter than 14 bytes has no second field and is taken to have no runs.
  const uint32_t length = Get16(txo + kBiffHeaderSize + 10);
  const uint32_t runs = c.txo.length < 14 ? 0 : Get16(txo + kBiffHeaderSize + 12);
  // One more than length, and zeroed, so the text is terminated. The caller gets the block and
  // releases it with free.
  auto* text = static_cast<uint16_t*>(std::calloc(length + 1, sizeof(uint16_t)));
  if (text == nullptr) return generalErrMemoryError;
  std::vector<uint8_t> record(kBiffRecordBufferSize);
  uint32_t done = 0;
  Record next = Next(io, c.txo.end(), &rc);
  if (rc == NO_ERROR && next.opcode != BIFF_CONTINUE) rc = kBiffErrDamaged;
  for (; rc == NO_ERROR && done < length && next.opcode == BIFF_CONTINUE; next = Next(io, next.end(), &rc)) {
    if ((rc = cel_read_record(io, next.at, record.data(), kBiffWholeBody)) != NO_ERROR) break;
    if (next.length == 0) continue;
    const uint8_t* body = record.data() + kBiffHeaderSize;
    const bool wide = (body[0] & 1) != 0;
    // A wide character needs both its bytes in this record. With a body of 7 bytes, at runs over
    // 1, 3 and 5 and gives three characters; a single byte left at the end is not used.
    for (uint32_t at = 1; done < length && at + (wide ? 1 : 0) < next.length; at += wide ? 2 : 1) {
      text[done++] = wide ? Get16(body + at) : body[at];
    }
  }
  if (rc == NO_ERROR && done < length) rc = kBiffErrDamaged;
  // The loop has already moved next to the record behind the last text record, which has to be the
  // one with the runs. For a text from TextRecords that is a CONTINUE of exactly 16 bytes.
  if (rc == NO_ERROR && length > 0 && runs > 0 && (next.opcode != BIFF_CONTINUE || next.length != runs)) {
    rc = kBiffErrDamaged;
  }
  if (rc != NO_ERROR) {
    std::free(text);
    return rc;
  }
  *out = text;
  return NO_ERROR;
}

// The author of a NOTE: a 16-bit count, an option byte (bit 0: 16-bit characters), the characters.
BrmResult ReadAuthor(brm_io* io, const Record& r, uint16_t** out) {
  std::vector<uint8_t> record(kBiffRecordBufferSize);
  BrmResult rc = cel_read_record(io, r.at, record.data(), kBiffWholeBody);
  if (rc != NO_ERROR) return rc;
  const uint8_t* body = record.data() + kBiffHeaderSize;
  // 11 bytes are the fixed part: four words, the count and the option byte. A shorter record gives
  // an empty author.
  uint32_t count = r.length >= 11 ? Get16(body + 8) : 0;
  const bool wide = r.length >= 11 && (body[10] & 1) != 0;
  const uint32_t room = r.length >= 11 ? (r.length - 11u) / (wide ? 2 : 1) : 0;
  // A count beyond the record is cut to what fits instead of being damage: 20 announced in a
  // narrow record of 17 bytes becomes 17 - 11 = 6.
  if (count > room) count = room;
  auto* author = static_cast<uint16_t*>(std::calloc(count + 1, sizeof(uint16_t)));
  if (author == nullptr) return generalErrMemoryError;
  for (uint32_t k = 0; k < count; ++k) author[k] = wide ? Get16(body + 11 + 2 * k) : body[11 + k];
  *out = author;
  return NO_ERROR;
}

// The characters of an author a NOTE record holds at most.
constexpr uint32_t kMaxAuthor = (kBiffMaxBody - (kNoteSize - kBiffHeaderSize)) / 2;

// A NOTE record: the cell, option flags, the object id, the author (count characters; 0: none) as a
// 16-bit count, an option byte (1: 16-bit characters, where one needs them) and the characters, then
// a zero byte.
std::vector<uint8_t> NoteRecord(const Note& note, const uint16_t* author, uint32_t count) {
  // One character above 0xFF makes the whole author 16-bit. Five narrow characters give a body of
  // 12 + 5 = 17 bytes, five wide ones 12 + 10 = 22.
  bool wide = false;
  for (uint32_t k = 0; k < count; ++k) wide = wide || author[k] > 0xFF;
  std::vector<uint8_t> out;
  Header(&out, kNote, kNoteSize - kBiffHeaderSize + count * (wide ? 2 : 1));
  for (uint32_t v : {uint32_t(note.row), uint32_t(note.column), uint32_t(note.flags), uint32_t(note.object_id)}) {
    Put16(&out, v);
  }
  Put16(&out, count);
  out.push_back(wide ? 1 : 0);
  for (uint32_t k = 0; k < count; ++k) {
    if (wide) {
      Put16(&out, author[k]);
    } else {
      out.push_back(static_cast<uint8_t>(author[k]));
    }
  }
  // Already counted in the 12 bytes of kNoteSize, also when there is no author.
  out.push_back(0);
  return out;
}

// The records of a comment from its OBJ on, in the order FindComment expects: OBJ, client text
// box, TXO, text, formatting runs. The shape's own drawing data has to stand right before them and
// is not made here. length must fit into 16 bits, as TXO stores it in a word.
std::vector<uint8_t> TextRecords(uint16_t object_id, const uint16_t* text, uint32_t length) {
  std::vector<uint8_t> out;
  Header(&out, kObj, 26);
  for (uint32_t v : {0x15u, 0x12u, uint32_t(kObjectComment), uint32_t(object_id), 0u}) Put16(&out, v);
  // The first sub-record has 0x12 = 18 data bytes: type, id and flags take 6, the next 12 are
  // zero. The last 4 bytes are the empty sub-record that ends the OBJ: 4 + 18 + 4 = 26.
  out.insert(out.end(), 16, 0);
  Header(&out, BIFF_MSODRAWING, 8);
  // An Escher header of type 0xF00D with length 0. These 8 bytes belong to the drawing's
  // containers, so they count in the container lengths that remove_note_drawing lowers.
  const uint8_t textbox[8] = {0, 0, 0x0D, 0xF0, 0, 0, 0, 0};
  out.insert(out.end(), textbox, textbox + 8);
  Header(&out, kTxo, 18);
  Put16(&out, 0x0012);
  out.insert(out.end(), 8, 0);
  Put16(&out, length);
  // Byte count of the formatting runs; it has to equal the length of the last CONTINUE below, or
  // ReadText takes the text for damaged.
  Put16(&out, 16);
  out.insert(out.end(), 4, 0);
  // Each piece repeats the option byte, since ReadText takes the width from each record anew. An
  // empty text writes no piece, and the record with the runs follows the TXO directly.
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = length - done < kNoteTextChunk ? length - done : kNoteTextChunk;
    Header(&out, BIFF_CONTINUE, 1 + 2 * n);
    out.push_back(1);
    for (uint32_t k = 0; k < n; ++k) Put16(&out, text[done + k]);
    done += n;
  }
  // Two runs of 8 bytes: one from character 0 with font 0, and one at position length that closes
  // the list.
  Header(&out, BIFF_CONTINUE, 16);
  out.insert(out.end(), 8, 0);
  Put16(&out, length);
  out.insert(out.end(), 6, 0);
  return out;
}

// Records in front of which a new NOTE goes when no later note is met. WINDOW2 and EOF, where Walk
// ends, are among them, so a walk that runs to its end always passes one.
bool EndsObjectArea(uint16_t opcode) {
  return opcode == BIFF_EOF || opcode == BIFF_DCON || opcode == BIFF_SXVIEW || opcode == kMsoDrawingSelection ||
         opcode == BIFF_WINDOW2 || opcode == 0x0802 || opcode == 0x0810;
}

// Removes the NOTE record at the position.
BrmResult RemoveNote(brm_io* io, const Record& note, xls_shift_callback shift, void* context) {
  io_diff* diff = biff_stream_diff(io);
  if (diff == nullptr) return generalErrInvalidParameter;
  const uint32_t size = kBiffHeaderSize + note.length;
  BrmResult rc = remove_bytes(diff, note.at, size);
  // The callback gets the old position just behind the removed bytes, and the change as a negative
  // number.
  if (rc == NO_ERROR && shift != nullptr) rc = shift(context, note.at + size, -static_cast<int32_t>(size));
  return rc;
}

// Removes the comment of that NOTE, drawing parts first; found is false when they are not there.
BrmResult RemoveComment(const xls_pool* pool, brm_io* io, uint32_t start, const Note& note, bool* found,
                        xls_shift_callback shift, void* context) {
  int32_t net = 0;
  BrmResult rc = remove_note_drawing(pool, io, start, note.record.at, note.object_id, &net, found, shift, context);
  if (rc != NO_ERROR || !*found) return rc;
  Record moved = note.record;
  // The drawing parts lie in front of the NOTE, so it has moved by net, which is negative: a NOTE
  // at 5000 is at 4700 after 300 bytes went.
  moved.at = static_cast<uint32_t>(int64_t(moved.at) + net);
  return RemoveNote(io, moved, shift, context);
}

// Comment records lie behind the cell table, so its end is where the walks begin.
BrmResult Start(brm_io* io, uint32_t index_position, uint32_t* start) {
  return find_cell_table_end(io, index_position, start);
}

}  // namespace

// Takes a partly filled note as well, since free accepts null; cel_xls_NOTE_get_text relies on
// that when it fails halfway.
void xls_note_free(xls_note_t* note) {
  if (note == nullptr) return;
  std::free(note->text);
  std::free(note->author);
  std::free(note);
}

// Appends one entry per NOTE in stream order. Only column and row are filled in; the other fields
// stay zero.
BrmResult cel_xls_NOTE_collect(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t start, xls_array* out) {
  if (buffer == nullptr || out == nullptr) return generalErrNULLPointer;
  return EachNote(io, buffer, start, [out](const Note& note, bool*) {
    xls_note_entry_t entry{};
    entry.column = note.column;
    entry.row = note.row;
    return xls_array_insert(out, out->count, &entry);
  });
}

BrmResult cel_xls_NOTE_exists(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t column,
                              uint32_t row, bool* exists) {
  if (buffer == nullptr || exists == nullptr) return generalErrNULLPointer;
  Note note;
  return FindNote(io, buffer, start, column, row, &note, exists);
}

// For a cell without a note this returns NO_ERROR and leaves out null. Otherwise the caller owns
// the result and releases it with xls_note_free.
BrmResult cel_xls_NOTE_get_text(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t column,
                                uint32_t row, xls_note_t** out) {
  if (buffer == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  Note note;
  bool found = false;
  BrmResult rc = FindNote(io, buffer, start, column, row, &note, &found);
  if (rc != NO_ERROR || !found) return rc;
  // Zeroed, so that text and author are null until they are read and the error path can free the
  // note at any point.
  auto* result = static_cast<xls_note_t*>(std::calloc(1, sizeof(xls_note_t)));
  if (result == nullptr) return generalErrMemoryError;
  result->row = note.row;
  result->column = note.column;
  result->object_id = note.object_id;
  rc = get_note_object_text(pool, io, start, note.object_id, &result->text);
  if (rc == NO_ERROR) rc = ReadAuthor(io, note.record, &result->author);
  if (rc == NO_ERROR && result->text == nullptr) {
    result->text = static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));  // drawing parts not found
    if (result->text == nullptr) rc = generalErrMemoryError;
  }
  if (rc != NO_ERROR) {
    xls_note_free(result);
    return rc;
  }
  *out = result;
  return NO_ERROR;
}

// Looks for the object by id alone, without a NOTE to limit the search. When it is not found, out
// stays null and the result is NO_ERROR; a text that is found belongs to the caller.
BrmResult get_note_object_text(const xls_pool*, brm_io* io, uint32_t start, uint16_t object_id, uint16_t** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  Comment c;
  Drawing drawing;
  bool found = false;
  BrmResult rc = FindComment(io, start, UINT32_MAX, object_id, &c, &drawing, &found);
  if (rc != NO_ERROR || !found) return rc;
  return ReadText(io, c, out);
}

// Leaves in id the highest object id among the sheet's OBJ records, whatever their type, and 0
// when there is none. The value is itself in use, so a fresh id has to lie above it. Objects
// inside embedded substreams are not counted, as Walk steps over them.
BrmResult cel_xls_get_next_biff_obj_id(const xls_pool*, uint8_t* buffer, brm_io* io, uint32_t index_position,
                                       uint16_t* id) {
  if (buffer == nullptr || id == nullptr) return generalErrNULLPointer;
  *id = 0;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  return Walk(io, start, [&](const Record& r, bool*) {
    if (r.opcode != kObj || r.length < 8) return NO_ERROR;
    BrmResult read = cel_read_record(io, r.at, buffer, 8);
    if (read == NO_ERROR && Get16(buffer + kBiffHeaderSize + 6) > *id) *id = Get16(buffer + kBiffHeaderSize + 6);
    return read;
  });
}

// Inserts the text records at position and then the NOTE further on, reporting each insertion on
// its own. The shape's drawing record has to end at position already, because the OBJ must follow
// it directly for FindComment to see the comment.
BrmResult cel_xls_insert_note_text(brm_io* io, uint8_t* buffer, uint32_t column, uint32_t row, uint16_t object_id,
                                   const uint16_t* text, uint32_t length, uint32_t* position,
                                   xls_shift_callback shift, void* context) {
  if (io == nullptr || buffer == nullptr || position == nullptr || (text == nullptr && length != 0)) {
    return generalErrNULLPointer;
  }
  if (column > kLastColumn || row > kLastRow || length > 0xFFFF) return generalErrInvalidParameter;
  io_diff* diff = biff_stream_diff(io);
  if (diff == nullptr) return generalErrInvalidParameter;
  const std::vector<uint8_t> records = TextRecords(object_id, text, length);
  // Kept apart because the insertion gets position as its cursor, while the callback needs the
  // place where the bytes went in.
  const uint32_t start = *position;
  BrmResult rc = insert_at_cursor(diff, records.data(), static_cast<unsigned>(records.size()), position);
  if (rc == NO_ERROR && shift != nullptr) rc = shift(context, start, static_cast<int32_t>(records.size()));
  if (rc != NO_ERROR) return rc;
  uint32_t place = 0;
  // Runs after the first insertion, so the place it finds already counts the new text records.
  rc = Walk(io, *position, [&](const Record& r, bool* stop) {
    if (EndsObjectArea(r.opcode)) return place = r.at, *stop = true, NO_ERROR;
    if (r.opcode != kNote) return NO_ERROR;
    Note note;
    BrmResult read = ReadNote(io, buffer, r, &note);
    // Keeps notes in order of row, then column: a note for row 2, column 5 goes before one at row
    // 3, column 0. One for a cell that already has a note goes behind it, since equal is not
    // greater.
    if (read == NO_ERROR && (note.row > row || (note.row == row && note.column > column))) {
      place = r.at;
      *stop = true;
    }
    return read;
  });
  if (rc != NO_ERROR) return rc;
  if (place == 0) return kBiffErrDamaged;
  Note fresh;
  fresh.row = static_cast<uint16_t>(row);
  fresh.column = static_cast<uint16_t>(column);
  fresh.object_id = object_id;
  const std::vector<uint8_t> note = NoteRecord(fresh, nullptr, 0);
  // A copy, so that place still names the start of the NOTE for the callback.
  uint32_t cursor = place;
  if ((rc = insert_at_cursor(diff, note.data(), static_cast<unsigned>(note.size()), &cursor)) != NO_ERROR) return rc;
  return shift != nullptr ? shift(context, place, static_cast<int32_t>(note.size())) : NO_ERROR;
}

// Rewrites the whole NOTE with the new author, keeping cell, flags and object id. A null or empty
// author removes the old one. A cell without a note is an invalid parameter here, unlike in
// xls_NOTE_delete_note.
BrmResult xls_NOTE_set_author(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t index_position, uint32_t column,
                              uint32_t row, const uint16_t* author, xls_shift_callback shift, void* context) {
  if (buffer == nullptr) return generalErrNULLPointer;
  uint32_t count = 0;
  while (author != nullptr && author[count] != 0 && count <= kMaxAuthor) ++count;
  // The count stops one past the limit, so a string that is too long is refused without being read
  // to its end. The limit reckons with two bytes per character, whatever width NoteRecord then
  // picks.
  if (count > kMaxAuthor) return generalErrInvalidParameter;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  Note note;
  bool found = false;
  if ((rc = FindNote(io, buffer, start, column, row, &note, &found)) != NO_ERROR) return rc;
  if (!found) return generalErrInvalidParameter;
  const std::vector<uint8_t> record = NoteRecord(note, author, count);
  int32_t delta = 0;
  if ((rc = replace_record(io, note.record.at, record.data(), note.record.length, &delta)) != NO_ERROR) return rc;
  // Positions behind the record move; the record's own stays where it was.
  return delta != 0 && shift != nullptr ? shift(context, note.record.at + 1, delta) : NO_ERROR;
}

// Removes everything of a comment but its NOTE: the shape's drawing data, OBJ, text box, TXO and
// its CONTINUE records. net is the size change, by which the caller corrects the NOTE's position.
// When the parts are not in the expected shape, nothing is written, found stays false and the
// result is NO_ERROR.
BrmResult remove_note_drawing(const xls_pool*, brm_io* io, uint32_t start, uint32_t note_position,
                              uint16_t object_id, int32_t* net, bool* found, xls_shift_callback shift,
                              void* context) {
  if (io == nullptr || net == nullptr || found == nullptr) return generalErrNULLPointer;
  *net = 0;
  *found = false;
  Comment c;
  Drawing drawing;
  bool located = false;
  BrmResult rc = FindComment(io, start, note_position, object_id, &c, &drawing, &located);
  if (rc != NO_ERROR || !located) return rc;
  io_diff* diff = biff_stream_diff(io);
  if (diff == nullptr) return generalErrInvalidParameter;
  const uint32_t body = drawing.at + kBiffHeaderSize;
  // In the plain case the drawing record before the OBJ belongs to this comment alone and goes
  // whole, header included.
  uint32_t cut = c.before.at;
  uint32_t shape_bytes = c.before.length;
  if (c.before.at == drawing.at) {
    // The first comment's shape is the tail of the record that opens the drawing: the record keeps
    // everything up to the group's own shape.
    uint32_t word = 0, length = 0;
    const uint32_t shape = body + drawing.group_offset + kEscherHeader;
    if ((rc = io_read_le32(io, shape, &word)) != NO_ERROR || (rc = io_read_le32(io, shape + 4, &length)) != NO_ERROR) {
      return rc;
    }
    // What stays is all up to the end of the group's own shape: with the group at 24 and a shape
    // of 40 bytes, 24 + 16 + 40 = 80. In a body of 200 bytes the other 120 are the comment's. The
    // sum is 64-bit so that a damaged length cannot wrap around and pass the test below.
    const uint64_t keep = uint64_t(drawing.group_offset) + 2 * kEscherHeader + length;
    if (word != kShapeContainer || keep > c.before.length) return NO_ERROR;
    cut = body + static_cast<uint32_t>(keep);
    shape_bytes = c.before.length - static_cast<uint32_t>(keep);
    // The opening record is shortened in its header here; the bytes it gives up go with
    // remove_bytes below.
    if ((rc = io_write_le16(io, drawing.at + 2, static_cast<uint16_t>(keep))) != NO_ERROR) return rc;
  }
  // Counts drawing bytes only. Record headers, OBJ and TXO are not part of the Escher data and
  // must not be taken off the container lengths.
  const uint32_t removed_drawing = shape_bytes + c.textbox.length;
  // The lengths of the drawing container and the group container, both in the opening record, span
  // the drawing data of all later records too. Both have to shrink by the removed shape and text
  // box, 120 + 8 = 128 in the example above.
  for (uint32_t at : {body + 4, body + drawing.group_offset + 4}) {
    uint32_t length = 0;
    if ((rc = io_read_le32(io, at, &length)) != NO_ERROR) return rc;
    if (length <= removed_drawing) return kBiffErrDamaged;
    if ((rc = io_write_le32(io, at, length - removed_drawing)) != NO_ERROR) return rc;
  }
  // Stream bytes this time, from the cut to the last CONTINUE, with all record headers.
  const uint32_t removed = c.end - cut;
  if ((rc = remove_bytes(diff, cut, removed)) != NO_ERROR) return rc;
  if (shift != nullptr && (rc = shift(context, c.end, -static_cast<int32_t>(removed))) != NO_ERROR) return rc;
  *net = -static_cast<int32_t>(removed);
  *found = true;
  return NO_ERROR;
}

// A cell without a note, and a note whose drawing parts are not found, both leave the stream as it
// is and return NO_ERROR.
BrmResult xls_NOTE_delete_note(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                               uint32_t column, uint32_t row, xls_shift_callback shift, void* context) {
  if (buffer == nullptr) return generalErrNULLPointer;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  Note note;
  bool found = false;
  if ((rc = FindNote(io, buffer, start, column, row, &note, &found)) != NO_ERROR || !found) return rc;
  return RemoveComment(pool, io, start, note, &found, shift, context);
}

// Removes the comments of a deleted run, then moves the notes behind it. For an insertion only the
// second pass does anything. The row or column is stored in 16 bits without a range check, so
// xls_NOTE_check_insert has to come before an insertion.
BrmResult xls_NOTE_insdel_colrow(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                                 bool rows, uint32_t first, int32_t count, xls_shift_callback shift, void* context) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (count == 0) return NO_ERROR;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  auto at = [rows](const Note& note) -> uint32_t { return rows ? note.row : note.column; };
  // The run is [first, run_end): first 3 and count -2 give 3 to 5, that is rows 3 and 4. For an
  // insertion run_end equals first and the run is empty.
  const uint64_t run_end = count < 0 ? uint64_t(first) - count : first;
  auto in_run = [&](const Note& note) { return at(note) >= first && at(note) < run_end; };
  // Comments of the deleted run go one by one, each removal moving the records behind it; those
  // whose drawing parts are missing stay as they are.
  for (uint32_t kept = 0; count < 0;) {
    Note victim;
    bool any = false;
    uint32_t seen = 0;
    rc = EachNote(io, buffer, start, [&](const Note& note, bool* stop) {
      // Passes over as many notes of the run as could not be removed so far. If the first of three
      // stays, kept is 1 and the next search takes the second; without this the same note would be
      // picked forever.
      if (in_run(note) && seen++ == kept) victim = note, any = *stop = true;
      return NO_ERROR;
    });
    if (rc != NO_ERROR) return rc;
    if (!any) break;
    bool removed = false;
    if ((rc = RemoveComment(pool, io, start, victim, &removed, shift, context)) != NO_ERROR) return rc;
    if (!removed) ++kept;
  }
  return EachNote(io, buffer, start, [&](const Note& note, bool*) {
    if (at(note) < first || in_run(note)) return NO_ERROR;
    // Row at 0 or column at 2 of the body, written in place, so the walk's positions stay valid.
    // With first 3 and count -2, a note in row 7 goes to row 5. The shape's anchor is not touched
    // here.
    return io_write_le16(io, note.record.at + kBiffHeaderSize + (rows ? 0 : 2),
                         static_cast<uint16_t>(int64_t(at(note)) + count));
  });
}

// Changes nothing and stops at the first note that would leave the sheet.
BrmResult xls_NOTE_check_insert(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t index_position, bool rows,
                                uint32_t first, uint32_t count) {
  if (buffer == nullptr) return generalErrNULLPointer;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  const uint64_t limit = rows ? kLastRow : kLastColumn;
  bool pushed = false;
  rc = EachNote(io, buffer, start, [&](const Note& note, bool* stop) {
    const uint32_t at = rows ? note.row : note.column;
    // limit is the last valid index, not a count: a note in row 65530 allows 5 more rows (65535)
    // but not 6. Notes before first do not move and do not matter.
    if (at >= first && uint64_t(at) + count > limit) pushed = *stop = true;
    return NO_ERROR;
  });
  if (rc != NO_ERROR) return rc;
  // The same value as kXlsErrPushedOffSheet in MergedCells.h.
  return pushed ? 0x07371716 : NO_ERROR;
}

namespace {

constexpr uint16_t kClientAnchor = 0xF010;
constexpr uint32_t kAnchorBytes = 18;  // flags, then column, x offset, row, y offset of two corners
// Behind flags, column and x offset, 2 bytes each; the second corner's row lies 8 bytes further
// on.
constexpr uint32_t kAnchorTopRow = 6;
constexpr uint32_t kAnchorBottomRow = 14;
// Bounds the recursion of LastAnchor on damaged data.
constexpr int kEscherMaxNesting = 16;

// The offset of the last client anchor in the drawing bytes, containers descended into; false
// without one. Lengths beyond the bytes are cut to them.
bool LastAnchor(const uint8_t* bytes, uint32_t size, int depth, uint32_t base, uint32_t* anchor) {
  bool found = false;
  // size - at cannot wrap around: at moves on only when the whole element fits into the bytes.
  for (uint32_t at = 0; depth <= kEscherMaxNesting && size - at >= kEscherHeader;) {
    const bool container = (bytes[at] & 0x0F) == 0x0F;
    const uint16_t type = Get16(bytes + at + 2);
    const uint32_t length = Get32(bytes + at + 4);
    const uint32_t data = at + kEscherHeader;
    // The opening record's containers announce the data of later records as well, so a length
    // beyond the bytes at hand is normal, and what is here is still searched.
    const uint32_t here = std::min(length, size - data);
    if (container) {
      // The call has to stand before found: the other way round, an anchor found earlier would
      // skip the call and the last one would be missed.
      found = LastAnchor(bytes + data, here, depth + 1, base + data, anchor) || found;
    } else if (type == kClientAnchor && here >= kAnchorBytes) {
      *anchor = base + data;
      found = true;
    }
    if (length > size - data) break;
    at = data + length;
  }
  return found;
}

// The row a comment box starts on by default: the row above its cell, on the first row the first.
int64_t DefaultBoxRow(uint32_t row) { return row > 0 ? int64_t(row) - 1 : 0; }

// Moves the box of a comment whose cell moved to another row, keeping its height and its place
// against the default one, so that moving the comment back puts the box back where it was.
BrmResult MoveBox(brm_io* io, uint32_t start, const Note& note, uint32_t new_row) {
  // Uses the note's old row for the box's place, so note has to be as it was read before the move.
  // A comment whose drawing parts or anchor are not found keeps its box without an error.
  Comment c;
  Drawing drawing;
  bool found = false;
  BrmResult rc = FindComment(io, start, note.record.at, note.object_id, &c, &drawing, &found);
  if (rc != NO_ERROR || !found) return rc;
  std::vector<uint8_t> record(kBiffRecordBufferSize);
  if ((rc = cel_read_record(io, c.before.at, record.data(), kBiffWholeBody)) != NO_ERROR) return rc;
  uint32_t anchor = 0;
  if (!LastAnchor(record.data() + kBiffHeaderSize, c.before.length, 0, 0, &anchor)) return NO_ERROR;
  const uint8_t* a = record.data() + kBiffHeaderSize + anchor;
  const int64_t top = Get16(a + kAnchorTopRow), bottom = Get16(a + kAnchorBottomRow);
  // For a note in row 10 the default top is 9; a box at 12 sits 3 below it. Moved to row 20, it
  // starts at 19 + 3 = 22.
  const int64_t moved = DefaultBoxRow(new_row) + (top - DefaultBoxRow(note.row));
  const int64_t new_top = std::min<int64_t>(std::max<int64_t>(moved, 0), kLastRow);
  // Bottom follows from the old height: 12 to 16 becomes 22 to 26. At the sheet's end it is cut to
  // the last row, and a bottom above the top counts as height 0.
  const int64_t new_bottom = std::min<int64_t>(new_top + std::max<int64_t>(bottom - top, 0), kLastRow);
  const uint32_t at = c.before.at + kBiffHeaderSize + anchor;
  rc = io_write_le16(io, at + kAnchorTopRow, static_cast<uint16_t>(new_top));
  return rc != NO_ERROR ? rc : io_write_le16(io, at + kAnchorBottomRow, static_cast<uint16_t>(new_bottom));
}

}  // namespace

// Moves the notes inside range after its rows were put in a new order. order[i] is the old sheet
// row, not an offset, that now stands at first_row + i, and it needs an entry for each row of the
// range. With rows 4 to 6 and order 6, 4, 5, a note in row 6 goes to 4 and one in row 4 to 5.
BrmResult xls_NOTE_reorder_rows(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t index_position,
                                const cell_rect_t& range, const uint16_t* order) {
  if (buffer == nullptr || order == nullptr) return generalErrNULLPointer;
  uint32_t start = 0;
  BrmResult rc = Start(io, index_position, &start);
  if (rc != NO_ERROR) return rc;
  if (range.last_row < range.first_row || range.first_row < 0) return generalErrInvalidParameter;
  const uint32_t rows = uint32_t(range.last_row - range.first_row) + 1;
  return EachNote(io, buffer, start, [&](const Note& note, bool*) {
    if (note.row < range.first_row || note.row > range.last_row || note.column < range.first_column ||
        note.column > range.last_column) {
      return NO_ERROR;
    }
    // order has to name the note's row; without a match moved stays at the first row of the range.
    uint32_t moved = uint32_t(range.first_row);
    for (uint32_t i = 0; i < rows; ++i) {
      if (order[i] == note.row) {
        moved = uint32_t(range.first_row) + i;
        break;
      }
    }
    if (moved == note.row) return NO_ERROR;
    // Only the row field changes and the record stays where it is, so the walk meets each note
    // once, even when its new row is one that other notes have yet to leave.
    BrmResult written = io_write_le16(io, note.record.at + kBiffHeaderSize, static_cast<uint16_t>(moved));
    // The box follows its cell, as it does when rows are inserted or deleted.
    return written != NO_ERROR ? written : MoveBox(io, start, note, moved);
  });
}
