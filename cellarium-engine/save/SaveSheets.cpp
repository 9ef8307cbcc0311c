// One worksheet substream of a save: the sheet settings the model holds are written from it at their
// places in the record order; row blocks, cells, drawings and everything else are copied.
#include <memory>

#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/save/SaveState.h"

namespace {

constexpr uint16_t kWindow2Frozen = 0x0008;
// Offsets within the INDEX body, not counting the record header; the 4-byte DBCELL positions run
// from 16 to the end.
constexpr uint32_t kIndexFirstDbcell = 16;
constexpr uint32_t kIndexDefcolwidth = 12;
// Nine bytes come before the ranges (pane 1, active row, column and range 2 each, count 2), and
// each range takes 6.
constexpr uint16_t kMaxSelectionRanges = (kBiffMaxBody - 9) / 6;

// Returns a record's place in the sheet's order, or -1 for an opcode outside the table, such as
// CONTINUE or NOTE, which is then copied where it stands. The Group values are indexes into kOrder
// (0x0225 is entry 15), so an opcode inserted there shifts the later Group values.
int SheetOrder(uint16_t opcode) {
  static const uint16_t kOrder[] = {
      0x0809, 0x005E, 0x020B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0022, 0x005F, 0x002A, 0x002B,
      0x0082, 0x0080, 0x0225, 0x0081, 0x001B, 0x001A, 0x0014, 0x0015, 0x0083, 0x0084, 0x0026, 0x0027, 0x0028,
      0x0029, 0x004D, 0x00A1, 0x00E9, 0x0012, 0x0019, 0x0063, 0x00DD, 0x0013, 0x0055, 0x007D, 0x0090, 0x0200,
      0x0208, 0x0201, 0x0205, 0x0002, 0x0204, 0x00FD, 0x00BE, 0x00BD, 0x0203, 0x027E, 0x00D6, 0x0006, 0x0221,
      0x04BC, 0x0236, 0x0037, 0x0207, 0x00D7, 0x023E, 0x00A0, 0x0041, 0x001D, 0x0099, 0x00E5, 0x015F, 0x00EF,
      0x01B0, 0x01B1, 0x01B8, 0x0800, 0x01B2, 0x01BE, 0x0862, 0x0867, 0x0868, 0x000A};
  if (opcode == BIFF_FORMULA_V3 || opcode == BIFF_FORMULA_V4) opcode = BIFF_FORMULA;
  for (int k = 0; k < static_cast<int>(sizeof kOrder / sizeof kOrder[0]); ++k) {
    if (kOrder[k] == opcode) return k;
  }
  return -1;
}

enum Group : int {
  kDefaultRowHeight = 15,
  kProtect = 30,
  kObjProtect = 32,
  kScenProtect = 33,
  kDefColWidth = 35,
  kColinfo = 36,
  kDimensions = 38,
  kWindow2 = 57,
  kPane = 59,
  kSelection = 60,
  kSheetEof = 74,
};

// Must stay in ascending order: EmitUpTo walks it front to back and remembers only the last group
// written.
const int kGroups[] = {kDefaultRowHeight, kProtect, kObjProtect, kScenProtect, kDefColWidth,
                       kColinfo,          kDimensions, kWindow2, kPane,        kSelection};

// Walks the source substream once. Before a record with a known place is handled, the model's
// settings due by that place are written; the source's own versions of those records are dropped.
// A setting the source lacked is therefore still written.
class SheetWriter {
 public:
  SheetWriter(xls_sheet_t* sheet, io_readahead* source, save_output* out, xls_save_written::Sheet* written)
      : sheet_(sheet), source_(source), out_(out), written_(written),
        record_(new uint8_t[kBiffRecordBufferSize]) {}

  BrmResult Run() {
    // position() counts buffered bytes too, so the offset holds whenever the buffer is flushed.
    written_->bof = out_->position();
    uint8_t bof[kBiffHeaderSize + 16];
    BiffWriter w(bof, sizeof bof);
    biff_put_bof(&w, sheet_->bof);
    out_->PutRecord(bof);
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(source_, sheet_->bof_offset, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode != BIFF_BOF) return kBiffErrDamaged;
    // The source's BOF is stepped over, since the model's BOF has been written in its place.
    uint32_t position = sheet_->bof_offset + kBiffHeaderSize + length;
    for (;;) {
      rc = cel_read_header(source_, position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kXlsErrBadSubstream;
      const int order = SheetOrder(opcode);
      // If the source goes from COLINFO (36) straight to ROW (39), DIMENSIONS (38) is written
      // here, before the ROW.
      if (order >= 0 && (rc = EmitUpTo(order)) != NO_ERROR) return rc;
      if (opcode == BIFF_EOF) break;
      if (opcode == BIFF_BOF) {
        // An embedded substream, such as a chart. Its BOF has order 0, so no setting was written
        // on its account, and the call itself moves position past the closing EOF.
        rc = save_copy_substream(source_, &position, record_.get(), out_, &written_->charts);
        if (rc != NO_ERROR) return rc;
        continue;
      }
      if (opcode == BIFF_USERSVIEWBEGIN) {
        rc = CopyUserView(&position);
        if (rc != NO_ERROR) return rc;
        continue;
      }
      rc = cel_read_body(source_, position, opcode, length, record_.get());
      if (rc == NO_ERROR) rc = Record(opcode, position);
      if (rc != NO_ERROR) return rc;
      position += kBiffHeaderSize + length;
    }
    BrmResult rc2 = EmitUpTo(kSheetEof);
    if (rc2 != NO_ERROR) return rc2;
    out_->Put(BIFF_EOF, nullptr, 0);
    return out_->status();
  }

 private:
  BrmResult EmitUpTo(int order) {
    for (int group : kGroups) {
      if (group > order || group <= emitted_) continue;
      Emit(group);
      emitted_ = group;
    }
    return out_->status();
  }

  void Put(uint16_t opcode, const std::vector<uint8_t>& body) { out_->Put(opcode, body.data(), body.size()); }

  void Emit(int group) {
    std::vector<uint8_t> body;
    switch (group) {
      case kDefaultRowHeight:
        save_put16(&body, sheet_->default_row_options);
        save_put16(&body, sheet_->default_row_height);
        return Put(BIFF_DEFAULTROWHEIGHT, body);
      case kProtect: return Flag(BIFF_PROTECT, sheet_->protect);
      case kObjProtect: return Flag(BIFF_OBJPROTECT, sheet_->objprotect);
      case kScenProtect: return Flag(BIFF_SCENPROTECT, sheet_->scenprotect);
      case kDefColWidth:
        // The copied INDEX still holds the old DEFCOLWIDTH position. The new one goes 16 bytes
        // into that record, 4 of header plus 12; without an INDEX there is nothing to patch.
        if (index_at_ != 0) out_->Patch(index_at_ + kBiffHeaderSize + kIndexDefcolwidth, out_->position());
        // The model's width is in 1/256 units and the record takes whole ones: 2400 / 256 gives 9,
        // the fraction is dropped.
        save_put16(&body, static_cast<uint16_t>(sheet_->default_column_width / 256));
        return Put(BIFF_DEFCOLWIDTH, body);
      case kColinfo: return Colinfo();
      case kDimensions:
        // A negative bound is written as 0; cast directly, a row of -1 would become 4294967295.
        save_put32(&body, static_cast<uint32_t>(sheet_->first_row < 0 ? 0 : sheet_->first_row));
        save_put32(&body, static_cast<uint32_t>(sheet_->last_row_plus_one < 0 ? 0 : sheet_->last_row_plus_one));
        save_put16(&body, static_cast<uint16_t>(sheet_->first_column < 0 ? 0 : sheet_->first_column));
        save_put16(&body, static_cast<uint16_t>(sheet_->last_column_plus_one < 0 ? 0 : sheet_->last_column_plus_one));
        save_put16(&body, 0);
        return Put(BIFF_DIMENSIONS, body);
      case kWindow2:
        written_->window2 = out_->position();
        for (uint16_t word : sheet_->window2) save_put16(&body, word);
        save_put32(&body, sheet_->window2_extra);
        return Put(BIFF_WINDOW2, body);
      case kPane:
        // Without frozen panes and with both split fields 0 the window is undivided, and no PANE
        // is written.
        if ((sheet_->window2[0] & kWindow2Frozen) == 0 && sheet_->pane[0] == 0 && sheet_->pane[1] == 0) return;
        for (uint16_t word : sheet_->pane) save_put16(&body, word);
        return Put(BIFF_PANE, body);
      case kSelection: return Selections();
      default: return;
    }
  }

  // A cleared flag is expressed by leaving the record out; a nonzero value of whatever size is
  // written as 1.
  void Flag(uint16_t opcode, uint16_t value) {
    if (value == 0) return;
    const uint8_t body[2] = {1, 0};
    out_->Put(opcode, body, sizeof body);
  }

  // Runs of neighbouring set columns with the same width, XF and options.
  void Colinfo() {
    for (uint32_t first = 0; first < 256;) {
      const xls_column_t& c = sheet_->columns[first];
      if (!c.set) {
        ++first;
        continue;
      }
      uint32_t last = first;
      // With columns 2 to 4 alike and 5 different, this stops at last = 4: one record covers 2 to
      // 4 and the next run starts at 5.
      while (last + 1 < 256) {
        const xls_column_t& n = sheet_->columns[last + 1];
        if (!n.set || n.width != c.width || n.xf != c.xf || n.options != c.options) break;
        ++last;
      }
      std::vector<uint8_t> body;
      save_put16(&body, static_cast<uint16_t>(first));
      // A run that reaches column 255 is written with 256 as its last column.
      save_put16(&body, static_cast<uint16_t>(last == 255 ? 256 : last));
      save_put16(&body, c.width);
      save_put16(&body, c.xf);
      save_put16(&body, c.options);
      save_put16(&body, 2);
      Put(BIFF_COLINFO, body);
      first = last + 1;
    }
  }

  void Selections() {
    for (uint8_t pane = 0; pane < 4; ++pane) {
      const biff_selection& s = sheet_->selections[pane];
      if (s.count == 0 || s.ranges == nullptr) continue;
      // Ranges beyond the limit are left out, because Put refuses a longer body and that would
      // fail the whole save.
      const uint16_t count = s.count < kMaxSelectionRanges ? s.count : kMaxSelectionRanges;
      std::vector<uint8_t> body;
      body.push_back(pane);
      save_put16(&body, s.active_row);
      save_put16(&body, s.active_column);
      save_put16(&body, s.active_range);
      save_put16(&body, count);
      for (uint16_t k = 0; k < count; ++k) {
        save_put16(&body, s.ranges[k].first_row);
        save_put16(&body, s.ranges[k].last_row);
        body.push_back(s.ranges[k].first_column);
        body.push_back(s.ranges[k].last_column);
      }
      Put(BIFF_SELECTION, body);
    }
  }

  // Handles one source record, held in record_, after EmitUpTo has run for its place; position is
  // its offset in the source.
  BrmResult Record(uint16_t opcode, uint32_t position) {
    switch (opcode) {
      case BIFF_INDEX:
        index_at_ = out_->position();
        written_->index = index_at_;
        // The next read overwrites record_, so the old entries are kept for MoveIndexEntries.
        index_record_.assign(record_.get(), record_.get() + kBiffHeaderSize + biff_record_length(record_.get()));
        out_->PutRecord(record_.get());
        return NO_ERROR;
      case BIFF_DBCELL:
        // The first DBCELL shows how far the row blocks moved. No group lies between DIMENSIONS
        // (38) and WINDOW2 (57), so no setting is inserted among the blocks and one distance
        // serves them all. A move backwards wraps: from 5000 to 4800 the delta is 2^32 - 200, and
        // adding it to 5000 in 32 bits gives 4800 again.
        if (!dbcell_seen_) {
          dbcell_seen_ = true;
          MoveIndexEntries(out_->position() - position);
        }
        out_->PutRecord(record_.get());
        return NO_ERROR;
      case BIFF_NOTE:
        // Only the first NOTE's position is kept; 0 means none has been met.
        if (written_->note == 0) written_->note = out_->position();
        out_->PutRecord(record_.get());
        return NO_ERROR;
      // The model's version is already out. For COLINFO and SELECTION the first source record
      // brought out the whole set, so the later ones are dropped as well.
      case BIFF_DEFAULTROWHEIGHT:
      case BIFF_PROTECT:
      case BIFF_OBJPROTECT:
      case BIFF_SCENPROTECT:
      case BIFF_DEFCOLWIDTH:
      case BIFF_COLINFO:
      case BIFF_DIMENSIONS:
      case BIFF_WINDOW2:
      case BIFF_PANE:
      case BIFF_SELECTION: return NO_ERROR;
      default: out_->PutRecord(record_.get()); return NO_ERROR;
    }
  }

  // The row blocks move as one: every DBCELL position of the written INDEX moves by the same amount.
  void MoveIndexEntries(uint32_t delta) {
    if (index_at_ == 0) return;
    // Starts at byte 20 of the record (header 4 plus 16) and stops before an incomplete last
    // entry.
    for (uint32_t at = kBiffHeaderSize + kIndexFirstDbcell; at + 4 <= index_record_.size(); at += 4) {
      const uint32_t old = index_record_[at] | uint32_t(index_record_[at + 1]) << 8 |
                           uint32_t(index_record_[at + 2]) << 16 | uint32_t(index_record_[at + 3]) << 24;
      // The INDEX may already have left the buffer, so its entries are changed through patches.
      out_->Patch(index_at_ + at, old + delta);
    }
  }

  // A custom view keeps its own selection and settings: copied whole.
  BrmResult CopyUserView(uint32_t* position) {
    // These records bypass SheetOrder and Record, which would drop the view's SELECTION and PANE
    // as if they were the sheet's own.
    for (;;) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(source_, *position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      // position stays on the EOF, so Run meets it and ends the sheet.
      if (opcode == BIFF_EOF) return NO_ERROR;
      if ((rc = cel_read_body(source_, *position, opcode, length, record_.get())) != NO_ERROR) return rc;
      out_->PutRecord(record_.get());
      *position += kBiffHeaderSize + length;
      if (opcode == BIFF_USERSVIEWEND) return NO_ERROR;
    }
  }

  xls_sheet_t* sheet_;
  io_readahead* source_;
  save_output* out_;
  xls_save_written::Sheet* written_;
  std::unique_ptr<uint8_t[]> record_;
  // Order of the last group written; it only grows, so a group is not written twice.
  int emitted_ = 0;  // BOF is written first
  // Output position of the INDEX, or 0 while none has been met.
  uint32_t index_at_ = 0;
  std::vector<uint8_t> index_record_;
  bool dbcell_seen_ = false;
};

}  // namespace

// *position must stand on a BOF, because depth rises only there and the copy ends when an EOF
// brings it back to 0. The buffer needs room for a header and a body of kBiffMaxBody bytes.
BrmResult save_copy_substream(io_readahead* source, uint32_t* position, uint8_t* buffer, save_output* out,
                              std::vector<uint32_t>* charts, const std::unordered_map<uint32_t, uint32_t>* strings) {
  uint32_t depth = 0;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(source, *position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (length > kBiffMaxBody) return kXlsErrBadSubstream;
    if ((rc = cel_read_body(source, *position, opcode, length, buffer)) != NO_ERROR) return rc;
    if (opcode == BIFF_BOF) {
      BiffCursor c = biff_record_body(buffer);
      c.U16();
      // The second field of the BOF is the substream type. Only the outermost BOF is noted, and
      // before it is written, so the position is that of its first byte.
      if (c.U16() == kBofChart && charts != nullptr && depth == 0) charts->push_back(out->position());
      ++depth;
    }
    if (opcode == BIFF_LABELSST && strings != nullptr && length >= 10) {
      // Row, column and format come before the index.
      BiffCursor c(buffer + kBiffHeaderSize, length);
      const auto found = c.Skip(6) ? strings->find(c.U32()) : strings->end();
      // The index is overwritten in place at body offset 6, so the record keeps its length; an
      // index without an entry in the map is left as it was.
      BiffWriter w(buffer + kBiffHeaderSize, length);
      if (found != strings->end() && w.Seek(6)) w.U32(found->second);
    }
    out->PutRecord(buffer);
    *position += kBiffHeaderSize + length;
    // With one nested substream depth goes 1, 2, 1, 0, so the inner EOF does not end the copy.
    if (opcode == BIFF_EOF && --depth == 0) return out->status();
    if (out->status() != NO_ERROR) return out->status();
  }
}

// Each call gets a fresh writer, so no group or INDEX state passes between sheets. On success the
// sheet's last bytes may still be in out's buffer.
BrmResult xls_save_worksheet(xls_sheet_t* sheet, io_readahead* source, save_output* out,
                             xls_save_written::Sheet* written) {
  return SheetWriter(sheet, source, out, written).Run();
}
