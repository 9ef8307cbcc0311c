// What a formula refers to: the walk over its references (through names, array containers and shared
// formulas), the reference tests and the collection of precedents into the scratch list.
#include <algorithm>

#include "cellarium-engine/calc/DepRecentCells.h"
#include "cellarium-engine/calc/DepSharedRefs.h"
#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/NameWalk.h"

namespace {

bool LiveSheet(const xls_sheet_t* sheet) {
  return sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK;
}

// Whether the reference at node i is the last argument of a function that only uses its address;
// worked out only when a visitor needs the answer.
class Ignored {
 public:
  Ignored(const xls_packed_expr_t* packed, uint32_t i) : packed_(packed), i_(i) {}
  bool operator()() const {
    return i_ + 1 < packed_->count && expr_func_ignore_for_circular(&packed_->nodes[i_ + 1]) != 0;
  }

 private:
  const xls_packed_expr_t* packed_;
  uint32_t i_;
};

// Hands the reference at node i (a cell, or a constant holding a range) to the visitor; any other
// node, or a reference to a sheet that is gone, is passed over.
template <typename Visitor>
BrmResult VisitRef(const xls_packed_expr_t* packed, uint32_t i, xls_sheet_t* base_sheet, cell_t base,
                   Visitor* visitor, bool* stop) {
  const xls_expr_t& node = packed->nodes[i];
  if (node.op == EXPR_OP_CELLREF) {
    if (!LiveSheet(node.cellref.sheet)) {
      return NO_ERROR;
    }
    cell_t cell{};
    expr_abs_pos(&cell, &node.cellref, &base);
    xls_sheet_t* sheet = node.cellref.sheet != nullptr ? node.cellref.sheet : base_sheet;
    return visitor->Cell(sheet, cell, Ignored(packed, i), stop);
  }
  const xls_range_ref_t* range =
      node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE ? node.constant.range : nullptr;
  if (range == nullptr || !LiveSheet(range->first.sheet) || !LiveSheet(range->second.sheet)) {
    return NO_ERROR;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  cell_rect_t rect{};
  range->expr_range_abs_rect(base_sheet, base, &first, &last, &rect);
  return visitor->Range(first, last, rect, Ignored(packed, i), stop);
}

// Hands every reference of a formula to the visitor (Cell and Range; stop ends the walk).
template <typename Visitor>
BrmResult WalkRefs(const xls_packed_expr_t* packed, xls_sheet_t* base_sheet, cell_t base, Visitor* visitor,
                   xls_name_walk* names, bool* stop) {
  if (packed == nullptr || !xls_is_parsed_expr(packed) || packed->nodes == nullptr) {
    return NO_ERROR;
  }
  BrmResult rc = NO_ERROR;
  for (uint32_t i = 0; i < packed->count && rc == NO_ERROR && !*stop; ++i) {
    const xls_expr_t& node = packed->nodes[i];
    switch (node.op) {
      case EXPR_OP_CELLREF:
      case EXPR_OP_CONSTANT: rc = VisitRef(packed, i, base_sheet, base, visitor, stop); break;
      case EXPR_OP_NAME:
      case EXPR_OP_EXTERN_NAME:
        // A name without a formula evaluates to #NAME? and depends on nothing. Within one walk a
        // name's relative references resolve against the same base, so what it refers to is
        // handed over once; a name that refers to itself is not followed into itself.
        {
          const xls_packed_expr_t* named = node.op == EXPR_OP_NAME ? expr_name_expr(&node) : expr_name_x_expr(&node);
          if (named == nullptr || !names->Enter(named)) break;
          rc = WalkRefs(named, base_sheet, base, visitor, names, stop);
          names->Leave(named, false);
        }
        break;
      case EXPR_OP_ARRAY: rc = WalkRefs(expr_array(&node), base_sheet, base, visitor, names, stop); break;
      case EXPR_OP_SHARED: {
        // Every cell of an array formula refers to what its first cell refers to.
        const xls_shared_expr* shared = node.shared;
        const bool array = shared != nullptr && (shared->flags & XLS_SHARED_IS_ARRAY) != 0;
        const cell_t from = array ? cell_t{shared->array_anchor.row, shared->array_anchor.column} : base;
        rc = WalkRefs(expr_shared_expr(&node), base_sheet, from, visitor, names, stop);
        break;
      }
      default: break;
    }
  }
  return rc;
}

// The walk over a shared formula whose reference nodes are remembered: the same references in the
// same order as WalkRefs hands over, without passing the other nodes.
template <typename Visitor>
BrmResult WalkRemembered(const dep_shared_refs::Entry& entry, xls_sheet_t* base_sheet, cell_t base,
                         Visitor* visitor, bool* stop) {
  BrmResult rc = NO_ERROR;
  for (uint32_t k = 0; k < entry.count && rc == NO_ERROR && !*stop; ++k) {
    rc = VisitRef(entry.packed, entry.refs[k], base_sheet, base, visitor, stop);
  }
  return rc;
}

int32_t SheetIndex(const dep_store_t& store, const xls_sheet_t* sheet) {
  const int32_t count = store.sheet_count(store.context);
  for (int32_t i = 0; i < count; ++i) {
    if (store.sheet_at(store.context, i) == sheet) {
      return i;
    }
  }
  return -1;
}

// Whether sheet lies within first..last in workbook order.
bool SheetInSpan(const dep_store_t& store, xls_sheet_t* first, xls_sheet_t* last, xls_sheet_t* sheet) {
  if (sheet == first || sheet == last) {
    return true;
  }
  if (first == last) {
    return false;
  }
  const int32_t a = SheetIndex(store, first);
  const int32_t b = SheetIndex(store, last);
  const int32_t s = SheetIndex(store, sheet);
  return a >= 0 && b >= 0 && s >= a && s <= b;
}

bool InRect(const cell_rect_t& rect, int32_t row, int32_t column) {
  return row >= rect.first_row && row <= rect.last_row && column >= rect.first_column && column <= rect.last_column;
}

class RefersToCell {
 public:
  RefersToCell(const dep_store_t& store, xls_sheet_t* sheet, cell_t target, bool rule)
      : store_(store), sheet_(sheet), target_(target), rule_(rule) {}
  BrmResult Cell(xls_sheet_t* sheet, cell_t cell, const Ignored& ignored, bool* stop) {
    if (sheet == sheet_ && cell.row == target_.row && cell.column == target_.column && !(rule_ && ignored())) {
      *stop = true;
    }
    return NO_ERROR;
  }
  BrmResult Range(xls_sheet_t* first, xls_sheet_t* last, const cell_rect_t& rect, const Ignored& ignored, bool* stop) {
    if (InRect(rect, target_.row, target_.column) && SheetInSpan(store_, first, last, sheet_) && !(rule_ && ignored())) {
      *stop = true;
    }
    return NO_ERROR;
  }

 private:
  const dep_store_t& store_;
  xls_sheet_t* sheet_;
  cell_t target_;
  bool rule_;
};

class RefersToList {
 public:
  RefersToList(const dep_store_t& store, const xls_simple_array* list) : store_(store), list_(list) {}
  BrmResult Cell(xls_sheet_t* sheet, cell_t cell, const Ignored&, bool* stop) {
    const xls_cell_ptr key{sheet, cell.row, cell.column, 0};
    int found = 0;
    xls_ordered_array_pos(list_, &key, dep_compare_cell_ptr, &found);
    *stop = found != 0;
    return NO_ERROR;
  }
  BrmResult Range(xls_sheet_t* first, xls_sheet_t* last, const cell_rect_t& rect, const Ignored&, bool* stop) {
    const auto* entries = static_cast<const xls_cell_ptr*>(list_->data);
    for (uint32_t i = 0; i < list_->count && !*stop; ++i) {
      *stop = InRect(rect, entries[i].row, entries[i].column) && SheetInSpan(store_, first, last, entries[i].sheet);
    }
    return NO_ERROR;
  }

 private:
  const dep_store_t& store_;
  const xls_simple_array* list_;
};

// Collects the precedents; when self is given, also notes whether the formula refers to its own cell
// as dep_expr_refers_to_cell does with the ignore-for-circular rule. A cell among the recent keys
// (when given) is placed from them without a search.
class CollectPrecedents {
 public:
  CollectPrecedents(dep_global_t* global, xls_sheet_t* own_sheet, cell_t own, bool* self,
                    const dep_recent_cells* recent)
      : global_(global), own_sheet_(own_sheet), own_(own), self_(self), recent_(recent) {}
  BrmResult Cell(xls_sheet_t* sheet, cell_t cell, const Ignored& ignored, bool*) {
    const dep_store_t& store = global_->store;
    if (sheet == own_sheet_ && cell.row == own_.row && cell.column == own_.column) {
      if (self_ != nullptr && !ignored()) {
        *self_ = true;
      }
      return NO_ERROR;  // a formula is never its own precedent
    }
    uint32_t position = 0;
    const auto recent = recent_ != nullptr ? recent_->Find(sheet, cell.row, cell.column, &position)
                                           : dep_recent_cells::Answer::kUnknown;
    if (recent != dep_recent_cells::Answer::kUnknown) {
      return recent == dep_recent_cells::Answer::kFound ? Add(sheet, cell.row, cell.column, position) : NO_ERROR;
    }
    int found = 0;
    position = store.find(store.context, sheet, cell.row, cell.column, &found);
    return found != 0 ? Add(sheet, cell.row, cell.column, position) : NO_ERROR;
  }
  BrmResult Range(xls_sheet_t* first, xls_sheet_t* last, const cell_rect_t& rect, const Ignored& ignored, bool*) {
    const dep_store_t& store = global_->store;
    if (self_ != nullptr && InRect(rect, own_.row, own_.column) && SheetInSpan(store, first, last, own_sheet_) &&
        !ignored()) {
      *self_ = true;
    }
    if (first == last) {
      cell_rect_t used{};
      store.used_area(store.context, first, &used);
      if (used.first_row < 0) {
        return NO_ERROR;
      }
      const cell_rect_t clipped{std::max(rect.first_row, used.first_row), std::max(rect.first_column, used.first_column),
                                std::min(rect.last_row, used.last_row), std::min(rect.last_column, used.last_column)};
      return SheetCells(first, clipped);
    }
    const int32_t a = SheetIndex(store, first);
    const int32_t b = SheetIndex(store, last);
    BrmResult rc = NO_ERROR;
    for (int32_t i = a; a >= 0 && i <= b && rc == NO_ERROR; ++i) {
      rc = SheetCells(store.sheet_at(store.context, i), rect);
    }
    return rc;
  }

 private:
  BrmResult Add(xls_sheet_t* sheet, int32_t row, int32_t column, uint32_t position) {
    if (sheet == own_sheet_ && row == own_.row && column == own_.column) {
      return NO_ERROR;
    }
    xls_simple_array* scratch = &global_->scratch;
    const xls_cell_ptr entry{sheet, row, column, position};
    // References mostly come in order: one after the last entry needs no search.
    const auto* entries = static_cast<const xls_cell_ptr*>(scratch->data);
    if (scratch->count == 0 || dep_compare_cell_ptr(&entries[scratch->count - 1], &entry) < 0) {
      return dep_append(scratch, entry);
    }
    int found = 0;
    const uint32_t at = xls_ordered_array_pos(scratch, &entry, dep_compare_cell_ptr, &found);
    return found != 0 ? NO_ERROR : xls_simple_array_insert(scratch, at, &entry);
  }
  BrmResult SheetCells(xls_sheet_t* sheet, const cell_rect_t& rect) {
    if (rect.first_row > rect.last_row || rect.first_column > rect.last_column) {
      return NO_ERROR;
    }
    const dep_store_t& store = global_->store;
    struct Walk {
      CollectPrecedents* self;
      xls_sheet_t* sheet;
    } walk{this, sheet};
    return store.each_position_in_rect(
        store.context, sheet, &rect,
        [](void* argument, uint32_t position, int32_t row, int32_t column) {
          auto* w = static_cast<Walk*>(argument);
          return w->self->Add(w->sheet, row, column, position);
        },
        &walk);
  }

  dep_global_t* global_;
  xls_sheet_t* own_sheet_;
  cell_t own_;
  bool* self_;
  const dep_recent_cells* recent_;
};

}  // namespace

int dep_compare_cell_ptr(const void* element, const void* key) {
  const auto* a = static_cast<const xls_cell_ptr*>(element);
  const auto* b = static_cast<const xls_cell_ptr*>(key);
  if (a->sheet != b->sheet) {
    return reinterpret_cast<uintptr_t>(a->sheet) < reinterpret_cast<uintptr_t>(b->sheet) ? -1 : 1;
  }
  if (a->row != b->row) {
    return a->row < b->row ? -1 : 1;
  }
  if (a->column != b->column) {
    return a->column < b->column ? -1 : 1;
  }
  return 0;
}

void dep_clear_cell_list(dep_global_t* global) {
  global->scratch.count = 0;
}

bool dep_expr_refers_to_cell(const dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* base_sheet,
                             cell_t base, xls_sheet_t* target_sheet, cell_t target, bool rule) {
  RefersToCell visitor(global->store, target_sheet, target, rule);
  bool stop = false;
  xls_name_walk names;
  WalkRefs(formula, base_sheet, base, &visitor, &names, &stop);
  return stop;
}

bool dep_expr_refers_to_list(const dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* base_sheet,
                             cell_t base, const xls_simple_array* list) {
  if (list->count == 0) {
    return false;
  }
  RefersToList visitor(global->store, list);
  bool stop = false;
  xls_name_walk names;
  WalkRefs(formula, base_sheet, base, &visitor, &names, &stop);
  return stop;
}

BrmResult dep_collect_precedents(dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* sheet,
                                 cell_t base) {
  return dep_collect_precedents(global, formula, sheet, base, nullptr, nullptr, nullptr);
}

BrmResult dep_collect_precedents(dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* sheet,
                                 cell_t base, bool* refers_to_self, const dep_recent_cells* recent,
                                 dep_shared_refs* shared) {
  dep_clear_cell_list(global);
  if (refers_to_self != nullptr) {
    *refers_to_self = false;
  }
  CollectPrecedents visitor(global, sheet, base, refers_to_self, recent);
  bool stop = false;
  const dep_shared_refs::Entry* remembered = shared != nullptr ? shared->Find(formula) : nullptr;
  if (remembered != nullptr) {
    return WalkRemembered(*remembered, sheet, base, &visitor, &stop);
  }
  xls_name_walk names;
  return WalkRefs(formula, sheet, base, &visitor, &names, &stop);
}
