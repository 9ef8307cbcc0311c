// How one formula follows a structure edit. Every reference is looked at along the edit's axis: its
// target moves when it lies on the edited sheet at or after the first inserted or deleted row
// (column), and a relative part is the distance from the formula's cell, which moves too when the
// formula sits on the edited sheet. Targets pushed off the sheet or deleted become #REF!.
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/NameWalk.h"
#include "cellarium-engine/structure/StructureEdit.h"

namespace {

constexpr BrmResult kSharedNode = 0x073700FF;
constexpr int32_t kRows = 65536;
constexpr int32_t kColumns = 256;

int32_t Limit(const xls_structure_edit& e) { return xls_edit_along_rows(e.kind) ? kRows : kColumns; }
int32_t First(const xls_structure_edit& e) { return static_cast<int32_t>(e.first); }
int32_t Count(const xls_structure_edit& e) { return static_cast<int32_t>(e.count); }

// Where a row (column) of the edited sheet lies after the edit; a deleted one ends just before the
// band, which is where the last corner of a range cut at its end belongs.
int32_t After(const xls_structure_edit& e, int32_t at) {
  const int32_t f = First(e), n = Count(e);
  if (xls_edit_inserts(e.kind)) return at >= f ? at + n : at;
  if (at < f) return at;
  return at < f + n ? f - 1 : at - n;
}

int32_t FormulaAt(const xls_structure_edit& e) { return xls_edit_along_rows(e.kind) ? e.formula_row : e.formula_column; }

bool InBand(const xls_structure_edit& e, int32_t at) { return at >= First(e) && at < First(e) + Count(e); }

bool PushedOff(const xls_structure_edit& e, int32_t at) { return at >= First(e) && at + Count(e) >= Limit(e); }

int32_t Wrap(int64_t value, int32_t modulus) {
  int64_t v = value % modulus;
  return static_cast<int32_t>(v < 0 ? v + modulus : v);
}

// The reference's row (column) along the edit's axis, absolute.
int32_t Target(const xls_structure_edit& e, const xls_cell_ref_t& ref) {
  const bool rows = xls_edit_along_rows(e.kind);
  const int32_t part = rows ? ref.row : ref.column;
  const bool relative = (rows ? ref.row_relative : ref.column_relative) != 0;
  return relative ? Wrap(int64_t(part) + FormulaAt(e), Limit(e)) : part;
}

// Stores a target: moved when it lies on the edited sheet, and as a distance from the formula's cell,
// wherever that cell now is, when the part is relative.
void Place(const xls_structure_edit& e, xls_cell_ref_t* ref, int32_t target, bool on_edited_sheet) {
  if (!on_edited_sheet && !e.formula_moves) return;
  const bool rows = xls_edit_along_rows(e.kind);
  const int32_t moved = on_edited_sheet ? After(e, target) : target;
  const bool relative = (rows ? ref->row_relative : ref->column_relative) != 0;
  const int32_t formula = e.formula_moves ? After(e, FormulaAt(e)) : FormulaAt(e);
  (rows ? ref->row : ref->column) = relative ? moved - formula : moved;
}

bool IsMarker(const xls_sheet_t* sheet) { return sheet == XLS_SHEET_DELETED || sheet == XLS_SHEET_WORKBOOK; }

bool RefOnEditedSheet(const xls_structure_edit& e, const xls_cell_ref_t& ref) {
  return ref.sheet == e.sheet || (ref.sheet == nullptr && e.formula_sheet == e.sheet);
}

xls_sheet_t* const* Sheets(const xls_structure_edit& e, uint32_t* count) {
  if (e.old_sheets != nullptr) {
    *count = e.old_sheet_count;
    return e.old_sheets;
  }
  xls_file* wb = e.sheet->workbook;
  *count = wb->sheet_info.count;
  return wb->sheets;
}

bool SheetsCover(const xls_structure_edit& e, xls_sheet_t* first, xls_sheet_t* last) {
  uint32_t count = 0;
  xls_sheet_t* const* sheets = Sheets(e, &count);
  return xls_sheet_part_of_range(sheets, count, first, last, e.sheet);
}

// A range over several sheets stays as it is: moving it with the rows (columns) of one of them would
// move it on the others too, where nothing moved.
bool RangeOnEditedSheet(const xls_structure_edit& e, const xls_range_ref_t& range) {
  const xls_sheet_t* a = range.first.sheet;
  if (a == nullptr && range.second.sheet == nullptr) return e.formula_sheet == e.sheet;
  xls_sheet_t* first = range.first.sheet != nullptr ? range.first.sheet : e.formula_sheet;
  xls_sheet_t* last = range.second.sheet != nullptr ? range.second.sheet : first;
  return first == last && first == e.sheet;
}

bool WholeAxis(const xls_structure_edit& e, int32_t a, int32_t b) {
  return (a == 0 && b == Limit(e) - 1) || (b == 0 && a == Limit(e) - 1);
}

void AreaError(xls_expr_t* node, const xls_range_ref_t& range) {
  xls_sheet_t* first = range.first.sheet;
  xls_sheet_t* last = range.second.sheet != nullptr ? range.second.sheet : first;
  if (first == nullptr) {
    expr_replace_with_area_err(node);
  } else {
    expr_replace_with_area_3d_err(node, first, last);
  }
}

void UpdateCell(const xls_structure_edit& e, xls_expr_t* node) {
  xls_cell_ref_t& ref = node->cellref;
  if (IsMarker(ref.sheet)) return;
  const bool on_sheet = RefOnEditedSheet(e, ref);
  const int32_t target = Target(e, ref);
  if (on_sheet && (xls_edit_inserts(e.kind) ? PushedOff(e, target) : InBand(e, target))) {
    // The reference stays a reference token, which other programs show as #REF! where they would
    // drop an error constant given as a function's argument.
    if (ref.sheet == nullptr) {
      expr_replace_with_ref_err(node);
    } else {
      expr_replace_with_ref_3d_err(node, ref.sheet);
    }
    return;
  }
  Place(e, &ref, target, on_sheet);
}

void UpdateRange(const xls_structure_edit& e, xls_expr_t* node) {
  xls_range_ref_t& range = *node->constant.range;
  if (IsMarker(range.first.sheet) || IsMarker(range.second.sheet)) return;
  int32_t a = Target(e, range.first);
  int32_t b = Target(e, range.second);
  if (!RangeOnEditedSheet(e, range)) {
    Place(e, &range.first, a, false);
    Place(e, &range.second, b, false);
    return;
  }
  if (WholeAxis(e, a, b)) return;
  if (xls_edit_inserts(e.kind)) {
    const bool a_off = PushedOff(e, a), b_off = PushedOff(e, b);
    if (a_off && b_off) return AreaError(node, range);
    // The corner pushed off ends on the last row (column) once shifted.
    if (a_off) a = Limit(e) - 1 - Count(e);
    if (b_off) b = Limit(e) - 1 - Count(e);
  } else {
    const bool a_in = InBand(e, a), b_in = InBand(e, b);
    if (a_in && b_in) return AreaError(node, range);
    // A corner inside the band goes to the band's edge on the side of the other corner.
    if (a_in) a = b > a ? First(e) + Count(e) : First(e);
    if (b_in) b = a > b ? First(e) + Count(e) : First(e);
  }
  Place(e, &range.first, a, true);
  Place(e, &range.second, b, true);
}

// The sheet after (step 1) or before (step -1) the deleted one in the old order, or the marker.
xls_sheet_t* Neighbour(const xls_structure_edit& e, int step) {
  for (uint32_t k = 0; k < e.old_sheet_count; ++k) {
    if (e.old_sheets[k] != e.sheet) continue;
    const int64_t at = int64_t(k) + step;
    return at >= 0 && at < e.old_sheet_count ? e.old_sheets[at] : XLS_SHEET_DELETED;
  }
  return XLS_SHEET_DELETED;
}

// A range of sheets losing one of its sheets: narrowed at an end, or gone when it held only that one.
void NarrowSheets(const xls_structure_edit& e, xls_sheet_t** first, xls_sheet_t** last) {
  if (IsMarker(*first) || *first == nullptr) return;
  xls_sheet_t* end = *last != nullptr ? *last : *first;
  if (!SheetsCover(e, *first, end)) return;
  if (*first == end) {
    *first = XLS_SHEET_DELETED;
    if (*last != nullptr) *last = XLS_SHEET_DELETED;
    return;
  }
  if (*first == e.sheet) *first = Neighbour(e, 1);
  if (end == e.sheet) *last = Neighbour(e, -1);
}

void UpdateForDeletedSheet(const xls_structure_edit& e, xls_expr_t* node) {
  switch (node->op) {
    case EXPR_OP_CELLREF:
      if (node->cellref.sheet == e.sheet) node->cellref.sheet = XLS_SHEET_DELETED;
      return;
    case EXPR_OP_CONSTANT:
      if (node->constant.kind == XLS_KIND_RANGE && node->constant.range != nullptr) {
        xls_range_ref_t& range = *node->constant.range;
        NarrowSheets(e, &range.first.sheet, &range.second.sheet);
      }
      return;
    case EXPR_OP_DELETED_AREA_3D:
      NarrowSheets(e, &node->deleted3d.first, &node->deleted3d.last);
      return;
    default: return;
  }
}

BrmResult UpdateNodes(const xls_structure_edit& e, xls_packed_expr_t* formula) {
  for (uint32_t i = 0; i < formula->count; ++i) {
    xls_expr_t* node = &formula->nodes[i];
    switch (node->op) {
      case EXPR_OP_SHARED: return kSharedNode;
      case EXPR_OP_ARRAY:
        if (node->array != nullptr && xls_is_parsed_expr(&node->array->expr) && node->array->expr.count != 0) {
          BrmResult rc = UpdateNodes(e, &node->array->expr);
          if (rc != NO_ERROR) return rc;
        }
        continue;
      default: break;
    }
    // An external name here is one of the workbook's own names, which the pass updates once by itself.
    if (e.kind == XLS_EDIT_DELETE_SHEET) {
      UpdateForDeletedSheet(e, node);
    } else if (node->op == EXPR_OP_CELLREF) {
      UpdateCell(e, node);
    } else if (node->op == EXPR_OP_CONSTANT && node->constant.kind == XLS_KIND_RANGE &&
               node->constant.range != nullptr) {
      UpdateRange(e, node);
    }
  }
  return NO_ERROR;
}

bool RefersTo(const xls_structure_edit& e, const xls_packed_expr_t* formula, xls_sheet_t* formula_sheet,
              xls_name_walk* names) {
  if (formula == nullptr || !xls_is_parsed_expr(formula) || formula->nodes == nullptr) return false;
  for (uint32_t i = 0; i < formula->count; ++i) {
    const xls_expr_t& node = formula->nodes[i];
    switch (node.op) {
      case EXPR_OP_CELLREF:
        if (node.cellref.sheet == e.sheet || (node.cellref.sheet == nullptr && formula_sheet == e.sheet)) return true;
        break;
      case EXPR_OP_CONSTANT:
        if (node.constant.kind == XLS_KIND_RANGE && node.constant.range != nullptr) {
          const xls_range_ref_t& r = *node.constant.range;
          if (IsMarker(r.first.sheet) || IsMarker(r.second.sheet)) break;
          xls_sheet_t* first = r.first.sheet != nullptr ? r.first.sheet : formula_sheet;
          xls_sheet_t* last = r.second.sheet != nullptr ? r.second.sheet : first;
          if (first != nullptr && SheetsCover(e, first, last)) return true;
        }
        break;
      case EXPR_OP_DELETED_AREA_3D:
        if (!IsMarker(node.deleted3d.first) && node.deleted3d.first != nullptr &&
            SheetsCover(e, node.deleted3d.first, node.deleted3d.last)) {
          return true;
        }
        break;
      case EXPR_OP_SHARED:
        if (node.shared != nullptr && RefersTo(e, &node.shared->expr, formula_sheet, names)) return true;
        break;
      case EXPR_OP_ARRAY:
        if (node.array != nullptr && RefersTo(e, &node.array->expr, formula_sheet, names)) return true;
        break;
      case EXPR_OP_NAME:
      case EXPR_OP_EXTERN_NAME: {
        // A name refers to the same sheets wherever it is used: each is followed once, which also
        // ends names naming each other in a loop.
        const xls_expr_named_t* named = node.op == EXPR_OP_NAME ? node.name.named : node.extern_name.named;
        if (named == nullptr || !names->Enter(&named->expr)) break;
        const bool found = RefersTo(e, &named->expr, named->sheet, names);
        names->Leave(&named->expr, false);
        if (found) return true;
        break;
      }
      default: break;
    }
  }
  return false;
}

}  // namespace

void xls_cell_ref_update(xls_cell_ref_t* ref, const xls_structure_edit* edit) {
  if (ref == nullptr || edit == nullptr || edit->kind == XLS_EDIT_DELETE_SHEET || IsMarker(ref->sheet)) return;
  Place(*edit, ref, Target(*edit, *ref), RefOnEditedSheet(*edit, *ref));
}

BrmResult xls_expr_update_references(const xls_structure_edit* edit, xls_packed_expr_t* formula) {
  if (edit == nullptr || formula == nullptr || edit->sheet == nullptr) return generalErrNULLPointer;
  if (!xls_is_parsed_expr(formula) || formula->nodes == nullptr) return NO_ERROR;
  return UpdateNodes(*edit, formula);
}

bool xls_expr_refers_to_sheet(const xls_structure_edit* edit, const xls_packed_expr_t* formula,
                              xls_sheet_t* formula_sheet) {
  if (edit == nullptr || edit->sheet == nullptr) return false;
  xls_name_walk names;
  return RefersTo(*edit, formula, formula_sheet, &names);
}

bool xls_sheet_part_of_range(xls_sheet_t* const* sheets, uint32_t count, xls_sheet_t* first, xls_sheet_t* last,
                             xls_sheet_t* sheet) {
  if (first == nullptr && last == nullptr) return false;
  if (last == nullptr || last == first) return sheet == first;
  int64_t at = -1, from = -1, to = -1;
  for (uint32_t k = 0; k < count; ++k) {
    if (sheets[k] == sheet) at = k;
    if (sheets[k] == first) from = k;
    if (sheets[k] == last) to = k;
  }
  if (at < 0 || from < 0) return false;
  return at >= from && (to < 0 || at <= to);
}
