// Chart series follow a structure edit: the series formulas (AI records) of every chart that reach
// the edited sheet are rewritten in place in the chart substream, and a series whose cells went
// becomes a literal #REF! link, as a formula cell would.
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/structure/StructureCells.h"

namespace {

constexpr uint16_t kChartAi = 0x1051;
constexpr uint8_t kAiLiteral = 1;
constexpr uint8_t kAiReference = 2;
constexpr unsigned kAiFixedBytes = 8;  // link, reference type, options, number format, formula length
constexpr BrmResult kDamaged = 0x073700FF;
constexpr uint8_t kChartSheet = 2;  // xls_sheet_t::type

bool IsErrorResult(const xls_packed_expr_t& formula) {
  const xls_expr_t* root = expr_root_expr(&formula);
  if (root == nullptr) return false;
  const uint32_t op = expr_op(root);
  if (op == EXPR_OP_DELETED_AREA || op == EXPR_OP_DELETED_AREA_3D) return true;
  return op == EXPR_OP_CONSTANT && root->constant.kind == XLS_KIND_CONSTANT &&
         root->constant.constant.type == XLS_VALUE_ERROR;
}

class ChartReferences {
 public:
  ChartReferences(xls_structure_edit* edit, xls_sheet_t* sheet)
      : edit_(edit), sheet_(sheet), wb_(sheet->workbook), record_(kBiffRecordBufferSize),
        rewritten_(kBiffRecordBufferSize) {}

  BrmResult Run(uint32_t position) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(wb_->stream, position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode != BIFF_BOF) return kDamaged;
    for (;;) {
      position += kBiffHeaderSize + length;
      if ((rc = cel_read_header(wb_->stream, position, &opcode, &length)) != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kDamaged;
      if (opcode == BIFF_EOF) return NO_ERROR;
      if (opcode != kChartAi) continue;
      bool stop = false;
      if ((rc = Ai(position, &length, &stop)) != NO_ERROR || stop) return rc;
    }
  }

 private:
  // One series link; *length becomes the record's new body length. *stop ends the walk: a formula
  // the engine cannot represent stays, and so do the chart's later ones.
  BrmResult Ai(uint32_t position, uint16_t* length, bool* stop) {
    BrmResult rc = cel_read_record(wb_->stream, position, record_.data(), kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    BiffCursor c = biff_record_body(record_.data());
    c.U8();
    const uint8_t type = c.U8();
    c.Skip(4);
    const uint16_t token_length = c.U16();
    if (!c.ok() || type != kAiReference || token_length == 0 || c.left() < token_length) return NO_ERROR;
    xls_formula_links links = xls_file_formula_links(wb_);
    xls_packed_expr_t formula{};
    int unsupported = 0;
    rc = expr_read_formula(&links, sheet_, c.data() + c.pos(), token_length, static_cast<uint32_t>(c.left()), nullptr,
                           &wb_->formula_scratch, &formula, &wb_->token_scratch, &unsupported);
    if (rc == kExprErrUnsupportedFormula || (rc == NO_ERROR && unsupported != 0)) {
      expr_free(&formula, 1);
      *stop = true;
      return NO_ERROR;
    }
    if (rc == generalErrMemoryError) return rc;
    if (rc != NO_ERROR) return NO_ERROR;  // damaged tokens: the link stays as it is
    rc = Update(position, &formula, length);
    expr_free(&formula, 1);
    return rc;
  }

  BrmResult Update(uint32_t position, xls_packed_expr_t* formula, uint16_t* length) {
    if (!valid_ai_expression(formula, expr_root_expr(formula))) return NO_ERROR;
    if (!xls_expr_refers_to_sheet(edit_, formula, sheet_)) return NO_ERROR;
    edit_->formula_sheet = sheet_;
    edit_->formula_row = 0;
    edit_->formula_column = 0;
    edit_->formula_moves = false;
    BrmResult rc = xls_expr_update_references(edit_, formula);
    if (rc != NO_ERROR) return rc;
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

  xls_structure_edit* edit_;
  xls_sheet_t* sheet_;
  xls_file* wb_;
  std::vector<uint8_t> record_;
  std::vector<uint8_t> rewritten_;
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
