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
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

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

bool RealSheet(const xls_sheet_t* sheet) { return sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK; }

xls_range_ref_t* AreaOf(xls_expr_t& node) {
  return node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE ? node.constant.range : nullptr;
}

// Walks the references of a formula on a sheet at a cell; rewrite false only asks whether anything
// would change. Shared formulas are looked into; they are never rewritten in place.
bool Walk(const Move& m, const xls_packed_expr_t* expr, xls_sheet_t* sheet, const cell_t& at, bool rewrite) {
  if (!expr || !xls_is_parsed_expr(expr)) return false;
  bool changed = false;
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_SHARED && !rewrite) {
      changed = Walk(m, expr_shared_expr(&node), sheet, at, false) || changed;
    } else if (node.op == EXPR_OP_CELLREF && RealSheet(node.cellref.sheet)) {
      cell_t cell{};
      expr_abs_pos(&cell, &node.cellref, &at);
      const Fate fate = FateOf(m, node.cellref.sheet ? node.cellref.sheet : sheet,
                               cell_rect_t{cell.row, cell.column, cell.row, cell.column});
      if (fate == Fate::kStays) continue;
      changed = true;
      if (!rewrite) continue;
      if (fate == Fate::kBroken) {
        xls_delete_cell_reference(&node);
      } else {
        node.cellref.row += int32_t(m.paste.first_row) - m.source.first_row;
        node.cellref.column += int32_t(m.paste.first_column) - m.source.first_column;
      }
    } else if (xls_range_ref_t* area = AreaOf(node)) {
      if (!RealSheet(area->first.sheet) || !RealSheet(area->second.sheet)) continue;
      xls_sheet_t* first = nullptr;
      xls_sheet_t* last = nullptr;
      cell_rect_t rect{};
      area->expr_range_abs_rect(sheet, at, &first, &last, &rect);
      const Fate fate = first == last ? FateOf(m, first, rect) : Fate::kStays;
      if (fate == Fate::kStays) continue;
      changed = true;
      if (!rewrite) continue;
      if (fate == Fate::kBroken) {
        xls_delete_area_reference(&node);
      } else {
        for (xls_cell_ref_t* corner : {&area->first, &area->second}) {
          corner->row += int32_t(m.paste.first_row) - m.source.first_row;
          corner->column += int32_t(m.paste.first_column) - m.source.first_column;
        }
      }
    }
  }
  return changed;
}

bool InRange(uint32_t column, uint32_t row, const xls_orange& r) {
  return row >= r.first_row && row <= r.last_row && column >= r.first_column && column <= r.last_column;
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

// The foreign formula cells of one sheet that the paste would change, appended with their texts.
BrmResult GatherSheet(const Move& m, xls_sheet_t* sheet, const xls_locale* locale,
                      std::vector<log_fbar_apos_sheet_cell>* out) {
  // The cells of an Office Open XML sheet are the cached model's, walked the same way.
  cel_cell_cache_t* cells = xls_sheet_cell_info_array(sheet);
  if (!cells) return generalErrNULLPointer;
  const uint32_t total = cel_cell_cache_count(cells);
  for (uint32_t i = 0; i < total; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    if (!cell.get()) return rc != NO_ERROR ? rc : generalErrUnknownError;
    if (cell->value.kind != XLS_KIND_FORMULA) continue;
    const uint32_t column = cell->column, row = cell->row;
    // Cells of the cut range move with it; cells of the paste range are overwritten.
    if ((sheet == m.source_sheet && InRange(column, row, m.source)) ||
        (sheet == m.target_sheet && InRange(column, row, m.paste))) {
      continue;
    }
    if (!Walk(m, &cell->value.formula.expr, sheet, cell_t{int32_t(row), int32_t(column)}, false)) continue;
    // An array formula is one formula for all its cells: it cannot follow a cell one of them reads.
    if (expr_is_array(&cell->value)) return kCellErrArrayFormula;
    if ((rc = Keep(sheet, column, row, locale, out)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

int xls_move_sheet_references(xls_value_t* formula, xls_sheet_t* formula_sheet, const cell_t& cell,
                              xls_sheet_t* source_sheet, xls_sheet_t* target_sheet, const xls_orange& paste,
                              const xls_orange& source) {
  if (!formula || formula->kind != XLS_KIND_FORMULA || !formula_sheet) return 0;
  const Move m{source_sheet, target_sheet, xls_cmd_normalised(source), xls_cmd_normalised(paste)};
  return Walk(m, &formula->formula.expr, formula_sheet, cell, true) ? 1 : 0;
}

BrmResult xls_apos_sheets_to_log(xls_file* wb, log_fbar_apos_sheet_cells_t* out, xls_sheet_t* source_sheet,
                                 const xls_orange& source, xls_sheet_t* target_sheet, const xls_orange& paste,
                                 const xls_locale* locale) {
  if (!wb || !out || !source_sheet || !target_sheet) return generalErrNULLPointer;
  *out = log_fbar_apos_sheet_cells_t{};
  const Move m{source_sheet, target_sheet, xls_cmd_normalised(source), xls_cmd_normalised(paste)};
  std::vector<log_fbar_apos_sheet_cell> found;
  BrmResult rc = NO_ERROR;
  for (int32_t k = 0; rc == NO_ERROR; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, k);
    if (!sheet) break;
    if (xls_sheet_type(sheet) == 0) rc = GatherSheet(m, sheet, locale, &found);
  }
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
