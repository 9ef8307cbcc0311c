#include "cellarium-engine/xlsx/XlxMovedFormulas.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/DeletedSheets.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

namespace {

const cel_sheet_move_t& MoveOfList(const xls_array* moves, uint32_t k) {
  return *static_cast<const cel_sheet_move_t*>(xls_array_slot(moves, k));
}

// Where a cell of the moved ranges was before the move: a range's first cell never lies in inserted
// rows (they push it on), and one cut by a deletion begins with the first cell after the band.
void CellBeforeMove(const cel_sheet_move_t& move, int32_t* row, int32_t* column) {
  int32_t& at = xls_edit_along_rows(move.kind) ? *row : *column;
  const auto first = static_cast<int32_t>(move.first), count = static_cast<int32_t>(move.count);
  if (xls_edit_inserts(move.kind)) {
    if (at >= first + count) at -= count;
  } else if (at >= first) {
    at += count;
  }
}

bool InModelGrid(int32_t row, int32_t column) {
  return row >= 0 && column >= 0 && row <= static_cast<int32_t>(kCacheLastRow) &&
         column <= static_cast<int32_t>(kCacheLastColumn);
}

// The first cell of the list as read (read) and the first cell of the moved list (moved); false when
// the moves leave no range.
bool FirstCellsOfList(const xls_array* moves, const char* ranges, uint32_t length, cell_rect_t* read,
                      cell_rect_t* moved) {
  std::vector<cell_rect_t> list;
  for (uint32_t at = 0; at < length;) {
    while (at < length && ranges[at] == ' ') ++at;
    uint32_t end = at;
    while (end < length && ranges[end] != ' ') ++end;
    cell_rect_t r{};
    if (end > at && cel_xlx_read_list_range(ranges + at, end - at, &r)) list.push_back(r);
    at = end;
  }
  if (list.empty()) return false;
  *read = list.front();
  for (uint32_t k = 0; k < moves->count; ++k) {
    std::vector<cell_rect_t> next;
    for (cell_rect_t r : list) {
      if (cel_xlx_move_range(&MoveOfList(moves, k), &r)) next.push_back(r);
    }
    list.swap(next);
  }
  if (list.empty()) return false;
  *moved = list.front();
  return true;
}

// The sheets of the workbook in order, as the structure layer lists them.
std::vector<xls_sheet_t*> SheetsOf(xls_file* wb) {
  std::vector<xls_sheet_t*> sheets;
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) sheets.push_back(cel_sheet_handle_of(cel_wb_sheet(wb, k)));
  return sheets;
}

// One recorded edit of the edited sheet applied to the formula standing at (row, column) of its own
// sheet; moving says whether the edit moved that cell (an edit of the formula's own sheet).
BrmResult RewriteForMove(const cel_sheet_move_t& move, xls_sheet_t* edited, xls_sheet_t* sheet, int32_t row,
                         int32_t column, const std::vector<xls_sheet_t*>& sheets, xls_packed_expr_t* expr) {
  xls_structure_edit e{};
  e.kind = move.kind;
  e.sheet = edited;
  e.formula_sheet = sheet;
  e.formula_row = row;
  e.formula_column = column;
  e.formula_moves = edited == sheet;
  e.first = move.first;
  e.count = move.count;
  e.old_sheets = sheets.data();
  e.old_sheet_count = static_cast<uint32_t>(sheets.size());
  return xls_expr_update_references(&e, expr);
}

// The formula's references through every move, for the cell that is the moved list's first cell:
// where that cell lay when each edit of its own sheet was made is where the formula stood. Edits of
// other sheets move only what the formula names there, whatever the formula's cell did: they come
// after the sheet's own, at the cell's last place.
BrmResult RewriteThroughMoves(xls_sheet_t* sheet, const xls_array* moves, int32_t row, int32_t column,
                              xls_packed_expr_t* expr, bool* inside) {
  std::vector<int32_t> rows(moves->count + 1), columns(moves->count + 1);
  rows[moves->count] = row;
  columns[moves->count] = column;
  for (uint32_t k = moves->count; k-- > 0;) {
    rows[k] = rows[k + 1];
    columns[k] = columns[k + 1];
    CellBeforeMove(MoveOfList(moves, k), &rows[k], &columns[k]);
  }
  *inside = true;
  for (uint32_t k = 0; k <= moves->count; ++k) *inside = *inside && InModelGrid(rows[k], columns[k]);
  if (!*inside) return NO_ERROR;
  const std::vector<xls_sheet_t*> sheets = SheetsOf(xls_wb_from_sheet(sheet));
  for (uint32_t k = 0; k < moves->count; ++k) {
    const BrmResult rc = RewriteForMove(MoveOfList(moves, k), sheet, sheet, rows[k], columns[k], sheets, expr);
    if (rc != NO_ERROR) return rc;
  }
  for (xls_sheet_t* other : sheets) {
    const xls_array* others = &cel_sheet_cast(other)->moves;
    for (uint32_t k = 0; other != sheet && k < others->count; ++k) {
      const BrmResult rc = RewriteForMove(MoveOfList(others, k), other, sheet, row, column, sheets, expr);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

const uint16_t* ReadName(cel_sheet_cache_t* sheet) {
  const auto* ident = static_cast<const cel_sheet_ident_t*>(sheet->ident);
  return ident != nullptr && ident->read_name[0] != 0 ? ident->read_name : sheet->name;
}

bool Renamed(cel_sheet_cache_t* sheet) { return ucs2_cmp(ReadName(sheet), sheet->name) != 0; }

// The sheets a carried formula can name, in order, each by the name the parts call it: the
// workbook's own, or, once sheets were deleted since, every sheet there was just before the first
// deletion, the deleted ones by their stand-ins. Every sheet of that list stands in each later
// deletion's list too, so each deletion finds what the formula names among its sheets.
struct SheetsAsRead {
  xls_file* wb;
  xls_parser_workbook own;  // the workbook's defined names
  std::vector<xls_sheet_t*> sheets;
  std::vector<const uint16_t*> names;

  explicit SheetsAsRead(xls_file* book) : wb(book), own(xls_parser_workbook_of(book)) {
    const cel_deleted_sheet_t* first = cel_wb_deleted_sheet(wb, 0);
    if (first == nullptr) {
      sheets = SheetsOf(wb);
    } else {
      sheets.assign(first->sheets, first->sheets + first->sheet_count);
    }
    for (xls_sheet_t* sheet : sheets) names.push_back(NameOf(sheet));
  }

  const cel_deleted_sheet_t* DeletedOf(const xls_sheet_t* sheet) const {
    for (uint32_t d = 0; d < cel_wb_deleted_sheet_count(wb); ++d) {
      const cel_deleted_sheet_t* deleted = cel_wb_deleted_sheet(wb, d);
      if (cel_deleted_sheet_stand_in(deleted) == sheet) return deleted;
    }
    return nullptr;
  }

  const uint16_t* NameOf(xls_sheet_t* sheet) const {
    const cel_deleted_sheet_t* deleted = DeletedOf(sheet);
    return deleted != nullptr ? deleted->read_name : ReadName(cel_sheet_cast(sheet));
  }
};

// A sheet by the name the package's parts gave it when read (compared without case), or -1.
int32_t SheetIndexAsRead(void* context, const uint16_t* name, uint32_t length) {
  const auto* read = static_cast<const SheetsAsRead*>(context);
  uint16_t wanted[kSheetNameMax + 1];
  if (length == 0 || length > kSheetNameMax) return -1;
  std::memcpy(wanted, name, length * sizeof *name);
  wanted[length] = 0;
  for (size_t k = 0; k < read->names.size(); ++k) {
    if (ucs2_cmpi(read->names[k], wanted) == 0) return static_cast<int32_t>(k);
  }
  return -1;
}

xls_sheet_t* SheetAtAsRead(void* context, int32_t index) {
  const auto* read = static_cast<const SheetsAsRead*>(context);
  return index < 0 || static_cast<size_t>(index) >= read->sheets.size() ? nullptr : read->sheets[index];
}

// A deleted sheet's own names went with it.
xls_expr_named_t* FindNameAsRead(void* context, xls_sheet_t* sheet, const uint16_t* text, uint16_t* index) {
  const auto* read = static_cast<const SheetsAsRead*>(context);
  if (sheet != nullptr && read->DeletedOf(sheet) != nullptr) return nullptr;
  return read->own.find_name(read->own.context, sheet, text, index);
}

bool IsStandIn(const SheetsAsRead& read, const xls_sheet_t* sheet) {
  return sheet != nullptr && read.DeletedOf(sheet) != nullptr;
}

// Whether the formula still names a stand-in: one the deletions could not place (sheets reordered
// between them), which no printer may meet.
bool NamesStandIn(const SheetsAsRead& read, const xls_packed_expr_t* formula) {
  for (uint32_t i = 0; formula != nullptr && formula->nodes != nullptr && i < formula->count; ++i) {
    const xls_expr_t& node = formula->nodes[i];
    switch (node.op) {
      case EXPR_OP_CELLREF:
        if (IsStandIn(read, node.cellref.sheet)) return true;
        break;
      case EXPR_OP_CONSTANT:
        if (node.constant.kind == XLS_KIND_RANGE && node.constant.range != nullptr &&
            (IsStandIn(read, node.constant.range->first.sheet) || IsStandIn(read, node.constant.range->second.sheet))) {
          return true;
        }
        break;
      case EXPR_OP_DELETED_AREA_3D:
        if (IsStandIn(read, node.deleted3d.first) || IsStandIn(read, node.deleted3d.last)) return true;
        break;
      case EXPR_OP_ARRAY:
        if (node.array != nullptr && NamesStandIn(read, &node.array->expr)) return true;
        break;
      default: break;
    }
  }
  return false;
}

// The sheets deleted since, in the order they went, deleted from the formula standing at (row,
// column) of sheet: references to one become #REF!, ranges of sheets ending on one narrow.
BrmResult RewriteThroughDeletions(xls_sheet_t* sheet, int32_t row, int32_t column, xls_packed_expr_t* expr) {
  xls_file* wb = xls_wb_from_sheet(sheet);
  for (uint32_t d = 0; d < cel_wb_deleted_sheet_count(wb); ++d) {
    const cel_deleted_sheet_t* deleted = cel_wb_deleted_sheet(wb, d);
    xls_structure_edit e{};
    e.kind = XLS_EDIT_DELETE_SHEET;
    e.sheet = cel_deleted_sheet_stand_in(deleted);
    e.formula_sheet = sheet;
    e.formula_row = row;
    e.formula_column = column;
    e.old_sheets = deleted->sheets;
    e.old_sheet_count = deleted->sheet_count;
    const BrmResult rc = xls_expr_update_references(&e, expr);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Whether a sheet was renamed or deleted, or rows or columns of one moved, since the parts were read
// or last saved: what any part carries may name it.
bool SheetsChanged(xls_file* wb) {
  if (cel_wb_deleted_sheet_count(wb) != 0) return true;
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) {
    cel_sheet_cache_t* other = cel_wb_sheet(wb, k);
    if (other->moves.count != 0 || Renamed(other)) return true;
  }
  return false;
}

// The test of both: the sheet's own rows or columns moved, or it carries formulas (held says where)
// and a sheet changed.
bool FormulasMove(cel_sheet_cache_t* sheet, bool cel_sheet_ident_t::*held) {
  if (sheet == nullptr) return false;
  if (sheet->moves.count != 0) return true;
  const auto* ident = static_cast<const cel_sheet_ident_t*>(sheet->ident);
  return ident != nullptr && ident->*held && SheetsChanged(xls_wb_from_sheet(cel_sheet_handle_of(sheet)));
}

}  // namespace

bool cel_xlx_carried_formulas_move(cel_sheet_cache_t* sheet) {
  return FormulasMove(sheet, &cel_sheet_ident_t::carries_formulas);
}

bool cel_xlx_table_formulas_move(cel_sheet_cache_t* sheet) {
  return FormulasMove(sheet, &cel_sheet_ident_t::holds_tables);
}

const uint16_t* cel_xlx_sheet_read_name(const void* ident) {
  return ident == nullptr ? nullptr : static_cast<const cel_sheet_ident_t*>(ident)->read_name;
}

bool cel_xlx_sheets_renamed(xls_file* wb) {
  if (wb == nullptr) return false;
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) {
    if (Renamed(cel_wb_sheet(wb, k))) return true;
  }
  return false;
}

BrmResult cel_xlx_move_range_formula(xls_sheet_t* sheet, const xls_array* moves, const char* ranges, uint32_t length,
                                     const uint16_t* text, uint16_t** out) {
  if (sheet == nullptr || moves == nullptr || ranges == nullptr || text == nullptr || out == nullptr) {
    return generalErrNULLPointer;
  }
  *out = nullptr;
  cell_rect_t read{}, moved{};
  if (!FirstCellsOfList(moves, ranges, length, &read, &moved) || !InModelGrid(read.first_row, read.first_column)) {
    return NO_ERROR;
  }
  SheetsAsRead as_read(xls_wb_from_sheet(sheet));
  const xls_parser_workbook book{&as_read, SheetIndexAsRead, SheetAtAsRead, nullptr, FindNameAsRead};
  xls_packed_expr_t expr{};
  bool parsed = false;
  BrmResult rc = cel_xlx_parse_formula_text(&book, sheet, read.first_row, read.first_column, text, &expr, &parsed);
  if (rc != NO_ERROR || !parsed) return rc;
  // A formula the moves leave as it was keeps its text as read, which the printer would write in its
  // own way (sheet names quoted, blanks left out), unless a sheet it may name was renamed. One naming
  // a deleted sheet changes, and its text as read cannot be printed.
  const bool names_deleted = NamesStandIn(as_read, &expr);
  uint16_t* unmoved = nullptr;
  if (!names_deleted) rc = cel_xlx_formula_text(sheet, read.first_row, read.first_column, &expr, &unmoved);
  bool inside = false;
  if (rc == NO_ERROR) rc = RewriteThroughMoves(sheet, moves, moved.first_row, moved.first_column, &expr, &inside);
  if (rc == NO_ERROR && inside) rc = RewriteThroughDeletions(sheet, moved.first_row, moved.first_column, &expr);
  if (rc == NO_ERROR && inside && !NamesStandIn(as_read, &expr)) {
    rc = cel_xlx_formula_text(sheet, moved.first_row, moved.first_column, &expr, out);
  }
  if (rc == NO_ERROR && *out != nullptr && unmoved != nullptr && ucs2_cmp(*out, unmoved) == 0 &&
      !cel_xlx_sheets_renamed(xls_wb_from_sheet(sheet))) {
    std::free(*out);
    *out = nullptr;
  }
  std::free(unmoved);
  expr_free(&expr, 1);
  return rc;
}
