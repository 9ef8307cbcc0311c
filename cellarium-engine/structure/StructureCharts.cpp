// Chart series follow a structure edit: the series formulas (AI records) of every chart that reach
// the edited sheet are rewritten in place in the chart substream, and a series whose cells went
// becomes a literal #REF! link, as a formula cell would. The counts of the SERIES records and the
// cached point values behind SIINDEX then follow the links: points of deleted rows or columns go,
// later points move up, inserted ones are counted, and a series whose cells all went keeps one
// point of value 1, so that no reader is shown values its ranges no longer hold.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/structure/StructureCells.h"

namespace {

constexpr uint16_t kChartAi = 0x1051;
constexpr uint16_t kChartSeries = 0x1003;
constexpr uint16_t kChartSiIndex = 0x1065;
constexpr uint16_t kCachedNumber = 0x0203;
constexpr uint8_t kAiLiteral = 1;
constexpr uint8_t kAiReference = 2;
constexpr uint8_t kLinkValues = 1;
constexpr uint8_t kLinkCategories = 2;
constexpr uint16_t kGroupValues = 1;
constexpr uint16_t kGroupCategories = 2;
constexpr unsigned kSeriesCategoryCount = 4;  // SERIES body offsets of the two counts
constexpr unsigned kSeriesValueCount = 6;
constexpr unsigned kAiFixedBytes = 8;  // link, reference type, options, number format, formula length
constexpr unsigned kCachedValueOffset = 6;
constexpr BrmResult kDamaged = 0x073700FF;
constexpr uint8_t kChartSheet = 2;  // xls_sheet_t::type
constexpr uint32_t kNoPoint = UINT32_MAX;

bool IsErrorResult(const xls_packed_expr_t& formula) {
  const xls_expr_t* root = expr_root_expr(&formula);
  if (root == nullptr) return false;
  const uint32_t op = expr_op(root);
  if (op == EXPR_OP_DELETED_AREA || op == EXPR_OP_DELETED_AREA_3D) return true;
  return op == EXPR_OP_CONSTANT && root->constant.kind == XLS_KIND_CONSTANT &&
         root->constant.constant.type == XLS_VALUE_ERROR;
}

// The cells of a series link that is one cell or one range on one sheet.
struct LinkCells {
  xls_sheet_t* sheet = nullptr;
  int32_t first_row = 0, first_column = 0, last_row = 0, last_column = 0;
};

bool CellsOf(const xls_packed_expr_t& formula, xls_sheet_t* own_sheet, LinkCells* out) {
  const xls_expr_t* root = expr_root_expr(&formula);
  if (root == nullptr) return false;
  xls_range_ref_t range{};
  if (expr_op(root) == EXPR_OP_CELLREF) {
    range.first = range.second = root->cellref;
  } else if (expr_op(root) == EXPR_OP_CONSTANT && root->constant.kind == XLS_KIND_RANGE &&
             root->constant.range != nullptr) {
    range = *root->constant.range;
  } else {
    return false;
  }
  if (range.second.sheet != nullptr && range.second.sheet != range.first.sheet) return false;
  out->sheet = range.first.sheet != nullptr ? range.first.sheet : own_sheet;
  out->first_row = std::min(range.first.row, range.second.row);
  out->last_row = std::max(range.first.row, range.second.row);
  out->first_column = std::min(range.first.column, range.second.column);
  out->last_column = std::max(range.first.column, range.second.column);
  return true;
}

// What an edit did to the points of one series link: old point p becomes At(p), or kNoPoint when
// it went; count is the new number of points. A link whose cells all went keeps one point.
struct PointMove {
  bool changed = false;
  bool gone = false;
  bool along = false;     // the points run along the edited axis
  uint32_t start = 0;     // the old row (column) of point 0
  uint32_t count = 0;
  uint32_t first = 0, edit_count = 0;
  bool inserting = false;

  uint32_t At(uint32_t p) const {
    if (gone) return p == 0 ? 0 : kNoPoint;
    if (!along) return p;
    const uint64_t at = uint64_t(start) + p;
    uint64_t to = p;
    if (inserting) {
      if (first > start && at >= first) to = p + uint64_t(edit_count);
    } else if (at >= first && at < uint64_t(first) + edit_count) {
      return kNoPoint;
    } else if (at >= uint64_t(first) + edit_count) {
      // The deleted rows (columns) before the point and inside the link.
      const uint64_t band_end = uint64_t(first) + edit_count, band_start = std::max(first, start);
      to = p - (band_end > band_start ? band_end - band_start : 0);
    }
    return to < count ? uint32_t(to) : kNoPoint;
  }
};

uint32_t Points(const LinkCells& cells, bool rows) {
  return uint32_t(rows ? cells.last_row - cells.first_row : cells.last_column - cells.first_column) + 1;
}

// The point move of a link from its cells before and after the edit (after null: it became #REF!).
PointMove MoveOf(const xls_structure_edit& edit, const LinkCells& before, const LinkCells* after) {
  PointMove move;
  if (after == nullptr) {
    move.changed = move.gone = true;
    move.count = 1;
    return move;
  }
  const bool rows = xls_edit_along_rows(edit.kind);
  const bool down = before.first_column == before.last_column && before.last_row > before.first_row;
  const bool across = before.first_row == before.last_row && before.last_column > before.first_column;
  if (before.sheet != edit.sheet || (rows ? !down : !across)) return move;
  move.along = true;
  move.start = uint32_t(rows ? before.first_row : before.first_column);
  move.count = Points(*after, rows);
  move.first = edit.first;
  move.edit_count = edit.count;
  move.inserting = xls_edit_inserts(edit.kind);
  move.changed = move.count != Points(before, rows);
  return move;
}

struct SeriesMoves {
  uint32_t position = 0;  // the SERIES record
  PointMove values;
  PointMove categories;
  bool categories_linked = false;  // the category link refers to cells
};

class ChartReferences {
 public:
  ChartReferences(xls_structure_edit* edit, xls_sheet_t* sheet)
      : edit_(edit), sheet_(sheet), wb_(sheet->workbook), record_(kBiffRecordBufferSize),
        rewritten_(kBiffRecordBufferSize) {}

  BrmResult Run(uint32_t bof) {
    BrmResult rc = Links(bof);
    if (rc != NO_ERROR) return rc;
    bool changed = false;
    for (const SeriesMoves& s : series_) changed = changed || s.values.changed || s.categories.changed;
    return changed ? Points(bof) : NO_ERROR;
  }

 private:
  // Visits every record after the chart's BOF up to its EOF; visit(position, opcode, &length) may
  // change the record's length (0: the record went) or set stop.
  template <typename Visit>
  BrmResult Walk(uint32_t position, Visit visit) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(wb_->stream, position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode != BIFF_BOF) return kDamaged;
    for (position += kBiffHeaderSize + length;;) {
      if ((rc = cel_read_header(wb_->stream, position, &opcode, &length)) != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kDamaged;
      if (opcode == BIFF_EOF) return NO_ERROR;
      bool stop = false;
      uint32_t size = kBiffHeaderSize + length;
      if ((rc = visit(position, opcode, &size, &stop)) != NO_ERROR || stop) return rc;
      position += size;
    }
  }

  BrmResult Links(uint32_t bof) {
    return Walk(bof, [this](uint32_t position, uint16_t opcode, uint32_t* size, bool* stop) {
      if (opcode == kChartSeries) series_.push_back(SeriesMoves{position, {}, {}, false});
      if (opcode != kChartAi) return NO_ERROR;
      uint16_t length = static_cast<uint16_t>(*size - kBiffHeaderSize);
      BrmResult rc = Ai(position, &length, stop);
      *size = kBiffHeaderSize + length;
      return rc;
    });
  }

  // One series link; *length becomes the record's new body length. *stop ends the walk: a formula
  // the engine cannot represent stays, and so do the chart's later ones.
  BrmResult Ai(uint32_t position, uint16_t* length, bool* stop) {
    BrmResult rc = cel_read_record(wb_->stream, position, record_.data(), kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    BiffCursor c = biff_record_body(record_.data());
    const uint8_t link = c.U8();
    const uint8_t type = c.U8();
    c.Skip(4);
    const uint16_t token_length = c.U16();
    if (!c.ok() || type != kAiReference || token_length == 0 || c.left() < token_length) return NO_ERROR;
    if (link == kLinkCategories && !series_.empty()) series_.back().categories_linked = true;
    xls_formula_links links = xls_file_formula_links(wb_);
    xls_packed_expr_t formula{};
    int unsupported = 0;
    rc = expr_read_formula(&links, sheet_, c.data() + c.pos(), token_length, static_cast<uint32_t>(c.left()), nullptr,
                           &wb_->formula_scratch, nullptr, &formula, &wb_->token_scratch, &unsupported);
    if (rc == kExprErrUnsupportedFormula || (rc == NO_ERROR && unsupported != 0)) {
      expr_free(&formula, 1);
      *stop = true;
      return NO_ERROR;
    }
    if (rc == generalErrMemoryError) return rc;
    if (rc != NO_ERROR) return NO_ERROR;  // damaged tokens: the link stays as it is
    LinkCells before;
    const bool cells = CellsOf(formula, sheet_, &before);
    bool updated = false;
    rc = Update(position, &formula, length, &updated);
    if (rc == NO_ERROR && updated && cells && !series_.empty() && edit_->kind != XLS_EDIT_DELETE_SHEET &&
        (link == kLinkValues || link == kLinkCategories)) {
      LinkCells after;
      const bool kept = !IsErrorResult(formula) && CellsOf(formula, sheet_, &after);
      PointMove& move = link == kLinkValues ? series_.back().values : series_.back().categories;
      move = MoveOf(*edit_, before, kept ? &after : nullptr);
    }
    expr_free(&formula, 1);
    return rc;
  }

  BrmResult Update(uint32_t position, xls_packed_expr_t* formula, uint16_t* length, bool* updated) {
    if (!valid_ai_expression(formula, expr_root_expr(formula))) return NO_ERROR;
    if (!xls_expr_refers_to_sheet(edit_, formula, sheet_)) return NO_ERROR;
    edit_->formula_sheet = sheet_;
    edit_->formula_row = 0;
    edit_->formula_column = 0;
    edit_->formula_moves = false;
    BrmResult rc = xls_expr_update_references(edit_, formula);
    if (rc != NO_ERROR) return rc;
    *updated = true;
    xls_formula_links links = xls_file_formula_links(wb_);
    uint8_t* body = rewritten_.data() + kBiffHeaderSize;
    uint32_t token_length = 0, total = 0;
    rc = expr_write_formula(&links, body + kAiFixedBytes, kBiffMaxBody - kAiFixedBytes, &token_length, &total, sheet_,
                            0, 0, formula, XLS_WRITE_NAME_OR_CHART, 1);
    if (rc != NO_ERROR) return rc;
    std::memcpy(body, record_.data() + kBiffHeaderSize, kAiFixedBytes - 2);
    if (IsErrorResult(*formula)) body[1] = kAiLiteral;
    body[6] = static_cast<uint8_t>(token_length);
    body[7] = static_cast<uint8_t>(token_length >> 8);
    const uint16_t old_length = biff_record_length(record_.data());
    const uint16_t new_length = static_cast<uint16_t>(kAiFixedBytes + total);
    biff_set_record_header(rewritten_.data(), kChartAi, new_length);
    if (new_length == old_length && std::memcmp(rewritten_.data(), record_.data(), kBiffHeaderSize + new_length) == 0) {
      return NO_ERROR;
    }
    int32_t delta = 0;
    if ((rc = replace_record(wb_->stream, position, rewritten_.data(), old_length, &delta)) != NO_ERROR) return rc;
    *length = new_length;
    return delta != 0 ? xls_shift_stream_positions(wb_, position, delta) : NO_ERROR;
  }

  // The SERIES counts and cached values of the series whose points moved.
  BrmResult Points(uint32_t bof) {
    for (std::vector<bool>& kept : kept_) kept.assign(series_.size(), false);
    uint32_t series = 0;
    uint16_t group = 0;
    return Walk(bof, [&](uint32_t position, uint16_t opcode, uint32_t* size, bool*) {
      if (opcode == kChartSeries) return Counts(position, series++);
      if (opcode == kChartSiIndex) return io_read_le16(wb_->stream, position + kBiffHeaderSize, &group);
      if (!biff_is_cell_record(opcode) || *size < kBiffHeaderSize + 4) return NO_ERROR;
      return Cached(position, opcode, group, size);
    });
  }

  BrmResult Counts(uint32_t position, uint32_t index) {
    if (index >= series_.size()) return NO_ERROR;
    const SeriesMoves& s = series_[index];
    uint16_t length = 0;
    BrmResult rc = cel_read_header(wb_->stream, position, nullptr, &length);
    if (rc != NO_ERROR || length < kSeriesValueCount + 2) return rc;
    const uint32_t body = position + kBiffHeaderSize;
    if (s.values.changed) {
      if ((rc = io_write_le16(wb_->stream, body + kSeriesValueCount, uint16_t(s.values.count))) != NO_ERROR) return rc;
    }
    // Categories follow their own cells; without cells of their own they number the values.
    uint32_t categories = kNoPoint;
    if (s.categories.changed) {
      categories = s.categories.count;
    } else if (s.values.changed && !s.categories_linked) {
      categories = s.values.count;
    }
    if (categories == kNoPoint) return NO_ERROR;
    return io_write_le16(wb_->stream, body + kSeriesCategoryCount, uint16_t(categories));
  }

  // One cached value: it moves to its point's new place, or goes with it. A series that went keeps
  // its first number, as 1.
  BrmResult Cached(uint32_t position, uint16_t opcode, uint16_t group, uint32_t* size) {
    if (group != kGroupValues && group != kGroupCategories) return NO_ERROR;
    uint16_t point = 0, index = 0;
    BrmResult rc = io_read_le16(wb_->stream, position + kBiffHeaderSize, &point);
    if (rc == NO_ERROR) rc = io_read_le16(wb_->stream, position + kBiffHeaderSize + 2, &index);
    if (rc != NO_ERROR || index >= series_.size()) return rc;
    const PointMove& move = group == kGroupValues ? series_[index].values : series_[index].categories;
    if (!move.changed) return NO_ERROR;
    uint32_t to = move.At(point);
    if (move.gone && to == 0 && (opcode != kCachedNumber || kept_[group][index])) to = kNoPoint;
    if (to == kNoPoint) return Remove(position, size);
    if (to != point && (rc = io_write_le16(wb_->stream, position + kBiffHeaderSize, uint16_t(to))) != NO_ERROR) {
      return rc;
    }
    if (!move.gone) return NO_ERROR;
    kept_[group][index] = true;
    const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // 1.0, little-endian
    return io_write_exact(wb_->stream, one, sizeof one, position + kBiffHeaderSize + kCachedValueOffset);
  }

  BrmResult Remove(uint32_t position, uint32_t* size) {
    io_diff* diff = biff_stream_diff(wb_->stream);
    if (diff == nullptr) return generalErrInvalidParameter;
    const uint32_t removed = *size;
    BrmResult rc = remove_bytes(diff, position, removed);
    if (rc != NO_ERROR) return rc;
    *size = 0;
    return xls_shift_stream_positions(wb_, position + 1, -int32_t(removed));
  }

  xls_structure_edit* edit_;
  xls_sheet_t* sheet_;
  xls_file* wb_;
  std::vector<uint8_t> record_;
  std::vector<uint8_t> rewritten_;
  std::vector<SeriesMoves> series_;
  std::vector<bool> kept_[3];
};

}  // namespace

BrmResult xls_chart_records_update_references(xls_structure_edit* edit, xls_sheet_t* sheet, uint32_t chart_position) {
  if (edit == nullptr || sheet == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  return ChartReferences(edit, sheet).Run(chart_position);
}

BrmResult xls_structure_sheet_charts(xls_structure_edit* edit, xls_sheet_t* sheet) {
  if (edit == nullptr || sheet == nullptr) return generalErrNULLPointer;
  if (sheet->type == kChartSheet) return xls_chart_records_update_references(edit, sheet, sheet->bof_offset);
  for (uint32_t i = 0; i < sheet->chart_info.count; ++i) {
    BrmResult rc = xls_chart_records_update_references(edit, sheet, sheet->charts[i]);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}
