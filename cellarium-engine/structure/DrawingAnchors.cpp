#include "cellarium-engine/structure/DrawingAnchors.h"

#include <algorithm>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/model/Drawing.h"

namespace {

constexpr uint32_t kAnchorBytes = 18;
constexpr uint16_t kKeepPlace = 0x0001;  // the shape stays where it is when cells move
constexpr uint16_t kKeepSize = 0x0002;   // the shape moves with its cells but keeps its size
constexpr uint16_t kTextBoxShape = 202;  // the shape type of comment boxes
constexpr BrmResult kDamaged = 0x073700FF;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

struct Move {
  bool rows;
  bool inserting;
  uint32_t first;
  uint32_t count;
  uint32_t limit;  // the last row or column

  // Where a row (column) lies after the edit; a deleted one ends on the first row after the band,
  // which is now at first. *cut tells that its offset inside the cell no longer means anything.
  uint32_t After(uint32_t at, bool* cut) const {
    *cut = false;
    if (at < first) return at;
    if (inserting) return std::min<uint64_t>(uint64_t(at) + count, limit);
    if (at >= first + uint64_t(count)) return at - count;
    *cut = true;
    return first;
  }
};

// One client anchor: flags, then column, x offset, row, y offset of each corner.
void MoveAnchor(const Move& m, uint8_t* anchor, bool comment) {
  const uint16_t flags = Get16(anchor);
  if ((flags & kKeepPlace) != 0 && !comment) return;
  const unsigned cell = m.rows ? 6 : 2;  // the corner's row (column) word; its offset follows
  uint8_t* top = anchor + cell;
  uint8_t* bottom = anchor + cell + 8;
  const uint32_t old_top = Get16(top), old_bottom = Get16(bottom);
  bool cut_top = false, cut_bottom = false;
  const uint32_t new_top = m.After(old_top, &cut_top);
  uint32_t new_bottom = m.After(old_bottom, &cut_bottom);
  if ((flags & kKeepSize) != 0 || comment) {
    // The span stays as it was, as far as the sheet allows.
    new_bottom = std::min<uint64_t>(uint64_t(new_top) + (old_bottom - std::min(old_bottom, old_top)), m.limit);
    cut_bottom = false;
  }
  Put16(top, new_top);
  Put16(bottom, std::max(new_bottom, new_top));
  if (cut_top) Put16(top + 2, 0);
  if (cut_bottom) Put16(bottom + 2, 0);
}

// The anchors in one drawing record's bytes; containers are descended into. An anchor belongs to
// the shape record before it in the same container.
void MoveInRecord(const Move& m, uint8_t* bytes, uint32_t size, int depth, bool* changed) {
  if (depth > kEscherMaxDepth) return;
  bool comment = false;
  for (uint32_t at = 0; size - at >= kEscherHeaderSize;) {
    uint16_t type = 0, instance = 0;
    uint32_t length = 0;
    bool container = false;
    if (read_escher_header_mem(bytes, size, at, &type, &length, &container, &instance) != NO_ERROR) return;
    const uint32_t data = at + kEscherHeaderSize;
    const uint32_t here = std::min(length, size - data);
    if (container) {
      MoveInRecord(m, bytes + data, here, depth + 1, changed);
    } else if (type == ESCHER_SP) {
      comment = instance == kTextBoxShape;
    } else if (type == ESCHER_CLIENT_ANCHOR && here >= kAnchorBytes) {
      MoveAnchor(m, bytes + data, comment);
      *changed = true;
    }
    if (length > size - data) return;
    at = data + length;
  }
}

class Anchors {
 public:
  Anchors(xls_sheet_t* sheet, const Move& move) : sheet_(sheet), wb_(sheet->workbook), move_(move) {}

  BrmResult Run() {
    uint16_t opcode = 0, length = 0;
    uint32_t at = sheet_->bof_offset;
    BrmResult rc = cel_read_header(wb_->stream, at, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    sheet_->shape_info.count = 0;
    for (at += kBiffHeaderSize + length;;) {
      if ((rc = cel_read_header(wb_->stream, at, &opcode, &length)) != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kDamaged;
      if (opcode == BIFF_EOF) return NO_ERROR;
      uint32_t step = kBiffHeaderSize + length;
      if (opcode == BIFF_BOF) {
        rc = skip_substream(wb_->stream, at, step, &step);
      } else if (opcode == BIFF_MSODRAWING) {
        rc = Drawing(at);
      }
      if (rc != NO_ERROR) return rc;
      at += step;
    }
  }

 private:
  BrmResult Drawing(uint32_t at) {
    BrmResult rc = cel_read_record(wb_->stream, at, record_.data(), kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    const uint16_t length = biff_record_length(record_.data());
    bool changed = false;
    MoveInRecord(move_, record_.data() + kBiffHeaderSize, length, 0, &changed);
    if (changed && (rc = cel_write_record(wb_->stream, at, record_.data())) != NO_ERROR) return rc;
    // The shape list keeps one anchor per drawing record, as the sheet reader made it.
    cel_shape_info_t shape{};
    uint32_t budget = length;
    rc = cel_xls_parse_drawing_layer(&wb_->pool, wb_->stream, 0, at + kBiffHeaderSize, length, &budget, &shape);
    if (rc != NO_ERROR) return rc;
    return xls_array_push(&sheet_->shape_info, reinterpret_cast<void**>(&sheet_->shapes), &shape);
  }

  xls_sheet_t* sheet_;
  xls_file* wb_;
  Move move_;
  std::vector<uint8_t> record_ = std::vector<uint8_t>(kBiffRecordBufferSize);
};

}  // namespace

BrmResult xls_sheet_move_drawing_anchors(xls_sheet_t* sheet, uint32_t kind, uint32_t first, uint32_t count) {
  if (sheet == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  if (kind == XLS_EDIT_DELETE_SHEET || kind > XLS_EDIT_DELETE_COLUMNS) return generalErrInvalidParameter;
  if (count == 0) return NO_ERROR;
  Move move{};
  move.rows = xls_edit_along_rows(kind);
  move.inserting = xls_edit_inserts(kind);
  move.first = first;
  move.count = count;
  move.limit = move.rows ? 0xFFFF : 0xFF;
  return Anchors(sheet, move).Run();
}
