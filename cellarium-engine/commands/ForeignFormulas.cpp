// Formulas elsewhere in the workbook after a cut and paste: a reference to cells the paste overwrote
// becomes #REF!, a deleted reference as a structure edit leaves it, and within one sheet a reference
// wholly inside the cut range follows the cells to their new place. The paste records those formulas'
// texts first, so that undo can put them back.
#include <cstdlib>
#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FormulaCells.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/PasteRange.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/ReferenceSearch.h"

namespace {

enum class Fate { kStays, kBroken, kMoves };

struct Move {
  xls_sheet_t* source_sheet;
  xls_sheet_t* target_sheet;
  xls_orange source;
  xls_orange paste;
};

bool Within(const cell_rect_t& r, const xls_orange& range) {
  return r.first_row >= range.first_row && r.last_row <= range.last_row && r.first_column >= range.first_column &&
         r.last_column <= range.last_column;
}

bool Meets(const cell_rect_t& r, const xls_orange& range) {
  return r.first_row <= range.last_row && r.last_row >= range.first_row && r.first_column <= range.last_column &&
         r.last_column >= range.first_column;
}

// What becomes of a reference to the cells r of a sheet. Cells moved within one sheet are followed
// (also when the paste overlaps where they were); cells the paste overwrote are gone. A paste onto
// another sheet leaves references to the cut cells where they were.
Fate FateOf(const Move& m, xls_sheet_t* sheet, const cell_rect_t& r) {
  if (sheet != m.target_sheet) return Fate::kStays;
  if (m.source_sheet == m.target_sheet && Within(r, m.source)) return Fate::kMoves;
  return Meets(r, m.paste) ? Fate::kBroken : Fate::kStays;
}

// What becomes of the cells a reference node reaches.
Fate FateOfNode(const Move& m, const xls_expr_t& node, xls_sheet_t* sheet, const cell_t& at) {
  cel_reference_target_t target{};
  return cel_reference_target(node, sheet, at, &target) ? FateOf(m, target.sheet, target.cells) : Fate::kStays;
}

void Shift(const Move& m, xls_cell_ref_t* ref) {
  ref->row += int32_t(m.paste.first_row) - m.source.first_row;
  ref->column += int32_t(m.paste.first_column) - m.source.first_column;
}

// Rewrites the references of a formula on a sheet at a cell; whether anything changed. Shared
// formulas are never rewritten in place: the paste writes its own copy.
bool Rewrite(const Move& m, const xls_packed_expr_t* expr, xls_sheet_t* sheet, const cell_t& at) {
  if (!expr || !xls_is_parsed_expr(expr)) return false;
  bool changed = false;
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    const Fate fate = FateOfNode(m, node, sheet, at);
    if (fate == Fate::kStays) continue;
    changed = true;
    if (node.op == EXPR_OP_CELLREF) {
      if (fate == Fate::kBroken) {
        xls_delete_cell_reference(&node);
      } else {
        Shift(m, &node.cellref);
      }
    } else if (fate == Fate::kBroken) {
      xls_delete_area_reference(&node);
    } else {
      Shift(m, &node.constant.range->first);
      Shift(m, &node.constant.range->second);
    }
  }
  return changed;
}

bool Changes(const cel_reference_target_t& target, const void* context) {
  return FateOf(*static_cast<const Move*>(context), target.sheet, target.cells) != Fate::kStays;
}

cell_rect_t Rect(const xls_orange& r) {
  return cell_rect_t{int32_t(r.first_row), int32_t(r.first_column), int32_t(r.last_row), int32_t(r.last_column)};
}

// An array formula is one formula for all its cells: it cannot follow a cell one of them reads.
BrmResult RefuseArray(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  auto_value_t value{};
  BrmResult rc = xls_get_cell_value(sheet, column, row, &value);
  if (rc == NO_ERROR && value.cell != nullptr && expr_is_array(&value.cell->value)) rc = kCellErrArrayFormula;
  auto_value_release(&value);
  return rc;
}

// Appends a formula cell with its formula-bar text, for undo to write back.
BrmResult Keep(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale,
               std::vector<log_fbar_apos_sheet_cell>* out) {
  uint16_t* text = nullptr;
  bool exists = false;
  BrmResult rc = xls_cmd_cell_text(sheet, column, row, false, locale, &text, &exists, nullptr);
  uint16_t* name = rc == NO_ERROR ? ucs2_dup(xls_sheet_name(sheet)) : nullptr;
  if (rc == NO_ERROR && (!name || !text)) rc = generalErrMemoryError;
  if (rc != NO_ERROR) {
    std::free(text);
    std::free(name);
    return rc;
  }
  out->push_back(log_fbar_apos_sheet_cell{int32_t(column), int32_t(row), name, text});
  return NO_ERROR;
}

}  // namespace

int xls_move_sheet_references(xls_value_t* formula, xls_sheet_t* formula_sheet, const cell_t& cell,
                              xls_sheet_t* source_sheet, xls_sheet_t* target_sheet, const xls_orange& paste,
                              const xls_orange& source) {
  if (!formula || formula->kind != XLS_KIND_FORMULA || !formula_sheet) return 0;
  const Move m{source_sheet, target_sheet, xls_cmd_normalised(source), xls_cmd_normalised(paste)};
  return Rewrite(m, &formula->formula.expr, formula_sheet, cell) ? 1 : 0;
}

BrmResult xls_apos_sheets_to_log(xls_file* wb, log_fbar_apos_sheet_cells_t* out, xls_sheet_t* source_sheet,
                                 const xls_orange& source, xls_sheet_t* target_sheet, const xls_orange& paste,
                                 const xls_locale* locale) {
  if (!wb || !out || !source_sheet || !target_sheet) return generalErrNULLPointer;
  *out = log_fbar_apos_sheet_cells_t{};
  const Move m{source_sheet, target_sheet, xls_cmd_normalised(source), xls_cmd_normalised(paste)};
  // Cells of the cut range move with it; cells of the paste range are overwritten.
  const cel_reference_query_t query{Changes, &m, {source_sheet, target_sheet}, {Rect(m.source), Rect(m.paste)}};
  xls_simple_array cells{};
  BrmResult rc = cel_find_formula_cells(wb, &cells, query);
  if (rc != NO_ERROR) return rc;
  std::vector<log_fbar_apos_sheet_cell> found;
  const auto* entries = static_cast<const cel_reference_entry_t*>(cells.data);
  for (uint32_t k = 0; k < cells.count && rc == NO_ERROR; ++k) {
    rc = RefuseArray(entries[k].sheet, entries[k].column, entries[k].row);
    if (rc == NO_ERROR) rc = Keep(entries[k].sheet, entries[k].column, entries[k].row, locale, &found);
  }
  xls_simple_array_free(&cells);
  if (rc == NO_ERROR && !found.empty()) {
    out->cells = static_cast<log_fbar_apos_sheet_cell*>(std::malloc(found.size() * sizeof(log_fbar_apos_sheet_cell)));
    if (!out->cells) rc = generalErrMemoryError;
  }
  if (rc != NO_ERROR) {
    for (log_fbar_apos_sheet_cell& cell : found) {
      std::free(cell.sheet);
      std::free(cell.fbar);
    }
    return rc;
  }
  std::copy(found.begin(), found.end(), out->cells);
  out->count = uint32_t(found.size());
  return NO_ERROR;
}

void xls_cmd_free_saved(log_fbar_apos_sheet_cells_t* saved) {
  for (uint32_t k = 0; k < saved->count; ++k) {
    std::free(saved->cells[k].sheet);
    std::free(saved->cells[k].fbar);
  }
  std::free(saved->cells);
  *saved = log_fbar_apos_sheet_cells_t{};
}

BrmResult xls_cmd_move_foreign_formulas(xls_cmd* cmd, const log_paste_operands& p, const xls_orange& paste) {
  xls_sheet_t* source = xls_cmd_find_sheet(cmd, p.from_sheet);
  xls_sheet_t* target = xls_cmd_find_sheet(cmd, p.to_sheet);
  if (!source || !target) return generalErrUnknownError;
  for (uint32_t k = 0; k < p.saved.count; ++k) {
    const log_fbar_apos_sheet_cell& saved = p.saved.cells[k];
    xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, saved.sheet);
    if (!sheet) return generalErrUnknownError;
    const uint32_t column = uint32_t(saved.column), row = uint32_t(saved.row);
    uint16_t* text = nullptr;
    bool exists = false;
    BrmResult rc = xls_cmd_cell_text(sheet, column, row, false, cmd->locale, &text, &exists, nullptr);
    // The formula is taken again from its text: the copy belongs to this write, shared or not.
    xls_write_cell_info write{};
    bool quoted = false;
    if (rc == NO_ERROR) rc = text ? xls_cmd_parse_at(sheet, column, row, nullptr, text, cmd->locale, &write.value, &quoted)
                                  : generalErrUnknownError;
    std::free(text);
    if (rc == NO_ERROR && write.value.kind != XLS_KIND_FORMULA) rc = generalErrUnknownError;
    if (rc == NO_ERROR &&
        xls_move_sheet_references(&write.value, sheet, cell_t{saved.row, saved.column}, source, target, paste, p.from_range)) {
      write.flags = kWriteValue;
      rc = xls_write_cell(sheet, column, row, &write, cmd->locale);
    }
    xls_free_value(&write.value);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult xls_cmd_restore_foreign_formulas(xls_cmd* cmd, const log_paste_operands& p) {
  for (uint32_t k = 0; k < p.saved.count; ++k) {
    const log_fbar_apos_sheet_cell& saved = p.saved.cells[k];
    xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, saved.sheet);
    if (!sheet) return generalErrUnknownError;
    const BrmResult rc = xls_cmd_write_text(sheet, uint32_t(saved.column), uint32_t(saved.row), nullptr, saved.fbar,
                                            false, 0, cmd->locale);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}
